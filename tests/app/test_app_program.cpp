// The start-up banner's block letters: nine rows that fit the 80 cells the
// banner is laid out for, with no row left empty.
#include <gtest/gtest.h>

#include <cstring>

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
