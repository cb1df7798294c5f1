// Scheme figures, result diagrams and extents, checked through a pen that
// records what would be drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/view/view_transform.h"

namespace {

struct Op {
  char kind;  // 'M' move, 'L' line, 'K' marker, 'A' arrow, 'C' colour
  float a, b, c, d;
};
std::vector<Op> ops;

void recMove(float x, float y, float z) { ops.push_back({'M', x, y, z, 0}); }
void recLine(float x, float y, float z) { ops.push_back({'L', x, y, z, 0}); }
void recMarker(float x, float y) { ops.push_back({'K', x, y, 0, 0}); }
void recArrow(float x1, float y1, float x2, float y2) { ops.push_back({'A', x1, y1, x2, y2}); }
void recColour(int16_t c) { ops.push_back({'C', static_cast<float>(c), 0, 0, 0}); }

const FigurePen Recorder{recMove, recLine, recMarker, recArrow, recColour, false};

std::vector<Op> only(char kind) {
  std::vector<Op> r;
  for (const Op& o : ops)
    if (o.kind == kind) r.push_back(o);
  return r;
}

// The scheme being built and what the figures read: the session's scheme,
// results and display settings.
Scheme& scheme = session.scheme;
DisplaySettings& display = session.display;

void node(float x, float y) { ASSERT_TRUE(addNode(scheme, x, y)); }
void element(int a, int b) { scheme.elements.push_back(Element{a, b, 0, 0, 0}); }
// A support record of constrained equation number `dof`.
void support(int dof) {
  scheme.supports.push_back(Support{supportNode(dof), supportDirection(dof)});
  fitLoadCases(scheme);
}
// The results of load case 1 with a row for every item built so far.
CaseResults& values() {
  fitResults(session.results, scheme);
  return session.results.cases[0];
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    session = Session{};
    ops.clear();
  }
};

struct NodeLoadCase {
  float px, py, mz;
  int arrows;           // load arrows expected
  float endX, endY;     // end of the first arrow (when arrows > 0)
};

TEST_F(Drawing, NodeLoadsBelowOneUnitAreNotDrawn) {
  const NodeLoadCase cases[] = {
      {5, 0, 0, 0, 0, 0},       // 0.5 long: not drawn
      {20, 0, 0, 1, 102, 50},   // 2 long, to the right
      {0, -10, 0, 1, 100, 49},  // exactly 1 long: drawn, downwards
      {0, 0, 1999, 0, 0, 0},    // half-length 0.9995: not drawn
  };
  for (const NodeLoadCase& c : cases) {
    SetUp();
    node(100, 50);
    nodalLoadRef(1, 1) = c.px;
    nodalLoadRef(1, 2) = c.py;
    nodalLoadRef(1, 3) = c.mz;
    nodeFigure(1, Recorder);
    const auto arrows = only('A');
    ASSERT_EQ(static_cast<int>(arrows.size()), c.arrows) << c.px << " " << c.py << " " << c.mz;
    ASSERT_EQ(only('K').size(), 1u);
    if (c.arrows) {
      EXPECT_FLOAT_EQ(arrows[0].a, 100);
      EXPECT_FLOAT_EQ(arrows[0].b, 50);
      EXPECT_FLOAT_EQ(arrows[0].c, c.endX);
      EXPECT_FLOAT_EQ(arrows[0].d, c.endY);
    }
  }
}

TEST_F(Drawing, CounterClockwiseMomentHasUpperArrowToTheLeft) {
  node(10, 20);
  nodalLoadRef(1, 3) = 2000;  // m = 2000 * 0.001 / 2 = 1
  nodeFigure(1, Recorder);
  const auto arrows = only('A');
  ASSERT_EQ(arrows.size(), 2u);
  // upper arrow (y + 1) pointing left, lower arrow (y - 1) pointing right
  EXPECT_FLOAT_EQ(arrows[0].b, 21);
  EXPECT_FLOAT_EQ(arrows[0].c, 9);
  EXPECT_FLOAT_EQ(arrows[1].b, 19);
  EXPECT_FLOAT_EQ(arrows[1].c, 11);
  const auto moves = only('M'), lines = only('L');
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(moves[0].b, 21);
  EXPECT_FLOAT_EQ(lines[0].b, 19);
}

