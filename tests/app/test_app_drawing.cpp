// The window's drawing of the session's scheme: the scales it settles
// before drawing, what reaches the device through the current view, and
// the extents the fit command takes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/view_transform.h"

namespace {

// One device call: M move, L line, C colour (in x).
struct Call {
  char kind;
  int16_t x, y;
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
void PrintTo(const Call& c, std::ostream* os) { *os << c.kind << c.x << "," << c.y; }

void recMove(int16_t x, int16_t y) { calls.push_back({'M', x, y}); }
void recLine(int16_t x, int16_t y) { calls.push_back({'L', x, y}); }
void recColour(int16_t c) { calls.push_back({'C', c, 0}); }

// Arrows as the device receives them: a move and eight lines back to the
// tail; (tail, tip).
std::vector<std::pair<Call, Call>> arrows() {
  std::vector<std::pair<Call, Call>> out;
  for (std::size_t i = 0; i + 8 < calls.size(); ++i) {
    if (calls[i].kind != 'M') continue;
    bool outline = calls[i + 8].x == calls[i].x && calls[i + 8].y == calls[i].y;
    for (std::size_t k = 1; k <= 8; ++k) outline = outline && calls[i + k].kind == 'L';
    if (outline && (i + 9 == calls.size() || calls[i + 9].kind != 'L')) out.push_back({calls[i], calls[i + 4]});
  }
  return out;
}

std::vector<int> colours() {
  std::vector<int> out;
  for (const Call& c : calls)
    if (c.kind == 'C') out.push_back(c.x);
  return out;
}

// The scheme being built and what the drawing reads: the session's scheme,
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

// World (x, y) is the pixel (400 + x, 300 - y) at one unit a pixel.
constexpr int16_t kCentreX = 400, kCentreY = 300;

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    session = Session{};
    calls.clear();
    savedTable_ = DEV_TABLE;
    DEV_TABLE.moveTo = recMove;
    DEV_TABLE.lineTo = recLine;
    DEV_TABLE.setColor = recColour;
    savedScale_[0] = ViewScaleX;
    savedScale_[1] = ViewScaleY;
    savedCentre_[0] = ViewCentreU;
    savedCentre_[1] = ViewCentreV;
    savedPixel_[0] = ViewCentreX;
    savedPixel_[1] = ViewCentreY;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) savedRotation_[i][j] = ViewRotation[i][j];
    RecallView(0, 1);
    setScale(1);
    ViewCentreU = ViewCentreV = 0;
    ViewCentreX = kCentreX;
    ViewCentreY = kCentreY;
  }
  void TearDown() override {
    DEV_TABLE = savedTable_;
    ViewScaleX = savedScale_[0];
    ViewScaleY = savedScale_[1];
    ViewCentreU = savedCentre_[0];
    ViewCentreV = savedCentre_[1];
    ViewCentreX = savedPixel_[0];
    ViewCentreY = savedPixel_[1];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ViewRotation[i][j] = savedRotation_[i][j];
  }
  static void setScale(float worldPerPixel) { ViewScaleX = ViewScaleY = worldPerPixel; }

 private:
  DevTable savedTable_{};
  float savedScale_[2]{}, savedCentre_[2]{};
  int16_t savedPixel_[2]{};
  double savedRotation_[3][3]{};
};

// ---- scales of 0 ------------------------------------------------------------------

struct Scales {
  float force, displacement, support;
  bool operator==(const Scales&) const = default;
};
Scales scalesNow() { return {display.forceScale, display.displacementScale, display.supportSize}; }
void zeroScales() { display.forceScale = display.displacementScale = display.supportSize = 0; }

void oneNode() { node(0, 0); }
void nodeWithSupport() {
  node(0, 0);
  support(1);
}
void bar() {
  node(0, 0);
  node(100, 0);
  element(1, 2);
}
void supportOnly() { support(1); }
void nothing() {}

