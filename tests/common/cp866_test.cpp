#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frameplan/common/cp866.h"

namespace {

// One character at a time, as plainly as it can be said.
std::string reference(const std::string& s, bool lineFeeds) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (lineFeeds && b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    const char32_t c = cp866::toUnicode(b);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Texts of every length around the word size, of plain ASCII runs, Cyrillic,
// pseudographics and CR LF, CR alone and LF alone at every position.
TEST(Cp866, ToUtf8IsTheCharacterByCharacterConversion) {
  std::mt19937 random(3);
  const std::string pieces[] = {"abcdefgh", "  12.50 ", "\r\n", "\r", "\n", "\x80\xAF\xE0", "\xB0\xDB\xFF", "x"};
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) {
      if (random() % 4 == 0)
        s += static_cast<char>(random() % 256);
      else
        s += pieces[random() % 8];
    }
    for (bool lineFeeds : {false, true})
      ASSERT_EQ(cp866::toUtf8(s, lineFeeds), reference(s, lineFeeds)) << round << (lineFeeds ? " lf" : "");
  }
  EXPECT_EQ(cp866::toUtf8("\x8F\xE0\xAE\xA1\xA0\r\n12345678\r\n", true), "Проба\n12345678\n");
}

}  // namespace
