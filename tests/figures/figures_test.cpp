// The figures of a scheme as display lists: what each figure appends (its
// items, points, colours and size rules), what the screen and the plotter
// file make of it, the shown lengths and end moments, the labels, and the
// properties every scheme of the examples, the golden files and the reader
// corpus keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/combinations.h"
#include "frameplan/analysis/results.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/figures/auto_scales.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/report_picture.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/figures/units.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/model/scheme.h"

namespace {

// ---- a scheme built in the test ----------------------------------------------------

struct Scene {
  Scheme s = startingScheme();
  CaseResults r;
  DisplaySettings d;

  void node(float x, float y) {
    EXPECT_TRUE(addNode(s, x, y));
    fit();
  }
  void element(int a, int b) {
    s.elements.push_back(Element{a, b, 0, 0, 0});
    fit();
  }
  // A support record of constrained equation number `dof`.
  void support(int dof) {
    s.supports.push_back(Support{supportNode(dof), supportDirection(dof)});
    fit();
  }
  float& load(int p, int direction) {
    return s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(direction - 1)];
  }
  // A row of results for every item built so far.
  void fit() {
    fitLoadCases(s);
    r.displacements.resize(s.nodes.size(), {0, 0, 0});
    r.elements.resize(s.elements.size());
    r.reactions.resize(s.supports.size(), 0);
  }
  void noDiagrams() { d.showAxialDiagram = d.showShearDiagram = d.showMomentDiagram = 0; }
};

// ---- reading a list -------------------------------------------------------------------

std::vector<const DisplayItem*> itemsOf(const DisplayList& l, ItemKind kind) {
  std::vector<const DisplayItem*> out;
  for (const DisplayItem& it : l.items)
    if (it.kind == kind) out.push_back(&it);
  return out;
}

const WorldPoint& at(const DisplayList& l, const DisplayItem* it, uint32_t k) { return pointOf(l, *it, k); }

// The colour changes a reader of the screen (true) or of paper applies.
std::vector<int> coloursFor(const DisplayList& l, bool screen) {
  std::vector<int> out;
  for (const DisplayItem& it : l.items)
    if (it.kind == ItemKind::colour && colourApplies(it, screen)) out.push_back(it.colour);
  return out;
}

// What the screen reader draws, in pixels of a projection that keeps world
// units (rounded), read back as runs: a move and the lines after it.
struct Run {
  std::vector<std::pair<int, int>> points;
  int colour;
};
struct ScreenRecord {
  std::vector<Run> runs;
  std::vector<int> colours;
  int colour = -1;
};
ScreenRecord screenRecord;

void unitProject(float x, float y, float, int16_t& sx, int16_t& sy) {
  sx = static_cast<int16_t>(std::lrint(x));
  sy = static_cast<int16_t>(std::lrint(y));
}
void recMove(int16_t x, int16_t y) { screenRecord.runs.push_back({{{x, y}}, screenRecord.colour}); }
void recLine(int16_t x, int16_t y) {
  if (screenRecord.runs.empty()) screenRecord.runs.push_back({{}, screenRecord.colour});
  screenRecord.runs.back().points.push_back({x, y});
}
void recColour(int16_t c) {
  screenRecord.colour = c;
  screenRecord.colours.push_back(c);
}

const ScreenRecord& onScreen(const DisplayList& l, const GlyphTable* font = nullptr) {
  screenRecord = ScreenRecord{};
  ScreenOptions o;
  o.font = font;
  drawOnScreen(l, ScreenDevice{unitProject, recMove, recLine, recColour}, o);
  return screenRecord;
}

// An arrow on the screen: its closed nine-point outline, tail first and
// the tip fifth.
std::vector<Run> screenArrows(const ScreenRecord& r) {
  std::vector<Run> out;
  for (const Run& run : r.runs)
    if (run.points.size() == 9 && run.points[0] == run.points[8]) out.push_back(run);
  return out;
}
// A node mark: the 2-pixel diamond.
int screenMarks(const ScreenRecord& r) {
  int n = 0;
  for (const Run& run : r.runs)
    if (run.points.size() == 5 && run.points[0] == run.points[4] && run.points[1].first == run.points[0].first + 2)
      ++n;
  return n;
}

// The plotter file of a list: one line per point, "u v pen", exact floats.
struct PlotLine {
  float u, v;
  int pen;
};
void identity(float x, float y, float, float& u, float& v) {
  u = x;
  v = y;
}
std::string exactLine(float u, float v, int16_t pen) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%a %a %d", static_cast<double>(u), static_cast<double>(v), pen);
  return buf;
}
std::vector<PlotLine> plotterLines(const DisplayList& l, int16_t& pen) {
  std::string text;
  writePlotterLines(l, PlotterOutput{identity, exactLine, &pen, 1, nullptr}, text);
  std::vector<PlotLine> out;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    double u = 0, v = 0;
    int p = 0;
    EXPECT_EQ(std::sscanf(text.c_str() + from, "%la %la %d", &u, &v, &p), 3);
    out.push_back({static_cast<float>(u), static_cast<float>(v), p});
  }
  EXPECT_EQ(from, text.size());
  return out;
}
// Plotter figures of nine points closed on their first: the arrows.
int plotterArrows(const std::vector<PlotLine>& lines) {
  int n = 0;
  for (std::size_t i = 0; i + 8 < lines.size(); ++i)
    if (lines[i].pen != 0 && (i + 9 == lines.size() || lines[i + 9].pen != 0) && lines[i].u == lines[i + 8].u &&
        lines[i].v == lines[i + 8].v) {
      bool inner = true;
      for (std::size_t k = 1; k < 9; ++k) inner = inner && lines[i + k].pen == 0;
      if (inner) ++n;
    }
  return n;
}

const GlyphTable& font() {
  static GlyphTable table;
  if (GlyphLength == nullptr) StrokeFontStart();
  table = GlyphTable{GlyphLength, GlyphStart, GlyphU, GlyphV};
  return table;
}

// ---- nodes ------------------------------------------------------------------------------

TEST(NodeFigure, LoadsBelowOneUnitAreNotDrawnOnTheScreen) {
  const struct {
    float px, py, mz;
    int arrows;        // load arrows on the screen
    float endX, endY;  // tip of the first (when there is one)
  } cases[] = {
      {5, 0, 0, 0, 0, 0},       // 0.5 long: not drawn
      {20, 0, 0, 1, 102, 50},   // 2 long, to the right
      {0, -10, 0, 1, 100, 49},  // exactly 1 long: drawn, downwards
      {0, 0, 1999, 0, 0, 0},    // half-length 0.9995: not drawn
  };
  for (const auto& c : cases) {
    Scene sc;
    sc.node(100, 50);
    sc.load(1, 1) = c.px;
    sc.load(1, 2) = c.py;
    sc.load(1, 3) = c.mz;
    DisplayList l;
    nodeFigure(l, sc.s, sc.r, sc.d, 1);
    // The list holds every symbol with its length; the screen leaves out the short ones.
    const auto arrows = itemsOf(l, ItemKind::arrow);
    ASSERT_EQ(arrows.size(), 4u);
    for (const DisplayItem* a : arrows) EXPECT_EQ(a->sizeRule, SizeRule::load);
    ASSERT_EQ(itemsOf(l, ItemKind::marker).size(), 1u);
    const ScreenRecord& screen = onScreen(l);
    const auto drawn = screenArrows(screen);
    ASSERT_EQ(static_cast<int>(drawn.size()), c.arrows) << c.px << " " << c.py << " " << c.mz;
    EXPECT_EQ(screenMarks(screen), 1);
    if (c.arrows) {
      EXPECT_EQ(drawn[0].points[0], (std::pair<int, int>{100, 50}));
      EXPECT_EQ(drawn[0].points[4], (std::pair<int, int>(std::lrint(c.endX), std::lrint(c.endY))));
      const DisplayItem* a = c.px != 0 ? arrows[0] : arrows[1];
      EXPECT_FLOAT_EQ(at(l, a, 0).x, 100);
      EXPECT_FLOAT_EQ(at(l, a, 0).y, 50);
      EXPECT_FLOAT_EQ(at(l, a, 1).x, c.endX);
      EXPECT_FLOAT_EQ(at(l, a, 1).y, c.endY);
    }
  }
}

