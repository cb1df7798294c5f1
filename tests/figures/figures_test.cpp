// The figures as display lists against the drawing code of today: for every
// example, golden and corpus scheme the pen calls, the plotter file, the
// report pictures, the extents and the screen's device calls and pixels are
// the same; and one list read by the screen, the report and the plotter
// gives the same primitives in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/app/file_menu.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/figures/display_list.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/report_picture.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/model/scheme.h"
#include "frameplan/view/screen_projection.h"
#include "frameplan/view/view_transform.h"
#include "tests/figures/legacy_side.h"

namespace {

using legacy::DevOp;
using legacy::Op;

// ---- the model's values as a Scheme, its results and display settings ----------

struct Scene {
  Scheme scheme;
  CaseResults shown;
  Results results;
  DisplaySettings settings;
};

Scene sceneOf(const legacy::Snapshot& s) {
  Scene c;
  c.scheme.title = s.title;
  c.scheme.cases.resize(1);
  LoadCase& lc = c.scheme.cases[0];
  for (std::size_t p = 0; p < s.nodeX.size(); ++p) {
    c.scheme.nodes.push_back({s.nodeX[p], s.nodeY[p]});
    lc.nodalLoads.push_back({s.loads[3 * p], s.loads[3 * p + 1], s.loads[3 * p + 2]});
    c.shown.displacements.push_back({s.displacements[3 * p], s.displacements[3 * p + 1], s.displacements[3 * p + 2]});
  }
  for (std::size_t e = 0; e < s.start.size(); ++e) {
    c.scheme.elements.push_back({s.start[e], s.end[e], s.material[e], s.area[e], s.inertia[e]});
    ElementForces f;
    f.n = s.axial[e];
    f.q = s.shear[e];
    f.m = s.mid[e];
    c.shown.elements.push_back(f);
  }
  for (std::size_t k = 0; k < s.supportDof.size(); ++k) {
    const int d = s.supportDof[k];
    c.scheme.supports.push_back({supportNode(d), supportDirection(d)});
    c.shown.reactions.push_back(s.reactions[k]);
  }
  c.settings.forceScale = s.forceScale;
  c.settings.momentScale = s.momentScale;
  c.settings.displacementScale = s.displacementScale;
  c.settings.supportSize = s.supportSize;
  c.settings.momentSide = s.momentSide;
  c.settings.showAxialDiagram = static_cast<int16_t>(s.showN);
  c.settings.showShearDiagram = static_cast<int16_t>(s.showQ);
  c.settings.showMomentDiagram = static_cast<int16_t>(s.showM);
  c.results.state = s.mechanism ? ResultsState::mechanism : ResultsState::solved;
  for (std::size_t k = 0; k < s.movingNode.size(); ++k)
    c.results.diagnostics.mechanism.push_back({s.movingNode[k], s.movingDirections[k]});
  c.results.diagnostics.mechanismMode = s.mode;
  return c;
}

GlyphTable fontOf() {
  const legacy::Glyphs g = legacy::glyphs();
  return {g.length, g.start, g.u, g.v};
}

// ---- the list read with the pen semantics of today ------------------------------

struct PenWalk {
  std::vector<Op>* out;
};

void walkGlyph(void* ctx, float x, float y, bool down) {
  static_cast<PenWalk*>(ctx)->out->push_back({down ? 'L' : 'M', x, y, 0, 0});
}

// What a FigurePen would be called with: the screen pen (shortest symbol one
// unit) or the plotter pen.
std::vector<Op> penCalls(const DisplayList& list, bool plotter, const GlyphTable* font) {
  std::vector<Op> out;
  PenWalk w{&out};
  for (const DisplayItem& it : list.items) {
    if (!sizeShown(it, 1, plotter)) continue;
    switch (it.kind) {
      case ItemKind::colour:
        if (colourApplies(it, !plotter)) out.push_back({'C', static_cast<float>(it.colour), 0, 0, 0});
        break;
      case ItemKind::polyline:
      case ItemKind::polygon:
        if (plotter && it.outOfPlane) break;
        for (uint32_t k = 0; k < it.count; ++k) {
          const WorldPoint& p = pointOf(list, it, k);
          out.push_back({k == 0 ? 'M' : 'L', p.x, p.y, p.z, 0});
        }
        break;
      case ItemKind::marker: out.push_back({'K', pointOf(list, it, 0).x, pointOf(list, it, 0).y, 0, 0}); break;
      case ItemKind::arrow: {
        const WorldPoint& a = pointOf(list, it, 0);
        const WorldPoint& b = pointOf(list, it, 1);
        out.push_back({'A', a.x, a.y, b.x, b.y});
        break;
      }
      case ItemKind::text:
        if (font) textStrokes(list.texts[it.first], *font, walkGlyph, &w);
        break;
      case ItemKind::bounds: break;
    }
  }
  return out;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameOp(const Op& x, const Op& y) {
  return x.kind == y.kind && sameBits(x.a, y.a) && sameBits(x.b, y.b) && sameBits(x.c, y.c) && sameBits(x.d, y.d);
}
std::string opText(const Op& o) {
  return std::string(1, o.kind) + " " + std::to_string(o.a) + " " + std::to_string(o.b) + " " + std::to_string(o.c) +
         " " + std::to_string(o.d);
}

::testing::AssertionResult sameOps(const std::vector<Op>& today, const std::vector<Op>& mine) {
  const std::size_t n = std::min(today.size(), mine.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!sameOp(today[i], mine[i]))
      return ::testing::AssertionFailure() << "call " << i << ": today " << opText(today[i]) << ", list "
                                           << opText(mine[i]);
  if (today.size() != mine.size())
    return ::testing::AssertionFailure() << today.size() << " calls today, " << mine.size() << " from the list";
  return ::testing::AssertionSuccess();
}

// Between two colour changes the order of the strokes does not change the
// picture (the same colour overdrawn or XORed): each run of one colour as
// the sorted list of its figures (a figure: a move and the lines after it,
// a mark, an arrow).
template <class T, class Key>
std::vector<std::vector<std::vector<T>>> byColour(const std::vector<T>& calls, Key key) {
  std::vector<std::vector<std::vector<T>>> runs(1);
  for (const T& c : calls) {
    const char k = key(c);
    if (k == 'C') {
      runs.push_back({{c}});
      runs.push_back({});
    } else if (k == 'L' && !runs.back().empty()) {
      runs.back().back().push_back(c);
    } else {
      runs.back().push_back({c});
    }
  }
  return runs;
}

std::vector<std::string> canonical(const std::vector<Op>& calls) {
  std::vector<std::string> out;
  for (auto& run : byColour(calls, [](const Op& o) { return o.kind; })) {
    std::vector<std::string> figures;
    for (const auto& f : run) {
      std::string s;
      for (const Op& o : f) {
        s += o.kind;
        for (float v : {o.a, o.b, o.c, o.d}) s.append(reinterpret_cast<const char*>(&v), sizeof v);
      }
      figures.push_back(s);
    }
    std::sort(figures.begin(), figures.end());
    out.insert(out.end(), figures.begin(), figures.end());
    out.push_back("|");
  }
  return out;
}

std::vector<std::string> canonical(const std::vector<DevOp>& calls) {
  std::vector<std::string> out;
  for (auto& run : byColour(calls, [](const DevOp& o) { return o.kind; })) {
    std::vector<std::string> figures;
    for (const auto& f : run) {
      std::string s;
      for (const DevOp& o : f) s += std::string(1, o.kind) + std::to_string(o.x) + "," + std::to_string(o.y) + " ";
      figures.push_back(s);
    }
    std::sort(figures.begin(), figures.end());
    out.insert(out.end(), figures.begin(), figures.end());
    out.push_back("|");
  }
  return out;
}

// ---- the schemes ---------------------------------------------------------------------

// Display settings tried on every scheme: the automatic scales of a load,
// scales of 0 (taken as 1, 1 and 2), tensioned fibres with diagrams off.
struct DisplayCase {
  const char* name;
  bool automatic;
  float force, moment, displacement, support, side;
  int n, q, m;
};
constexpr DisplayCase kDisplays[] = {
    {"automatic", true, 0, 0, 0, 0, 1, 1, 1, 1},
    {"zero scales", false, 0, 0.002f, 0, 0, 1, 1, 1, 1},
    {"tensioned fibres, no N", false, 0.37f, 0.0031f, 250, 7.5f, -1, 0, 1, 1},
    {"only N", false, 2.5f, 1e-5f, 1, 1, 1, 1, 0, 0},
};

// Every readable scheme as read, and analysed where it solves.
struct Loaded {
  std::string name;
  bool analysed;
};

template <class F>
int forEachScheme(F f) {
  int count = 0;
  for (const std::string& path : legacy::schemeFiles()) {
    for (bool analysed : {false, true}) {
      if (!legacy::load(path)) break;
      if (analysed && !legacy::analyse()) continue;
      ++count;
      f(Loaded{path.substr(path.rfind('/') + 1), analysed});
    }
  }
  legacy::pinnedBeam();
  legacy::analyse();
  ++count;
  f(Loaded{"pinned beam (mechanism)", true});
  return count;
}

void applyDisplay(const DisplayCase& d) {
  if (d.automatic) return;
  legacy::setDisplay(d.force, d.moment, d.displacement, d.support, d.side, d.n, d.q, d.m);
}

TEST(FiguresAgainstToday, PenCallsOfEverySchemeAndDisplay) {
  const int schemes = forEachScheme([](const Loaded& l) {
    for (const DisplayCase& d : kDisplays) {
      applyDisplay(d);
      const Scene sc = sceneOf(legacy::snapshot());
      DisplayList list;
      schemeFigure(list, sc.scheme, sc.shown, sc.settings);
      const std::vector<Op> paper = legacy::figurePenOps(true);
      EXPECT_TRUE(sameOps(paper, penCalls(list, true, nullptr))) << l.name << " " << l.analysed << " " << d.name;
      const std::vector<Op> screen = legacy::figurePenOps(false);
      const std::vector<Op> mine = penCalls(list, false, nullptr);
      EXPECT_EQ(canonical(screen), canonical(mine)) << l.name << " " << l.analysed << " " << d.name;
      // Only the hinge marks move, after their element line.
      EXPECT_EQ(screen.size(), mine.size()) << l.name;
      DisplayList moved;
      mechanismFigure(moved, sc.scheme, sc.results);
      EXPECT_TRUE(sameOps(legacy::mechanismOps(), penCalls(moved, false, nullptr))) << l.name << " " << d.name;
      if (sc.results.state == ResultsState::mechanism) {
        EXPECT_FALSE(moved.items.empty()) << l.name;
      }
    }
  });
  EXPECT_GE(schemes, 10);
}

TEST(FiguresAgainstToday, LabelsInSeveralCells) {
  const GlyphTable font = fontOf();
  const struct {
    float height, width;
  } cells[] = {{12, 9}, {40, 0}, {3.5f, 2.75f}, {0, 5}, {250, 180}};
  forEachScheme([&](const Loaded& l) {
    for (const DisplayCase& d : kDisplays) {
      applyDisplay(d);
      for (const auto& c : cells) {
        const std::vector<Op> today = legacy::labelOps(c.height, c.width);
        const Scene sc = sceneOf(legacy::snapshot());
        DisplayList list;
        labelFigure(list, sc.scheme, sc.shown, sc.settings, {c.height, c.width});
        EXPECT_TRUE(sameOps(today, penCalls(list, false, &font))) << l.name << " " << d.name << " " << c.height;
      }
    }
  });
}

std::string pointLine(float u, float v, int16_t pen) { return plotterPointLine(u, v, pen); }

// The sign of a NaN the arithmetic makes of infinite coordinates follows
// the compiler's choice of instructions (a + (-b) or a - b), not the
// program: "-nan" and "nan" are read as one.
std::string nanSignless(std::string s) {
  for (std::size_t at; (at = s.find("-nan")) != std::string::npos;) s.replace(at, 4, " nan");
  return s;
}

TEST(FiguresAgainstToday, PlotterFile) {
  forEachScheme([](const Loaded& l) {
    for (const DisplayCase& d : kDisplays) {
      applyDisplay(d);
      for (int16_t start : {int16_t{9}, int16_t{5}}) {
        int16_t todayAfter = -1;
        const std::string today = legacy::ugf("   X   Y  PeNo header", start, todayAfter);
        const Scene sc = sceneOf(legacy::snapshot());
        DisplayList list;
        schemeFigure(list, sc.scheme, sc.shown, sc.settings);
        int16_t pen = start;
        std::string mine = "   X   Y  PeNo header\r\n";
        writePlotterLines(list, PlotterOutput{ViewProject, pointLine, &pen, 1.0f, nullptr}, mine);
        mine += " 0.0 0.0 -1\r\n";
        if (today.find("nan") == std::string::npos) {
          EXPECT_EQ(today, mine) << l.name << " " << d.name << " pen " << start;
        } else {
          EXPECT_EQ(nanSignless(today), nanSignless(mine)) << l.name << " " << d.name << " pen " << start;
        }
        EXPECT_EQ(todayAfter, pen) << l.name;
      }
    }
  });
}

// The report picture as plotSvg and plotPng set it up: automatic scales,
// the diagrams asked for when solved, no results otherwise.
struct Picture {
  bool n, q, m, d, solved;
};
constexpr Picture kPictures[] = {
    {false, false, true, false, true}, {true, true, true, true, true}, {true, false, false, true, true},
    {false, true, false, false, true}, {false, false, true, true, false}};

DisplaySettings pictureSettings(const Scene& sc, const Picture& p) {
  float scales[4];
  legacy::pictureScales(p.solved, scales);
  DisplaySettings d = sc.settings;
  d.forceScale = scales[0];
  d.momentScale = scales[1];
  d.displacementScale = scales[2];
  d.supportSize = scales[3];
  d.showAxialDiagram = p.solved && p.n ? 1 : 0;
  d.showShearDiagram = p.solved && p.q ? 1 : 0;
  d.showMomentDiagram = p.solved && p.m ? 1 : 0;
  return d;
}

CaseResults zeroed(const Scene& sc) {
  CaseResults z;
  z.displacements.assign(sc.shown.displacements.size(), {0, 0, 0});
  z.elements.assign(sc.shown.elements.size(), ElementForces{});
  z.reactions.assign(sc.shown.reactions.size(), 0);
  return z;
}

std::string myPng(DisplayList& list, const PaperView& view, const GlyphTable& font, int16_t w, int16_t h) {
  WND_REGISTER();
  DEV_START();
  HEADLESS_OPEN(w, h, "");
  DEV_INSTALL();
  std::fill(SCREEN_SURFACE.rgb.begin(), SCREEN_SURFACE.rgb.end(), uint8_t{0xFF});
  DEV_FULLVIEW();
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
  paperPixels(list, view, &font, PaperDevice{DEV_TOPIXEL, DEV_LINE, DEV_SETCOLOR});
  std::string bytes, error;
  if (!encodePng(bytes, error)) return "no picture: " + error;
  return bytes;
}

TEST(FiguresAgainstToday, ReportPictures) {
  const GlyphTable font = fontOf();
  forEachScheme([&](const Loaded& l) {
    for (const Picture& p : kPictures) {
      const Scene sc = sceneOf(legacy::snapshot());
      const DisplaySettings d = pictureSettings(sc, p);
      const CaseResults shown = p.solved ? sc.shown : zeroed(sc);
      const ReportScene scene{&sc.scheme, &shown, &d, &sc.results, &font};
      const bool deformed = p.solved && p.d;
      DisplayList list;
      PaperView view = fitReportPicture(list, scene, 900, 700, deformed);
      EXPECT_EQ(legacy::svg(p.n, p.q, p.m, p.d, p.solved), reportSvgText(list, view, &font, 900, 700, sc.scheme.title))
          << l.name << " " << l.analysed;
      std::string today;
      ASSERT_TRUE(legacy::png(p.n, p.q, p.m, p.d, p.solved, today));
      view = fitReportPicture(list, scene, 600, 450, deformed);
      EXPECT_TRUE(today == myPng(list, view, font, 600, 450)) << l.name << " " << l.analysed;
    }
  });
}

TEST(FiguresAgainstToday, ExtentsInStandardViews) {
  forEachScheme([](const Loaded& l) {
    for (const DisplayCase& d : kDisplays) {
      if (!d.automatic && d.force == 0) continue;  // today's box reads a force scale of 0 as it is
      applyDisplay(d);
      for (int v : {1, 4, 8}) {
        legacy::setView(v, 1, 1, 0, 0, 400, 300);
        float today[4];
        legacy::extents(today);
        const Scene sc = sceneOf(legacy::snapshot());
        DisplayList list;
        schemeFigure(list, sc.scheme, sc.shown, sc.settings);
        const Extents e = figureExtents(list, ViewProject);
        const float mine[4] = {e.umin, e.vmin, e.umax, e.vmax};
        EXPECT_EQ(0, std::memcmp(today, mine, sizeof today))
            << l.name << " " << d.name << " view " << v << ": " << today[0] << " " << today[1] << " " << today[2]
            << " " << today[3] << " / " << mine[0] << " " << mine[1] << " " << mine[2] << " " << mine[3];
      }
    }
  });
}

// ---- the screen ----------------------------------------------------------------------

void devMove(int16_t x, int16_t y) { DEV_MOVETO(x, y); }
void devLine(int16_t x, int16_t y) { DEV_LINETO(x, y); }
void devColour(int16_t c) { DEV_SETCOLOR(c); }

struct ViewCase {
  int view;
  float scaleX, scaleY, centreU, centreV;
};
constexpr ViewCase kViews[] = {{1, 1.5f, 1.5f, 450, 350}, {4, 0.8f, 0.8f, 300, 200}, {1, 0.05f, 0.05f, 500, 400}};

void drawMine(const Scene& sc, bool labels, bool xorMode, bool quick) {
  const GlyphTable font = fontOf();
  DisplayList list;
  schemeFigure(list, sc.scheme, sc.shown, sc.settings);
  if (labels) {
    LabelCell cell;
    legacy::screenLabelCell(cell.charHeight, cell.charWidth);
    labelFigure(list, sc.scheme, sc.shown, sc.settings, cell);
  }
  ScreenOptions o;
  o.least = ViewScaleX > 0 && ViewScaleX < 1 ? ViewScaleX : 1;
  o.font = &font;
  DEV_SETXOR(xorMode ? 1 : 0);
  DEV_SETCOLOR(15);
  drawOnScreen(list, ScreenDevice{quick ? ProjectToScreenQuick : ProjectToScreen, devMove, devLine, devColour}, o);
  DEV_SETXOR(0);
}

TEST(FiguresAgainstToday, ScreenDeviceCallsAndPixels) {
  legacy::openSurface(900, 700);
  forEachScheme([](const Loaded& l) {
    for (const DisplayCase& d : {kDisplays[0], kDisplays[2]}) {
      applyDisplay(d);
      for (const ViewCase& v : kViews) {
        legacy::setView(v.view, v.scaleX, v.scaleY, v.centreU, v.centreV, 450, 350);
        const Scene sc = sceneOf(legacy::snapshot());
        for (bool labels : {false, true}) {
          legacy::recordDevice(true);
          legacy::drawScreen(labels, false);
          const std::vector<DevOp> today = legacy::deviceOps();
          legacy::recordDevice(false);
          EXPECT_EQ(today.empty(), sc.scheme.nodes.empty()) << l.name;
          for (bool quick : {false, true}) {
            legacy::recordDevice(true);
            drawMine(sc, labels, false, quick);
            const std::vector<DevOp> mine = legacy::deviceOps();
            legacy::recordDevice(false);
            EXPECT_EQ(canonical(today), canonical(mine)) << l.name << " view " << v.view << " quick " << quick;
            EXPECT_EQ(today.size(), mine.size()) << l.name;
          }
          for (bool xorMode : {false, true}) {
            legacy::clearSurface();
            legacy::drawScreen(labels, xorMode);
            const std::vector<uint8_t> todayPixels = legacy::surfacePixels();
            legacy::clearSurface();
            drawMine(sc, labels, xorMode, true);
            EXPECT_TRUE(todayPixels == legacy::surfacePixels()) << l.name << " xor " << xorMode << " view " << v.view;
          }
        }
      }
    }
  });
}

}  // namespace
