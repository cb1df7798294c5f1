// The headless script parser: any text is parsed or refused with its line
// number, never a crash. A parsed script without snapshots, close requests
// or holds is then run through the key queue to its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void start() {
  WND_REGISTER();
  DEV_START();
  HEADLESS_OPEN(64, 48, "");
  DEV_INSTALL();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    start();
    started = true;
  }
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!HEADLESS_LOAD(64, 48, text, error)) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    return 0;
  }
  // snap writes files, close yes ends the program and hold waits a minute in
  // real time for a signal: those are parsed only.
  if (text.find("snap") != std::string::npos || text.find("close") != std::string::npos ||
      text.find("hold") != std::string::npos)
    return 0;
  long reads = 0;
  while (HEADLESS_REMAINING() > 0 || DEV_KEYPRESSED()) {
    if (DEV_KEYPRESSED()) DEV_READKEY();
    FUZZ_CHECK(++reads < 1000000);
  }
  return 0;
}
