// The pixel operations of the device table on the in-memory surface.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "device_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Absolute pixels that differ from the grey background.
Pixels changedPixels() {
  // A pixel drawn in exactly the background colour would go unnoticed here, so tests that use this
  // set must draw in a colour that differs from it.
  Pixels out;
  for (int16_t y = 0; y < SCREEN_SURFACE.height; ++y)
    for (int16_t x = 0; x < SCREEN_SURFACE.width; ++x)
      if (surfacePixel(x, y) != SURFACE_BACKGROUND) out.insert({x, y});
  return out;
}

// Both ends count, and skip leaves gaps for dashes: row(0, 0, 13, {6, 13}) holds twelve pixels, x
// = 0..5 and 7..12.
Pixels row(int y, int x0, int x1, std::set<int> skip = {}) {
  Pixels p;
  for (int x = x0; x <= x1; ++x)
    if (!skip.count(x)) p.insert({x, y});
  return p;
}

// The ends are relative to the viewport while the expected pixels are absolute, so each row must
// add vl and vt itself: x 1..3 in a viewport starting at 30 becomes 31..33.
struct LineCase {
  const char* name;
  int16_t vl, vt, vr, vb;  // viewport
  int16_t mode, style;
  int16_t x1, y1, x2, y2;
  Pixels expected;  // absolute
};

std::vector<LineCase> lineCases() {
  // Line (0,0)-(2,5) steps in y with x = y * 2 / 5 truncated: 0, 0, 0, 1, 1, 2 for y = 0..5.
  Pixels steep = {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}};
  // The same slope along x, with y = x * 2 / 5. The row that uses it draws from (5,2) back to
  // (0,0) and must still give these pixels, because truncation starts from the end with the
  // smaller x.
  Pixels flat = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}};
  // The line runs corner to corner of the int16_t range, so dx and dy are 65535. That does not fit
  // 16 bits, and the product of the two does not fit 32, yet the visible part must still be the
  // exact diagonal 0..99.
  Pixels diag;
  for (int i = 0; i < 100; ++i) diag.insert({i, i});
  // The right and bottom edges of a viewport are exclusive: 10..50 shows columns 10..49. Style 4
  // acts differently by mode: exclusive-or draws x = 3 and 7 of 0..7, while copy draws everything
  // but x = 6 and 13 of 0..13.
  return {
      {"ClippedAtLeftEdge", 0, 0, 100, 100, 0, 0, -10, 5, 10, 5, row(5, 0, 10)},
      {"BothEndsLeftOfViewport", 20, 20, 100, 100, 0, 0, -30, 5, -5, 40, {}},
      {"BothEndsBelowViewport", 0, 0, 50, 50, 0, 0, 3, 60, 40, 70, {}},
      {"ZeroLengthIsOnePixel", 0, 0, 100, 100, 0, 0, 7, 7, 7, 7, {{7, 7}}},
      {"ZeroLengthDashedStillDrawn", 0, 0, 100, 100, 0, 4, 7, 7, 7, 7, {{7, 7}}},
      {"DashedXorDrawsFourthAndEighth", 0, 0, 100, 100, 1, 4, 0, 0, 7, 0, {{3, 0}, {7, 0}}},
      {"DashedCopyLeavesSeventhAndFourteenth", 0, 0, 100, 100, 0, 4, 0, 0, 13, 0, row(0, 0, 13, {6, 13})},
      {"SteepStepsInY", 0, 0, 100, 100, 0, 0, 0, 0, 2, 5, steep},
      {"ReversedEndsAreSwapped", 0, 0, 100, 100, 0, 0, 5, 2, 0, 0, flat},
      {"RightColumnLeftOut", 10, 10, 50, 50, 0, 0, -10, 5, 60, 5, row(15, 10, 49)},
      {"BottomRowLeftOut", 0, 0, 20, 20, 0, 0, 5, -3, 5, 100,
       [] { Pixels p; for (int y = 0; y < 20; ++y) p.insert({5, y}); return p; }()},
      {"ViewportRelative", 30, 40, 200, 200, 0, 0, 1, 2, 3, 2, row(42, 31, 33)},
      {"FarEndsDoNotOverflow", 0, 0, 100, 100, 0, 0, -32768, -32768, 32767, 32767, diag},
  };
}

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, DrawsExactlyTheseCandidatePixels) {
  const LineCase& c = GetParam();
  openDevice(320, 240);
  DEV_SETVIEW(c.vl, c.vt, c.vr, c.vb);
  // Mode and style must be set after openDevice, which puts back copy mode and a solid pen.
  DEV_SETXOR(c.mode);
  // The pattern 0x7777 is passed with style 0 as well, and those rows still expect unbroken lines.
  DEV_SETLINESTYLE(c.style, 0x7777, 1);
  DEV_SETCOLOR(15);
  DEV_LINE(c.x1, c.y1, c.x2, c.y2);
  Pixels got = changedPixels();
  EXPECT_EQ(got, c.expected);
  for (auto [x, y] : got) {
    // Copy mode leaves plain white; exclusive-or leaves white combined with the grey that was
    // there, so the expected value depends on the untouched background.
    uint32_t want = c.mode ? (0xFFFFFF ^ SURFACE_BACKGROUND) : 0xFFFFFF;
    EXPECT_EQ(surfacePixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), want);
  }
}