TEST(NodeFigure, CounterClockwiseMomentHasUpperArrowToTheLeft) {
  Scene sc;
  sc.node(10, 20);
  sc.load(1, 3) = 2000;  // m = 2000 * 0.001 / 2 = 1
  DisplayList l;
  nodeFigure(l, sc.s, sc.r, sc.d, 1);
  std::vector<const DisplayItem*> shown;
  for (const DisplayItem* a : itemsOf(l, ItemKind::arrow))
    if (sizeShown(*a, 1, false)) shown.push_back(a);
  ASSERT_EQ(shown.size(), 2u);
  // upper arrow (y + 1) pointing left, lower arrow (y - 1) pointing right
  EXPECT_FLOAT_EQ(at(l, shown[0], 0).y, 21);
  EXPECT_FLOAT_EQ(at(l, shown[0], 1).x, 9);
  EXPECT_FLOAT_EQ(at(l, shown[1], 0).y, 19);
  EXPECT_FLOAT_EQ(at(l, shown[1], 1).x, 11);
  // The bar between them, with the moment's size rule and out of the extents.
  const auto bars = itemsOf(l, ItemKind::polyline);
  ASSERT_EQ(bars.size(), 1u);
  ASSERT_EQ(bars[0]->count, 2u);
  EXPECT_FLOAT_EQ(at(l, bars[0], 0).y, 21);
  EXPECT_FLOAT_EQ(at(l, bars[0], 1).y, 19);
  EXPECT_EQ(bars[0]->sizeRule, SizeRule::load);
  EXPECT_FALSE(bars[0]->inExtents);
}

// ---- zero scales ----------------------------------------------------------------------------

bool sameList(const DisplayList& a, const DisplayList& b) {
  if (a.items.size() != b.items.size() || a.points.size() != b.points.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    const DisplayItem &x = a.items[i], &y = b.items[i];
    if (x.kind != y.kind || x.outOfPlane != y.outOfPlane || x.inExtents != y.inExtents ||
        x.colourFor != y.colourFor || x.sizeRule != y.sizeRule || x.colour != y.colour || x.size != y.size ||
        x.first != y.first || x.count != y.count)
      return false;
  }
  return std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(WorldPoint)) == 0;
}

// A scale of 0 is drawn as force and displacement scales of 1 and a symbol
// size of 2, whoever has set it so.
TEST(SchemeFigure, ZeroScalesAreDrawnAsOneAndTwo) {
  Scene sc;
  sc.node(0, 0);
  sc.node(100, 0);
  sc.element(-1, 2);
  sc.support(1);
  sc.support(5);
  sc.load(2, 1) = 30;
  sc.load(2, 2) = -40;
  sc.r.displacements[1] = {0.5, -2, 0};
  sc.r.elements[0].n = 7;
  sc.r.elements[0].q = 3;
  sc.r.reactions = {-30, 40};
  const struct {
    const char* name;
    float DisplaySettings::*scale;
    float drawnAs;
    float other;  // a value that draws otherwise
  } cases[] = {
      {"force", &DisplaySettings::forceScale, 1, 0.5f},
      {"displacement", &DisplaySettings::displacementScale, 1, 3},
      {"support", &DisplaySettings::supportSize, 2, 5},
  };
  for (const auto& c : cases) {
    DisplaySettings zero = sc.d, drawn = sc.d, other = sc.d;
    zero.*c.scale = 0;
    drawn.*c.scale = c.drawnAs;
    other.*c.scale = c.other;
    DisplayList a, b, o;
    schemeFigure(a, sc.s, sc.r, zero);
    schemeFigure(b, sc.s, sc.r, drawn);
    schemeFigure(o, sc.s, sc.r, other);
    EXPECT_TRUE(sameList(a, b)) << c.name;
    EXPECT_FALSE(sameList(a, o)) << c.name;
    EXPECT_EQ(zero.*c.scale, 0) << c.name;  // the figures change nothing
  }
}

// ---- elements ------------------------------------------------------------------------------

TEST(ElementFigure, HingeOctagonAroundTheHingedEnd) {
  Scene sc;
  sc.node(0, 0);
  sc.node(100, 0);
  sc.element(-1, 2);
  sc.noDiagrams();
  DisplayList l;
  elementFigure(l, sc.s, sc.r, sc.d, 1);
  // colour 15, element line, octagon with its bounds, deformed line, colour 15
  ASSERT_GE(l.items.size(), 4u);
  EXPECT_EQ(l.items[0].kind, ItemKind::colour);
  EXPECT_EQ(l.items[0].colour, 15);
  const auto lines = itemsOf(l, ItemKind::polyline);
  ASSERT_EQ(lines.size(), 3u);  // element, octagon, deformed
  const DisplayItem* octagon = lines[1];
  ASSERT_EQ(octagon->count, 9u);
  EXPECT_FLOAT_EQ(at(l, octagon, 0).x, 0);
  EXPECT_FLOAT_EQ(at(l, octagon, 0).y, 5);
  float maxR = 0, minR = 1e9;
  for (uint32_t k = 0; k < 9; ++k) {
    const float r = std::hypot(at(l, octagon, k).x, at(l, octagon, k).y);
    maxR = std::max(maxR, r);
    minR = std::min(minR, r);
  }
  EXPECT_NEAR(maxR, 5.0f, 1e-3);  // t = S / 1.414 puts the diagonals a little out
  EXPECT_FLOAT_EQ(minR, 5.0f);
  EXPECT_FLOAT_EQ(at(l, octagon, 8).x, 0);
  EXPECT_FLOAT_EQ(at(l, octagon, 8).y, 5);
  // The extents take the octagon's bounding corners instead of its points.
  EXPECT_FALSE(octagon->inExtents);
  const auto bounds = itemsOf(l, ItemKind::bounds);
  ASSERT_EQ(bounds.size(), 1u);
  ASSERT_EQ(bounds[0]->count, 2u);
  EXPECT_FLOAT_EQ(at(l, bounds[0], 0).x, -5);
  EXPECT_FLOAT_EQ(at(l, bounds[0], 0).y, -5);
  EXPECT_FLOAT_EQ(at(l, bounds[0], 1).x, 5);
  EXPECT_FLOAT_EQ(at(l, bounds[0], 1).y, 5);
  EXPECT_EQ(l.items.back().kind, ItemKind::colour);
  EXPECT_EQ(l.items.back().colour, 15);
}

