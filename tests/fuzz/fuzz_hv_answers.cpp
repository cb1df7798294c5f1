// houseview's readers of what a user types: the dialogue's answer and the
// --size value. Any bytes: the answer is read to its first line end and
// never beyond the line limit, refused exactly when that line (its line end
// not counted) is 64 KiB or more, and otherwise gives the trimmed name with
// ".TBB"; a size is taken exactly when it is WxH of two whole numbers in
// 1..4096, and is then those numbers.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "houseview/console_dialog.h"
#include "houseview/picture_size.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void checkAnswer(const std::string& text) {
  std::istringstream in(text);
  std::string file = "unchanged";
  const NameAnswer a = readModelName(in, file);
  const size_t nl = text.find('\n');
  std::string line = text.substr(0, nl);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const long consumed = in.eof() ? static_cast<long>(text.size()) : static_cast<long>(in.tellg());
  FUZZ_CHECK(consumed <= static_cast<long>(kMaxAnswerLine) + 2);
  if (text.empty()) {
    FUZZ_CHECK(a == NameAnswer::ended && file == "unchanged");
    return;
  }
  FUZZ_CHECK(a != NameAnswer::ended);
  if (line.size() >= kMaxAnswerLine) {
    FUZZ_CHECK(a == NameAnswer::tooLong && file == "unchanged");
    return;
  }
  FUZZ_CHECK(a == NameAnswer::given);
  FUZZ_CHECK(file.size() >= 4 && file.compare(file.size() - 4, 4, ".TBB") == 0);
  const std::string name = file.substr(0, file.size() - 4);
  FUZZ_CHECK(line.find(name) != std::string::npos);
  FUZZ_CHECK(name.find('\n') == std::string::npos);
  for (char end : {name.empty() ? 'x' : name.front(), name.empty() ? 'x' : name.back()})
    FUZZ_CHECK(end != ' ' && end != '\t' && end != '\r');
}

void checkSize(const std::string& text) {
  int w = -1, h = -1;
  bool tooLarge = false;
  const bool ok = parsePictureSize(text, w, h, tooLarge);
  // What the size should be, worked out another way.
  const size_t x = text.find_first_of("xX");
  auto number = [](const std::string& s, long& v) {
    if (s.empty()) return false;
    v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      if (v <= 100000) v = v * 10 + (c - '0');
    }
    return true;
  };
  long vw = 0, vh = 0;
  const bool form = x != std::string::npos && number(text.substr(0, x), vw) && number(text.substr(x + 1), vh);
  const bool inRange = form && vw >= 1 && vw <= kMaxPictureSide && vh >= 1 && vh <= kMaxPictureSide;
  FUZZ_CHECK(ok == inRange);
  if (ok) FUZZ_CHECK(w == vw && h == vh && !tooLarge);
  if (form && (vw > kMaxPictureSide || vh > kMaxPictureSide)) FUZZ_CHECK(tooLarge);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkAnswer(text);
  checkSize(text);
  // The line limit itself: the same text behind a line of 64 KiB less a few bytes.
  if (size <= 16) checkAnswer(std::string(kMaxAnswerLine - 8, 'a') + text);
  return 0;
}
