// A recording stand-in for the device: fills DEV_TABLE with operations that
// log what is drawn and feed keys from a list, so the kernel's arithmetic
// can be checked without a window.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"

struct FakeOp {
  char op;  // 'M' move, 'L' line-to, 'C' colour, 'V' set view, 'F' fill, 'D' delay, 'K' clear, 'S' line()
  int a, b, c, d;
  bool operator==(const FakeOp&) const = default;
};

struct FakeDevice {
  std::vector<FakeOp> ops;
  std::deque<uint8_t> keys;  // delivered by readKey and readCmd (no folding)
  int16_t width = 640, height = 480;
  int16_t colour = 15;
  int16_t mouseX = 0, mouseY = 0;
  int keyReads = 0;
  int16_t captureLimit = -1;
  bool released = false;
};

inline FakeDevice fake;

namespace fakeops {
inline uint8_t key() {
  ++fake.keyReads;
  if (fake.keys.empty()) return 13;  // a test that reads too far ends the loop with Enter
  uint8_t k = fake.keys.front();
  fake.keys.pop_front();
  return k;
}
inline bool pressed() { return !fake.keys.empty(); }
inline void mouseEvent(int16_t& x, int16_t& y, int16_t& b) {
  x = fake.mouseX;
  y = fake.mouseY;
  b = 1;
}
inline void setColor(int16_t c) {
  fake.colour = c;
  fake.ops.push_back({'C', c, 0, 0, 0});
}
inline int16_t getColor() { return fake.colour; }
inline int16_t maxX() { return fake.width; }
inline int16_t maxY() { return fake.height; }
inline void setView(int16_t l, int16_t t, int16_t r, int16_t b) { fake.ops.push_back({'V', l, t, r, b}); }
inline void clearView() { fake.ops.push_back({'K', 0, 0, 0, 0}); }
inline void moveTo(int16_t x, int16_t y) { fake.ops.push_back({'M', x, y, 0, 0}); }
inline void lineTo(int16_t x, int16_t y) { fake.ops.push_back({'L', x, y, 0, 0}); }
inline void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { fake.ops.push_back({'S', x1, y1, x2, y2}); }
inline void fillPoly(int16_t n, const int16_t* v) { fake.ops.push_back({'F', n, v[0], v[4], v[5]}); }
inline void delay(int16_t ms) { fake.ops.push_back({'D', ms, 0, 0, 0}); }
inline void capture(int16_t limit) { fake.captureLimit = limit; }
inline void release() { fake.released = true; }
}  // namespace fakeops

// Fresh kernel on the fake device at the given size: stubs, font, metrics.
inline void startFake(int16_t width = 640, int16_t height = 480) {
  fake = FakeDevice{};
  fake.width = width;
  fake.height = height;
  ResetMenuHooks();
  KernelStart();
  DevTable& t = DEV_TABLE;
  t.readKey = fakeops::key;
  t.readCmd = fakeops::key;
  t.keyPressed = fakeops::pressed;
  t.mouseEvent = fakeops::mouseEvent;
  t.setColor = fakeops::setColor;
  t.getColor = fakeops::getColor;
  t.maxX = fakeops::maxX;
  t.maxY = fakeops::maxY;
  t.setView = fakeops::setView;
  t.clearView = fakeops::clearView;
  t.moveTo = fakeops::moveTo;
  t.lineTo = fakeops::lineTo;
  t.line = fakeops::line;
  t.fillPoly = fakeops::fillPoly;
  t.delay = fakeops::delay;
  t.captureMouse = fakeops::capture;
  t.releaseMouse = fakeops::release;
  InitGraphics();
  fake.ops.clear();
}

inline void typeKeys(std::initializer_list<int> codes) {
  for (int c : codes) fake.keys.push_back(static_cast<uint8_t>(c));
}
inline void typeText(std::string_view s) {
  for (char c : s) fake.keys.push_back(static_cast<uint8_t>(c));
}

// Only the pen moves and lines, in order.
inline std::vector<FakeOp> strokes() {
  std::vector<FakeOp> out;
  for (const FakeOp& o : fake.ops)
    if (o.op == 'M' || o.op == 'L') out.push_back(o);
  return out;
}
