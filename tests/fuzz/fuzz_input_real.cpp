// The number prompt: any key sequence ends the prompt (a missing key counts
// as Enter) without a crash; the result is 1, 0 or -1; the value changes only
// for 1 and is then the typed number, held inside the float range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const uint8_t* feed = nullptr;
size_t feedLeft = 0;
size_t keysRead = 0;

uint8_t nextKey() {
  ++keysRead;
  if (feedLeft == 0) return 13;
  --feedLeft;
  return *feed++;
}
uint8_t nextCmd() { return DEV_FOLDKEY(nextKey()); }
bool anyKey() { return feedLeft > 0; }

// The number the typed text stands for, worked out independently of the
// prompt: the accepted characters are cut out and read by strtold.
bool expected(const std::string& typed, long double& v) {
  size_t i = 0;
  while (i < typed.size() && (typed[i] == ' ' || typed[i] == ',')) ++i;
  std::string number = "0";
  bool negative = false;
  if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) negative = typed[i++] == '-';
  while (i < typed.size() && typed[i] >= '0' && typed[i] <= '9') number += typed[i++];
  if (i < typed.size() && typed[i] == '.') {
    number += typed[i++];
    while (i < typed.size() && typed[i] >= '0' && typed[i] <= '9') number += typed[i++];
  }
  v = std::strtold(number.c_str(), nullptr);
  if (negative) v = -v;
  return true;
}

void start() {
  WND_REGISTER();
  KernelStart();
  DEV_START();
  HEADLESS_OPEN(160, 120, "");  // small surface: the parser is the point, not the pixels
  DEV_INSTALL();
  InitGraphics();
  DEV_TABLE.readKey = nextKey;
  DEV_TABLE.readCmd = nextCmd;
  DEV_TABLE.keyPressed = anyKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    start();
    started = true;
  }
  if (size > 4096) return 0;
  feed = data;
  feedLeft = size;
  keysRead = 0;
  const float before = 7.25f;
  float value = before;
  int16_t result = 99;
  InputReal("Fuzz", value, result);
  FUZZ_CHECK(result == 1 || result == 0 || result == -1);
  // At most every key and the Enter that ends a missing input (read twice
  // when an extended key's scan code is missing too).
  FUZZ_CHECK(keysRead <= size + 2);
  if (result != 1) {
    FUZZ_CHECK(value == before);
    return 0;
  }
  FUZZ_CHECK(std::isfinite(value));
  // The typed text as the prompt saw it: keys up to the one that ended it,
  // Backspace taking the last character away, extended keys passed over.
  std::string typed;
  size_t k = 0;
  for (; k < size; ++k) {
    const uint8_t c = DEV_FOLDKEY(data[k]);
    if (c == 0) {
      ++k;
    } else if (c == 8) {
      if (!typed.empty()) typed.pop_back();
    } else if (c == 13 || c == ']' || c == ' ') {
      break;
    } else if (typed.size() < 255) {
      typed.push_back(static_cast<char>(c));
    }
  }
  long double want = 0;
  expected(typed, want);
  const long double big = 3.40282346638528859811704183484516925e38L;
  if (want > big) want = big;
  if (want < -big) want = -big;
  const long double diff = std::fabs(static_cast<long double>(value) - want);
  FUZZ_CHECK(diff <= std::fabs(want) * 1e-6L + 1e-30L);
  return 0;
}