TEST(ElementFigure, DeformedLineUsesTheDisplacementScaleInItsPaperColour) {
  Scene sc;
  sc.node(0, 0);
  sc.node(100, 0);
  sc.element(1, 2);
  sc.noDiagrams();
  sc.r.displacements[1][0] = 0.5f;   // UX of node 2
  sc.r.displacements[1][1] = -2.0f;  // UY of node 2
  sc.d.displacementScale = 10;
  DisplayList l;
  elementFigure(l, sc.s, sc.r, sc.d, 1);
  const auto lines = itemsOf(l, ItemKind::polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(at(l, lines[1], 0).x, 0);
  EXPECT_FLOAT_EQ(at(l, lines[1], 0).y, 0);
  EXPECT_FLOAT_EQ(at(l, lines[1], 1).x, 105);
  EXPECT_FLOAT_EQ(at(l, lines[1], 1).y, -20);
  // On paper the deformed line has its own pen, the screen keeps 15.
  const auto it = l.items.begin() + (lines[1] - l.items.data());
  ASSERT_GT(it - l.items.begin(), 0);
  EXPECT_EQ((it - 1)->kind, ItemKind::colour);
  EXPECT_EQ((it - 1)->colour, 13);
  EXPECT_EQ((it - 1)->colourFor, ColourFor::paper);
  EXPECT_EQ((it + 1)->colour, 15);
  EXPECT_EQ((it + 1)->colourFor, ColourFor::paper);
  EXPECT_EQ(coloursFor(l, true), (std::vector<int>{15, 15, 15}));
  EXPECT_EQ(coloursFor(l, false), (std::vector<int>{15, 13, 15, 15, 15}));
}

// The polylines that follow a diagram colour (M 9, Q 14, N 10).
std::vector<const DisplayItem*> diagramLines(const DisplayList& l) {
  std::vector<const DisplayItem*> out;
  int colour = 15;
  for (const DisplayItem& it : l.items) {
    if (it.kind == ItemKind::colour) colour = it.colour;
    if (it.kind == ItemKind::polyline && (colour == 9 || colour == 14 || colour == 10)) out.push_back(&it);
  }
  return out;
}

TEST(ElementFigure, DiagramsInTheirColoursOnTheLeftOfTheElement) {
  Scene sc;
  sc.node(0, 0);
  sc.node(0, 100);  // upwards: the left normal is -X
  sc.element(1, 2);
  sc.r.elements[0].n = 50;     // N: 5 at force scale 0.1
  sc.r.elements[0].q = 0.2f;   // Q: 0.02
  sc.r.elements[0].m = 1000;   // M1 = 990, M2 = 1010
  DisplayList l;
  elementFigure(l, sc.s, sc.r, sc.d, 1);
  // the line in 15, then M 9, Q 14, N 10, then 15
  EXPECT_EQ(coloursFor(l, true), (std::vector<int>{15, 9, 14, 10, 15, 15}));
  const auto trapezoids = diagramLines(l);
  ASSERT_EQ(trapezoids.size(), 3u);
  for (const DisplayItem* t : trapezoids) ASSERT_EQ(t->count, 4u);
  EXPECT_NEAR(at(l, trapezoids[0], 1).x, -0.99f, 1e-5);  // M1 * 0.001 on the left
  EXPECT_NEAR(at(l, trapezoids[0], 2).x, -1.01f, 1e-5);
  EXPECT_NEAR(at(l, trapezoids[1], 1).x, -0.02f, 1e-6);  // Q
  EXPECT_NEAR(at(l, trapezoids[2], 1).x, -5.0f, 1e-5);   // N
  EXPECT_NEAR(at(l, trapezoids[2], 2).x, -5.0f, 1e-5);

  // The other moment side mirrors M only.
  sc.d.momentSide = -1;
  DisplayList flipped;
  elementFigure(flipped, sc.s, sc.r, sc.d, 1);
  const auto f = diagramLines(flipped);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_NEAR(at(flipped, f[0], 1).x, 0.99f, 1e-5);
  EXPECT_NEAR(at(flipped, f[2], 1).x, -5.0f, 1e-5);
}

TEST(ElementFigure, EverythingLiesOnTheBarBeforeAnyAnalysis) {
  Scene sc;
  sc.node(10, 10);
  sc.node(70, 90);
  sc.element(1, 2);
  DisplayList l;
  elementFigure(l, sc.s, sc.r, sc.d, 1);
  ASSERT_EQ(diagramLines(l).size(), 3u);
  for (const DisplayItem* it : itemsOf(l, ItemKind::polyline))
    for (uint32_t k = 0; k < it->count; ++k) {
      // every point on the segment (10,10)-(70,90)
      const WorldPoint& p = at(l, it, k);
      EXPECT_NEAR((p.x - 10) * 80 - (p.y - 10) * 60, 0, 1e-3);
    }
}

TEST(ElementFigure, AnElementNamingAMissingNodeIsNotDrawn) {
  Scene sc;
  sc.node(0, 0);
  sc.element(1, 7);
  DisplayList l;
  elementFigure(l, sc.s, sc.r, sc.d, 1);
  elementFigure(l, sc.s, sc.r, sc.d, 2);  // no such element
  EXPECT_TRUE(l.items.empty());
  EXPECT_EQ(shownLength(sc.s, 1), 0);
}

// The envelope of two members on a beam of 600 along X: A the parabola
// M = x(600 - x)/2 of a uniform load, B the straight M = 100 x. They cross
// at x = 400, so the upper curve follows A up to there and B beyond, the
// lower one the other way round; every curve point is the true value of
// the member, not a line between the ends.
TEST(EnvelopeFigure, LargestAndSmallestCurvesOfEveryDiagram) {
  Scene sc;
  sc.node(0, 0);
  sc.node(600, 0);
  sc.element(1, 2);
  sc.d.momentScale = 1;
  sc.d.forceScale = 1;
  CaseResults a = sc.r, b = sc.r;
  ElementForces& fa = a.elements[0];
  fa.q1 = 300;
  fa.q2 = -300;
  fa.q = 0;
  fa.m = 45000;
  ElementForces& fb = b.elements[0];
  fb.q = fb.q1 = fb.q2 = 100;
  fb.m2 = 60000;
  fb.m = 30000;
  fb.n = fb.n1 = fb.n2 = -7;
  DisplayList l;
  envelopeFigure(l, sc.s, {a, b}, sc.d);
  // Two curves each for M, Q and N, in their colours; nothing of the
  // members' loads or displacements.
  int colour = 15;
  std::vector<std::pair<int, const DisplayItem*>> curves;
  for (const DisplayItem& it : l.items) {
    if (it.kind == ItemKind::colour) colour = it.colour;
    if (it.kind == ItemKind::polyline && colour != 15 && colour != 13) curves.push_back({colour, &it});
  }
  ASSERT_EQ(curves.size(), 6u);
  const int want[6] = {9, 9, 14, 14, 10, 10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(curves[static_cast<std::size_t>(i)].first, want[i]);
  // The left normal of the bar is +Y: an ordinate is the point's y. Point
  // k of a curve is node i, then station k - 1 of 97 from x = 0 to 600.
  auto y = [&](int curve, double x) {
    const DisplayItem* it = curves[static_cast<std::size_t>(curve)].second;
    const auto k = static_cast<uint32_t>(std::lrint(x / 600 * 96)) + 1;
    EXPECT_NEAR(at(l, it, k).x, x, 1e-3);
    return static_cast<double>(at(l, it, k).y);
  };
  auto A = [](double x) { return x * (600 - x) / 2; };
  for (const double x : {0.0, 100.0, 300.0, 400.0, 500.0, 600.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(y(0, x), std::max(A(x), 100 * x), 0.01);
    EXPECT_NEAR(y(1, x), std::min(A(x), 100 * x), 0.01);
    EXPECT_NEAR(y(2, x), std::max(300 - x, 100.0), 1e-3);
    EXPECT_NEAR(y(3, x), std::min(300 - x, 100.0), 1e-3);
    EXPECT_NEAR(y(4, x), 0, 1e-6);
    EXPECT_NEAR(y(5, x), -7, 1e-6);
  }
  // The report picture draws the same curves in place of the diagrams.
  const std::vector<CaseResults> members = {a, b};
  ReportScene scene;
  scene.scheme = &sc.s;
  scene.shown = &a;
  scene.settings = &sc.d;
  scene.envelope = &members;
  DisplayList report;
  fitReportPicture(report, scene, 400, 300, false);
  std::size_t reportCurves = 0;
  colour = 15;
  for (const DisplayItem& it : report.items) {
    if (it.kind == ItemKind::colour) colour = it.colour;
    if (it.kind == ItemKind::polyline && colour != 15 && colour != 13) {
      ASSERT_EQ(it.count, 99u);
      ++reportCurves;
    }
  }
  EXPECT_EQ(reportCurves, 6u);

  // The other moment side mirrors both M curves.
  sc.d.momentSide = -1;
  DisplayList flipped;
  envelopeFigure(flipped, sc.s, {a, b}, sc.d);
  bool found = false;
  for (const DisplayItem& it : flipped.items)
    if (it.kind == ItemKind::polyline && it.count == 99 && !found) {
      found = true;
      EXPECT_NEAR(pointOf(flipped, it, 49).y, -45000, 0.01);
    }
  EXPECT_TRUE(found);
}

TEST(ShownValues, EndMomentsDifferByShearTimesLength) {
  Scene sc;
  sc.node(0, 0);
  sc.node(30, 40);
  sc.element(-1, 2);
  sc.r.elements[0].q = 3;
  sc.r.elements[0].m = 7;
  float m1 = 1, m2 = 1;
  shownEndMoments(sc.s, sc.r, 1, 1, m1, m2);
  EXPECT_FLOAT_EQ(shownLength(sc.s, 1), 50);
  EXPECT_FLOAT_EQ(m1, -68);
  EXPECT_FLOAT_EQ(m2, 82);
  shownEndMoments(sc.s, sc.r, 1, 2, m1, m2);  // no such element
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(m2, 0);
}

// ---- supports ------------------------------------------------------------------------------

TEST(SupportFigure, SymbolsAndReactionArrows) {
  Scene sc;
  sc.node(100, 100);
  sc.support(1);  // X
  sc.support(2);  // Y
  sc.support(3);  // rotation
  sc.r.reactions = {30, 0, 500};  // arrow 3 long from (95, 100); a zero arrow; o = 0.25

  DisplayList x;
  supportFigure(x, sc.s, sc.r, sc.d, 1);
  auto arrows = itemsOf(x, ItemKind::arrow);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_FLOAT_EQ(at(x, arrows[0], 0).x, 95);
  EXPECT_FLOAT_EQ(at(x, arrows[0], 1).x, 98);
  // the Z stroke of the symbol stands out of the plane: the screen draws it
  int zStrokes = 0;
  for (const DisplayItem* p : itemsOf(x, ItemKind::polyline))
    if (p->outOfPlane) {
      ++zStrokes;
      EXPECT_NE(at(x, p, 0).z, 0);
    }
  EXPECT_EQ(zStrokes, 1);
  // reaction in colour 7, then back to 15, on the screen only
  EXPECT_EQ(coloursFor(x, true), (std::vector<int>{7, 15}));
  EXPECT_EQ(onScreen(x).colours, (std::vector<int>{7, 15}));
  EXPECT_TRUE(coloursFor(x, false).empty());

  DisplayList y;
  supportFigure(y, sc.s, sc.r, sc.d, 2);
  arrows = itemsOf(y, ItemKind::arrow);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_FLOAT_EQ(at(y, arrows[0], 0).y, 95);
  EXPECT_FLOAT_EQ(at(y, arrows[0], 1).y, 95);
  EXPECT_EQ(screenArrows(onScreen(y)).size(), 1u);  // a zero-length arrow is still drawn

  DisplayList m;
  supportFigure(m, sc.s, sc.r, sc.d, 3);
  arrows = itemsOf(m, ItemKind::arrow);
  ASSERT_EQ(arrows.size(), 2u);
  for (const DisplayItem* a : arrows) EXPECT_EQ(a->sizeRule, SizeRule::reactionMoment);
  EXPECT_TRUE(screenArrows(onScreen(m)).empty());  // too short for the screen
  // The plotter always writes the moment symbol, and in the pen in hand.
  int16_t pen = 9;
  const auto lines = plotterLines(m, pen);
  EXPECT_EQ(plotterArrows(lines), 2);
  EXPECT_EQ(pen, 9);
  for (const PlotLine& p : lines) EXPECT_TRUE(p.pen == 0 || p.pen == 9);
}

TEST(SupportFigure, SupportOfANodeOutsideTheSchemeIsSkipped) {
  Scene sc;
  sc.node(0, 0);
  sc.support(12);  // node 4
  DisplayList l;
  supportFigure(l, sc.s, sc.r, sc.d, 1);
  supportFigure(l, sc.s, sc.r, sc.d, 2);  // no such record
  EXPECT_TRUE(l.items.empty());
}

// ---- labels ------------------------------------------------------------------------------

TEST(LabelText, FourSignificantDigitsWithoutTrailingZeros) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{0, "0"},        {-0.0f, "0"},            {1500, "1500"},       {-19658.95f, "-19659"},
               {12.5f, "12.5"}, {0.001234f, "0.001234"}, {-2.2222f, "-2.222"}, {3.0f, "3"},
               {-0.00004f, "-0.00004"}};
  for (const auto& c : cases) EXPECT_EQ(valueLabelText(c.v), c.text) << c.v;
}

// One bar (0,0)-(100,0) with N = -12.5, the N diagram alone.
Scene labelledBar() {
  Scene sc;
  sc.node(0, 0);
  sc.node(100, 0);
  EXPECT_TRUE(addElement(sc.s, 1, 2, 1, 1));
  sc.fit();
  sc.r.elements[0].n = -12.5f;
  sc.d.showAxialDiagram = 1;
  sc.d.showShearDiagram = sc.d.showMomentDiagram = 0;
  return sc;
}

struct Stroke {
  bool down;
  float x, y;
};
void keepStroke(void* ctx, float x, float y, bool down) {
  static_cast<std::vector<Stroke>*>(ctx)->push_back({down, x, y});
}
std::vector<Stroke> strokesOf(const DisplayList& l) {
  std::vector<Stroke> out;
  for (const DisplayItem* t : itemsOf(l, ItemKind::text)) textStrokes(l.texts[t->first], font(), keepStroke, &out);
  return out;
}

TEST(Labels, NothingWithoutAPositiveFiniteCell) {
  const Scene sc = labelledBar();
  for (float h : {0.0f, -3.0f, INFINITY, NAN}) {
    DisplayList l;
    labelFigure(l, sc.s, sc.r, sc.d, LabelCell{h, 4});
    EXPECT_TRUE(l.items.empty()) << h;
  }
}

TEST(Labels, DrawnInWorldUnitsOfTheCellBesideTheirItems) {
  const Scene sc = labelledBar();
  DisplayList l;
  labelFigure(l, sc.s, sc.r, sc.d, LabelCell{4, 0});
  // Node numbers, the element number in parentheses, N once (the same all along).
  std::multiset<std::string> texts;
  for (const TextItem& t : l.texts) {
    texts.insert(t.text);
    EXPECT_EQ(t.w, 4);  // a width of 0: square cells
    EXPECT_EQ(t.h, 4);
  }
  EXPECT_EQ(texts, (std::multiset<std::string>{"1", "2", "(1)", "-12.5"}));
  // Node numbers in 15, the element number in 7, the N values in 10.
  const std::vector<int> colours = coloursFor(l, true);
  for (int c : {15, 7, 10}) EXPECT_NE(std::find(colours.begin(), colours.end(), c), colours.end()) << c;
  EXPECT_EQ(colours.back(), 15);
  // Every stroke lies near the bar: within a few cells of it, nowhere else.
  const std::vector<Stroke> small = strokesOf(l);
  ASSERT_FALSE(small.empty());
  for (const Stroke& p : small) {
    EXPECT_GT(p.x, -20);
    EXPECT_LT(p.x, 120);
    EXPECT_GT(p.y, -20);
    EXPECT_LT(p.y, 20);
  }
  // A cell twice as high draws the same figures twice as large.
  DisplayList large;
  labelFigure(large, sc.s, sc.r, sc.d, LabelCell{8, 0});
  const std::vector<Stroke> big = strokesOf(large);
  ASSERT_EQ(big.size(), small.size());
  float spanSmall = 0, spanLarge = 0;
  for (std::size_t i = 1; i < small.size(); ++i) {
    spanSmall = std::max(spanSmall, std::fabs(small[i].y - small[0].y));
    spanLarge = std::max(spanLarge, std::fabs(big[i].y - big[0].y));
  }
  EXPECT_GT(spanLarge, 1.5f * spanSmall);
}

// N is negative: its figure stands on the right of the bar (below it here),
// so its values go below the bar, beyond the figure's outer edge.
TEST(Labels, DiagramValuesBeyondTheOuterEdge) {
  Scene sc = labelledBar();
  sc.d.forceScale = 1;  // ordinate -12.5
  DisplayList l;
  labelFigure(l, sc.s, sc.r, sc.d, LabelCell{2, 0});
  int values = 0;
  for (const TextItem& t : l.texts) {
    if (t.text != "-12.5") continue;
    ++values;
    EXPECT_LT(t.y0 + t.h, -12.5L) << "the whole label below the figure";
  }
  EXPECT_EQ(values, 1);
  const std::vector<Stroke> strokes = strokesOf(l);
  std::size_t valueStrokes = 0;
  for (const Stroke& p : strokes)
    if (p.y < -12.5f) ++valueStrokes;
  EXPECT_GT(valueStrokes, 0u);
  for (const Stroke& p : strokes) EXPECT_GT(p.y, -12.5f - 4 * 2.0f);
}

// ---- every scheme on file --------------------------------------------------------------------

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The examples, the golden schemes and the reader corpus.
std::vector<std::string> schemeFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const fs::path src = KALVORA_SOURCE_DIR;
  for (const char* dir : {"examples", "tests/e2e/golden", "tests/fuzz/corpus/rma"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(src / dir, ec)) {
      const std::string name = e.path().string();
      const bool rma = name.size() > 4 && name.substr(name.size() - 4) == ".RMA";
      if (rma || std::string(dir).find("corpus") != std::string::npos) files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A scratch folder as the current one, for the analysis's overflow file.
class Scratch {
 public:
  Scratch() {
    char buf[] = "/tmp/kalvora-figures.XXXXXX";
    const char* d = mkdtemp(buf);
    path_ = d ? d : "/tmp";
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(path_.c_str()) != 0) std::abort();
  }
  ~Scratch() {
    if (chdir(old_.c_str()) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

 private:
  std::string path_, old_;
};

struct Loaded {
  std::string name;
  Scheme scheme;
  Results results;
  CaseResults shown;
};

Results analysed(const Scheme& s) {
  Scratch dir;
  if (!createStoreWithBlocks(380)) return {};
  Analysis a = analyse(s, AnalysisOptions{}, Progress{});
  destroyStore();
  return std::move(a.results);
}

// A combination is drawn as a scheme of one case with its factored loads
// and its summed values: on the beam of the example in three cases, loaded
// along its length in two of them, the M diagram of each combination is
// the curve of the combined values at every point, and the load drawn is
// the factored sum.
TEST(CombinationFigure, ALoadedBarShowsTheCombinedCurve) {
  SchemeRead read = readSchemeText(readAll(std::string(KALVORA_SOURCE_DIR) + "/examples/portal_cases.RMA"));
  ASSERT_TRUE(read.ok);
  const Scheme& s = read.scheme;
  ASSERT_GE(s.combinationCount(), 1);
  Results r;
  {
    Scratch dir;
    ASSERT_TRUE(createStoreWithBlocks(380));
    AnalysisOptions o;
    o.allCases = true;
    r = analyse(s, o, Progress{}).results;
    destroyStore();
  }
  ASSERT_EQ(r.state, ResultsState::solved);
  int checked = 0;
  for (int32_t k = 1; k <= s.combinationCount(); ++k) {
    SCOPED_TRACE(k);
    const Scheme one = combinationScheme(s, k);
    const CaseResults values = combinationResults(s, r, k);
    for (int32_t e = 1; e <= s.elementCount(); ++e) {
      const MemberLoad q = memberLoadOf(one, 1, e);
      if (!loaded(q)) continue;
      DisplaySettings d;
      d.showAxialDiagram = d.showShearDiagram = 0;
      d.momentScale = 1;
      DisplayList l;
      elementFigure(l, one, values, d, e);
      const auto lines = diagramLines(l);
      ASSERT_EQ(lines.size(), 1u);
      ASSERT_EQ(lines[0]->count, 99u);
      // Point k + 1 lies at x = L k / 96; its ordinate (along the bar's
      // left normal) against M summed from the cases' own curves there.
      const Node& a = s.node(refNode(s.element(e).start));
      const Node& b = s.node(refNode(s.element(e).end));
      const double L = std::hypot(double{b.x} - a.x, double{b.y} - a.y);
      const double nx = -(double{b.y} - a.y) / L, ny = (double{b.x} - a.x) / L;
      double largest = 0;
      for (const uint32_t step : {12u, 24u, 48u, 72u}) {
        const WorldPoint& p = at(l, lines[0], step + 1);
        const double x = L * step / 96;
        const double ordinate = (p.x - (a.x + (double{b.x} - a.x) * step / 96)) * nx +
                                (p.y - (a.y + (double{b.y} - a.y) * step / 96)) * ny;
        double m = 0;
        for (int32_t c = 1; c <= s.caseCount(); ++c) {
          // Case c's M at x from its own member load and end values.
          const ElementForces& f = r.cases[static_cast<std::size_t>(c - 1)].elements[static_cast<std::size_t>(e - 1)];
          const MemberLoad w = memberLoadOf(s, c, e);
          const double dq = double{w.qy2} - w.qy1;
          const double mc = f.m1 + f.q1 * x + w.qy1 * x * x / 2 + dq * x * x * x / (6 * L);
          m += s.combinations[static_cast<std::size_t>(k - 1)].factors[static_cast<std::size_t>(c - 1)] * mc;
        }
        EXPECT_NEAR(ordinate, m, 1e-4 * std::max(1.0, std::fabs(m)));
        largest = std::max(largest, std::fabs(m - (values.elements[static_cast<std::size_t>(e - 1)].m1 +
                                                   (values.elements[static_cast<std::size_t>(e - 1)].m2 -
                                                    values.elements[static_cast<std::size_t>(e - 1)].m1) * x / L)));
      }
      // Far from the straight line between the end moments.
      EXPECT_GT(largest, 1.0);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// Every readable scheme with the values its file holds, and analysed where
// it solves; a beam on a pin, a mechanism once analysed.
std::vector<Loaded> allSchemes() {
  std::vector<Loaded> out;
  for (const std::string& path : schemeFiles()) {
    SchemeRead read = readSchemeText(readAll(path));
    if (!read.ok) continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    out.push_back({name + " as read", read.scheme, read.results, caseResultsFor(read.results, read.scheme, 1)});
    Results r = analysed(read.scheme);
    if (r.state == ResultsState::solved)
      out.push_back({name + " analysed", read.scheme, r, caseResultsFor(r, read.scheme, 1)});
  }
  Scheme pinned = startingScheme();
  addNode(pinned, 100, 100);
  addNode(pinned, 500, 100);
  addNode(pinned, 500, 400);
  addElement(pinned, 1, 2, 100, 10000);
  addElement(pinned, -2, 3, 100, 10000);
  addSupport(pinned, 1, 1);
  addSupport(pinned, 1, 2);
  addSupport(pinned, 3, 1);
  fitLoadCases(pinned);
  pinned.loadCase(1).nodalLoads[1][1] = -100;
  Results r = analysed(pinned);
  out.push_back({"pinned beam", pinned, r, caseResultsFor(r, pinned, 1)});
  return out;
}

const std::vector<Loaded>& schemes() {
  static const std::vector<Loaded> all = allSchemes();
  return all;
}

// Display settings tried on every scheme: automatic scales, scales of 0,
// tensioned fibres without N, N alone.
struct DisplayCase {
  const char* name;
  bool automatic;
  float force, moment, displacement, support, side;
  int16_t n, q, m;
};
constexpr DisplayCase kDisplays[] = {
    {"automatic", true, 0, 0, 0, 0, 1, 1, 1, 1},
    {"zero scales", false, 0, 0.002f, 0, 0, 1, 1, 1, 1},
    {"tensioned fibres, no N", false, 0.37f, 0.0031f, 250, 7.5f, -1, 0, 1, 1},
    {"only N", false, 2.5f, 1e-5f, 1, 1, 1, 1, 0, 0},
};

DisplaySettings settingsFor(const Loaded& l, const DisplayCase& c) {
  DisplaySettings d;
  if (c.automatic) {
    const AutoScales a = automaticScales(l.scheme, l.shown, d);
    d.forceScale = a.force;
    d.momentScale = a.moment;
    d.displacementScale = a.displacement;
    d.supportSize = a.support;
    return d;
  }
  d.forceScale = c.force;
  d.momentScale = c.moment;
  d.displacementScale = c.displacement;
  d.supportSize = c.support;
  d.momentSide = c.side;
  d.showAxialDiagram = c.n;
  d.showShearDiagram = c.q;
  d.showMomentDiagram = c.m;
  return d;
}

// The colour a reader has in hand after the items [from, to), starting with `hand`.
int colourAfter(const DisplayList& l, std::size_t from, std::size_t to, bool screen, int hand) {
  for (std::size_t i = from; i < to; ++i)
    if (l.items[i].kind == ItemKind::colour && colourApplies(l.items[i], screen)) hand = l.items[i].colour;
  return hand;
}

::testing::AssertionResult sameTail(const DisplayList& whole, std::size_t item, std::size_t point,
                                    const DisplayList& part) {
  if (whole.items.size() < item + part.items.size() || whole.points.size() < point + part.points.size())
    return ::testing::AssertionFailure() << "the scheme's list is shorter than its figures";
  for (std::size_t i = 0; i < part.items.size(); ++i) {
    DisplayItem x = part.items[i];
    if (x.kind != ItemKind::colour && x.kind != ItemKind::text) x.first += static_cast<uint32_t>(point);
    const DisplayItem& y = whole.items[item + i];
    if (x.kind != y.kind || x.first != y.first || x.count != y.count || x.colour != y.colour ||
        x.colourFor != y.colourFor || x.sizeRule != y.sizeRule || x.size != y.size || x.outOfPlane != y.outOfPlane ||
        x.inExtents != y.inExtents)
      return ::testing::AssertionFailure() << "item " << item + i << " differs";
  }
  if (std::memcmp(whole.points.data() + point, part.points.data(), part.points.size() * sizeof(WorldPoint)) != 0)
    return ::testing::AssertionFailure() << "points from " << point << " differ";
  return ::testing::AssertionSuccess();
}

// The window draws one node, element or support on its own after a change:
// the scheme's list is its figures one after another, and every figure
// leaves colour 15 in hand on the screen and on paper.
TEST(EveryScheme, TheSchemeIsItsFiguresEachEndingInColour15) {
  ASSERT_GE(schemes().size(), 10u);
  for (const Loaded& l : schemes())
    for (const DisplayCase& c : kDisplays) {
      const DisplaySettings d = settingsFor(l, c);
      DisplayList whole;
      schemeFigure(whole, l.scheme, l.shown, d);
      std::size_t item = 0, point = 0;
      auto follow = [&](auto figure, int32_t count, const char* what) {
        for (int32_t k = 1; k <= count; ++k) {
          DisplayList part;
          figure(part, l.scheme, l.shown, d, k);
          EXPECT_TRUE(sameTail(whole, item, point, part)) << l.name << " " << c.name << " " << what << " " << k;
          for (bool screen : {true, false})
            EXPECT_EQ(colourAfter(part, 0, part.items.size(), screen, 15), 15)
                << l.name << " " << c.name << " " << what << " " << k << (screen ? " screen" : " paper");
          item += part.items.size();
          point += part.points.size();
        }
      };
      follow(nodeFigure, l.scheme.nodeCount(), "node");
      follow(elementFigure, l.scheme.elementCount(), "element");
      follow(supportFigure, l.scheme.supportCount(), "support");
      EXPECT_EQ(item, whole.items.size()) << l.name;
      EXPECT_EQ(point, whole.points.size()) << l.name;
      EXPECT_EQ(itemsOf(whole, ItemKind::marker).size(), static_cast<std::size_t>(l.scheme.nodeCount())) << l.name;
      EXPECT_TRUE(whole.texts.empty());
    }
}

bool drawable(const Scheme& s, int32_t e) {
  const int32_t i = refNode(s.element(e).start), j = refNode(s.element(e).end);
  return s.hasNode(i) && s.hasNode(j) && (s.node(i).x != s.node(j).x || s.node(i).y != s.node(j).y);
}

// A label's box and the lines of the figures before the labels.
struct LabelBox {
  long double x0, y0, x1, y1;
};
LabelBox boxOf(const TextItem& t) {
  return {t.x0, t.y0, t.x0 + t.w * static_cast<long double>(t.text.size()), t.y0 + t.h};
}
bool boxesOverlap(const LabelBox& a, const LabelBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
// Whether the segment from a to b passes through the inside of the box
// (sampled finely: a test needs no exact clip).
bool segmentInBox(const WorldPoint& a, const WorldPoint& b, const LabelBox& x) {
  for (int k = 0; k <= 200; ++k) {
    const long double t = k / 200.0L;
    const long double px = a.x + (static_cast<long double>(b.x) - a.x) * t;
    const long double py = a.y + (static_cast<long double>(b.y) - a.y) * t;
    if (px > x.x0 && px < x.x1 && py > x.y0 && py < x.y1) return true;
  }
  return false;
}

// The labels of the figures: each text one the scheme asks for, in its
// colour, in the cell asked for; no two boxes overlap and none lies over a
// line of the figures; then colour 15. Without diagrams and with a cell
// small against the scheme, every bar and every node at a place of its own
// gets its number: nothing is left out that has room.
TEST(EveryScheme, LabelsKeepClearOfEachOtherAndOfTheLines) {
  for (const Loaded& l : schemes())
    for (const DisplayCase& c : kDisplays) {
      DisplaySettings d = settingsFor(l, c);
      d.labelsShown = 1;
      long double extent = 0;
      for (const Node& a : l.scheme.nodes)
        for (const Node& b : {l.scheme.nodes.front(), l.scheme.nodes.back()})
          extent = std::max(extent, std::hypot(static_cast<long double>(a.x) - b.x, static_cast<long double>(a.y) - b.y));
      // A scheme too small for a cell a few thousandths of it is left out of that round.
      const bool sized = extent > 1e-20L && std::isfinite(static_cast<double>(extent));
      const float tiny = static_cast<float>(sized ? extent / 4000 : 1);
      const struct {
        float height, width;
        bool small;
      } cells[] = {{12, 9, false}, {40, 0, false}, {3.5f, 2.75f, false}, {tiny, 0, true}};
      for (const auto& cell : cells) {
        if (cell.small) d.showAxialDiagram = d.showShearDiagram = d.showMomentDiagram = 0;
        DisplayList list;
        schemeFigure(list, l.scheme, l.shown, d);
        const std::size_t figures = list.items.size();
        labelFigure(list, l.scheme, l.shown, d, LabelCell{cell.height, cell.width});
        const std::string what = l.name + " " + c.name + " cell " + std::to_string(cell.height);
        std::set<std::string> numbers;
        for (int32_t p = 1; p <= l.scheme.nodeCount(); ++p) numbers.insert(std::to_string(p));
        for (int32_t e = 1; e <= l.scheme.elementCount(); ++e) numbers.insert("(" + std::to_string(e) + ")");
        int colour = 15;
        std::vector<LabelBox> boxes;
        std::multiset<std::string> got;
        for (std::size_t i = figures; i < list.items.size(); ++i) {
          const DisplayItem& it = list.items[i];
          if (it.kind == ItemKind::colour) colour = it.colour;
          if (it.kind != ItemKind::text) continue;
          const TextItem& t = list.texts[it.first];
          // The cell's first measure runs along the text, the second across it.
          EXPECT_EQ(t.w, cell.height) << what;
          EXPECT_EQ(t.h, cell.width > 0 ? cell.width : cell.height) << what;
          got.insert(t.text);
          if (t.text[0] == '(') {
            EXPECT_EQ(colour, 7) << what << " " << t.text;
            EXPECT_EQ(numbers.count(t.text), 1u) << what << " " << t.text;
          } else if (colour == 15) {
            // A node number or the value of a load or reaction.
            EXPECT_NE(t.text.find_first_of("0123456789"), std::string::npos) << what << " " << t.text;
          } else {
            EXPECT_TRUE(colour == 9 || colour == 14 || colour == 10) << what << " colour " << colour;
            EXPECT_NE(t.text, "0") << what << ": a zero diagram has no value";
          }
          boxes.push_back(boxOf(t));
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
          for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxesOverlap(boxes[i], boxes[j])) << what << ": labels " << i << " and " << j;
        for (std::size_t i = 0; i < figures; ++i) {
          const DisplayItem& it = list.items[i];
          if (it.outOfPlane || (it.kind != ItemKind::polyline && it.kind != ItemKind::arrow)) continue;
          for (uint32_t k = 1; k < it.count; ++k)
            for (const LabelBox& b : boxes)
              EXPECT_FALSE(segmentInBox(pointOf(list, it, k - 1), pointOf(list, it, k), b)) << what;
        }
        if (cell.small && sized) {
          // Every bar's number, and every node's at a place of its own.
          for (int32_t e = 1; e <= l.scheme.elementCount(); ++e)
            if (drawable(l.scheme, e)) {
              EXPECT_EQ(got.count("(" + std::to_string(e) + ")"), 1u) << what << " bar " << e;
            }
          for (int32_t p = 1; p <= l.scheme.nodeCount(); ++p) {
            bool alone = true;
            for (int32_t q = 1; q <= l.scheme.nodeCount(); ++q)
              alone = alone && (q == p || l.scheme.node(q).x != l.scheme.node(p).x ||
                                l.scheme.node(q).y != l.scheme.node(p).y);
            if (alone) {
              EXPECT_GE(got.count(std::to_string(p)), 1u) << what << " node " << p;
            }
          }
        }
        if (list.items.size() > figures) {
          EXPECT_EQ(coloursFor(list, true).back(), 15);
        }
      }
    }
}

// The fit command's box holds every node, every arrow head and every
// point of the figures that counts for it.
TEST(EveryScheme, TheExtentsHoldTheFigures) {
  for (const Loaded& l : schemes())
    for (const DisplayCase& c : kDisplays) {
      DisplayList list;
      schemeFigure(list, l.scheme, l.shown, settingsFor(l, c));
      const Extents e = figureExtents(list, identity);
      if (l.scheme.nodes.empty()) {
        EXPECT_EQ(e.umax, 420) << l.name;
        continue;
      }
      auto inside = [&](const WorldPoint& p) {
        return !(p.x < e.umin || p.x > e.umax || p.y < e.vmin || p.y > e.vmax);
      };
      for (const Node& n : l.scheme.nodes) EXPECT_TRUE(inside({n.x, n.y, 0})) << l.name;
      for (const DisplayItem& it : list.items) {
        if (it.kind == ItemKind::colour || it.kind == ItemKind::text || it.outOfPlane || !it.inExtents) continue;
        if (it.kind == ItemKind::arrow) {
          EXPECT_TRUE(inside(pointOf(list, it, 1))) << l.name << " " << c.name;
          continue;
        }
        for (uint32_t k = 0; k < it.count; ++k) EXPECT_TRUE(inside(pointOf(list, it, k))) << l.name << " " << c.name;
      }
    }
}

// A report picture fits the figures and labels into its frame: every
// point of the SVG lies inside it.
TEST(EveryScheme, TheReportPictureFitsItsFrame) {
  constexpr int16_t kWidth = 900, kHeight = 700;
  int pictures = 0;
  for (const Loaded& l : schemes()) {
    for (bool deformed : {false, true}) {
      const DisplaySettings d = settingsFor(l, kDisplays[0]);
      const ReportScene scene{&l.scheme, &l.shown, &d, &l.results, &font()};
      DisplayList list;
      const PaperView view = fitReportPicture(list, scene, kWidth, kHeight, deformed);
      const PaperBounds b = paperBounds(list, deformed, &font());
      if (!b.any || !std::isfinite(b.xmax - b.xmin) || !std::isfinite(b.ymax - b.ymin)) continue;
      std::string svg;
      paperSvg(list, view, &font(), svg);
      ++pictures;
      // Every point of a polyline or polygon, every mark's centre.
      std::size_t points = 0;
      auto inFrame = [&](double x, double y) {
        ++points;
        EXPECT_TRUE(x >= 0 && x <= kWidth && y >= 0 && y <= kHeight)
            << l.name << " deformed " << deformed << ": " << x << "," << y;
      };
      for (std::size_t from = 0, end; (end = svg.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string element = svg.substr(from, end - from);
        const auto pts = element.find(" points=\"");
        if (pts != std::string::npos) {
          const char* s = element.c_str() + pts + 9;
          double x, y;
          int used = 0;
          while (std::sscanf(s, "%lf,%lf%n", &x, &y, &used) == 2) {
            inFrame(x, y);
            s += used;
          }
        } else if (element.rfind("<circle", 0) == 0) {
          double x = -1, y = -1;
          EXPECT_EQ(std::sscanf(element.c_str(), "<circle cx=\"%lf\" cy=\"%lf\"", &x, &y), 2) << element;
          inFrame(x, y);
        }
      }
      EXPECT_GT(points, 0u) << l.name;
    }
  }
  EXPECT_GE(pictures, 10);
}

// A mechanism's motion: the bars in their moved places in 12, a mark on
// every node that moves in the plane, then 15; nothing for a solved scheme.
TEST(EveryScheme, AMechanismShowsItsMotion) {
  int mechanisms = 0;
  for (const Loaded& l : schemes()) {
    DisplayList list;
    mechanismFigure(list, l.scheme, l.results);
    if (l.results.state != ResultsState::mechanism) {
      EXPECT_TRUE(list.items.empty()) << l.name;
      continue;
    }
    ++mechanisms;
    ASSERT_FALSE(list.items.empty()) << l.name;
    EXPECT_EQ(coloursFor(list, true), (std::vector<int>{12, 15}));
    EXPECT_EQ(coloursFor(list, false), (std::vector<int>{12, 15}));
    std::size_t moving = 0;
    for (const MovingNode& m : l.results.diagnostics.mechanism)
      if (m.directions & (kMovesX | kMovesY)) ++moving;
    EXPECT_EQ(itemsOf(list, ItemKind::marker).size(), moving) << l.name;
    EXPECT_EQ(itemsOf(list, ItemKind::polyline).size(), static_cast<std::size_t>(l.scheme.elementCount())) << l.name;
  }
  EXPECT_GE(mechanisms, 1);
}

}  // namespace

// ---- bars with a member load -------------------------------------------------------

// A fixed-fixed bar from (0, 0) to (x2, y2) under a uniform load qy in its
// own axes, analysed.
struct LoadedBeam {
  Scene sc;
  LoadedBeam(float x2, float y2, float qy, bool withLoad = true) {
    sc.node(0, 0);
    sc.node(x2, y2);
    sc.s.elements.push_back(Element{1, 2, 1, 100, 10000});
    for (int p = 1; p <= 2; ++p)
      for (int dir = 1; dir <= 3; ++dir) sc.s.supports.push_back(Support{p, dir});
    sc.fit();
    if (withLoad) addMemberLoad(sc.s, 1, 1, 0, qy, 0, qy);
    const Results r = analysed(sc.s);
    EXPECT_EQ(r.state, ResultsState::solved);
    if (!r.cases.empty()) sc.r = r.cases[0];
  }
};

// The moment polyline of a loaded bar runs through many points that lie
// on the exact curve of a fixed-fixed beam, M'' = qy with both ends held:
// M(x) = qy (x² - Lx)/2 + qy L²/12, at the moment scale, on the side chosen.
TEST(LoadedBar, MomentCurveLiesOnTheExactParabola) {
  struct Case {
    float x2, y2, qy, side;
  };
  const Case cases[] = {{600, 0, -2, 1}, {600, 0, -2, -1}, {300, 400, 1.5f, 1}, {0, 8, -10, 1}};
  for (const Case& c : cases) {
    LoadedBeam b(c.x2, c.y2, c.qy);
    b.sc.d.momentSide = c.side;
    b.sc.d.showAxialDiagram = b.sc.d.showShearDiagram = 0;
    DisplayList l;
    elementFigure(l, b.sc.s, b.sc.r, b.sc.d, 1);
    const auto lines = diagramLines(l);
    ASSERT_EQ(lines.size(), 1u);
    const DisplayItem* m = lines[0];
    ASSERT_GE(m->count, 50u) << c.x2 << "," << c.y2;
    const long double L = std::hypot(static_cast<long double>(c.x2), static_cast<long double>(c.y2));
    const long double cx = c.x2 / L, cy = c.y2 / L, k = static_cast<long double>(b.sc.d.momentScale) * c.side;
    const long double largest = std::fabs(c.qy * L * L / 12);
    // The first and last points are the nodes; the curve lies between.
    for (uint32_t i = 1; i + 1 < m->count; ++i) {
      const WorldPoint& p = at(l, m, i);
      const long double x = p.x * cx + p.y * cy;
      const long double o = (-p.x * cy + p.y * cx) / k;
      const long double exact = c.qy * (x * x - L * x) / 2 + c.qy * L * L / 12;
      EXPECT_NEAR(static_cast<double>(o), static_cast<double>(exact), static_cast<double>(largest * 1e-4))
          << c.x2 << "," << c.y2 << " point " << i << " at x " << static_cast<double>(x);
      EXPECT_GE(x, -L * 1e-6);
      EXPECT_LE(x, L * (1 + 1e-6));
    }
    EXPECT_NEAR(at(l, m, 0).x, 0, 1e-6);
    EXPECT_NEAR(at(l, m, m->count - 1).x, c.x2, 1e-3);
  }
}

// Built for a pixel of `detail` world units, the diagrams of a bar under a
// varying load (curved M, Q and N) take some of their full curves' points,
// the very same ones, first and last kept, and every point left out lies
// within half a pixel of the lines drawn; the row of arrows keeps some of
// the full row's arrows, both ends among them, and every arrow left out
// has its head and tail within two pixels of one drawn. A pixel of no size
// builds the full figure.
TEST(LoadedBar, BuiltForAPixelTheCurvesKeepToHalfOfIt) {
  Scene sc;
  sc.node(0, 0);
  sc.node(600, 200);
  sc.s.elements.push_back(Element{1, 2, 1, 100, 10000});
  for (int p = 1; p <= 2; ++p)
    for (int dir = 1; dir <= 3; ++dir) sc.s.supports.push_back(Support{p, dir});
  sc.fit();
  addMemberLoad(sc.s, 1, 1, 1, -2, 4, -7);
  const Results r = analysed(sc.s);
  ASSERT_EQ(r.state, ResultsState::solved);
  sc.r = r.cases[0];
  sc.d.momentScale = 0.02f;
  DisplayList full;
  elementFigure(full, sc.s, sc.r, sc.d, 1);
  const auto fullLines = diagramLines(full);
  const auto fullArrows = itemsOf(full, ItemKind::arrow);
  ASSERT_EQ(fullLines.size(), 3u);
  for (const DisplayItem* c : fullLines) ASSERT_GT(c->count, 90u);  // all three curved
  ASSERT_EQ(fullArrows.size(), 11u);
  auto same = [](const WorldPoint& a, const WorldPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  uint32_t fewest[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
  for (float detail : {0.0f, 0.01f, 0.5f, 4.0f, 16.0f, 64.0f, 1024.0f}) {
    sc.d.detail = detail;
    DisplayList lod;
    elementFigure(lod, sc.s, sc.r, sc.d, 1);
    const auto lines = diagramLines(lod);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
      const DisplayItem* f = fullLines[c];
      const DisplayItem* m = lines[c];
      ASSERT_LE(m->count, f->count);
      if (detail == 0) {
        EXPECT_EQ(m->count, f->count);
      }
      // Each point drawn is the next of the full curve's that equals it.
      std::vector<uint32_t> index;
      uint32_t k = 0;
      for (uint32_t i = 0; i < m->count; ++i) {
        while (k < f->count && !same(at(full, f, k), at(lod, m, i))) ++k;
        ASSERT_LT(k, f->count) << "detail " << detail << " curve " << c << " point " << i;
        index.push_back(k++);
      }
      ASSERT_EQ(index.front(), 0u);
      ASSERT_EQ(index.back(), f->count - 1);
      // The points between two drawn ones within half a pixel of the line
      // joining them.
      double worst = 0;
      for (std::size_t i = 0; i + 1 < index.size(); ++i) {
        const WorldPoint &a = at(full, f, index[i]), &b = at(full, f, index[i + 1]);
        const long double ex = static_cast<long double>(b.x) - a.x, ey = static_cast<long double>(b.y) - a.y;
        const long double len2 = ex * ex + ey * ey;
        for (uint32_t j = index[i] + 1; j < index[i + 1]; ++j) {
          const WorldPoint& p = at(full, f, j);
          long double t = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0;
          t = std::clamp<long double>(t, 0, 1);
          const long double dx = p.x - (a.x + t * ex), dy = p.y - (a.y + t * ey);
          worst = std::max(worst, static_cast<double>(std::sqrt(dx * dx + dy * dy)));
        }
      }
      EXPECT_LE(worst, detail / 2 + 1e-3) << "detail " << detail << " curve " << c;
      // Fewer points for a larger pixel.
      EXPECT_LE(m->count, fewest[c]) << "detail " << detail << " curve " << c;
      fewest[c] = m->count;
      if (detail >= 16) {
        EXPECT_LT(m->count, f->count / 2) << "detail " << detail << " curve " << c;
      }
    }
    const auto arrows = itemsOf(lod, ItemKind::arrow);
    ASSERT_GE(arrows.size(), 2u);
    std::size_t k = 0;
    for (std::size_t i = 0; i < arrows.size(); ++i) {
      while (k < fullArrows.size() && !(same(at(full, fullArrows[k], 0), at(lod, arrows[i], 0)) &&
                                        same(at(full, fullArrows[k], 1), at(lod, arrows[i], 1))))
        ++k;
      ASSERT_LT(k, fullArrows.size()) << "detail " << detail << " arrow " << i;
      if (i == 0) {
        EXPECT_EQ(k, 0u);
      }
      ++k;
    }
    EXPECT_EQ(k, fullArrows.size()) << "detail " << detail;  // the last arrow is the full row's last
    for (const DisplayItem* f : fullArrows) {
      double nearest = INFINITY;
      for (const DisplayItem* a : arrows)
        nearest = std::min<double>(nearest, std::max(std::hypot(at(full, f, 0).x - at(lod, a, 0).x, at(full, f, 0).y - at(lod, a, 0).y),
                                             std::hypot(at(full, f, 1).x - at(lod, a, 1).x, at(full, f, 1).y - at(lod, a, 1).y)));
      EXPECT_LE(nearest, 2 * detail * (1 + 1e-6)) << "detail " << detail;
    }
    if (detail == 0) {
      EXPECT_EQ(arrows.size(), fullArrows.size());
    }
    if (detail >= 64) {
      EXPECT_LT(arrows.size(), fullArrows.size()) << "detail " << detail;
    }
  }
}

// The load's row of arrows: their heads on the bar from end to end, each
// as long as the load over barLoadLength on the force scale, pointing the
// way the load acts.
TEST(LoadedBar, LoadIsARowOfArrowsOntoTheBar) {
  LoadedBeam b(600, 0, -2);
  b.sc.noDiagrams();
  DisplayList l;
  elementFigure(l, b.sc.s, b.sc.r, b.sc.d, 1);
  const auto arrows = itemsOf(l, ItemKind::arrow);
  ASSERT_GE(arrows.size(), 3u);
  const long double length = 2 * static_cast<long double>(b.sc.d.forceScale) * barLoadLength(b.sc.s);
  float first = 1e9f, last = -1e9f;
  for (const DisplayItem* a : arrows) {
    EXPECT_EQ(a->sizeRule, SizeRule::load);
    const WorldPoint& tail = at(l, a, 0);
    const WorldPoint& head = at(l, a, 1);
    EXPECT_EQ(head.y, 0);
    EXPECT_EQ(tail.x, head.x);
    EXPECT_NEAR(tail.y - head.y, static_cast<double>(length), 1e-4);  // downwards onto the bar
    first = std::min(first, head.x);
    last = std::max(last, head.x);
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 600);
}

// Bars without a member load draw as before: the same figures whether the
// case holds no entry for the bar or an entry of zeros, and a loaded bar
// beside it changes nothing of the unloaded one's figure.
TEST(LoadedBar, UnloadedBarsKeepTheirFigures) {
  LoadedBeam plain(600, 0, 0, false);
  DisplayList before;
  schemeFigure(before, plain.sc.s, plain.sc.r, plain.sc.d);
  labelFigure(before, plain.sc.s, plain.sc.r, plain.sc.d, LabelCell{10, 8});
  Scene zeros = plain.sc;
  addMemberLoad(zeros.s, 1, 1, 0, 0, 0, 0);
  ASSERT_EQ(zeros.s.loadCase(1).memberLoads.size(), 1u);
  DisplayList after;
  schemeFigure(after, zeros.s, zeros.r, zeros.d);
  labelFigure(after, zeros.s, zeros.r, zeros.d, LabelCell{10, 8});
  EXPECT_TRUE(sameList(before, after));

  // Element 2 (unloaded) beside a loaded element 1.
  Scene two = plain.sc;
  two.node(600, -300);
  two.s.elements.push_back(Element{2, 3, 1, 100, 10000});
  two.fit();
  two.r.elements[1].n = 7;
  two.r.elements[1].q = 3;
  two.r.elements[1].m = 500;
  DisplayList bare;
  elementFigure(bare, two.s, two.r, two.d, 2);
  float b1 = 0, b2 = 0, m1 = 0, m2 = 0;
  shownEndMoments(two.s, two.r, 1, 2, b1, b2);
  addMemberLoad(two.s, 1, 1, 0, -2, 0, -2);
  DisplayList beside;
  elementFigure(beside, two.s, two.r, two.d, 2);
  EXPECT_TRUE(sameList(bare, beside));
  shownEndMoments(two.s, two.r, 1, 2, m1, m2);
  EXPECT_EQ(m1, b1);
  EXPECT_EQ(m2, b2);
  EXPECT_NE(b1, b2);  // M -+ Q L/2 of the mid values
}

// With labels on, a loaded bar's extreme of M inside the span is marked by
// a stroke from the bar to the curve and labelled with its value and place.
TEST(LoadedBar, SpanExtremeIsMarkedAndLabelled) {
  LoadedBeam b(600, 0, -2);
  b.sc.d.showAxialDiagram = b.sc.d.showShearDiagram = 0;
  DisplayList l;
  labelFigure(l, b.sc.s, b.sc.r, b.sc.d, LabelCell{10, 8});
  const ElementForces& f = b.sc.r.elements[0];
  const std::string want = valueLabelText(static_cast<float>(f.mMax.value)) + " x=" +
                           valueLabelText(static_cast<float>(f.mMax.x));
  bool found = false;
  for (const TextItem& t : l.texts) found = found || t.text == want;
  EXPECT_TRUE(found) << want;
  bool stroke = false;
  const long double k = b.sc.d.momentScale;
  for (const DisplayItem* p : itemsOf(l, ItemKind::polyline)) {
    if (p->count != 2) continue;
    const WorldPoint &a = at(l, p, 0), &c = at(l, p, 1);
    stroke = stroke || (a.x == c.x && std::fabs(a.x - 300) < 1e-3 && a.y == 0 &&
                        std::fabs(c.y - static_cast<double>(f.mMax.value * k)) < 1e-3);
  }
  EXPECT_TRUE(stroke);
  // No mark without a member load.
  LoadedBeam plain(600, 0, 0, false);
  DisplayList none;
  labelFigure(none, plain.sc.s, plain.sc.r, plain.sc.d, LabelCell{10, 8});
  for (const TextItem& t : none.texts) EXPECT_EQ(t.text.find(" x="), std::string::npos) << t.text;
}

// ---- units -------------------------------------------------------------------------------

namespace {

// The units named make up those of moments and distributed loads; a unit
// not named is left out everywhere, and nothing is shown without names.
TEST(Units, NamedUnitsAndTheOnesMadeOfThem) {
  const struct {
    const char *force, *length;
    const char *moment, *perLength, *suffix, *legend, *labels;
  } cases[] = {
      {"кН", "м", "кН*м", "кН/м", " кН", "Единицы: силы - кН, длины - м, моменты - кН*м, распределенные нагрузки - кН/м",
       "Единицы: кН, кН*м"},
      {"тс", "", "", "", " тс", "Единицы: силы - тс", "Единицы: тс"},
      // The labels show forces and moments, never a length.
      {"", "см", "", "", "", "Единицы: длины - см", ""},
      {"", "", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    Scheme s;
    s.forceUnit = cp866::fromUtf8(c.force);
    s.lengthUnit = cp866::fromUtf8(c.length);
    EXPECT_EQ(cp866::toUtf8(unitOf(s, Quantity::moment)), c.moment) << c.force << c.length;
    EXPECT_EQ(cp866::toUtf8(unitOf(s, Quantity::forcePerLength)), c.perLength) << c.force << c.length;
    EXPECT_EQ(cp866::toUtf8(unitSuffix(s, Quantity::force)), c.suffix) << c.force << c.length;
    EXPECT_EQ(cp866::toUtf8(unitsLegend(s)), c.legend) << c.force << c.length;
    EXPECT_EQ(cp866::toUtf8(labelUnitsCaption(s)), c.labels) << c.force << c.length;
  }
}

}  // namespace

namespace {

// A window zoomed in on part of a scheme labels that part only: labels of
// items outside its clip box are not placed, those inside are as without it.
TEST(Labels, OnlyThePartTheViewShows) {
  Scene sc;
  sc.node(0, 0);
  sc.node(100, 0);
  sc.node(10000, 0);
  sc.node(10100, 0);
  EXPECT_TRUE(addElement(sc.s, 1, 2, 1, 1));
  EXPECT_TRUE(addElement(sc.s, 3, 4, 1, 1));
  sc.fit();
  sc.d.showAxialDiagram = sc.d.showShearDiagram = sc.d.showMomentDiagram = 0;
  DisplayList all, part;
  labelFigure(all, sc.s, sc.r, sc.d, LabelCell{4, 0});
  LabelCell clipped{4, 0};
  clipped.clipX0 = -50, clipped.clipX1 = 150, clipped.clipY0 = -100, clipped.clipY1 = 100;
  labelFigure(part, sc.s, sc.r, sc.d, clipped);
  std::multiset<std::string> whole, shown;
  for (const TextItem& t : all.texts) whole.insert(t.text);
  for (const TextItem& t : part.texts) {
    shown.insert(t.text);
    EXPECT_LT(t.x0, 150) << t.text;
  }
  EXPECT_EQ(whole, (std::multiset<std::string>{"1", "2", "3", "4", "(1)", "(2)"}));
  EXPECT_EQ(shown, (std::multiset<std::string>{"1", "2", "(1)"}));
}

}  // namespace
