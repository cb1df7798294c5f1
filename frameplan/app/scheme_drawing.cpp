#include "frameplan/app/scheme_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// Loads and moment symbols shorter than one world unit are not drawn. A
// scheme measured in large units (metres) would then lose every arrow, so
// on the screen the limit is one pixel when a pixel is less than a unit.
ScreenOptions screenOptions() {
  ScreenOptions o;
  o.least = ViewScaleX > 0 && ViewScaleX < 1 ? static_cast<long double>(ViewScaleX) : 1.0L;
  o.font = &strokeFontTable();
  return o;
}

constexpr ScreenDevice kScreen{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR};

// One list, reused: a redraw appends thousands of points.
DisplayList& scratchList() {
  static DisplayList list;
  clearList(list);
  return list;
}

void show(const DisplayList& list) { drawOnScreen(list, kScreen, screenOptions()); }

// ---- the scheme's list, kept between drawings --------------------------------

// The list drawScheme built last and what it was built from. The figures
// and labels depend on nothing else, so a drawing of the same scheme, values,
// settings and label cell (a window uncovered, a pan, a menu closed) reads
// that list again instead of placing every label anew.
struct SchemeList {
  bool built = false;
  Scheme scheme;
  CaseResults shown;
  DisplaySettings display;
  LabelCell cell;
  DisplayList list;
};

// The shortest load or reaction arrow with labels shown, in label heights.
constexpr float kLeastArrowCells = 2.5f;

// The settings the scheme is drawn with: the session's, and with labels
// shown load arrows no shorter than their values can be read beside.
DisplaySettings drawnSettings(const LabelCell& cell) {
  DisplaySettings d = session.display;
  if (d.labelsShown != 0) d.leastArrow = cell.charHeight * kLeastArrowCells;
  return d;
}

const DisplayList& schemeList(const LabelCell& cell) {
  static SchemeList kept;
  const Scheme& s = session.scheme;
  const CaseResults& shown = shownValues();
  const DisplaySettings d = drawnSettings(cell);
  // Compared field by field: a value that is not equal to itself (NaN)
  // builds the list anew each time.
  if (kept.built && kept.display == d && kept.cell == cell && kept.scheme == s && kept.shown == shown)
    return kept.list;
  clearList(kept.list);
  schemeFigure(kept.list, s, shown, d);
  if (d.labelsShown != 0) labelFigure(kept.list, s, shown, d, cell);
  kept.scheme = s;
  kept.shown = shown;
  kept.display = d;
  kept.cell = cell;
  kept.built = true;
  return kept.list;
}

// The character cell of the status lines in world units of the view, and
// with `clipped` the part of the plane the view shows (with a margin), so
// that a zoomed-in view of a large scheme labels only what it shows. In a
// turned view the labels are placed everywhere.
LabelCell labelCell(bool clipped) {
  if (session.display.labelsShown == 0) return LabelCell{};
  LabelCell cell{static_cast<float>(static_cast<long double>(CharHeight) * ViewScaleY),
                 static_cast<float>(static_cast<long double>(CharWidth) * ViewScaleX)};
  bool plain = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) plain = plain && ViewRotation[i][j] == (i == j ? 1.0 : 0.0);
  if (clipped && plain && ViewWidth > 7 && ViewHeight > 7) {
    // Half the view and a quarter more, and ten cells.
    const long double margin = 10.0L * std::max(cell.charHeight, cell.charWidth);
    const long double hu = static_cast<long double>(ViewScaleX) * ViewWidth * 0.75L + margin;
    const long double hv = static_cast<long double>(ViewScaleY) * ViewHeight * 0.75L + margin;
    const float x0 = static_cast<float>(ViewCentreU - hu), x1 = static_cast<float>(ViewCentreU + hu);
    const float y0 = static_cast<float>(ViewCentreV - hv), y1 = static_cast<float>(ViewCentreV + hv);
    if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) && x1 > x0 && y1 > y0) {
      cell.clipX0 = x0;
      cell.clipX1 = x1;
      cell.clipY0 = y0;
      cell.clipY1 = y1;
    }
  }
  if (plain && AxesIconOn != 0 && ViewWidth > 7 && ViewHeight > 7) {
    // The axes icon at the lower left of the view, with its letters.
    float u0, v0, u1, v1;
    ScreenToWorld(40, static_cast<int16_t>(ViewHeight - 112), u0, v1);
    ScreenToWorld(112, static_cast<int16_t>(ViewHeight - 40), u1, v0);
    if (std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1) && u1 > u0 && v1 > v0) {
      cell.avoidX0 = u0;
      cell.avoidX1 = u1;
      cell.avoidY0 = v0;
      cell.avoidY1 = v1;
    }
  }
  return cell;
}

}  // namespace

