#include "frameplan/app/scheme_drawing.h"

#include <cstring>
#include <vector>

#include "frameplan/analysis/combinations.h"
#include "frameplan/app/load_cases.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/view_transform.h"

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
  ShownKind kind = ShownKind::loadCase;
  std::vector<CaseResults> cases;  // every case's values, for the envelope
  LabelCell cell;
  DisplayList list;
};

// The figures of what is shown: the current load case; a combination as a
// scheme of one case with its factored loads and its summed values (so
// that a loaded bar's diagrams are the combined curves); or the envelope.
void shownFigures(DisplayList& list, const LabelCell* cell) {
  const Scheme& s = session.scheme;
  const DisplaySettings& d = session.display;
  switch (shownKind()) {
    case ShownKind::loadCase:
      schemeFigure(list, s, shownValues(), d);
      if (cell) labelFigure(list, s, shownValues(), d, *cell);
      return;
    case ShownKind::combination: {
      const Scheme one = combinationScheme(s, session.view.combination);
      DisplaySettings dd = d;
      dd.currentLoadCase = 1;
      schemeFigure(list, one, shownValues(), dd);
      if (cell) labelFigure(list, one, shownValues(), dd, *cell);
      return;
    }
    case ShownKind::envelope: {
      envelopeFigure(list, s, envelopeMembers(s, session.results), d);
      if (cell) {
        // Node and element numbers only: an end value would be one of two.
        DisplaySettings plain = d;
        plain.showAxialDiagram = plain.showShearDiagram = plain.showMomentDiagram = 0;
        plain.currentLoadCase = 0;
        labelFigure(list, s, zeroResults(s), plain, *cell);
      }
      return;
    }
  }
}

const DisplayList& schemeList(const LabelCell& cell) {
  static SchemeList kept;
  const Scheme& s = session.scheme;
  const CaseResults& shown = shownValues();
  const DisplaySettings& d = session.display;
  const ShownKind kind = shownKind();
  // Compared field by field: a value that is not equal to itself (NaN)
  // builds the list anew each time.
  if (kept.built && kept.display == d && kept.cell == cell && kept.kind == kind && kept.scheme == s &&
      kept.shown == shown && (kind != ShownKind::envelope || kept.cases == session.results.cases))
    return kept.list;
  clearList(kept.list);
  shownFigures(kept.list, d.labelsShown != 0 ? &cell : nullptr);
  kept.scheme = s;
  kept.shown = shown;
  kept.display = d;
  kept.kind = kind;
  if (kind == ShownKind::envelope) kept.cases = session.results.cases;
  kept.cell = cell;
  kept.built = true;
  return kept.list;
}

}  // namespace

const GlyphTable& strokeFontTable() {
  static GlyphTable table;
  table = StrokeFontGlyphs();
  return table;
}

void settleDisplayScales() {
  settleLoadCaseChoice();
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
  const LabelCell cell = session.display.labelsShown != 0
                             ? LabelCell{static_cast<float>(static_cast<long double>(CharHeight) * ViewScaleY),
                                         static_cast<float>(static_cast<long double>(CharWidth) * ViewScaleX)}
                             : LabelCell{};
  show(schemeList(cell));
}

void drawMechanism() {
  DisplayList& list = scratchList();
  mechanismFigure(list, session.scheme, session.results);
  show(list);
}

void schemeExtents(float& umin, float& vmin, float& umax, float& vmax) {
  settleLoadCaseChoice();
  DisplayList& list = scratchList();
  shownFigures(list, nullptr);
  const Extents x = figureExtents(list, ViewProject);
  umin = x.umin;
  vmin = x.vmin;
  umax = x.umax;
  vmax = x.vmax;
}