// A scale of 0 is set to what the figures draw it as (forces and
// displacements 1, symbols 2) once the scheme has something it scales.
TEST_F(Drawing, SettlingTheScalesSetsBackOnlyThoseTheSchemeUses) {
  const struct {
    const char* name;
    void (*build)();
    Scales settled;
  } cases[] = {
      {"empty", nothing, {0, 0, 0}},
      {"one node", oneNode, {1, 0, 0}},
      {"node with support", nodeWithSupport, {1, 0, 2}},
      {"support record alone", supportOnly, {1, 0, 2}},
      {"bar", bar, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    SetUp();
    c.build();
    zeroScales();
    settleDisplayScales();
    EXPECT_EQ(scalesNow(), c.settled) << c.name;
    // Scales that are set stay as they are.
    display.forceScale = 0.25f;
    display.displacementScale = 40;
    display.supportSize = 7;
    settleDisplayScales();
    EXPECT_EQ(scalesNow(), (Scales{0.25f, 40, 7})) << c.name;
  }
}

void loadedScheme() {
  node(0, 0);
  node(100, 0);
  element(-1, 2);
  support(1);
  nodalLoadRef(1, 1) = 30;
  nodalLoadRef(2, 2) = -40;
  values().displacements[1] = {0.5, -2, 0};
  values().elements[0].n = 70;
  values().elements[0].m = 500;
  values().reactions[0] = -30;
}

// Every drawing of a figure settles the scales first, and draws as it
// does with the settled scales.
TEST_F(Drawing, ZeroScalesAreSetBackWhenDrawn) {
  const struct {
    const char* name;
    void (*draw)();
  } cases[] = {
      {"node", [] { drawNode(2); }},
      {"element", [] { drawElement(1); }},
      {"support", [] { drawSupport(1); }},
      {"scheme", drawScheme},
  };
  for (const auto& c : cases) {
    SetUp();
    loadedScheme();
    zeroScales();
    c.draw();
    EXPECT_EQ(scalesNow(), (Scales{1, 1, 2})) << c.name;
    const std::vector<Call> fromZero = calls;
    EXPECT_FALSE(fromZero.empty()) << c.name;
    calls.clear();
    c.draw();
    EXPECT_EQ(calls, fromZero) << c.name;
  }
}

// The window keeps the scheme's list between drawings: every change of
// what it is built from draws anew, and going back draws as before.
TEST_F(Drawing, EveryChangeOfTheSchemeOrItsDisplayIsDrawn) {
  const struct {
    const char* name;
    void (*change)();
    void (*back)();
  } cases[] = {
      {"node moved", [] { scheme.node(2).x = 120; }, [] { scheme.node(2).x = 100; }},
      {"hinge", [] { scheme.element(1).end = -2; }, [] { scheme.element(1).end = 2; }},
      {"load", [] { nodalLoadRef(2, 2) = -80; }, [] { nodalLoadRef(2, 2) = -40; }},
      {"result", [] { values().elements[0].n = 90; }, [] { values().elements[0].n = 70; }},
      {"reaction", [] { values().reactions[0] = -60; }, [] { values().reactions[0] = -30; }},
      {"moment side", [] { display.momentSide = -1; }, [] { display.momentSide = 1; }},
      {"N diagram off", [] { display.showAxialDiagram = 0; }, [] { display.showAxialDiagram = 1; }},
      {"labels", [] { display.labelsShown = 0; }, [] { display.labelsShown = 1; }},
      {"zoom with labels", [] { setScale(0.5f); }, [] { setScale(1); }},
  };
  for (const auto& c : cases) {
    SetUp();
    loadedScheme();
    display.labelsShown = 1;
    drawScheme();
    const std::vector<Call> before = calls;
    calls.clear();
    c.change();
    drawScheme();
    EXPECT_NE(calls, before) << c.name;
    calls.clear();
    c.back();
    drawScheme();
    EXPECT_EQ(calls, before) << c.name;
  }
}

// ---- through the view ----------------------------------------------------------------

TEST_F(Drawing, ANodeThroughTheView) {
  node(100, 50);
  nodalLoadRef(1, 1) = 20;  // 2 long, to the right
  drawNode(1);
  // The 2-pixel diamond round the node's pixel, then the pen back on it.
  ASSERT_GE(calls.size(), 6u);
  const std::vector<Call> mark(calls.begin(), calls.begin() + 6);
  EXPECT_EQ(mark, (std::vector<Call>{
                      {'M', 498, 250}, {'L', 500, 248}, {'L', 502, 250}, {'L', 500, 252}, {'L', 498, 250}, {'M', 500, 250}}));
  const auto a = arrows();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, (Call{'M', 500, 250}));
  EXPECT_EQ(a[0].second, (Call{'L', 502, 250}));
}

// A load symbol shorter than a unit is left out, unless a pixel is less
// than a unit: then the limit is one pixel.
TEST_F(Drawing, ShortestLoadIsOneUnitOrOnePixel) {
  const struct {
    float px;
    float worldPerPixel;
    bool drawn;
  } cases[] = {
      {5, 1, false},     // 0.5 long
      {10, 1, true},     // 1 long
      {5, 0.25f, true},  // 0.5 long is two pixels
      {2, 0.25f, false}, // 0.2 long is less than a pixel
      {5, 4, false},     // a pixel is more than a unit: a unit
      {10, 4, true},
  };
  for (const auto& c : cases) {
    SetUp();
    setScale(c.worldPerPixel);
    node(0, 0);
    nodalLoadRef(1, 1) = c.px;
    drawNode(1);
    EXPECT_EQ(arrows().size(), c.drawn ? 1u : 0u) << c.px << " at " << c.worldPerPixel;
  }
}

TEST_F(Drawing, NumbersOutsideTheSchemeDrawNothing) {
  bar();
  support(1);
  for (int16_t k : {int16_t{0}, int16_t{3}, int16_t{-1}}) {
    drawNode(k);
    drawElement(static_cast<int16_t>(k == 3 ? 2 : k));
    drawSupport(static_cast<int16_t>(k == 3 ? 2 : k));
    EXPECT_TRUE(calls.empty()) << k;
  }
  drawMechanism();  // nothing analysed: no motion
  EXPECT_TRUE(calls.empty());
}

TEST_F(Drawing, TheSchemeInItsColoursEndingIn15) {
  loadedScheme();
  drawScheme();
  const std::vector<int> c = colours();
  // The element line 15, its diagrams M 9, Q 14, N 10, the reaction grey.
  for (int k : {15, 9, 14, 10, 7}) EXPECT_NE(std::find(c.begin(), c.end(), k), c.end()) << k;
  EXPECT_EQ(std::find(c.begin(), c.end(), 13), c.end()) << "the deformed line's colour is for paper";
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), 15);
}

// ---- extents ------------------------------------------------------------------------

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
    EXPECT_TRUE(calls.empty()) << c.name << ": the extents draw nothing";
  }
}

// The extents are those of the view plane: a side view sees the scheme's
// X as its depth.
TEST_F(Drawing, ExtentsInTheViewPlane) {
  hingedElement();
  RecallView(0, 2);  // looking along X
  float a = -1, b = -1, d = -1, e = -1;
  schemeExtents(a, b, d, e);
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, -5);
  EXPECT_FLOAT_EQ(d, 0);
  EXPECT_FLOAT_EQ(e, 5);
}

}  // namespace
