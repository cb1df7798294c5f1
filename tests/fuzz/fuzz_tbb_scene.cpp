// A house model file as read by the viewer: fitted to the window and drawn
// (on recording GL stand-ins), turned and drawn again. Any text ends in a
// drawing or in the reader's error, never in a crash or undefined
// arithmetic, and the viewer agrees with the reader on which it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "houseview/scene.h"
#include "houseview/tbb_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/houseview/fake_gl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // at most a few hundred logs: the GL record stays small
  const std::string file = "fuzz_model.TBB";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
  const bool readable =
      readTbbText(std::string_view(reinterpret_cast<const char*>(data), size), file, [](const LogRecord&) {}).ok;
  installFakeGl();
  VIEW_INIT(64, 48);
  const TbbResult fit = VIEW_FIT(file, 64, 48);
  FUZZ_CHECK(fit.ok == readable);
  const TbbResult drawn = VIEW_DRAW(file);
  FUZZ_CHECK(drawn.ok == readable);
  VIEW_TURN(1, TURN_SIN);
  VIEW_TURN(2, -TURN_SIN);
  FUZZ_CHECK(VIEW_DRAW(file).ok == readable);
  std::remove(file.c_str());
  return 0;
}