const GlyphTable& strokeFontTable() {
  static GlyphTable table;
  table = StrokeFontGlyphs();
  return table;
}

void settleDisplayScales() {
  DisplaySettings& d = session.display;
  const Scheme& s = session.scheme;
  if (s.nodeCount() > 0 || s.supportCount() > 0) {
    if (d.forceScale == 0) d.forceScale = 1;
  }
  if (s.elementCount() > 0 && d.displacementScale == 0) d.displacementScale = 1;
  if ((s.elementCount() > 0 || s.supportCount() > 0) && d.supportSize == 0) d.supportSize = 2;
}

void drawNode(int16_t p) {
  if (!session.scheme.hasNode(p)) return;
  settleDisplayScales();
  DisplayList& list = scratchList();
  nodeFigure(list, session.scheme, shownValues(), session.display, p);
  show(list);
}

void drawElement(int16_t e) {
  if (e < 1 || e > session.scheme.elementCount()) return;
  settleDisplayScales();
  DisplayList& list = scratchList();
  elementFigure(list, session.scheme, shownValues(), session.display, e);
  show(list);
}

void drawSupport(int16_t s) {
  if (s < 1 || s > session.scheme.supportCount()) return;
  settleDisplayScales();
  DisplayList& list = scratchList();
  supportFigure(list, session.scheme, shownValues(), session.display, s);
  show(list);
}

void drawScheme() {
  settleDisplayScales();
  // The character cell of the status lines, in world units of the view.
  show(schemeList(labelCell(true)));
}

void drawMechanism() {
  DisplayList& list = scratchList();
  mechanismFigure(list, session.scheme, session.results);
  show(list);
}

void schemeExtents(float& umin, float& vmin, float& umax, float& vmax) {
  DisplayList& list = scratchList();
  schemeFigure(list, session.scheme, shownValues(), session.display);
  Extents x = figureExtents(list, ViewProject);
  if (session.display.labelsShown != 0) {
    // The labels too, at the size they will have in the fitted view: the
    // scale of the box so far, then once more of the box with its labels.
    for (int round = 0; round < 2; ++round) {
      const long double w = ViewWidth - 7 >= 1 ? ViewWidth - 7 : 1, h = ViewHeight - 7 >= 1 ? ViewHeight - 7 : 1;
      const long double perPixel =
          std::max((static_cast<long double>(x.umax) - x.umin) / w, (static_cast<long double>(x.vmax) - x.vmin) / h);
      if (!(perPixel > 0) || !std::isfinite(static_cast<double>(perPixel))) break;
      LabelCell cell{static_cast<float>(CharHeight * perPixel), static_cast<float>(CharWidth * perPixel)};
      const DisplaySettings d = drawnSettings(cell);
      clearList(list);
      schemeFigure(list, session.scheme, shownValues(), d);
      labelFigure(list, session.scheme, shownValues(), d, cell);
      const Extents figures = figureExtents(list, ViewProject);
      Extents with = figures;
      for (const TextItem& t : list.texts) {
        const long double x0 = t.x0, y0 = t.y0, x1 = t.x0 + t.w * static_cast<long double>(t.text.size()),
                          y1 = t.y0 + t.h;
        for (long double cx : {x0, x1})
          for (long double cy : {y0, y1}) {
            float u, v;
            ViewProject(static_cast<float>(cx), static_cast<float>(cy), 0, u, v);
            if (!std::isfinite(u) || !std::isfinite(v)) continue;
            with.umin = std::min(with.umin, u);
            with.umax = std::max(with.umax, u);
            with.vmin = std::min(with.vmin, v);
            with.vmax = std::max(with.vmax, v);
          }
      }
      x = with;
    }
  }
  umin = x.umin;
  vmin = x.vmin;
  umax = x.umax;
  vmax = x.vmax;
}
