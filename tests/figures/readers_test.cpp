// One display list read by the screen, the report picture and the plotter
// file: the same primitives in the same order (the picture draws its
// underlay colours first), and the rules by which the outputs differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"

namespace {

// A primitive as every output shows it: a run of points (a polyline or a
// stroke of text), a node mark, an arrow (tail and tip), in one colour.
struct Primitive {
  char kind;  // R run, K mark, A arrow
  std::vector<std::pair<long, long>> points;
  int colour;
  bool operator==(const Primitive&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Primitive& p) {
  os << p.kind << " c" << p.colour;
  for (const auto& [x, y] : p.points) os << " " << x << "," << y;
  return os;
}

// Runs of points (a move and the lines after it) read as primitives: the
// window's 2-pixel diamond or the plotter's is a mark, a closed nine-point
// outline an arrow.
void addRun(std::vector<Primitive>& out, const std::vector<std::pair<long, long>>& run, int colour, long mark) {
  if (run.size() == 5 && run[0] == run[4] && run[1].first == run[0].first + mark && run[0].second == run[2].second) {
    out.push_back({'K', {{run[1].first, run[0].second}}, colour});
  } else if (run.size() == 9 && run[0] == run[8]) {
    out.push_back({'A', {run[0], run[4]}, colour});
  } else if (run.size() >= 2) {
    out.push_back({'R', run, colour});
  }
}

// ---- the screen ----------------------------------------------------------------------

struct Device {
  std::vector<std::pair<long, long>> run;
  std::vector<Primitive> out;
  int colour = -1;
};
Device device;

void endRun() {
  addRun(device.out, device.run, device.colour, 2);
  device.run.clear();
}
void project(float x, float y, float, int16_t& sx, int16_t& sy) {
  sx = static_cast<int16_t>(std::lrint(x));
  sy = static_cast<int16_t>(std::lrint(-y));
}
void moveTo(int16_t x, int16_t y) {
  endRun();
  device.run.push_back({x, y});
}
void lineTo(int16_t x, int16_t y) { device.run.push_back({x, y}); }
void setColour(int16_t c) {
  endRun();
  device.colour = c;
}

std::vector<Primitive> screenPrimitives(const DisplayList& list, const GlyphTable* font) {
  device = Device{};
  ScreenOptions o;
  o.font = font;
  drawOnScreen(list, ScreenDevice{project, moveTo, lineTo, setColour}, o);
  endRun();
  return device.out;
}

// ---- the plotter file ------------------------------------------------------------------

void identity(float x, float y, float, float& u, float& v) {
  u = x;
  v = y;
}
std::string line(float u, float v, int16_t pen) {
  return std::to_string(std::lrint(u)) + " " + std::to_string(std::lrint(v)) + " " + std::to_string(pen);
}

std::vector<Primitive> plotterPrimitives(const DisplayList& list, const GlyphTable* font, int16_t startPen) {
  int16_t pen = startPen;
  std::string text;
  writePlotterLines(list, PlotterOutput{identity, line, &pen, 2, font}, text);
  std::vector<Primitive> out;
  std::vector<std::pair<long, long>> run;
  int runPen = 0;
  std::istringstream in(text);
  long u, v;
  int p;
  while (in >> u >> v >> p) {
    if (p != 0) {
      addRun(out, run, runPen, 2);
      run.clear();
      runPen = p;
    }
    run.push_back({u, -v});
  }
  addRun(out, run, runPen, 2);
  return out;
}

// ---- the report picture -----------------------------------------------------------------

constexpr const char* kPaper[8] = {"#000000", "#000080", "#008000", "#800000",
                                   "#008080", "#800080", "#808000", "#808080"};

std::string attribute(const std::string& element, const std::string& name) {
  const auto at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const auto from = at + name.size() + 3;
  return element.substr(from, element.find('"', from) - from);
}

int colourOf(const std::string& hex) {
  for (int i = 0; i < 8; ++i)
    if (hex == kPaper[i]) return i;
  return -1;
}

std::vector<Primitive> svgPrimitives(const DisplayList& list, const GlyphTable* font) {
  std::string svg;
  paperSvg(list, PaperView{1, 0, 0, true}, font, svg);
  std::vector<Primitive> out;
  std::istringstream in(svg);
  for (std::string element; std::getline(in, element);) {
    // The groups of the labels and the hatching of M are the SVG's own.
    if (element.rfind("<g ", 0) == 0 || element == "</g>" || element.rfind("<path class=\"hatch\"", 0) == 0) continue;
    const int colour = colourOf(attribute(element, "stroke"));
    if (element.rfind("<circle", 0) == 0) {
      out.push_back({'K', {{std::lrint(std::stod(attribute(element, "cx"))), std::lrint(std::stod(attribute(element, "cy")))}}, colour});
      continue;
    }
    std::vector<std::pair<long, long>> pts;
    std::istringstream ps(attribute(element, "points"));
    double x, y;
    char comma;
    while (ps >> x >> comma >> y) pts.push_back({std::lrint(x), std::lrint(y)});
    if (element.rfind("<polygon", 0) == 0 && pts.size() == 8)
      out.push_back({'A', {pts[0], pts[4]}, colour});
    else if (element.rfind("<polygon", 0) == 0)
      out.push_back({'R', [&] { auto c = pts; c.push_back(pts[0]); return c; }(), colour});
    else
      out.push_back({'R', pts, colour});
  }
  return out;
}

// A glyph table of two characters: 'A' a caret, 'B' two strokes.
GlyphTable tinyFont() {
  static uint8_t length[256] = {}, u[8] = {}, v[8] = {};
  static uint16_t start[256] = {};
  // 'A': up at (0, 0), down to (35, 70), down to (70, 0).
  length['A'] = 3;
  start['A'] = 0;
  const uint8_t ua[3] = {255, 35, 70}, va[3] = {0, 70, 0};
  // 'B': up at (0, 0), down to (0, 70); up at (70, 70), down to (70, 0).
  length['B'] = 4;
  start['B'] = 3;
  const uint8_t ub[4] = {255, 0, 256 - 70, 70}, vb[4] = {0, 70, 70, 0};
  for (int k = 0; k < 3; ++k) {
    u[k] = ua[k];
    v[k] = va[k];
  }
  for (int k = 0; k < 4; ++k) {
    u[3 + k] = ub[k];
    v[3 + k] = vb[k];
  }
  // An up byte of 255 is u = 1; the caret starts one unit in.
  return {length, start, u, v};
}

DisplayList sampleList() {
  DisplayList l;
  addColour(l, 15);
  beginPolyline(l, 10, 20);
  addPoint(l, 110, 20);
  addPoint(l, 110, 90);
  addMarker(l, 10, 20);
  addArrow(l, 10, 20, 74, 20);
  addColour(l, 9);
  beginPolyline(l, 10, 20);
  addPoint(l, 10, 60);
  addPoint(l, 110, 60);
  addColour(l, 7);
  const WorldPoint square[4] = {{200, 200, 0}, {240, 200, 0}, {240, 240, 0}, {200, 240, 0}};
  addPolygon(l, square, 4);
  addArrow(l, 300, 100, 300, 36);
  addColour(l, 14);
  addArrow(l, 50, 50, 50, 114);
  addColour(l, 15);
  addText(l, TextItem{"AB", 400, 300, 70, 140});
  addMarker(l, 500, 100);
  return l;
}

bool underlay(int colour) { return colour == 9 || colour == 10 || colour == 14 || colour == 13 || colour == 12; }

TEST(FiguresReaders, OneListTheSamePrimitivesInEveryOutput) {
  const GlyphTable font = tinyFont();
  const DisplayList list = sampleList();
  const std::vector<Primitive> screen = screenPrimitives(list, &font);
  // Two polylines, the square, two marks, three arrows, three strokes of text.
  ASSERT_EQ(screen.size(), 11u);
  // The plotter: the same primitives, each in the pen the screen colour gives.
  EXPECT_EQ(screen, plotterPrimitives(list, &font, 15));
  // The picture: the same in paper colours, the underlay colours first.
  std::vector<Primitive> expected;
  for (int pass = 1; pass <= 2; ++pass)
    for (Primitive p : screen)
      if (underlay(p.colour) == (pass == 1)) {
        p.colour = paperColour(static_cast<int16_t>(p.colour));
        expected.push_back(p);
      }
  EXPECT_EQ(expected, svgPrimitives(list, &font));
}

// In the SVG every text is one group: its title is the text in UTF-8
// (escaped), its strokes inside it; a caption is a group of its own kind.
// The M figure is hatched with ordinates from its bar to its outline, in
// its colour, inside the figure; other figures are not.
TEST(FiguresReaders, TheSvgGroupsEachLabelAndHatchesM) {
  const GlyphTable font = tinyFont();
  DisplayList l;
  addColour(l, 9);
  beginPolyline(l, 0, 0);  // M on the bar (0,0)-(120,0): ordinates 30 and 60
  addPoint(l, 0, 30);
  addPoint(l, 120, 60);
  addPoint(l, 120, 0);
  addColour(l, 14);
  beginPolyline(l, 0, 0);  // Q: not hatched
  addPoint(l, 0, -20);
  addPoint(l, 120, -20);
  addPoint(l, 120, 0);
  addColour(l, 15);
  addText(l, TextItem{"AB", 400, 300, 70, 140});
  TextItem caption{"A<&\x8f", 10, 10, 7, 14};  // CP866 0x8F: "П"
  caption.caption = true;
  addText(l, caption);
  std::string svg;
  paperSvg(l, PaperView{1, 0, 0, true}, &font, svg);
  const std::size_t label = svg.find("<g class=\"label\"><title>AB</title>\n");
  ASSERT_NE(label, std::string::npos) << svg;
  const std::size_t end = svg.find("</g>\n", label);
  ASSERT_NE(end, std::string::npos);
  const std::string inside = svg.substr(label, end - label);
  std::size_t strokes = 0;
  for (std::size_t at = inside.find("<polyline"); at != std::string::npos; at = inside.find("<polyline", at + 1)) ++strokes;
  EXPECT_EQ(strokes, 3u) << "the three strokes of AB inside its group";
  EXPECT_NE(svg.find("<g class=\"caption\"><title>A&lt;&amp;\xd0\x9f</title>"), std::string::npos) << svg;

  const std::size_t hatch = svg.find("<path class=\"hatch\"");
  ASSERT_NE(hatch, std::string::npos);
  EXPECT_EQ(svg.find("<path class=\"hatch\"", hatch + 1), std::string::npos) << "only M is hatched";
  const std::string line = svg.substr(hatch, svg.find('\n', hatch) - hatch);
  EXPECT_NE(line.find("stroke=\"#000080\""), std::string::npos) << line;
  // Every ordinate stands on the bar (y 0 in the picture) and reaches the
  // outline 30 + x/4 above it (y grows downwards).
  const std::string d = attribute(line, "d");
  std::istringstream in(d);
  int ordinates = 0;
  for (char m, lc; in >> m;) {
    double x1, y1, x2, y2;
    char comma;
    in >> x1 >> comma >> y1 >> lc >> x2 >> comma >> y2;
    EXPECT_EQ(m, 'M');
    EXPECT_EQ(lc, 'L');
    EXPECT_NEAR(y1, 0, 0.01);
    EXPECT_NEAR(x2, x1, 0.01);
    EXPECT_NEAR(-y2, 30 + x1 / 4, 0.01);
    EXPECT_GT(x1, 0);
    EXPECT_LT(x1, 120);
    ++ordinates;
  }
  EXPECT_GE(ordinates, 15);
}

// What each output leaves out or colours otherwise: a Z stroke, a colour of
// one kind of output, a symbol shorter than a unit, a moment reaction.
struct RuleCase {
  const char* name;
  void (*add)(DisplayList&);
  int screenAdds, plotterAdds, svgAdds;  // primitives added after a reference run
  int screenColour, plotterColour, svgColour;  // colour of the reference run drawn after it
};

void zStroke(DisplayList& l) {
  beginPolyline(l, 0, 0, 5, true);
  addPoint(l, 0, 0, -5);
  // Projected on the plane it is one point; drawn apart it has a length.
  l.points.back().x = 40;
}
void screenColour(DisplayList& l) { addColour(l, 7, ColourFor::screen); }
void paperColourChange(DisplayList& l) { addColour(l, 13, ColourFor::paper); }
void shortLoad(DisplayList& l) { addArrow(l, 0, 0, 0.5f, 0, SizeRule::load, 0.5); }
void longLoad(DisplayList& l) { addArrow(l, 0, 0, 80, 0, SizeRule::load, 80); }
void smallReaction(DisplayList& l) { addArrow(l, 0, 0, 0.4f, 0, SizeRule::reactionMoment, 0.4); }

TEST(FiguresReaders, WhatEachOutputLeavesOut) {
  const RuleCase cases[] = {
      {"Z stroke", zStroke, 1, 0, 0, 15, 15, 0},
      {"screen colour", screenColour, 0, 0, 0, 7, 15, 0},
      {"paper colour", paperColourChange, 0, 0, 0, 15, 13, 5},
      {"load under a unit", shortLoad, 0, 0, 0, 15, 15, 0},
      {"load over a unit", longLoad, 1, 1, 1, 15, 15, 0},
      // Drawn on paper whatever its size; too short for a picture's arrow.
      {"moment reaction under a unit", smallReaction, 0, 1, 0, 15, 15, 0},
  };
  for (const RuleCase& c : cases) {
    DisplayList l;
    addColour(l, 15);
    c.add(l);
    beginPolyline(l, 100, 100);
    addPoint(l, 200, 100);
    const auto screen = screenPrimitives(l, nullptr);
    const auto plotter = plotterPrimitives(l, nullptr, 15);
    const auto svg = svgPrimitives(l, nullptr);
    ASSERT_EQ(static_cast<int>(screen.size()), c.screenAdds + 1) << c.name;
    ASSERT_EQ(static_cast<int>(plotter.size()), c.plotterAdds + 1) << c.name;
    EXPECT_EQ(screen.back().colour, c.screenColour) << c.name;
    EXPECT_EQ(plotter.back().colour, c.plotterColour) << c.name;
    ASSERT_EQ(static_cast<int>(svg.size()), c.svgAdds + 1) << c.name;
    EXPECT_EQ(svg.back().colour, c.svgColour) << c.name;
  }
}

// The extents of a list: node mark first, arrow heads, hinge corners,
// nothing of a Z stroke or a label.
TEST(FiguresReaders, ExtentsTakeWhatTheItemsCarry) {
  DisplayList l;
  EXPECT_EQ(figureExtents(l, identity).umax, 420);
  addMarker(l, 10, 10);
  addArrow(l, -50, 10, 30, 10);  // the tail stays out
  beginPolyline(l, 0, -80, 0, true);
  addPoint(l, 0, 90);
  const WorldPoint corners[2] = {{5, 5, 0}, {15, 25, 0}};
  addBounds(l, corners, 2);
  beginPolyline(l, 10, 10);
  addPoint(l, 10, -30);
  leaveOutOfExtents(l);
  addText(l, TextItem{"A", 900, 900, 10, 10});
  const Extents e = figureExtents(l, identity);
  EXPECT_EQ(e.umin, 5);
  EXPECT_EQ(e.umax, 30);
  EXPECT_EQ(e.vmin, 5);
  EXPECT_EQ(e.vmax, 25);
}

}  // namespace

namespace {

// Points closer than a pixel merged: the lines drawn join a subsequence of
// the points' pixels from the first to the last (a polygon closed on its
// first), every point left out within two pixels of a pixel drawn to; with
// an exclusive-or or dashed pen (no plain pen) every point is drawn.
TEST(ScreenMerge, DensePointsAreLeftOutWithinAPixel) {
  for (ItemKind kind : {ItemKind::polyline, ItemKind::polygon}) {
    DisplayList list;
    addColour(list, 9);
    beginPolyline(list, 0, 0);
    for (int k = 1; k <= 400; ++k) {
      const float x = 0.15f * static_cast<float>(k);
      addPoint(list, x, 5 * std::sin(x / 4) + (k % 7 == 0 ? 2.5f : 0));
    }
    list.items.back().kind = kind;
    const DisplayItem item = list.items.back();
    std::vector<std::pair<long, long>> pixels;
    for (uint32_t k = 0; k < item.count; ++k) {
      int16_t sx, sy;
      project(pointOf(list, item, k).x, pointOf(list, item, k).y, 0, sx, sy);
      pixels.push_back({sx, sy});
    }
    for (bool plain : {false, true}) {
      device = Device{};
      ScreenOptions o;
      o.plainPen = plain;
      o.mergeWithin = 1;
      drawOnScreen(list, ScreenDevice{project, moveTo, lineTo, setColour}, o);
      std::vector<std::pair<long, long>> run = device.run;
      if (kind == ItemKind::polygon) {
        ASSERT_EQ(run.back(), pixels.front());
        run.pop_back();
      }
      if (!plain) {
        EXPECT_EQ(run, pixels);
        continue;
      }
      ASSERT_GE(run.size(), 2u);
      EXPECT_LT(run.size(), pixels.size() / 2) << "most of the points merged";
      EXPECT_EQ(run.front(), pixels.front());
      EXPECT_EQ(run.back(), pixels.back());
      std::size_t at = 0;  // the run is a subsequence of the points' pixels
      for (const auto& v : run) {
        while (at < pixels.size() && pixels[at] != v) ++at;
        ASSERT_LT(at, pixels.size()) << "a vertex that is not a point's pixel";
      }
      for (const auto& p : pixels) {
        long nearest = 1000;
        for (const auto& v : run) nearest = std::min(nearest, std::max(std::labs(p.first - v.first), std::labs(p.second - v.second)));
        EXPECT_LE(nearest, 2) << p.first << "," << p.second;
      }
    }
  }
}

}  // namespace

namespace {

// With points merged, a row of arrows closer than two pixels loses those at
// odd places of the list whose tail and head lie within two pixels of the
// arrow before, which is always drawn; a sparser row, another colour
// between, or a pen that is not plain draws every arrow. The pen ends
// where drawing every arrow leaves it.
TEST(ScreenMerge, ARowOfArrowsCloserThanTwoPixelsIsThinned) {
  struct Case {
    float spacing;
    bool plain, colourBetween;
    int drawn;  // of 8 arrows, at places 1 to 8 (3, 5 and 7 may go)
  } cases[] = {{1, true, false, 5}, {2, true, false, 5}, {3, true, false, 8}, {1, false, false, 8}, {1, true, true, 8}};
  for (const Case& c : cases) {
    DisplayList list;
    addColour(list, 14);
    for (int k = 0; k < 8; ++k) {
      if (c.colourBetween && k > 0) addColour(list, 14);
      const float x = c.spacing * static_cast<float>(k);
      addArrow(list, x, 60, x, 10, SizeRule::always, 50);
    }
    device = Device{};
    ScreenOptions o;
    o.plainPen = c.plain;
    o.mergeWithin = 1;
    drawOnScreen(list, ScreenDevice{project, moveTo, lineTo, setColour}, o);
    const std::pair<long, long> pen = device.run.empty() ? std::pair<long, long>{-1, -1} : device.run.back();
    endRun();
    int arrows = 0;
    for (const Primitive& p : device.out) arrows += p.kind == 'A';
    EXPECT_EQ(arrows, c.drawn) << "spacing " << c.spacing << " plain " << c.plain << " between " << c.colourBetween;
    EXPECT_EQ(pen, (std::pair<long, long>{std::lrint(c.spacing * 7), -60})) << "spacing " << c.spacing;
  }
}

}  // namespace
