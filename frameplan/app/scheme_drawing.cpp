#include "frameplan/app/scheme_drawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frameplan/analysis/combinations.h"
#include "frameplan/app/load_cases.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/side_by_side.h"
#include "frameplan/device/surface.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/figures/units.h"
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

// Whether something in the world box lo..hi can reach a pixel the device
// draws in the current view: the box's corners mapped as the screen maps
// points, widened by eight pixels (a node mark, the whole pixels of an
// arrow) and by what the float rounding of a far point can move it. Near
// the ends of the screen mapping's range (where it holds points) it is
// taken as showing.
bool mayShowOnScreen(const WorldPoint& lo, const WorldPoint& hi) {
  int32_t left, top, right, bottom;
  if (!DEV_DRAWABLEBOX(left, top, right, bottom)) return true;
  using Wide = long double;
  const Wide sx = ViewScaleX, sy = ViewScaleY;
  if (!(sx > 0) || !(sy > 0) || !std::isfinite(static_cast<double>(sx)) || !std::isfinite(static_cast<double>(sy)))
    return true;
  Wide umin = 0, umax = 0, vmin = 0, vmax = 0, far = 0;
  for (int k = 0; k < 8; ++k) {
    const Wide x = k & 1 ? hi.x : lo.x, y = k & 2 ? hi.y : lo.y, z = k & 4 ? hi.z : lo.z;
    const Wide u = ViewRotation[0][0] * x + ViewRotation[0][1] * y + ViewRotation[0][2] * z;
    const Wide v = ViewRotation[1][0] * x + ViewRotation[1][1] * y + ViewRotation[1][2] * z;
    umin = k == 0 ? u : std::min(umin, u);
    umax = k == 0 ? u : std::max(umax, u);
    vmin = k == 0 ? v : std::min(vmin, v);
    vmax = k == 0 ? v : std::max(vmax, v);
    far = std::max({far, std::fabs(u), std::fabs(v)});
  }
  far += std::max(std::fabs(static_cast<Wide>(ViewCentreU)), std::fabs(static_cast<Wide>(ViewCentreV)));
  // Pixels: x to the right, y down; the float rounding of a coordinate is
  // less than 2^-23 of it.
  const Wide slackX = 8 + far / 1048576 / sx, slackY = 8 + far / 1048576 / sy;
  const Wide x0 = ViewCentreX + (umin - ViewCentreU) / sx - slackX, x1 = ViewCentreX + (umax - ViewCentreU) / sx + slackX;
  const Wide y0 = ViewCentreY - (vmax - ViewCentreV) / sy - slackY, y1 = ViewCentreY - (vmin - ViewCentreV) / sy + slackY;
  if (!(std::fabs(x0) < 30000 && std::fabs(x1) < 30000 && std::fabs(y0) < 30000 && std::fabs(y1) < 30000)) return true;
  return x1 >= left && x0 < right && y1 >= top && y0 < bottom;
}

constexpr ScreenDevice kScreen{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR, mayShowOnScreen};

// One list, reused: a redraw appends thousands of points.
DisplayList& scratchList() {
  static DisplayList list;
  clearList(list);
  return list;
}

}  // namespace

// A list of more points than a quarter of the pixels it can reach is
// denser than its pixels, and so is one built for the screen's pixel: its
// points closer than a pixel are merged.
ScreenOptions windowScreenOptions(const DisplayList& list) {
  ScreenOptions o = screenOptions();
  DevDrawingState st;
  o.plainPen = DEV_DRAWINGSTATE(st) && st.writeMode == 0 && st.lineStyle == 0;
  int32_t left, top, right, bottom;
  if (o.plainPen && DEV_DRAWABLEBOX(left, top, right, bottom) && right > left && bottom > top &&
      (list.detail > 0 ||
       static_cast<double>(list.points.size()) * 4 > static_cast<double>(right - left) * (bottom - top))) {
    // A world step of d (summed over x, y, z) moves the pixel by at most
    // d times the largest entry of the rotation's row over the scale.
    double rx = 0, ry = 0;
    for (int j = 0; j < 3; ++j) {
      rx = std::max(rx, std::fabs(ViewRotation[0][j]));
      ry = std::max(ry, std::fabs(ViewRotation[1][j]));
    }
    const double within = std::min(ViewScaleX / rx, ViewScaleY / ry);
    if (std::isfinite(within) && within > 0) o.mergeWithin = static_cast<float>(within * (1 - 1e-6));
  }
  return o;
}

