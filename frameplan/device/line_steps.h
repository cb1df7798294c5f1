// The pixels of a straight line as the device draws it: the ends clipped
// to the viewport in one pass, then one pixel per step along the longer
// axis. Shared by the device's line drawing and by the report pictures that
// draw into a surface of their own, so that both give the same pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

// Straight pixel run from (x1, y1) to (x2, y2), both ends included.
// visit(x, y) gets every candidate pixel.
template <class F>
void stepLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, F visit) {
  int64_t dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) {
    visit(x1, y1);
    return;
  }
  if (std::llabs(dx) >= std::llabs(dy)) {
    if (dx < 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      dx = -dx;
      dy = -dy;
    }
    for (int64_t x = x1; x <= x2; ++x) visit(x, y1 + (x - x1) * dy / dx);
  } else {
    if (dy < 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      dx = -dx;
      dy = -dy;
    }
    for (int64_t y = y1; y <= y2; ++y) visit(x1 + (y - y1) * dx / dy, y);
  }
}

// Clips the ends of a line to the viewport left..right, top..bottom (one
// pass, each step using what the previous one left); false when the line
// lies wholly on one side of it. 64-bit products: the 32-bit ones can
// overflow for ends far outside; the results are the same wherever they
// did not.
inline bool clipLine(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t left, int64_t top, int64_t right,
                     int64_t bottom) {
  if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) ||
      (y1 > bottom && y2 > bottom))
    return false;
  int64_t d = x2 - x1;
  if (d == 0) d = 1;
  if (x1 < left) {
    y1 += (left - x1) * (y2 - y1) / d;
    x1 = left;
  }
  if (x1 > right) {
    y1 += (right - x1) * (y2 - y1) / d;
    x1 = right;
  }
  d = x2 - x1;
  if (d == 0) d = 1;
  if (x2 < left) {
    y2 = y1 + (left - x1) * (y2 - y1) / d;
    x2 = left;
  }
  if (x2 > right) {
    y2 = y1 + (right - x1) * (y2 - y1) / d;
    x2 = right;
  }
  d = y2 - y1;
  if (d == 0) d = 1;
  if (y1 < top) {
    x1 += (top - y1) * (x2 - x1) / d;
    y1 = top;
  }
  if (y1 > bottom) {
    x1 += (bottom - y1) * (x2 - x1) / d;
    y1 = bottom;
  }
  d = y2 - y1;
  if (d == 0) d = 1;
  if (y2 < top) {
    x2 = x1 + (top - y1) * (x2 - x1) / d;
    y2 = top;
  }
  if (y2 > bottom) {
    x2 = x1 + (bottom - y1) * (x2 - x1) / d;
    y2 = bottom;
  }
  return true;
}
