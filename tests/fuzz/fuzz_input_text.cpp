// The text prompt: any key sequence (a missing key counts as Enter) edits
// the text as the keys say, Left/Right moving the insertion point, Backspace
// taking the character before it, Ctrl-A switching the Cyrillic layout, and
// the text never grows beyond 255 characters.
#include <cstddef>
#include <cstdint>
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

uint8_t nextKey() {
  if (feedLeft == 0) return 13;
  --feedLeft;
  return *feed++;
}
bool anyKey() { return feedLeft > 0; }

// What the keys make of the text, worked out on their own.
std::string expected(std::string text, bool cyrillic, const uint8_t* k, size_t n) {
  size_t p = text.size();  // characters before the insertion point
  for (size_t i = 0;; ++i) {
    const uint8_t c = i < n ? k[i] : 13;
    if (c == 13) return text;
    if (c == 0) {
      const uint8_t scan = i + 1 < n ? k[++i] : (++i, 13);
      if (scan == 75 && p > 0) --p;
      if (scan == 77 && p < text.size()) ++p;
      if (i >= n) return text;  // the scan code read was the Enter of the missing keys
    } else if (c == 8) {
      if (p > 0) text.erase(--p, 1);
    } else if (c == 1) {
      cyrillic = !cyrillic;
    } else if (text.size() < 255) {
      const uint8_t ch = cyrillic && c >= 32 && c <= 126 ? CyrillicKeyMap[c - 31] : c;
      text.insert(p++, 1, static_cast<char>(ch));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    WND_REGISTER();
    KernelStart();
    DEV_START();
    HEADLESS_OPEN(160, 120, "");
    DEV_INSTALL();
    InitGraphics();
    DEV_TABLE.readKey = nextKey;
    DEV_TABLE.readCmd = nextKey;
    DEV_TABLE.keyPressed = anyKey;
    started = true;
  }
  if (size < 1 || size > 4096) return 0;
  // First byte: the length of the text given to edit (beyond 255 it is cut)
  // and the layout at the start.
  std::string text(static_cast<size_t>(data[0] & 0x7F) * 3, 'a');
  const bool cyrillic = (data[0] & 0x80) != 0;
  CyrillicInput = cyrillic;
  feed = data + 1;
  feedLeft = size - 1;
  const std::string want =
      expected(text.size() > 255 ? text.substr(0, 255) : text, cyrillic, data + 1, size - 1);
  InputText("Fuzz", text);
  FUZZ_CHECK(text.size() <= 255);
  FUZZ_CHECK(text == want);
  return 0;
}
