/*
 * Builds a display list and answers the questions its readers share. Items are kept in drawing
 * order and refer to their points or text by index, so the vectors may grow while the list is
 * built. Several functions change the item added last, so they must be called directly after it.
 */
#include "frameplan/figures/display_list.h"

#include <cmath>
#include <utility>

namespace {

// The caller takes first before it appends the points, otherwise the item would start behind its
// own data.
void addItem(DisplayList& list, ItemKind kind, uint32_t first, uint32_t count) {
  DisplayItem item;
  item.kind = kind;
  item.first = first;
  item.count = count;
  list.items.push_back(item);
}

uint32_t pointCount(const DisplayList& list) { return static_cast<uint32_t>(list.points.size()); }

}  // namespace

void clearList(DisplayList& list) {
  list.items.clear();
  list.points.clear();
  list.texts.clear();
  list.detail = 0;
}

void beginPolyline(DisplayList& list, float x, float y, float z, bool outOfPlane) {
  addItem(list, ItemKind::polyline, pointCount(list), 1);
  list.items.back().outOfPlane = outOfPlane;
  list.points.push_back({x, y, z});
}

// Works only while the polyline is the last item, since an item's points must lie side by side.
// Begun with 4 points in the list, a polyline has first 4; two more points make its count 3.
void addPoint(DisplayList& list, float x, float y, float z) {
  list.points.push_back({x, y, z});
  ++list.items.back().count;
}

// The points must not lie in list.points itself, because a vector cannot insert a range of its own
// elements.
void addPolygon(DisplayList& list, const WorldPoint* points, uint32_t count) {
  addItem(list, ItemKind::polygon, pointCount(list), count);
  list.points.insert(list.points.end(), points, points + count);
}

void addMarker(DisplayList& list, float x, float y) {
  addItem(list, ItemKind::marker, pointCount(list), 1);
  list.points.push_back({x, y, 0});
}

void addArrow(DisplayList& list, float x1, float y1, float x2, float y2, SizeRule rule, double size) {
  addItem(list, ItemKind::arrow, pointCount(list), 2);
  list.points.push_back({x1, y1, 0});
  list.points.push_back({x2, y2, 0});
  setSizeRule(list, rule, size);
}

void addText(DisplayList& list, TextItem text) {
  addItem(list, ItemKind::text, static_cast<uint32_t>(list.texts.size()), 0);
  list.texts.push_back(std::move(text));
}

void addColour(DisplayList& list, int16_t colour, ColourFor colourFor) {
  addItem(list, ItemKind::colour, 0, 0);
  list.items.back().colour = colour;
  list.items.back().colourFor = colourFor;
}

void addBounds(DisplayList& list, const WorldPoint* points, uint32_t count) {
  addItem(list, ItemKind::bounds, pointCount(list), count);
  list.points.insert(list.points.end(), points, points + count);
}

void leaveOutOfExtents(DisplayList& list) { list.items.back().inExtents = false; }

void setSizeRule(DisplayList& list, SizeRule rule, double size) {
  list.items.back().sizeRule = rule;
  list.items.back().size = size;
}

bool sizeShown(const DisplayItem& item, long double least, bool reactionMomentAlways) {
  switch (item.sizeRule) {
    case SizeRule::always: return true;
    case SizeRule::reactionMoment:
      if (reactionMomentAlways) return true;
      break;
    case SizeRule::load: break;
  }
  // Sizes may be negative, so the absolute value is compared: -3 passes a least of 2, and a size
  // equal to least is drawn.
  return std::fabs(static_cast<long double>(item.size)) >= least;
}

bool colourApplies(const DisplayItem& item, bool screen) {
  return item.colourFor == ColourFor::every || (item.colourFor == ColourFor::screen) == screen;
}

void textStrokes(const TextItem& t, const GlyphTable& font,
                 void (*emit)(void* ctx, float x, float y, bool down), void* ctx) {
  using Wide = long double;
  if (font.length == nullptr) return;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    // Codes above 127 would be negative where char is signed, and so no valid table index.
    const uint8_t c = static_cast<uint8_t>(t.text[i]);
    // Multiplied out for each cell, so no rounding error adds up along the label. A cell is 70
    // glyph units wide: with x0 10 and w 7, u 35 in the third cell gives 24 + 3.5 = 27.5.
    const Wide left = t.x0 + t.w * static_cast<Wide>(i);
    const int len = font.length[c];
    for (int k = 0; k < len; ++k) {
      const GlyphPoint g = glyphPoint(font, c, k);
      const float x = static_cast<float>(left + Wide(g.u) * t.w / 70);
      const float y = static_cast<float>(t.y0 + Wide(g.v) * t.h / 70);
      emit(ctx, x, y, g.down);
    }
  }
}
