// Labels on the drawing: the value texts, and the strokes drawn through a
// recording pen in world units.
#include "frameplan/app/scheme_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"

namespace {

struct Point {
  bool down;
  float x, y;
};
std::vector<Point> strokes;
std::vector<int16_t> colours;

void recMove(float x, float y, float) { strokes.push_back({false, x, y}); }
void recLine(float x, float y, float) { strokes.push_back({true, x, y}); }
void recMarker(float, float) {}
void recArrow(float, float, float, float) {}
void recColour(int16_t c) { colours.push_back(c); }
const FigurePen Recorder{recMove, recLine, recMarker, recArrow, recColour, false};

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    StrokeFontStart();
    session = Session{};
    strokes.clear();
    colours.clear();
    schemeLabels = SchemeLabels{};
    // One bar (0,0)-(100,0) with N = -12.5.
    addNode(session.scheme, 0, 0);
    addNode(session.scheme, 100, 0);
    addElement(session.scheme, 1, 2, 1, 1);
    fitResults(session.results, session.scheme);
    session.results.cases[0].elements[0].n = -12.5f;
    session.display.showAxialDiagram = 1;
    session.display.showShearDiagram = session.display.showMomentDiagram = 0;
  }
};

TEST(LabelText, FourSignificantDigitsWithoutTrailingZeros) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {{0, "0"},        {-0.0f, "0"},         {1500, "1500"},   {-19658.95f, "-19659"},
                        {12.5f, "12.5"}, {0.001234f, "0.001234"}, {-2.2222f, "-2.222"}, {3.0f, "3"},
                        {-0.00004f, "-0.00004"}};
  for (const Case& c : cases) EXPECT_EQ(labelValueText(c.v), c.text) << c.v;
}

TEST_F(Labels, NothingWithoutACellSize) {
  labelFigure(Recorder);
  EXPECT_TRUE(strokes.empty());
}

TEST_F(Labels, DrawnInWorldUnitsOfTheCellBesideTheirItems) {
  schemeLabels.charHeight = 4;
  labelFigure(Recorder);
  ASSERT_FALSE(strokes.empty());
  // Node numbers in 15, the element number in 7, the N values in 10.
  for (int16_t c : {15, 7, 10}) EXPECT_NE(std::find(colours.begin(), colours.end(), c), colours.end()) << c;
  // Every stroke lies near the bar: within a few cells of it, nowhere else.
  for (const Point& p : strokes) {
    EXPECT_GT(p.x, -20);
    EXPECT_LT(p.x, 120);
    EXPECT_GT(p.y, -20);
    EXPECT_LT(p.y, 20);
  }
  // A cell twice as high draws the same figures twice as large.
  const std::vector<Point> small = strokes;
  strokes.clear();
  schemeLabels.charHeight = 8;
  labelFigure(Recorder);
  ASSERT_EQ(strokes.size(), small.size());
  float spanSmall = 0, spanLarge = 0;
  for (std::size_t i = 1; i < small.size(); ++i) {
    spanSmall = std::max(spanSmall, std::fabs(small[i].y - small[0].y));
    spanLarge = std::max(spanLarge, std::fabs(strokes[i].y - strokes[0].y));
  }
  EXPECT_GT(spanLarge, 1.5f * spanSmall);
}

// N is negative: its figure stands on the right of the bar (below it here),
// so its values go below the bar, beyond the figure's outer edge.
TEST_F(Labels, DiagramValuesBeyondTheOuterEdge) {
  session.display.forceScale = 1;  // ordinate -12.5
  schemeLabels.charHeight = 2;
  labelFigure(Recorder);
  std::size_t valueStrokes = 0;
  for (const Point& p : strokes) {
    if (p.y < -12.5f) ++valueStrokes;
  }
  EXPECT_GT(valueStrokes, 0u);
  for (const Point& p : strokes) EXPECT_GT(p.y, -12.5f - 4 * 2.0f);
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