// The row's name becomes part of the test name, so it must be unique and hold nothing but letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, LineTest, ::testing::ValuesIn(lineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixels of a line inside the viewport: every x (or y, along the
// longer axis) from one end to the other, the other coordinate
// y1 + (x - x1) * dy / dx truncated toward zero, stepping from the end
// with the smaller x (y).
Pixels candidates(int x1, int y1, int x2, int y2) {
  int dx = x2 - x1, dy = y2 - y1;
  Pixels p;
  // Equal lengths count as flat, so an exact diagonal steps in x.
  if (std::abs(dx) >= std::abs(dy)) {
    // Swapping the ends negates both differences, which keeps the slope: (5,2)-(0,0) becomes a
    // start at (0,0) with dx = 5, dy = 2.
    if (dx < 0) std::swap(x1, x2), std::swap(y1, y2), dx = -dx, dy = -dy;
    // dx is 0 here just for a single point, where the division must be avoided. Integer division
    // truncates a negative offset toward zero too: with dx = 5, dy = -2 the offsets are 0, 0, 0,
    // -1, -1, -2.
    for (int x = x1; x <= x2; ++x) p.insert({x, y1 + (dx ? (x - x1) * dy / dx : 0)});
  } else {
    if (dy < 0) std::swap(x1, x2), std::swap(y1, y2), dx = -dx, dy = -dy;
    // No test for zero is needed: this branch has |dy| > |dx|, so dy is at least 1 after the swap.
    for (int y = y1; y <= y2; ++y) p.insert({x1 + (y - y1) * dx / dy, y});
  }
  return p;
}

