/*
 * Splits the text at its first x or X and checks each half separately as a side in pixels.
 */
#include "houseview/picture_size.h"

#include <charconv>

bool parsePictureSize(const std::string& s, int& w, int& h, bool& tooLarge) {
  tooLarge = false;
  size_t x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [&tooLarge](const char* b, const char* e, int& v) {
    if (b == e || *b < '0' || *b > '9') return false;
    for (const char* p = b; p != e; ++p)
      if (*p < '0' || *p > '9') return false;
    auto r = std::from_chars(b, e, v);
    // 5000 parses but exceeds the limit; 99999999999 overflows int, so from_chars reports out of
    // range and leaves v unchanged.
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && v > kMaxPictureSide)) tooLarge = true;
    return r.ec == std::errc() && r.ptr == e && v >= 1 && v <= kMaxPictureSide;
  };
  const bool wide = side(s.data(), s.data() + x, w);
  const bool high = side(s.data() + x + 1, s.data() + s.size(), h);
  return wide && high;
}
