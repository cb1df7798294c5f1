// Small driver of the device layer for the window smoke test and the
// headless end-to-end test: draws a fixed picture through DEV_TABLE on every
// paint and echoes each key code it reads ("key N", plus "mouse X Y B" after
// a click code) on stdout. Keys: q ends through DEV_CLOSE, p waits in a
// polling loop (DEV_KEYPRESSED + DEV_MOUSESTATE) instead of DEV_READKEY,
// w moves the pointer to (200, 150), c confines it above y = 300, r frees
// it, s prints the pointer state ("state X Y B").
#include <cstdio>
#include <string>

#include "frameplan/device/backend.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/window_shell.h"

namespace {

void picture() {
  DEV_FULLVIEW();
  DEV_SETBKGROUND(0);
  DEV_CLEARVIEW();
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
  const int16_t w = DEV_MAXX(), h = DEV_MAXY();
  // Solid lines of the first 16 colours.
  for (int16_t c = 1; c < 16; ++c) {
    DEV_SETCOLOR(c);
    DEV_LINE(10, static_cast<int16_t>(8 + 2 * c), 200, static_cast<int16_t>(8 + 2 * c));
  }
  // A dashed frame and a diagonal, clipped at the window edges.
  DEV_SETLINESTYLE(4, 0x7777, 1);
  DEV_SETCOLOR(14);
  DEV_MOVETO(5, 5);
  DEV_LINETO(static_cast<int16_t>(w - 6), 5);
  DEV_LINETO(static_cast<int16_t>(w - 6), static_cast<int16_t>(h - 6));
  DEV_SETLINESTYLE(0, 0, 1);
  DEV_SETCOLOR(11);
  DEV_LINE(-100, -50, static_cast<int16_t>(w + 100), static_cast<int16_t>(h + 50));
  // Filled boxes with the three brushes.
  const int16_t brushes[] = {0, 7, 12};
  for (int i = 0; i < 3; ++i) {
    auto x = static_cast<int16_t>(220 + 40 * i);
    const int16_t v[10] = {x, 20, static_cast<int16_t>(x + 30), 20, static_cast<int16_t>(x + 30), 50, x, 50, x, 20};
    DEV_SETCOLOR(brushes[i]);
    DEV_FILLPOLY(-4, v);
  }
  // Grey and cyan ramps as single pixels.
  for (int16_t k = 0; k < 64; ++k)
    for (int16_t y = 0; y < 6; ++y) {
      DEV_PUTPIXEL(static_cast<int16_t>(10 + k), static_cast<int16_t>(60 + y), static_cast<int16_t>(16 + k));
      DEV_PUTPIXEL(static_cast<int16_t>(10 + k), static_cast<int16_t>(66 + y), static_cast<int16_t>(80 + k));
    }
  // A light-grey viewport with an exclusive-or cross.
  DEV_SETVIEW(100, 80, 180, 140);
  DEV_SETBKGROUND(1);
  DEV_CLEARVIEW();
  DEV_SETXOR(1);
  DEV_SETCOLOR(15);
  DEV_LINE(0, 30, 80, 30);
  DEV_LINE(40, 0, 40, 60);
  DEV_SETXOR(0);
  DEV_FULLVIEW();
  std::printf("paint %dx%d\n", w, h);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  WND_MODULELOADER = WND_LOADMODULE;
  int others = 0;
  std::string error;
  if (!DEV_CONFIGURE(argc, argv, others, error)) {
    std::fprintf(stderr, "devdemo: %s\n", error.c_str());
    return DEV_EXIT_BAD_SCRIPT;
  }
  WND_REGISTER();
  DEV_START();
  DEV_INSTALL();
  WND_PAINT = picture;
  picture();
  std::printf("ready\n");
  std::fflush(stdout);
  bool scanCode = false;  // the code after a 0 is a scan code, not a command
  for (;;) {
    uint8_t key = DEV_READKEY();
    std::printf("key %d\n", key);
    if (scanCode || key == 0) {
      scanCode = key == 0;
      std::fflush(stdout);
      continue;
    }
    if (key == 32 || key == 13) {
      int16_t x, y, b;
      DEV_MOUSEEVENT(x, y, b);
      std::printf("mouse %d %d %d\n", x, y, b);
    }
    std::fflush(stdout);
    if (key == 'q') DEV_CLOSE();
    if (key == 'w') DEV_SETMOUSEPOS(200, 150);
    if (key == 'c') DEV_CAPTUREMOUSE(300);
    if (key == 'r') DEV_RELEASEMOUSE();
    if (key == 's') {
      int16_t x, y, b;
      DEV_MOUSESTATE(x, y, b);
      std::printf("state %d %d %d\n", x, y, b);
      std::fflush(stdout);
    }
    if (key == 'p') {
      std::printf("polling\n");
      std::fflush(stdout);
      int16_t x, y, b;
      while (!DEV_KEYPRESSED()) DEV_MOUSESTATE(x, y, b);
    }
  }
}