TEST_F(Drawing, ZeroScalesAreSetBackWhenDrawn) {
  node(0, 0);
  node(100, 0);
  element(1, 2);
  support(1);
  display.forceScale = 0;
  nodeFigure(1, Recorder);
  EXPECT_EQ(display.forceScale, 1.0f);
  display.displacementScale = 0;
  display.supportSize = 0;
  elementFigure(1, Recorder);
  EXPECT_EQ(display.displacementScale, 1.0f);
  EXPECT_EQ(display.supportSize, 2.0f);
  display.forceScale = 0;
  display.supportSize = 0;
  supportFigure(1, Recorder);
  EXPECT_EQ(display.forceScale, 1.0f);
  EXPECT_EQ(display.supportSize, 2.0f);
}

TEST_F(Drawing, HingeOctagonAroundTheHingedEnd) {
  node(0, 0);
  node(100, 0);
  element(-1, 2);
  display.showAxialDiagram = display.showShearDiagram = display.showMomentDiagram = 0;
  elementFigure(1, Recorder);
  // colour 15, octagon (move + 8 lines), element line, deformed line, colour 15
  ASSERT_GE(ops.size(), 10u);
  EXPECT_EQ(ops[0].kind, 'C');
  EXPECT_EQ(ops[1].kind, 'M');
  EXPECT_FLOAT_EQ(ops[1].a, 0);
  EXPECT_FLOAT_EQ(ops[1].b, 5);
  float maxR = 0, minR = 1e9;
  for (int i = 1; i <= 9; ++i) {
    const float r = std::hypot(ops[i].a, ops[i].b);
    maxR = std::max(maxR, r);
    minR = std::min(minR, r);
  }
  EXPECT_NEAR(maxR, 5.0f, 1e-3);  // t = S / 1.414 puts the diagonals a little out
  EXPECT_FLOAT_EQ(minR, 5.0f);
  EXPECT_FLOAT_EQ(ops[9].a, 0);
  EXPECT_FLOAT_EQ(ops[9].b, 5);
  EXPECT_EQ(only('M').size(), 3u);  // octagon, element, deformed
}

TEST_F(Drawing, DeformedLineUsesTheDisplacementScale) {
  node(0, 0);
  node(100, 0);
  element(1, 2);
  display.showAxialDiagram = display.showShearDiagram = display.showMomentDiagram = 0;
  values().displacements[1][0] = 0.5f;   // UX of node 2
  values().displacements[1][1] = -2.0f;  // UY of node 2
  display.displacementScale = 10;
  elementFigure(1, Recorder);
  const auto lines = only('L');
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[1].a, 105);
  EXPECT_FLOAT_EQ(lines[1].b, -20);
}

TEST_F(Drawing, DiagramsInTheirColoursOnTheLeftOfTheElement) {
  node(0, 0);
  node(0, 100);  // upwards: the left normal is -X
  element(1, 2);
  values().elements[0].n = 50;     // N: 5 at force scale 0.1
  values().elements[0].q = 0.2f;   // Q: 0.02
  values().elements[0].m = 1000;   // M1 = 990, M2 = 1010
  elementDiagrams(1, Recorder);
  // colours M 9, Q 14, N 10, then 15
  std::vector<int> colours;
  for (const Op& o : only('C')) colours.push_back(static_cast<int>(o.a));
  EXPECT_EQ(colours, (std::vector<int>{9, 14, 10, 15}));
  const auto lines = only('L');
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NEAR(lines[0].a, -0.99f, 1e-5);  // M1 * 0.001 on the left
  EXPECT_NEAR(lines[1].a, -1.01f, 1e-5);
  EXPECT_NEAR(lines[6].a, -5.0f, 1e-5);   // N
  EXPECT_NEAR(lines[7].a, -5.0f, 1e-5);

  // The other moment side mirrors M only.
  ops.clear();
  display.momentSide = -1;
  elementDiagrams(1, Recorder);
  const auto flipped = only('L');
  EXPECT_NEAR(flipped[0].a, 0.99f, 1e-5);
  EXPECT_NEAR(flipped[6].a, -5.0f, 1e-5);
}

TEST_F(Drawing, DiagramsLieFlatBeforeAnyAnalysis) {
  node(10, 10);
  node(70, 90);
  element(1, 2);
  elementDiagrams(1, Recorder);
  for (const Op& o : only('L')) {
    // every point on the segment (10,10)-(70,90)
    const float cross = (o.a - 10) * 80 - (o.b - 10) * 60;
    EXPECT_NEAR(cross, 0, 1e-3);
  }
}

TEST_F(Drawing, EndMomentsDifferByShearTimesLength) {
  node(0, 0);
  node(30, 40);
  element(-1, 2);
  values().elements[0].q = 3;
  values().elements[0].m = 7;
  float m1, m2;
  elementEndMoments(1, m1, m2);
  EXPECT_FLOAT_EQ(elementLength(1), 50);
  EXPECT_FLOAT_EQ(m1, -68);
  EXPECT_FLOAT_EQ(m2, 82);
}

