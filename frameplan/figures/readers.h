// The readers of a display list: the screen, the .UGF plotter file, the
// report picture (its bounds, SVG and pixel surface) and the extents the
// fit command uses. Each keeps the arithmetic its output always had; what
// belongs to the view or the device comes in through function pointers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameplan/figures/display_list.h"

// ---- screen ---------------------------------------------------------------------

// World point -> pixel of the current view (ProjectToScreen), the device's
// pen moves and lines, and its colour.
struct ScreenDevice {
  void (*project)(float x, float y, float z, int16_t& sx, int16_t& sy);
  void (*moveTo)(int16_t x, int16_t y);
  void (*lineTo)(int16_t x, int16_t y);
  void (*setColour)(int16_t colour);
  // Whether anything inside the world box lo..hi, drawn as the screen draws
  // it (a node mark's few pixels beside its point), can reach a pixel the
  // device draws: false only when it certainly cannot. None: all is drawn.
  bool (*mayShow)(const WorldPoint& lo, const WorldPoint& hi) = nullptr;
};

// Runs of consecutive items of a list with the box of their points (of a
// label, the box its strokes keep to), so that a reading can pass over the
// runs outside the window without projecting a point of them. The box is
// widened by a quarter of its largest side, which holds an arrow's
// outline; a run with a point that is not a finite number is always drawn
// (`whole`).
struct ItemRun {
  uint32_t first = 0, end = 0;  // items first .. end - 1
  WorldPoint lo, hi;
  bool whole = false;
};
std::vector<ItemRun> itemRuns(const DisplayList& list);

struct ScreenOptions {
  // Shortest load or moment symbol drawn, in world units: one unit, or one
  // pixel when a pixel is less than a unit.
  long double least = 1;
  const GlyphTable* font = nullptr;  // none: labels are not drawn
  // The runs of the list (itemRuns of it, as it is now), with the device's
  // mayShow: a run that cannot show is passed over but for its colour
  // changes. None: every item is drawn.
  const std::vector<ItemRun>* runs = nullptr;
  // With runs, only the runs runFrom .. runTo - 1 are read (a part of the
  // list, for a drawing that reads its parts side by side).
  std::size_t runFrom = 0, runTo = SIZE_MAX;
  // The device draws in copy mode with a solid pen, where a line to the
  // pixel a line has just ended on changes nothing: such lines of a
  // polyline (a curve's points closer than a pixel) are left out.
  bool plainPen = false;
  // With a plain pen, a picture denser than its pixels: consecutive points
  // of a polyline or polygon whose world distance (the sum over x, y, z)
  // from the last point drawn to is at most this are left out, the last
  // point always kept. The device maps such points at most a pixel apart,
  // so a curve of several points to the pixel keeps its shape to within a
  // pixel at a part of the cost. Then also an arrow at an odd place of the
  // list right after an arrow whose tail and head are within two pixels of
  // its own is left out (a row of load arrows closer than their width).
  // 0: every point and every arrow.
  float mergeWithin = 0;
};

// Draws the list as the window always has: node marks as 2-pixel diamonds,
// arrows with the window's outline, the Z stroke of supports included, the
// screen's colours. Items drawn before the first colour item take the
// colour in hand. A run passed over leaves the pixels as they were, and
// the colour in hand and the pen as drawing it would have left them.
void drawOnScreen(const DisplayList& list, const ScreenDevice& device, const ScreenOptions& options);

// ---- plotter file -------------------------------------------------------------------

struct PlotterOutput {
  void (*project)(float x, float y, float z, float& u, float& v);  // world -> view plane
  // One point line of the file (without its line end).
  std::string (*pointLine)(float u, float v, int16_t pen);
  // The pen in hand: given to the first point of every figure; kept
  // between outputs.
  int16_t* pen = nullptr;
  float markSize = 1;  // half-diagonal of the node mark
  const GlyphTable* font = nullptr;
};

// Appends the point lines of the list, each ended by CR LF: paper colours
// set the pen, no Z stroke, moment reactions always, loads of a unit and more.
void writePlotterLines(const DisplayList& list, const PlotterOutput& output, std::string& out);

// ---- report picture ----------------------------------------------------------------

// World -> picture: px = left + scale * x, py = top - scale * y.
struct PaperView {
  double scale = 1, left = 0, top = 0;
  bool deformed = false;  // the deformed line is drawn only when asked for
};

// Bounds of everything the picture draws, in world units (labels
// included, every load symbol whatever its size).
struct PaperBounds {
  bool any = false;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
PaperBounds paperBounds(const DisplayList& list, bool deformed, const GlyphTable* font);

// The picture's elements as SVG text (the body of its <g>): the diagrams,
// the deformed line and a mechanism's motion first, then everything else
// over them, in the colours for paper.
void paperSvg(const DisplayList& list, const PaperView& view, const GlyphTable* font, std::string& svg);

// The same picture drawn into a pixel surface.
struct PaperDevice {
  int16_t (*toPixel)(double v);
  void (*line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void (*setColour)(int16_t paletteIndex);
};
void paperPixels(const DisplayList& list, const PaperView& view, const GlyphTable* font, const PaperDevice& device);

// Screen colours turned into colours for paper (palette indices of the
// device): white lines become black, the light diagram colours their dark
// counterparts.
int16_t paperColour(int16_t screen);

// ---- extents ---------------------------------------------------------------------

struct Extents {
  float umin = 0, vmin = 0, umax = 420, vmax = 300;
};
// The view-plane box of the scheme's figures for the fit command: from the
// first node mark over the points of the items in the extents (arrow heads,
// a hinge's bounding corners; no Z stroke, no labels). (0, 0)-(420, 300)
// without a node mark.
// Only the first `items` items are read: the figures of a list whose
// labels follow them.
Extents figureExtents(const DisplayList& list, void (*project)(float x, float y, float z, float& u, float& v),
                      std::size_t items = SIZE_MAX);

// utf8 appended to out as XML text (&, <, >, " escaped; control characters
// other than tab left out: XML does not allow them).
void xmlText(std::string& out, const std::string& utf8);
