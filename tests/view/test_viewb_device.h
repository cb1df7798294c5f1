// A scripted stand-in for the device, for the cursor, grid, point input and
// file chooser tests: a 640 x 480 client area, a queue of keys and mouse
// events, and a log of the pixels and lines drawn. When the script is used
// up every wait gets Esc, so a loop under test always ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace viewb_test {

struct Event {
  bool isKey;
  uint8_t key;
  int16_t x, y, button;  // mouse: move to (x, y) with the button state
};

struct Pixel {
  int16_t x, y, colour;
};

struct Line {
  int16_t x1, y1, x2, y2;
};

inline std::deque<Event> events;
inline std::vector<Pixel> pixels;
inline std::vector<Line> lines;
inline int16_t mouseX = 0, mouseY = 0, mouseButton = 0;
inline int16_t width = 640, height = 480;
inline int strokes = 0;      // DEV_LINETO calls (text is drawn with them)
inline int dottedStrokes = 0;  // of those, drawn while a dotted line style was set
inline int16_t lineStyle = 0;
inline int keyWaits = 0;     // keys read (including the Esc of an empty script)
inline int64_t delayed = 0;  // milliseconds of DEV_DELAY

inline void Keys(std::initializer_list<uint8_t> ks) {
  for (uint8_t k : ks) events.push_back({true, k, 0, 0, 0});
}
inline void Text(const std::string& s) {
  for (char c : s) events.push_back({true, static_cast<uint8_t>(c), 0, 0, 0});
}
inline void Mouse(int16_t x, int16_t y, int16_t button = 0) {
  events.push_back({false, 0, x, y, button});
}

inline uint8_t nextKey() {
  ++keyWaits;
  while (!events.empty() && !events.front().isKey) events.pop_front();
  if (events.empty()) return 27;
  uint8_t k = events.front().key;
  events.pop_front();
  return k;
}

inline uint8_t nextCmd() {
  uint8_t k = nextKey();
  return k >= 'a' && k <= 'z' ? static_cast<uint8_t>(k - 'a' + 'A') : k;
}

// A mouse event in front is delivered (the pointer moves) and reports "no
// key"; a key in front reports a key waiting. With the script used up, a
// thousand polls find nothing, then a key (Esc) waits, so polling loops end.
inline int emptyPolls = 0;
inline bool keyWaiting() {
  if (events.empty()) return ++emptyPolls > 1000;
  emptyPolls = 0;
  if (!events.front().isKey) {
    mouseX = events.front().x;
    mouseY = events.front().y;
    mouseButton = events.front().button;
    events.pop_front();
    return false;
  }
  return true;
}

// The button is reported once per press, or, with stickyButton, until the
// mouse moves again (as the real device does).
inline bool stickyButton = false;
inline void readMouse(int16_t& x, int16_t& y, int16_t& b) {
  x = mouseX;
  y = mouseY;
  b = mouseButton;
  if (!stickyButton) mouseButton = 0;
}

// Installs the fake device and brings the view up as the program does.
inline void StartFakeView(int16_t w = 640, int16_t h = 480) {
  width = w;
  height = h;
  events.clear();
  pixels.clear();
  lines.clear();
  mouseX = mouseY = mouseButton = 0;
  stickyButton = false;
  keyWaits = 0;
  delayed = 0;
  strokes = 0;
  dottedStrokes = 0;
  lineStyle = 0;
  emptyPolls = 0;
  if (GlyphLength == nullptr) KernelStart();
  FillDeviceStubs();
  DEV_TABLE.maxX = [] { return width; };
  DEV_TABLE.maxY = [] { return height; };
  DEV_TABLE.readKey = nextKey;
  DEV_TABLE.readCmd = nextCmd;
  DEV_TABLE.keyPressed = keyWaiting;
  DEV_TABLE.mouseState = readMouse;
  DEV_TABLE.setMousePos = [](int16_t x, int16_t y) {
    mouseX = x;
    mouseY = y;
  };
  DEV_TABLE.delay = [](int16_t ms) { delayed += ms; };
  DEV_TABLE.putPixel = [](int16_t x, int16_t y, int16_t c) { pixels.push_back({x, y, c}); };
  DEV_TABLE.line = [](int16_t a, int16_t b, int16_t c, int16_t d) { lines.push_back({a, b, c, d}); };
  DEV_TABLE.lineTo = [](int16_t, int16_t) {
    ++strokes;
    if (lineStyle != 0) ++dottedStrokes;
  };
  DEV_TABLE.setLineStyle = [](int16_t style, uint16_t, int16_t) { lineStyle = style; };
  ViewStart();
  WID_INIT();
  pixels.clear();
  lines.clear();
  keyWaits = 0;
  strokes = 0;
  dottedStrokes = 0;
}

}  // namespace viewb_test