namespace {

// The pixel the figures of the scheme are built for: for figures denser
// than the window's pixels (more points than a quarter of them) the
// largest power of two of world units that the view maps to at most a
// pixel, so that a zoom by less than a factor of two keeps them; else 0,
// full detail.
float figureDetail(const Scheme& s, const DisplaySettings& d) {
  int32_t left, top, right, bottom;
  if (!DEV_DRAWABLEBOX(left, top, right, bottom) || right <= left || bottom <= top) return 0;
  if (!(static_cast<double>(schemeFigurePoints(s, d)) * 4 > static_cast<double>(right - left) * (bottom - top)))
    return 0;
  double rx = 0, ry = 0;
  for (int j = 0; j < 3; ++j) {
    rx = std::max(rx, std::fabs(ViewRotation[0][j]));
    ry = std::max(ry, std::fabs(ViewRotation[1][j]));
  }
  const double within = std::min(ViewScaleX / rx, ViewScaleY / ry);
  if (!std::isfinite(within) || !(within > 0)) return 0;
  const float detail = std::exp2(std::floor(std::log2(static_cast<float>(within))));
  return std::isfinite(detail) && detail > 0 && detail <= within ? detail : 0;
}

// ---- a large list read in parts side by side ----------------------------------

// What one part of a reading hands the device, kept as segments: the pen
// and the colour in hand as the device would have them.
struct alignas(64) Recorder {  // one to a cache line: the threads write their own
  std::vector<DevSegment> segments;
  int16_t x = 0, y = 0, colour = 0;
  bool moved = false;     // the pen was put somewhere in this part
  bool unplaced = false;  // its first segment starts where the part before left the pen
};
thread_local Recorder* recorder = nullptr;

void recordMove(int16_t x, int16_t y) {
  recorder->x = x;
  recorder->y = y;
  recorder->moved = true;
}
void recordLine(int16_t x, int16_t y) {
  Recorder& r = *recorder;
  if (!r.moved && r.segments.empty()) r.unplaced = true;
  r.segments.push_back(DevSegment{r.x, r.y, x, y, r.colour});
  r.x = x;
  r.y = y;
  r.moved = true;
}
void recordColour(int16_t colour) { recorder->colour = colour; }

// Lists of at least this many items are read in parts side by side.
constexpr std::size_t kPartsFrom = 20000;

// The list read as drawOnScreen reads it, its runs in parts, each by a
// thread of its own into segments, then the segments drawn by the device
// in order: the same lines in the same order, so the same pixels, the pen
// and the colour in hand left as the one reading leaves them. False when
// the device cannot take segments (nothing is drawn then).
bool showInParts(const DisplayList& list, const std::vector<ItemRun>& runs, const ScreenOptions& o,
                 uint64_t generation) {
  DevDrawingState st;
  if (!DEV_DRAWINGSTATE(st) || st.writeMode != 0 || st.lineStyle != 0 || runs.empty() ||
      runs.back().end != list.items.size())
    return false;
  const unsigned threads = sideBySideThreads();
  // Parts of about the same work each (a point of a line, an arrow's
  // outline, a node mark, a label's strokes), a few to a thread, which take
  // the next part left as they finish.
  auto work = [&list](const DisplayItem& it) -> double {
    switch (it.kind) {
      case ItemKind::polyline:
      case ItemKind::polygon: return it.count + 2.0;
      case ItemKind::arrow: return 12;
      case ItemKind::marker: return 6;
      case ItemKind::text: return 8.0 * static_cast<double>(list.texts[it.first].text.size());
      default: return 0.5;
    }
  };
  const std::size_t parts = std::min<std::size_t>(threads * 4, runs.size());
  // The parts and the colour item each starts after, found once for a list
  // kept between drawings.
  struct Partition {
    uint64_t generation = 0;
    long double least = 0;
    std::size_t parts = 0;
    std::vector<std::size_t> from;          // the first run of each part, and the end
    std::vector<std::ptrdiff_t> colourAt;  // the colour item in hand at each part's start, -1 for none
  };
  static Partition cut;
  if (generation == 0 || cut.generation != generation || cut.least != o.least || cut.parts != parts) {
    std::vector<double> runWork(runs.size(), 0);
    double total = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (uint32_t j = runs[i].first; j < runs[i].end; ++j) runWork[i] += work(list.items[j]);
      total += runWork[i];
    }
    cut.from.assign(parts + 1, runs.size());
    cut.from[0] = 0;
    double done = 0;
    std::size_t next = 1;
    for (std::size_t i = 0; i < runs.size() && next < parts; ++i) {
      done += runWork[i];
      while (next < parts && done >= total * static_cast<double>(next) / static_cast<double>(parts))
        cut.from[next++] = i + 1;
    }
    cut.colourAt.assign(parts, -1);
    std::ptrdiff_t colourItem = -1;
    std::size_t item = 0;
    for (std::size_t k = 0; k < parts; ++k) {
      const std::size_t first = cut.from[k] < runs.size() ? runs[cut.from[k]].first : list.items.size();
      for (; item < first; ++item) {
        const DisplayItem& it = list.items[item];
        if (it.kind == ItemKind::colour && sizeShown(it, o.least, false) && colourApplies(it, true))
          colourItem = static_cast<std::ptrdiff_t>(item);
      }
      cut.colourAt[k] = colourItem;
    }
    cut.generation = generation;
    cut.least = o.least;
    cut.parts = parts;
  }
  const std::vector<std::size_t>& from = cut.from;
  static std::vector<Recorder> recorders;
  recorders.resize(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    Recorder& r = recorders[k];
    r.segments.clear();
    r.colour = cut.colourAt[k] < 0 ? st.colour : list.items[static_cast<std::size_t>(cut.colourAt[k])].colour;
    r.x = st.x;
    r.y = st.y;
    r.moved = k == 0;
    r.unplaced = false;
  }
  const ScreenDevice device{ProjectToScreen, recordMove, recordLine, recordColour, mayShowOnScreen};
  std::atomic<std::size_t> taken{0};
  auto read = [&] {
    for (std::size_t k; (k = taken.fetch_add(1)) < parts;) {
      recorder = &recorders[k];
      ScreenOptions part = o;
      part.runs = &runs;
      part.runFrom = from[k];
      part.runTo = from[k + 1];
      drawOnScreen(list, device, part);
      recorder = nullptr;
    }
  };
  runSideBySide(static_cast<unsigned>(std::min<std::size_t>(threads, parts)), [&](unsigned) { read(); });
  // A part whose first line starts at the pen starts where the parts before
  // it left the pen.
  int16_t penX = st.x, penY = st.y;
  static std::vector<DevSegments> all;
  all.clear();
  for (Recorder& r : recorders) {
    if (r.unplaced) {
      r.segments.front().x1 = penX;
      r.segments.front().y1 = penY;
    }
    if (r.moved) {
      penX = r.x;
      penY = r.y;
    }
    all.push_back(DevSegments{r.segments.data(), r.segments.size()});
  }
  if (!DEV_DRAWSEGMENTS(all.data(), all.size())) return false;
  DEV_SETCOLOR(recorders.back().colour);
  DEV_MOVETO(penX, penY);
  return true;
}

