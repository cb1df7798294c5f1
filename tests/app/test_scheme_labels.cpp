// Labels in the window: drawn with the scheme only when they are shown, in
// character cells of the status lines whatever the zoom; and the scales as
// the results menu shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/view_transform.h"

namespace {

struct Pixel {
  bool down;
  int16_t x, y;
  bool operator==(const Pixel&) const = default;
};
std::vector<Pixel> strokes;
std::vector<int16_t> colours;

void recMove(int16_t x, int16_t y) { strokes.push_back({false, x, y}); }
void recLine(int16_t x, int16_t y) { strokes.push_back({true, x, y}); }
void recColour(int16_t c) { colours.push_back(c); }

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    session = Session{};
    strokes.clear();
    colours.clear();
    saved_ = DEV_TABLE;
    DEV_TABLE.moveTo = recMove;
    DEV_TABLE.lineTo = recLine;
    DEV_TABLE.setColor = recColour;
    scale_[0] = ViewScaleX;
    scale_[1] = ViewScaleY;
    centre_[0] = ViewCentreU;
    centre_[1] = ViewCentreV;
    pixel_[0] = ViewCentreX;
    pixel_[1] = ViewCentreY;
    cell_[0] = CharHeight;
    cell_[1] = CharWidth;
    ViewCentreU = ViewCentreV = 0;
    ViewCentreX = 400;
    ViewCentreY = 300;
    RecallView(0, 1);
    // A single node at the origin: its label "1" is all there is to label.
    addNode(session.scheme, 0, 0);
  }
  void TearDown() override {
    DEV_TABLE = saved_;
    ViewScaleX = scale_[0];
    ViewScaleY = scale_[1];
    ViewCentreU = centre_[0];
    ViewCentreV = centre_[1];
    ViewCentreX = pixel_[0];
    ViewCentreY = pixel_[1];
    CharHeight = cell_[0];
    CharWidth = cell_[1];
  }

  // The strokes drawScheme adds when the labels are shown, at the zoom given.
  static std::vector<Pixel> labelStrokes(float worldPerPixel) {
    ViewScaleX = ViewScaleY = worldPerPixel;
    session.display.labelsShown = 0;
    strokes.clear();
    drawScheme();
    const std::vector<Pixel> without = strokes;
    session.display.labelsShown = 1;
    strokes.clear();
    drawScheme();
    EXPECT_GE(strokes.size(), without.size());
    // The labels follow the figures.
    EXPECT_TRUE(std::equal(without.begin(), without.end(), strokes.begin()));
    return std::vector<Pixel>(strokes.begin() + static_cast<std::ptrdiff_t>(without.size()), strokes.end());
  }

 private:
  DevTable saved_{};
  float scale_[2]{}, centre_[2]{};
  int16_t pixel_[2]{}, cell_[2]{};
};

struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
  void add(const Pixel& p) {
    x0 = std::min<int>(x0, p.x);
    y0 = std::min<int>(y0, p.y);
    x1 = std::max<int>(x1, p.x);
    y1 = std::max<int>(y1, p.y);
  }
};

TEST_F(Labels, DrawnOnlyWhenShown) {
  session.display.labelsShown = 0;
  drawScheme();
  const std::size_t figures = strokes.size();
  ASSERT_GT(figures, 0u);  // the node mark
  const std::vector<Pixel> label = labelStrokes(1);
  EXPECT_FALSE(label.empty());
  // The label "1" in the node colour, then 15 again.
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back(), 15);
}

// The cell is that of the status lines in pixels: the same label at every
// zoom, beside its node's pixel.
TEST_F(Labels, TheSameSizeInPixelsAtEveryZoom) {
  CharHeight = 12;
  CharWidth = 10;
  const std::vector<Pixel> near = labelStrokes(0.5f), far = labelStrokes(4);
  ASSERT_FALSE(near.empty());
  ASSERT_EQ(near.size(), far.size());
  Box a, b;
  for (const Pixel& p : near) a.add(p);
  for (const Pixel& p : far) b.add(p);
  EXPECT_NEAR(a.x1 - a.x0, b.x1 - b.x0, 1);
  EXPECT_NEAR(a.y1 - a.y0, b.y1 - b.y0, 1);
  EXPECT_NEAR(a.x0, b.x0, 1);
  EXPECT_NEAR(a.y0, b.y0, 1);
  // Up and right of the node's pixel (400, 300), within a few cells.
  for (const Box& box : {a, b}) {
    EXPECT_GE(box.x0, 400);
    EXPECT_LT(box.x1, 400 + 4 * 12);
    EXPECT_LE(box.y1, 300);
    EXPECT_GT(box.y0, 300 - 4 * 12);
  }
  // A larger cell draws a larger label.
  CharHeight = 24;
  CharWidth = 20;
  Box c;
  for (const Pixel& p : labelStrokes(1)) c.add(p);
  EXPECT_GT(c.y1 - c.y0, a.y1 - a.y0);
}

}  // namespace

namespace {

// The results menu's scales: the usual decimals, more for a scale that
// would otherwise show as 0.
TEST(ScaleText, SmallScalesKeepThreeSignificantDigits) {
  struct Case {
    float v;
    int width, decimals;
    const char* text;
  };
  const Case cases[] = {{1, 8, 3, "   1.000"},        {0.1f, 8, 4, "  0.1000"},
                        {0.001f, 8, 5, " 0.00100"},   {5e-5f, 8, 4, "0.0000500"},
                        {2.5e-8f, 8, 5, "0.0000000250"}, {0, 8, 4, "  0.0000"},
                        {358.857f, 8, 3, " 358.857"}};
  for (const Case& c : cases) EXPECT_EQ(scaleText(c.v, c.width, c.decimals), c.text) << c.v;
}

}  // namespace
