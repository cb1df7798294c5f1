// A small program around the cursor, the point input and the file chooser,
// for the end-to-end pictures. Run with the device options and a mode:
//   viewb_view_driver --script keys.txt [--size WxH] chooser
//     the file chooser on "*.RMA" in the narrow form, then in the wide form;
//     prints each result as "narrow: NAME [FILE]" and "wide: NAME [FILE]".
//   viewb_view_driver --script keys.txt [--size WxH] cursor
//     point inputs over a small plane frame until one is cancelled; prints
//     "STATUS KEY X Y Z" for each.
//   viewb_view_driver --script keys.txt [--size WxH] grid
//     the same with the grid of step 100 shown (its drawing polls the
//     keyboard, so scripts put `idle` after every key that redraws).
#include <cstdio>
#include <cstring>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/file_chooser.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// A portal frame of two storeys, 400 wide and 600 high.
const float kNodes[6][2] = {{0, 0}, {0, 300}, {0, 600}, {400, 600}, {400, 300}, {400, 0}};
const int kBars[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 4}};

void Picture() {
  LayoutScreen();
  DEV_SETCOLOR(15);
  for (const auto& b : kBars) {
    MoveToWorld(kNodes[b[0]][0], kNodes[b[0]][1], 0);
    LineToWorld(kNodes[b[1]][0], kNodes[b[1]][1], 0);
  }
  DEV_SETCOLOR(14);
  for (const auto& n : kNodes) MarkerAt(0, n[0], n[1], 0);
  DEV_SETCOLOR(15);
}

void Extents(float& umin, float& vmin, float& umax, float& vmax) {
  ExtentStart(kNodes[0][0], kNodes[0][1], 0, umin, vmin, umax, vmax);
  for (const auto& n : kNodes) ExtentAdd(n[0], n[1], 0, umin, vmin, umax, vmax);
  umin -= 100, umax += 100, vmin -= 100, vmax += 100;
}

void RunChooser() {
  for (int16_t wide : {int16_t(0), int16_t(1)}) {
    std::string name = "?";
    FileChooser(wide, "*.RMA", name);
    std::printf("%s: %s [%s]\n", wide ? "wide" : "narrow", cp866::toUtf8(name).c_str(),
                ChosenFile.c_str());
  }
}

void RunCursor() {
  for (;;) {
    uint8_t key = 0;
    float x = LastPoint[0], y = LastPoint[1], z = LastPoint[2];
    int32_t status = 0;
    PointInput(key, x, y, z, status);
    std::printf("%d %d %.2f %.2f %.2f\n", static_cast<int>(status), static_cast<int>(key), x, y, z);
    if (status == PointCancelled) break;
    LastPoint[0] = x, LastPoint[1] = y, LastPoint[2] = z;  // as the frame pick does
  }
}

}  // namespace

int main(int argc, char** argv) {
  int otherParams = 0;
  std::string error;
  if (!DEV_CONFIGURE(argc, argv, otherParams, error)) {
    std::fprintf(stderr, "viewb_view_driver: %s\n", error.c_str());
    return DEV_EXIT_BAD_SCRIPT;
  }
  const char* mode = argc > 1 ? argv[argc - 1] : "";
  const bool grid = std::strcmp(mode, "grid") == 0;
  if (std::strcmp(mode, "chooser") != 0 && std::strcmp(mode, "cursor") != 0 && !grid) {
    std::fprintf(stderr, "viewb_view_driver: the last parameter must be chooser, cursor or grid\n");
    return 2;
  }
  KernelStart();
  WND_REGISTER();
  DEV_START();
  ViewStart();
  InitPointInput();
  DEV_INSTALL();
  WID_INIT();
  RotateMode = 0;
  SetGridStep(100);
  // The grid's drawing polls the keyboard column by column, which lets a
  // script take its pictures before a redraw is finished unless it waits
  // with `idle`; only the grid mode shows it.
  GridFlag = grid ? 1 : 0;
  WID_RIS = Picture;
  WID_GRAN = Extents;
  WND_PAINT = Redraw;
  Maximise();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (std::strcmp(mode, "chooser") == 0)
    RunChooser();
  else
    RunCursor();
  KernelStop();
  DEV_CLOSE();
  return 0;
}
