// A small program around the view layer alone, for the end-to-end pictures
// of the window layouts and the view dialogues: it draws a box-shaped space
// frame, fits it into the window and then hands every key to the view
// commands until Esc. Run with the device options, e.g.
//   viewa_view_driver --script keys.txt [--size WxH]
#include <cstdio>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// Corners of a 600 x 400 x 300 box and the bars between them.
const float kNodes[8][3] = {{0, 0, 0},     {600, 0, 0},     {600, 400, 0},   {0, 400, 0},
                            {0, 0, 300},   {600, 0, 300},   {600, 400, 300}, {0, 400, 300}};
const int kBars[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7},
                        {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 6}};

void Picture() {
  LayoutScreen();
  DEV_SETCOLOR(15);
  for (const auto& b : kBars) {
    MoveToWorld(kNodes[b[0]][0], kNodes[b[0]][1], kNodes[b[0]][2]);
    LineToWorld(kNodes[b[1]][0], kNodes[b[1]][1], kNodes[b[1]][2]);
  }
  DEV_SETCOLOR(14);
  for (const auto& n : kNodes) MarkerAt(0, n[0], n[1], n[2]);
  DEV_SETCOLOR(12);
  ArrowWorld(300, 400, 150, 300, 250, 150);
  DEV_SETCOLOR(15);
}

void Extents(float& umin, float& vmin, float& umax, float& vmax) {
  ExtentStart(kNodes[0][0], kNodes[0][1], kNodes[0][2], umin, vmin, umax, vmax);
  for (const auto& n : kNodes) ExtentAdd(n[0], n[1], n[2], umin, vmin, umax, vmax);
  // A margin of a tenth all round.
  const float du = (umax - umin) / 10, dv = (vmax - vmin) / 10;
  umin -= du, umax += du, vmin -= dv, vmax += dv;
}

}  // namespace

int main(int argc, char** argv) {
  int otherParams = 0;
  std::string error;
  if (!DEV_CONFIGURE(argc, argv, otherParams, error)) {
    std::fprintf(stderr, "viewa_view_driver: %s\n", error.c_str());
    return DEV_EXIT_BAD_SCRIPT;
  }
  KernelStart();
  WND_REGISTER();
  DEV_START();
  ViewStart();
  DEV_INSTALL();
  WID_INIT();
  RotateMode = 0;
  SetGridStep(100);
  // No grid: its drawing polls the keyboard column by column, which would
  // let the script take its pictures before a redraw is finished.
  GridFlag = 0;
  WID_RIS = Picture;
  WID_GRAN = Extents;
  WND_PAINT = Redraw;
  Maximise();
  for (;;) {
    uint8_t key = 0;
    GetCommandKey(key);
    if (key == 27) break;
  }
  KernelStop();
  DEV_CLOSE();
  return 0;
}