// Random solid lines inside the viewport, in copy and exclusive-or mode,
// short ones as a redraw of a large scheme draws them by the thousand,
// long ones in every direction: exactly the candidate pixels.
TEST(Drawing, LinesInsideTheViewportHitTheirCandidatePixels) {
  openDevice(200, 150);
  // The fixed seed repeats the same lines on each run with the same library, so a failing line can
  // be drawn again.
  std::srand(5);
  for (int i = 0; i < 3000; ++i) {
    DEV_SETVIEW(10, 20, 190, 140);  // clip: 10..189 x 20..139 absolute
    // Background 0 clears the viewport to black. On black, exclusive-or with white gives white
    // just as copy does, which is why one expected colour serves both modes below.
    DEV_CLEARVIEW();
    const int16_t mode = i % 2;
    DEV_SETXOR(mode);
    DEV_SETCOLOR(15);
    // Two lines in three are short, at most 4 pixels along each axis; every third may cross the
    // whole viewport.
    const int reach = i % 3 ? 4 : 180;
    const int x1 = std::rand() % 180, y1 = std::rand() % 120;
    // The offset lies in -reach..reach, for reach 4 as rand % 9 - 4, and clamping keeps the end
    // inside the 180 by 120 viewport so that no clipping enters this test.
    const int x2 = std::clamp(x1 + std::rand() % (2 * reach + 1) - reach, 0, 179);
    const int y2 = std::clamp(y1 + std::rand() % (2 * reach + 1) - reach, 0, 119);
    DEV_LINE(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2));
    Pixels want;
    // The candidates are relative to the viewport; its corner (10, 20) makes them absolute like
    // the pixels read back.
    for (auto [x, y] : candidates(x1, y1, x2, y2)) want.insert({x + 10, y + 20});
    Pixels got;
    for (int16_t y = 20; y < 140; ++y)
      for (int16_t x = 10; x < 190; ++x)
        if (surfacePixel(x, y) != 0) {
          got.insert({x, y});
          ASSERT_EQ(surfacePixel(x, y), 0xFFFFFFu) << "mode " << mode;
        }
    ASSERT_EQ(got, want) << x1 << "," << y1 << " - " << x2 << "," << y2 << " mode " << mode;
  }
}

TEST(Drawing, XorLineTwiceRestoresTheSurface) {
  openDevice(120, 90);
  DEV_FULLVIEW();
  DEV_SETCOLOR(12);
  for (int16_t i = 0; i < 90; i += 3) DEV_LINE(0, i, 119, 89 - i);  // something to draw over
  std::vector<uint8_t> before = SCREEN_SURFACE.rgb;
  DEV_SETXOR(1);
  // Each style draws the line twice, so the surface must be back to its earlier bytes before the
  // next style begins.
  for (int16_t style : {0, 4}) {
    DEV_SETLINESTYLE(style, 0, 1);
    DEV_SETCOLOR(11);
    // One pass goes through the current position and the other through DEV_LINE. They cancel only
    // if both hit the same pixels, with the dashes in the same phase, even though both ends lie
    // off the surface.
    DEV_MOVETO(-5, 3);
    DEV_LINETO(130, 70);
    DEV_LINE(-5, 3, 130, 70);
    EXPECT_EQ(SCREEN_SURFACE.rgb, before) << "style " << style;
  }
}

TEST(Drawing, LineToContinuesFromTheCurrentPosition) {
  openDevice(50, 50);
  DEV_FULLVIEW();
  DEV_MOVETO(1, 1);
  // The end pixel is drawn and becomes the next start, so the corner (4,1) belongs to both lines.
  DEV_LINETO(4, 1);
  DEV_LINETO(4, 3);
  Pixels want = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}};
  EXPECT_EQ(changedPixels(), want);
}

TEST(Drawing, PutPixelUsesItsOwnColourAndKeepsTheCurrentOne) {
  openDevice(50, 50);
  DEV_SETVIEW(10, 10, 30, 30);
  DEV_SETCOLOR(12);
  // Viewport corner (10,10) plus (3,4) is the absolute pixel (13,14).
  DEV_PUTPIXEL(3, 4, 10);
  EXPECT_EQ(surfacePixel(13, 14), 0x00FF00u);
  EXPECT_EQ(DEV_GETCOLOR(), 12);
  // A line of no length marks one pixel in the current colour, which shows that DEV_PUTPIXEL did
  // not leave its own colour 10 behind.
  DEV_LINE(0, 0, 0, 0);
  EXPECT_EQ(surfacePixel(10, 10), 0xFF0000u) << "current colour still red";
  // Outside the viewport, and the right column that the context leaves out.
  DEV_PUTPIXEL(-1, 0, 15);
  // x = 20 is absolute column 30, the viewport's exclusive right edge.
  DEV_PUTPIXEL(20, 5, 15);
  DEV_PUTPIXEL(21, 5, 15);
  EXPECT_EQ(changedPixels(), (Pixels{{13, 14}, {10, 10}}));
  DEV_SETXOR(1);
  DEV_PUTPIXEL(3, 4, 10);
  DEV_PUTPIXEL(3, 4, 10);
  EXPECT_EQ(surfacePixel(13, 14), 0x00FF00u) << "exclusive-or twice restores";
  // Green 00FF00 combined with colour 9, 0000FF, gives 00FFFF.
  DEV_PUTPIXEL(3, 4, 9);
  EXPECT_EQ(surfacePixel(13, 14), 0x00FFFFu);
}

