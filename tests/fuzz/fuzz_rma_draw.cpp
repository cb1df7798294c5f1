// A scheme file as read, drawn: fitted to the window, with the results the
// file carries as diagrams, in one window and in the four-window layout,
// on both moment sides. Whatever the numbers, drawing must stay defined.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "frameplan/app/file_menu.h"
#include "frameplan/app/main_program.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void start() {
  KernelStart();
  WND_REGISTER();
  DEV_START();
  ViewStart();
  InitPointInput();
  plotterStart();
  HEADLESS_OPEN(160, 120, "");
  DEV_INSTALL();
  WID_INIT();
  RotateMode = 0;
  AxesIconOn = 1;
  SetGridStep(100);
  WID_RIS = schemePicture;
  WND_PAINT = schemePicture;
  WID_GRAN = schemeExtents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    start();
    started = true;
  }
  if (size > 65536) return 0;
  session = Session{};
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  SchemeRead r = readScheme(in);
  if (!r.ok) return 0;
  session.scheme = std::move(r.scheme);
  session.results = std::move(r.results);
  // A fresh surface and script each time: the grid drawing polls the keys,
  // and an idle script counts those polls.
  HEADLESS_OPEN(160, 120, "");
  SelectWindow(1);
  SetWorldWindow(0, -50, 1000, 1050);
  Redraw();
  Maximise();
  ViewCommand('$');
  ViewCommand('!');
  session.display.momentSide = -session.display.momentSide;
  Redraw();
  return 0;
}
