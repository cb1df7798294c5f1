// The figures of a scheme as a display list in world coordinates, and the
// pieces every reader of such a list shares: the colour changes each output
// applies, the size rule of load and moment symbols, the stroke-font walker
// and the arrow outline. A list knows nothing of where it is drawn; the
// readers (screen, plotter file, report picture, extents) do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameplan/common/stroke_glyphs.h"

struct WorldPoint {
  float x = 0, y = 0, z = 0;
};

enum class ItemKind : uint8_t {
  polyline,  // points joined in order
  polygon,   // a closed, filled outline
  marker,    // a node mark at one point
  arrow,     // from the first point to the second
  text,      // a label, see TextItem
  colour,    // the colour of the items that follow
  bounds,    // points that only widen the extents, never drawn
};

// Which outputs apply a colour change. The screen and the paper outputs
// (plotter file, report picture) colour a few figures differently: the
// deformed line has its own pen on paper, a support's reaction is grey on
// the screen only.
enum class ColourFor : uint8_t { every, screen, paper };

// Load and moment symbols too short to be seen are left out by the readers,
// each with its own shortest length. A moment reaction is always drawn on
// paper.
enum class SizeRule : uint8_t { always, load, reactionMoment };

struct DisplayItem {
  ItemKind kind = ItemKind::polyline;
  // A polyline standing out of the drawing plane (the Z stroke of a
  // support): drawn on the screen only, and never part of the extents.
  bool outOfPlane = false;
  // Part of the extents the fit command uses: every point of a polyline,
  // polygon or mark, the head of an arrow. A hinge mark stands in by its
  // bounding corners (a bounds item), a symbol's bar and a support's stem
  // lie inside what the rest of their figure spans.
  bool inExtents = true;
  ColourFor colourFor = ColourFor::every;
  SizeRule sizeRule = SizeRule::always;
  int16_t colour = 0;  // colour items
  // The symbol's length compared with a reader's shortest (exact: the
  // product of two floats, or a float).
  double size = 0;
  uint32_t first = 0;  // first point in DisplayList::points, or the text index
  uint32_t count = 0;  // points
};

// A label: CP866 text whose first character cell has its lower left corner
// at (x0, y0); cells w wide and h high, in world units. The glyph points are
// formed in the wider format and rounded to float.
struct TextItem {
  std::string text;
  long double x0 = 0, y0 = 0, w = 0, h = 0;
  // A report picture's title or legend line rather than a label of the
  // figures (an SVG reader tells the two apart).
  bool caption = false;
};

struct DisplayList {
  std::vector<DisplayItem> items;
  std::vector<WorldPoint> points;
  std::vector<TextItem> texts;
  // The pixel of the screen its figures were built for, in world units
  // (DisplaySettings::detail; 0: full detail).
  float detail = 0;
};

void clearList(DisplayList& list);

// Appending. A polyline is started with its first point and grown with
// addPoint; the others are complete items.
void beginPolyline(DisplayList& list, float x, float y, float z = 0, bool outOfPlane = false);
void addPoint(DisplayList& list, float x, float y, float z = 0);
void addPolygon(DisplayList& list, const WorldPoint* points, uint32_t count);
void addMarker(DisplayList& list, float x, float y);
void addArrow(DisplayList& list, float x1, float y1, float x2, float y2,
              SizeRule rule = SizeRule::always, double size = 0);
void addText(DisplayList& list, TextItem text);
void addColour(DisplayList& list, int16_t colour, ColourFor colourFor = ColourFor::every);
void addBounds(DisplayList& list, const WorldPoint* points, uint32_t count);
// The item added last is left out of the extents.
void leaveOutOfExtents(DisplayList& list);
// The size rule of the item added last (a moment symbol's bar takes it too).
void setSizeRule(DisplayList& list, SizeRule rule, double size);

inline const WorldPoint& pointOf(const DisplayList& list, const DisplayItem& item, uint32_t k) {
  return list.points[item.first + k];
}

// Whether a reader draws the item: its shortest symbol length `least`, and
// whether it draws moment reactions whatever their size.
bool sizeShown(const DisplayItem& item, long double least, bool reactionMomentAlways);
// Whether a reader of the screen (true) or of paper applies a colour item.
bool colourApplies(const DisplayItem& item, bool screen);

// ---- stroke font --------------------------------------------------------------

// The strokes of a label in world coordinates: emit(ctx, x, y, down) for
// every glyph point in order (down: a line to the point, else a move).
void textStrokes(const TextItem& text, const GlyphTable& font,
                 void (*emit)(void* ctx, float x, float y, bool down), void* ctx);

// ---- arrow outline --------------------------------------------------------------

// The nine points of an arrow from a to b: a slim shaft to three quarters
// of the way, the head on the last quarter, back to a. The shaft's half
// width is the length over `shaft`, the head's over `head`; the shaft ends
// in a point at the head (screen, plotter) or keeps its width (`shaftToHead`,
// the report picture). Each reader brings its own arithmetic: Num is its
// number type and at(base, offset) how it forms a coordinate. The
// proportions are constants of each reader, divided by as constants.
template <class Num, int shaft, int head, bool shaftToHead, class At>
void arrowOutline(Num ax, Num ay, Num bx, Num by, At at, Num out[9][2]) {
  const Num dx = bx - ax, dy = by - ay;
  const Num mx = at(bx, -dx / 4), my = at(by, -dy / 4);
  out[0][0] = ax;
  out[0][1] = ay;
  out[1][0] = at(ax, -dy / shaft);
  out[1][1] = at(ay, dx / shaft);
  out[2][0] = shaftToHead ? at(mx, -dy / shaft) : mx;
  out[2][1] = shaftToHead ? at(my, dx / shaft) : my;
  out[3][0] = at(mx, -dy / head);
  out[3][1] = at(my, dx / head);
  out[4][0] = bx;
  out[4][1] = by;
  out[5][0] = at(mx, dy / head);
  out[5][1] = at(my, -dx / head);
  out[6][0] = shaftToHead ? at(mx, dy / shaft) : mx;
  out[6][1] = shaftToHead ? at(my, -dx / shaft) : my;
  out[7][0] = at(ax, dy / shaft);
  out[7][1] = at(ay, -dx / shaft);
  out[8][0] = ax;
  out[8][1] = ay;
}