// The interior is a grey picked by the current colour, not that colour itself: 12 and 15 both
// expect 404040.
struct FillCase {
  int16_t colour;
  uint32_t interior;
};

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, StockBrushWithBlackOutline) {
  openDevice(60, 40);
  DEV_SETVIEW(5, 5, 55, 35);
  DEV_SETBKGROUND(1);
  DEV_CLEARVIEW();  // light grey, so every brush shows
  DEV_SETCOLOR(GetParam().colour);
  DEV_SETXOR(1);  // filled shapes ignore the write mode
  // Five points, the last repeating the first, go with the count -4. Shifted by the viewport
  // corner (5,5), the rectangle covers x 10..20 and y 10..15, both ends included.
  const int16_t v[10] = {5, 5, 15, 5, 15, 10, 5, 10, 5, 5};
  DEV_FILLPOLY(-4, v);
  // The scan goes one pixel beyond the rectangle on every side, so a fill that spills over is
  // caught.
  for (int16_t y = 9; y <= 16; ++y)
    for (int16_t x = 9; x <= 21; ++x) {
      uint32_t want = 0xC0C0C0;
      if (x >= 10 && x <= 20 && y >= 10 && y <= 15)
        want = (x == 10 || x == 20 || y == 10 || y == 15) ? 0x000000 : GetParam().interior;
      ASSERT_EQ(surfacePixel(x, y), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Brushes, FillTest,
                         ::testing::Values(FillCase{12, 0x404040}, FillCase{7, 0x808080},
                                           FillCase{0, 0x000000}, FillCase{15, 0x404040}));

TEST(Drawing, FillPolyIsClippedByTheViewport) {
  openDevice(60, 40);
  DEV_SETVIEW(10, 10, 20, 20);
  DEV_SETCOLOR(12);
  // The square reaches from -20 to 40 in absolute pixels, so its outline falls outside the
  // viewport and the visible 10 by 10 pixels are all interior.
  const int16_t v[10] = {-30, -30, 30, -30, 30, 30, -30, 30, -30, -30};
  DEV_FILLPOLY(-4, v);
  Pixels want;
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) want.insert({x, y});
  EXPECT_EQ(changedPixels(), want);
  EXPECT_EQ(surfacePixel(15, 15), 0x404040u);
}

struct ClearCase {
  uint8_t background;
  uint32_t interior;
};

class ClearTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearTest, FillsTheViewportButItsRightColumnAndBottomRow) {
  openDevice(40, 30);
  DEV_SETVIEW(5, 6, 25, 16);
  DEV_SETBKGROUND(GetParam().background);
  DEV_CLEARVIEW();
  for (int16_t y = 0; y < 30; ++y)
    for (int16_t x = 0; x < 40; ++x) {
      uint32_t want = SURFACE_BACKGROUND;
      if (x >= 5 && x <= 24 && y >= 6 && y <= 15)
        want = (x == 5 || x == 24 || y == 6 || y == 15) ? 0x000000 : GetParam().interior;
      ASSERT_EQ(surfacePixel(x, y), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, ClearTest,
                         ::testing::Values(ClearCase{0, 0x000000}, ClearCase{1, 0xC0C0C0},
                                           ClearCase{7, 0xC0C0C0}));

TEST(Drawing, ClearOfAViewportFarLargerThanTheWindow) {
  openDevice(30, 20);
  DEV_SETVIEW(-32768, -32768, 32767, 32767);
  DEV_SETBKGROUND(1);
  DEV_CLEARVIEW();  // only the visible part is touched: this returns at once
  // The outline of so large a viewport lies off the window, so no black pixel may show.
  for (int16_t y = 0; y < 20; ++y)
    for (int16_t x = 0; x < 30; ++x) ASSERT_EQ(surfacePixel(x, y), 0xC0C0C0u) << x << "," << y;
}

TEST(Drawing, MaxXYReportTheClientSizeAndOneForNothing) {
  openDevice(321, 123);
  EXPECT_EQ(DEV_MAXX(), 321);
  EXPECT_EQ(DEV_MAXY(), 123);
  // The size reported must stay at least 1 even when the surface has no pixels.
  resizeSurface(0, 0);  // a minimised window has no client area
  EXPECT_EQ(DEV_MAXX(), 1);
  EXPECT_EQ(DEV_MAXY(), 1);
}

TEST(Drawing, PaletteAndStartState) {
  openDevice(10, 10);
  struct Entry {
    int index;
    DevRgb rgb;
  };
  // The entries sample both ends of two ramps that rise by 3 per index: 63 + 3 * (79 - 16) = 252,
  // and likewise from 80 to 143.
  const Entry table[] = {{0, {0, 0, 0}},       {3, {128, 0, 0}},     {4, {0, 128, 128}},
                         {7, {128, 128, 128}}, {8, {192, 192, 192}}, {11, {0, 255, 255}},
                         {12, {255, 0, 0}},    {15, {255, 255, 255}}, {16, {0, 63, 63}},
                         {17, {0, 66, 66}},    {79, {0, 252, 252}},  {80, {63, 63, 63}},
                         {143, {252, 252, 252}}};
  for (const Entry& e : table) {
    EXPECT_EQ(DEV_PALETTE[e.index].r, e.rgb.r) << e.index;
    EXPECT_EQ(DEV_PALETTE[e.index].g, e.rgb.g) << e.index;
    EXPECT_EQ(DEV_PALETTE[e.index].b, e.rgb.b) << e.index;
  }
  DEV_START();
  EXPECT_EQ(DEV_GETCOLOR(), 15);
  EXPECT_TRUE(WND_SHOWMAXIMISED);
  EXPECT_EQ(WND_TITLE, "САПР \"Kalvora\"");
}

TEST(Drawing, ToPixelRoundsHalfToEvenAndSaturates) {
  struct Case {
    double in;
    int16_t out;
  };
  // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Values out of range and NaN need
  // results of their own, since converting them directly to int16_t is undefined in C++.
  const Case cases[] = {{2.5, 2},      {3.5, 4},         {-2.5, -2},      {-0.4, 0},
                        {1e9, 32767},  {-1e9, -32768},   {32767.4, 32767}, {-32768.6, -32768},
                        {NAN, 0},      {INFINITY, 32767}, {-INFINITY, -32768}};
  for (const Case& c : cases) EXPECT_EQ(DEV_TOPIXEL(c.in), c.out) << c.in;
}


// A batch of segments (drawn by bands of rows on several threads when long)
// leaves exactly the pixels of drawing them one by one with DEV_LINE in
// their colours, over viewports off the surface's corner and clipped by
// the window: short and long lines, points, lines far outside, colours that
// overwrite each other; the pen and the colour in hand stay as they were.
// Refused, drawing nothing, in exclusive-or mode or with a dashed pen.
TEST(Drawing, SegmentsDrawTheSamePixelsAsTheirLinesOneByOne) {
  openDevice(320, 240);
  // In turn: the whole window, a part of it, a viewport larger than the window with a negative
  // corner, and one a single column wide, x = 100.
  struct View {
    int16_t l, t, r, b;
  } views[] = {{0, 0, 320, 240}, {17, 9, 300, 231}, {-40, -25, 500, 400}, {100, 60, 101, 200}};
  std::mt19937 random(11);
  for (const View& v : views)
    for (std::size_t n : {std::size_t{300}, std::size_t{60000}}) {
      std::vector<DevSegment> segments(n);
      for (std::size_t i = 0; i < n; ++i) {
        // The cast to int comes before the subtraction because random() is unsigned; without it,
        // offsets below zero would wrap round.
        auto near = [&](int span) { return static_cast<int16_t>(static_cast<int>(random() % (2 * span + 1)) - span); };
        DevSegment& s = segments[i];
        const int kind = static_cast<int>(i % 5);
        s.x1 = static_cast<int16_t>(static_cast<int>(random() % 400) - 40);
        s.y1 = static_cast<int16_t>(static_cast<int>(random() % 320) - 40);
        // The five kinds are points, tiny, medium and window-sized lines, and lines reaching far
        // outside; every other one of the last kind is horizontal.
        const int reach = kind == 0 ? 0 : kind == 1 ? 3 : kind == 2 ? 40 : kind == 3 ? 400 : 30000;
        s.x2 = static_cast<int16_t>(std::clamp(s.x1 + near(reach), -32000, 32000));
        s.y2 = static_cast<int16_t>(std::clamp(s.y1 + (kind == 4 && i % 2 ? 0 : near(reach)), -32000, 32000));
        // Colours 1..15 leave out 0, which would not show on the cleared black surface.
        s.colour = static_cast<int16_t>(1 + random() % 15);
      }
      // Split into parts of uneven lengths, the last empty.
      const DevSegments parts[] = {{segments.data(), n / 3}, {segments.data() + n / 3, n - n / 3 - 1},
                                   {segments.data() + n - 1, 1}, {segments.data() + n, 0}};
      DEV_SETVIEW(v.l, v.t, v.r, v.b);
      // The whole surface is cleared, not just the viewport, so both drawings start from the same
      // pixels and strokes outside the viewport would show.
      DEV_FULLVIEW();
      DEV_CLEARVIEW();
      DEV_SETVIEW(v.l, v.t, v.r, v.b);
      for (const DevSegment& s : segments) {
        DEV_SETCOLOR(s.colour);
        DEV_LINE(s.x1, s.y1, s.x2, s.y2);
      }
      const std::vector<uint8_t> oneByOne = SCREEN_SURFACE.rgb;
      DEV_FULLVIEW();
      DEV_CLEARVIEW();
      DEV_SETVIEW(v.l, v.t, v.r, v.b);
      // A colour and a position set just before the batch make any change to them visible when the
      // two states are compared.
      DEV_SETCOLOR(4);
      DEV_MOVETO(7, 8);
      DevDrawingState before, after;
      ASSERT_TRUE(DEV_DRAWINGSTATE(before));
      ASSERT_TRUE(DEV_DRAWSEGMENTS(parts, 4));
      ASSERT_TRUE(DEV_DRAWINGSTATE(after));
      EXPECT_TRUE(before == after);
      EXPECT_TRUE(SCREEN_SURFACE.rgb == oneByOne) << "view " << v.l << "," << v.t << " segments " << n;
    }
  const std::vector<uint8_t> drawn = SCREEN_SURFACE.rgb;
  const DevSegment one{0, 0, 50, 50, 12};
  const DevSegments part{&one, 1};
  DEV_SETXOR(1);
  EXPECT_FALSE(DEV_DRAWSEGMENTS(&part, 1));
  // Copy mode returns first, so that the next refusal comes from the pen style alone.
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(1, 0x7777, 1);
  EXPECT_FALSE(DEV_DRAWSEGMENTS(&part, 1));
  DEV_SETLINESTYLE(0, 0, 1);
  EXPECT_TRUE(SCREEN_SURFACE.rgb == drawn);
}

}  // namespace
