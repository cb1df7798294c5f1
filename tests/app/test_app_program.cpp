// The start-up banner's block letters: nine rows that fit the 80 cells the
// banner is laid out for, with no row left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frameplan/app/main_program.h"

TEST(Banner, NineRowsWithinEightyCells) {
  for (int k = 0; k < 9; ++k) {
    ASSERT_NE(BannerArt[k], nullptr);
    const std::size_t n = std::strlen(BannerArt[k]);
    EXPECT_LE(n, 80u) << "row " << k + 1;
    EXPECT_NE(std::strspn(BannerArt[k], " "), n) << "row " << k + 1 << " is blank";
  }
}

TEST(HelpScreen, TwentyTwoLinesThatFitTheScreen) {
  // 8 pixels a character from the left margin of a 640-pixel screen.
  for (int i = 1; i <= 22; ++i) {
    const std::size_t n = std::strlen(helpLine(i));
    EXPECT_GT(n, 0u) << "line " << i;
    EXPECT_LE(8 * n, 640u) << "line " << i;
  }
  EXPECT_STREQ(helpLine(0), "");
  EXPECT_STREQ(helpLine(23), "");
}

// The help lines keep their exact widths and their spelling: many words are
// written with the Latin p instead of the Cyrillic р (0xE0 in CP866), which
// look the same on the screen, so only the bytes can tell them apart.
TEST(HelpScreen, LinesKeepTheirLengthAndTheirLatinP) {
  struct Case {
    int line;
    std::size_t length, latinP, cyrillicEr;
  } cases[] = {
      {1, 64, 3, 0},  {2, 79, 1, 2},  {3, 76, 5, 0},  {4, 79, 2, 0},  {5, 75, 2, 0},  {6, 52, 1, 0},
      {7, 78, 4, 2},  {8, 67, 1, 0},  {9, 78, 1, 0},  {10, 76, 2, 0}, {11, 59, 3, 0}, {12, 78, 7, 0},
      {13, 78, 0, 1}, {14, 45, 3, 0}, {15, 66, 3, 2}, {16, 69, 3, 0}, {17, 79, 6, 0}, {18, 71, 2, 0},
      {19, 79, 3, 0}, {20, 61, 2, 0}, {21, 40, 0, 0}, {22, 37, 0, 2},
  };
  for (const Case& c : cases) {
    const std::string text = helpLine(c.line);
    EXPECT_EQ(text.size(), c.length) << "line " << c.line;
    EXPECT_EQ(std::count(text.begin(), text.end(), 'p'), static_cast<long>(c.latinP)) << "line " << c.line;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xE0'), static_cast<long>(c.cyrillicEr)) << "line " << c.line;
  }
  // Line 2 names the undo keys after the menu items.
  EXPECT_NE(std::string(helpLine(2)).find("Ctrl-U/Ctrl-Y"), std::string::npos);
  // Line 16 quotes its two keys.
  EXPECT_NE(std::string(helpLine(16)).find("\"+\", \"-\""), std::string::npos);
}
