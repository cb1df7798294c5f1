// .TBB reader: any bytes are read without a crash or a hang; a refused file
// names its line; an accepted one hands over exactly the count of records
// (never more than the text can hold) with finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "houseview/tbb_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  long records = 0;
  bool finite = true;
  TbbResult r = readTbbText(text, "fuzz.TBB", [&](const LogRecord& rec) {
    ++records;
    finite = finite && std::isfinite(rec.x) && std::isfinite(rec.y) && std::isfinite(rec.z) &&
             std::isfinite(rec.length) && std::isfinite(rec.radius);
  });
  FUZZ_CHECK(finite);
  // Every record takes at least ten bytes (five numbers and their separators).
  FUZZ_CHECK(records <= static_cast<long>(size / 10) + 1);
  if (!r.ok) {
    FUZZ_CHECK(r.line >= 1);
    FUZZ_CHECK(r.message.find("fuzz.TBB") != std::string::npos);
  }
  return 0;
}