// generation: of a list kept between drawings (what it is read in parts
// by is then kept with it), else 0.
void show(const DisplayList& list, const std::vector<ItemRun>* runs = nullptr, uint64_t generation = 0) {
  ScreenOptions o = windowScreenOptions(list);
  if (runs && o.plainPen && list.items.size() >= kPartsFrom && showInParts(list, *runs, o, generation)) return;
  o.runs = runs;
  drawOnScreen(list, kScreen, o);
}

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
  uint64_t generation = 0;      // counts the lists built
  float detail = 0;             // the pixel the figures were built for
  std::size_t figureItems = 0;  // the scheme's figures, before the labels
  std::vector<ItemRun> runs;    // of the list, for passing over what is outside the window
};

SchemeList kept;

// The figures of what is shown: the current load case; a combination as a
// scheme of one case with its factored loads and its summed values (so
// that a loaded bar's diagrams are the combined curves); or the envelope.
// figureItems, when given, takes the number of items of the figures, the
// labels left out.
// With labels shown, load arrows no shorter than their values can be read
// beside: this many label heights.
constexpr float kLeastArrowCells = 2.5f;

void shownFigures(DisplayList& list, const LabelCell* cell, std::size_t* figureItems = nullptr) {
  const Scheme& s = session.scheme;
  DisplaySettings d = session.display;
  if (cell && d.labelsShown != 0) d.leastArrow = cell->charHeight * kLeastArrowCells;
  d.detail = figureDetail(s, d);
  switch (shownKind()) {
    case ShownKind::loadCase:
      schemeFigure(list, s, shownValues(), d);
      if (figureItems) *figureItems = list.items.size();
      if (cell) labelFigure(list, s, shownValues(), d, *cell);
      return;
    case ShownKind::combination: {
      const Scheme one = combinationScheme(s, session.view.combination);
      DisplaySettings dd = d;
      dd.currentLoadCase = 1;
      schemeFigure(list, one, shownValues(), dd);
      if (figureItems) *figureItems = list.items.size();
      if (cell) labelFigure(list, one, shownValues(), dd, *cell);
      return;
    }
    case ShownKind::envelope: {
      envelopeFigure(list, s, envelopeMembers(s, session.results), d);
      if (figureItems) *figureItems = list.items.size();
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

// Whether the kept list shows what would be shown now, its labels aside.
bool keptFiguresCurrent() {
  const ShownKind kind = shownKind();
  // Compared field by field: a value that is not equal to itself (NaN)
  // builds the list anew each time.
  return kept.built && kept.display == session.display && kept.kind == kind && kept.scheme == session.scheme &&
         kept.shown == shownValues() && (kind != ShownKind::envelope || kept.cases == session.results.cases) &&
         kept.detail == figureDetail(session.scheme, session.display);
}

const DisplayList& schemeList(const LabelCell& cell) {
  const Scheme& s = session.scheme;
  const CaseResults& shown = shownValues();
  const DisplaySettings& d = session.display;
  const ShownKind kind = shownKind();
  if (keptFiguresCurrent() && kept.cell == cell) return kept.list;
  clearList(kept.list);
  shownFigures(kept.list, d.labelsShown != 0 ? &cell : nullptr, &kept.figureItems);
  kept.scheme = s;
  kept.shown = shown;
  kept.display = d;
  kept.kind = kind;
  kept.detail = figureDetail(s, d);
  if (kind == ShownKind::envelope) kept.cases = session.results.cases;
  kept.cell = cell;
  kept.runs = itemRuns(kept.list);
  ++kept.generation;
  kept.built = true;
  return kept.list;
}

// ---- the picture of a large scheme, kept ------------------------------------

// A drawing of a large scheme on the same pixels as the last one (a window
// repaint, a menu closed over an unchanged view) puts back the pixels that
// drawing left instead of drawing every line again. It is exactly the same
// picture: the same list, view, palette and device state, and the same
// pixels under it, give the same pixels after it; the pen is left where
// that drawing left it. Small schemes are drawn as always.
constexpr std::size_t kKeptPictureFrom = 100000;  // points of the list

struct ViewKey {
  double rotation[3][3] = {};
  float scaleX = 0, scaleY = 0, centreU = 0, centreV = 0;
  int16_t centreX = 0, centreY = 0;

  bool operator==(const ViewKey&) const = default;
};

ViewKey viewNow() {
  ViewKey k;
  std::memcpy(k.rotation, ViewRotation, sizeof k.rotation);
  k.scaleX = ViewScaleX;
  k.scaleY = ViewScaleY;
  k.centreU = ViewCentreU;
  k.centreV = ViewCentreV;
  k.centreX = ViewCentreX;
  k.centreY = ViewCentreY;
  return k;
}

struct KeptPicture {
  bool valid = false;
  uint64_t generation = 0;
  ViewKey view;
  DevDrawingState before, after;
  int16_t width = 0, height = 0;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> under, over;  // the drawable rectangle's rows
  bool changed = false;              // the drawing wrote a pixel
};
KeptPicture picture;

// The rows of the rectangle the device can draw in, one after the other.
struct Rows {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::size_t bytes() const { return static_cast<std::size_t>(right - left) * 3 * static_cast<std::size_t>(bottom - top); }
};
Rows drawableRows(const DevDrawingState& st) {
  Rows r{std::max<int32_t>(st.clipLeft, 0), std::max<int32_t>(st.clipTop, 0),
         std::min<int32_t>(st.clipRight, SCREEN_SURFACE.width), std::min<int32_t>(st.clipBottom, SCREEN_SURFACE.height)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
uint8_t* rowAt(const Rows& r, int32_t y) {
  return &SCREEN_SURFACE.rgb[(static_cast<std::size_t>(y) * SCREEN_SURFACE.width + r.left) * 3];
}
void copyOut(const Rows& r, std::vector<uint8_t>& to) {
  to.resize(r.bytes());
  const std::size_t row = static_cast<std::size_t>(r.right - r.left) * 3;
  for (int32_t y = r.top; y < r.bottom; ++y) std::memcpy(&to[static_cast<std::size_t>(y - r.top) * row], rowAt(r, y), row);
}
bool sameAs(const Rows& r, const std::vector<uint8_t>& kept) {
  if (kept.size() != r.bytes()) return false;
  const std::size_t row = static_cast<std::size_t>(r.right - r.left) * 3;
  for (int32_t y = r.top; y < r.bottom; ++y)
    if (std::memcmp(&kept[static_cast<std::size_t>(y - r.top) * row], rowAt(r, y), row) != 0) return false;
  return true;
}
void copyIn(const Rows& r, const std::vector<uint8_t>& from) {
  const std::size_t row = static_cast<std::size_t>(r.right - r.left) * 3;
  for (int32_t y = r.top; y < r.bottom; ++y) std::memcpy(rowAt(r, y), &from[static_cast<std::size_t>(y - r.top) * row], row);
}

std::vector<uint8_t> paletteNow() {
  std::vector<uint8_t> p(sizeof DEV_PALETTE);
  std::memcpy(p.data(), DEV_PALETTE, p.size());
  return p;
}

// The view and list of the last drawing of a large scheme: a picture is
// kept when the same is drawn a second time (a repaint), not at every step
// of a pan.
struct LastDrawing {
  bool any = false;
  uint64_t generation = 0;
  ViewKey view;
};
LastDrawing lastDrawing;

void showScheme(const DisplayList& list) {
  DevDrawingState st;
  if (list.points.size() < kKeptPictureFrom || !DEV_DRAWINGSTATE(st)) {
    picture.valid = false;
    lastDrawing.any = false;
    show(list, &kept.runs, kept.generation);
    return;
  }
  const Rows rows = drawableRows(st);
  const ViewKey view = viewNow();
  const bool again = lastDrawing.any && lastDrawing.generation == kept.generation && lastDrawing.view == view;
  lastDrawing = {true, kept.generation, view};
  if (!again && !(picture.valid && picture.generation == kept.generation && picture.view == view)) {
    picture.valid = false;
    show(list, &kept.runs, kept.generation);
    return;
  }
  if (picture.valid && picture.generation == kept.generation && picture.view == view && picture.before == st &&
      picture.width == SCREEN_SURFACE.width && picture.height == SCREEN_SURFACE.height &&
      picture.palette == paletteNow() && sameAs(rows, picture.under)) {
    copyIn(rows, picture.over);
    if (picture.changed) SCREEN_SURFACE.changed = true;
    DEV_SETCOLOR(picture.after.colour);
    DEV_MOVETO(picture.after.x, picture.after.y);
    return;
  }
  picture.valid = false;
  copyOut(rows, picture.under);
  const bool wasChanged = SCREEN_SURFACE.changed;
  SCREEN_SURFACE.changed = false;
  show(list, &kept.runs, kept.generation);
  picture.changed = SCREEN_SURFACE.changed;
  SCREEN_SURFACE.changed = wasChanged || picture.changed;
  copyOut(rows, picture.over);
  if (!DEV_DRAWINGSTATE(picture.after)) return;
  picture.generation = kept.generation;
  picture.view = view;
  picture.before = st;
  picture.width = SCREEN_SURFACE.width;
  picture.height = SCREEN_SURFACE.height;
  picture.palette = paletteNow();
  picture.valid = true;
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

namespace {

// While labels are shown and the force unit is named, the units of the
// labelled values are named at the lower left of the view, below the axes
// icon (the legend the report picture has); its box in view pixels, false
// when there is none or the view is too small for it.
bool unitsCaption(std::string& text, long& x0, long& y0, long& x1, long& y1) {
  if (session.display.labelsShown == 0 || CharWidth <= 0) return false;
  text = labelUnitsCaption(session.scheme);
  if (text.empty()) return false;
  const long width = static_cast<long>(text.size()) * CharWidth;
  if (width + 16 > ViewWidth || ViewHeight < 120) return false;
  x0 = 4;
  x1 = width + 12;
  y0 = static_cast<long>(ViewHeight) - 12 - CharHeight;
  y1 = ViewHeight;
  return true;
}

// The character cell of the status lines in world units of the view, and
// with `clipped` the part of the plane the view shows (with a margin), so
// that a zoomed-in view of a large scheme labels only what it shows. In a
// turned view the labels are placed everywhere. The axes icon is kept free.
// For figures built for the screen's pixel (a large scheme) the region and
// the boxes kept free are those of the view's centre rounded to an eighth
// of the view, each widened by half of that: a pan that keeps the rounded
// centre keeps the labels, and the list, as they were.
LabelCell labelCell(bool clipped) {
  if (session.display.labelsShown == 0) return LabelCell{};
  LabelCell cell{static_cast<float>(static_cast<long double>(CharHeight) * ViewScaleY),
                 static_cast<float>(static_cast<long double>(CharWidth) * ViewScaleX)};
  bool plain = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) plain = plain && ViewRotation[i][j] == (i == j ? 1.0 : 0.0);
  long double centreU = ViewCentreU, centreV = ViewCentreV, slackU = 0, slackV = 0;
  bool rounded = false;
  if (plain && ViewWidth > 7 && ViewHeight > 7 && figureDetail(session.scheme, session.display) > 0) {
    const long double gu = static_cast<long double>(ViewScaleX) * ViewWidth / 8,
                      gv = static_cast<long double>(ViewScaleY) * ViewHeight / 8;
    const long double ru = gu * std::rint(centreU / gu), rv = gv * std::rint(centreV / gv);
    if (gu > 0 && gv > 0 && std::isfinite(static_cast<double>(ru)) && std::isfinite(static_cast<double>(rv))) {
      centreU = ru;
      centreV = rv;
      slackU = gu / 2;
      slackV = gv / 2;
      rounded = true;
    }
  }
  // The view's pixel (sx, sy) in world units, about the centre taken.
  auto toWorld = [&](long sx, long sy, float& u, float& v) {
    if (!rounded) {
      ScreenToWorld(static_cast<int16_t>(sx), static_cast<int16_t>(sy), u, v);
      return;
    }
    u = static_cast<float>(static_cast<long double>(sx - ViewCentreX) * ViewScaleX + centreU);
    v = static_cast<float>(centreV - static_cast<long double>(sy - ViewCentreY) * ViewScaleY);
  };
  // A box kept free: (u0, v0)-(u1, v1) widened by the slack.
  auto avoid = [&](float u0, float v0, float u1, float v1) {
    u0 = static_cast<float>(u0 - slackU);
    u1 = static_cast<float>(u1 + slackU);
    v0 = static_cast<float>(v0 - slackV);
    v1 = static_cast<float>(v1 + slackV);
    if (std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1) && u1 > u0 && v1 > v0) {
      cell.avoidX0 = u0;
      cell.avoidX1 = u1;
      cell.avoidY0 = v0;
      cell.avoidY1 = v1;
    }
  };
  if (clipped && plain && ViewWidth > 7 && ViewHeight > 7) {
    // Half the view and a quarter more, and ten cells.
    const long double margin = 10.0L * std::max(cell.charHeight, cell.charWidth);
    const long double hu = static_cast<long double>(ViewScaleX) * ViewWidth * 0.75L + margin + slackU;
    const long double hv = static_cast<long double>(ViewScaleY) * ViewHeight * 0.75L + margin + slackV;
    const float x0 = static_cast<float>(centreU - hu), x1 = static_cast<float>(centreU + hu);
    const float y0 = static_cast<float>(centreV - hv), y1 = static_cast<float>(centreV + hv);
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
    toWorld(40, ViewHeight - 112, u0, v1);
    toWorld(112, ViewHeight - 40, u1, v0);
    avoid(u0, v0, u1, v1);
  }
  std::string caption;
  long x0, y0, x1, y1;
  if (plain && unitsCaption(caption, x0, y0, x1, y1)) {
    // Labels keep off the caption and the icon above it alike.
    if (AxesIconOn != 0) {
      x0 = std::min(x0, 40L);
      y0 = std::min(y0, static_cast<long>(ViewHeight) - 112);
      x1 = std::max(x1, 112L);
    }
    float u0, v0, u1, v1;
    toWorld(x0, y0, u0, v1);
    toWorld(x1, y1, u1, v0);
    avoid(u0, v0, u1, v1);
  }
  return cell;
}

}  // namespace

void drawScheme() {
  settleDisplayScales();
  showScheme(schemeList(labelCell(true)));
  std::string caption;
  long x0, y0, x1, y1;
  if (unitsCaption(caption, x0, y0, x1, y1)) {
    DevDrawingState before;
    const bool known = DEV_DRAWINGSTATE(before);
    DEV_SETCOLOR(15);
    DrawText(caption, 8, static_cast<int16_t>(ViewHeight - 8), CharHeight, CharWidth);
    if (known) {
      DEV_SETCOLOR(before.colour);
      DEV_MOVETO(before.x, before.y);
    }
  }
}

void windowSchemeList(DisplayList& list) {
  clearList(list);
  const LabelCell cell = labelCell(true);
  shownFigures(list, session.display.labelsShown != 0 ? &cell : nullptr);
}

void drawMechanism() {
  DisplayList& list = scratchList();
  mechanismFigure(list, session.scheme, session.results);
  show(list);
}

void schemeExtents(float& umin, float& vmin, float& umax, float& vmax) {
  settleLoadCaseChoice();
  // The figures of the picture on the screen when it shows what is shown
  // now (a fit right after a drawing); else built for the purpose.
  Extents x;
  if (keptFiguresCurrent()) {
    x = figureExtents(kept.list, ViewProject, kept.figureItems);
  } else {
    DisplayList& list = scratchList();
    shownFigures(list, nullptr);
    x = figureExtents(list, ViewProject);
  }
  if (session.display.labelsShown != 0) {
    // The labels too, at the size they will have in the fitted view: the
    // scale of the box so far, then once more of the box with its labels.
    for (int round = 0; round < 2; ++round) {
      const long double w = ViewWidth - 7 >= 1 ? ViewWidth - 7 : 1, h = ViewHeight - 7 >= 1 ? ViewHeight - 7 : 1;
      const long double perPixel =
          std::max((static_cast<long double>(x.umax) - x.umin) / w, (static_cast<long double>(x.vmax) - x.vmin) / h);
      if (!(perPixel > 0) || !std::isfinite(static_cast<double>(perPixel))) break;
      const LabelCell cell{static_cast<float>(CharHeight * perPixel), static_cast<float>(CharWidth * perPixel)};
      DisplayList& list = scratchList();
      std::size_t figures = 0;
      shownFigures(list, &cell, &figures);
      Extents with = figureExtents(list, ViewProject, figures);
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
