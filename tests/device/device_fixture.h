// Shared set-up of the device tests: the real device on a headless surface.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"

inline void openDevice(int16_t w, int16_t h, const std::string& script = "") {
  WND_REGISTER();
  DEV_START();
  HEADLESS_OPEN(w, h, script);
  DEV_INSTALL();
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
  DEV_SETBKGROUND(0);
  DEV_SETCOLOR(15);
}