TEST_F(Drawing, SupportSymbolsAndReactionArrows) {
  node(100, 100);
  support(1);  // X
  support(2);  // Y
  support(3);  // rotation
  values().reactions[0] = 30;   // arrow 3 long from (95, 100)
  values().reactions[1] = 0;    // zero-length arrow is still drawn
  values().reactions[2] = 500;  // o = 0.25: no moment symbol on the screen
  supportFigure(1, Recorder);
  auto arrows = only('A');
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_FLOAT_EQ(arrows[0].a, 95);
  EXPECT_FLOAT_EQ(arrows[0].c, 98);
  // the Z segment of the symbol is part of the screen figure
  bool zSegment = false;
  for (const Op& o : only('M'))
    if (o.c != 0) zSegment = true;
  EXPECT_TRUE(zSegment);
  // reaction in colour 7, then back to 15
  std::vector<int> colours;
  for (const Op& o : only('C')) colours.push_back(static_cast<int>(o.a));
  EXPECT_EQ(colours, (std::vector<int>{7, 15}));

  ops.clear();
  supportFigure(2, Recorder);
  arrows = only('A');
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_FLOAT_EQ(arrows[0].b, 95);
  EXPECT_FLOAT_EQ(arrows[0].d, 95);

  ops.clear();
  supportFigure(3, Recorder);
  EXPECT_TRUE(only('A').empty());
  ops.clear();
  FigurePen plot = Recorder;
  plot.plotter = true;
  supportFigure(3, plot);  // the plotter always writes the moment symbol
  EXPECT_EQ(only('A').size(), 2u);
  EXPECT_TRUE(only('C').empty());
}

TEST_F(Drawing, SupportOfANodeOutsideTheSchemeIsSkipped) {
  node(0, 0);
  support(12);  // node 4
  supportFigure(1, Recorder);
  EXPECT_TRUE(ops.empty());
}

struct ExtentCase {
  const char* name;
  void (*build)();
  float umin, vmin, umax, vmax;
};

void emptyScheme() {}
void oneNodeWithLoads() {
  node(50, 60);
  nodalLoadRef(1, 1) = 100;   // +10 in X
  nodalLoadRef(1, 2) = -200;  // -20 in Y
  nodalLoadRef(1, 3) = 4000;  // m = 2: (48, 62) and (52, 58)
}
void supportsWithReactions() {
  node(0, 0);
  support(1);
  support(2);
  values().reactions[0] = -100;  // (-5, 0) and (-15, 0)
  values().reactions[1] = 300;   // (0, -5) and (0, 25)
}
void elementWithDiagram() {
  node(0, 0);
  node(100, 0);
  element(1, 2);
  values().elements[0].n = 300;  // N ordinate 30 to the left (+Y)
  display.showShearDiagram = display.showMomentDiagram = 0;
}
void deformedElement() {
  node(0, 0);
  node(100, 0);
  element(1, 2);
  display.displacementScale = 10;
  values().displacements[1][0] = 2;   // UX of node 2: drawn at 120
  values().displacements[1][1] = -3;  // UY of node 2: drawn at -30
  display.showAxialDiagram = display.showShearDiagram = display.showMomentDiagram = 0;
}
void hingedElement() {
  node(0, 0);
  node(100, 0);
  element(-1, 2);  // hinge mark of radius 5 round node 1
  display.showAxialDiagram = display.showShearDiagram = display.showMomentDiagram = 0;
}

TEST_F(Drawing, ExtentsOfTheWholePicture) {
  const ExtentCase cases[] = {
      {"empty", emptyScheme, 0, 0, 420, 300},
      {"loads", oneNodeWithLoads, 48, 40, 60, 62},
      // The cross bars of the symbols count too: that of the Y support
      // reaches 2.5 to the right.
      {"supports", supportsWithReactions, -15, -5, 2.5, 25},
      {"diagram", elementWithDiagram, 0, 0, 100, 30},
      {"deformed", deformedElement, 0, -30, 120, 0},
      {"hinge", hingedElement, -5, -5, 100, 5},
  };
  for (const ExtentCase& c : cases) {
    SetUp();
    c.build();
    float a = -1, b = -1, d = -1, e = -1;
    schemeExtents(a, b, d, e);
    EXPECT_FLOAT_EQ(a, c.umin) << c.name;
    EXPECT_FLOAT_EQ(b, c.vmin) << c.name;
    EXPECT_FLOAT_EQ(d, c.umax) << c.name;
    EXPECT_FLOAT_EQ(e, c.vmax) << c.name;
  }
}

}  // namespace
