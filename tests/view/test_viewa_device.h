// A recording stand-in for the device, for the view transform and view
// window tests: a 640 x 480 client area, scripted keys, and a log of the
// moves and lines drawn.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace viewa_test {

struct Op {
  char kind;  // 'M' move, 'L' line-to, 'S' segment (DEV_LINE)
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Op&) const = default;
};

inline std::vector<Op> ops;
inline std::deque<uint8_t> keys;  // scripted keys; Esc when they run out
inline int16_t width = 640, height = 480;
inline int readCount = 0;

inline uint8_t nextKey() {
  ++readCount;
  if (keys.empty()) return 27;
  const uint8_t k = keys.front();
  keys.pop_front();
  return k;
}

// Installs the fake device and brings the view up as the program does.
inline void StartFakeView(int16_t w = 640, int16_t h = 480) {
  width = w;
  height = h;
  ops.clear();
  keys.clear();
  readCount = 0;
  static const bool kernelUp = (KernelStart(), true);
  (void)kernelUp;
  FillDeviceStubs();
  DEV_TABLE.maxX = [] { return width; };
  DEV_TABLE.maxY = [] { return height; };
  DEV_TABLE.readKey = nextKey;
  DEV_TABLE.readCmd = nextKey;
  DEV_TABLE.keyPressed = [] { return !keys.empty(); };
  DEV_TABLE.moveTo = [](int16_t x, int16_t y) { ops.push_back({'M', x, y, 0, 0}); };
  DEV_TABLE.lineTo = [](int16_t x, int16_t y) { ops.push_back({'L', x, y, 0, 0}); };
  DEV_TABLE.line = [](int16_t a, int16_t b, int16_t c, int16_t d) { ops.push_back({'S', a, b, c, d}); };
  ViewStart();
  WID_INIT();
  ops.clear();
  readCount = 0;
}

}  // namespace viewa_test
