#include "frameplan/figures/readers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frameplan/common/cp866.h"

// ---- screen ---------------------------------------------------------------------

namespace {

int16_t saturate(long v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// The pixels of points projected before in this drawing: the figures meet
// at their nodes, and a node's pixel is found once. The view does not
// change while a list is drawn.
struct PixelCache {
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    uint32_t x = 0, y = 0, z = 0;
    int16_t sx = 0, sy = 0;
    bool used = false;
  };
  std::array<Slot, kSlots> slots{};
};

uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Pixels within which an arrow is taken as the one drawn before it.
constexpr int kArrowNear = 2;

struct Screen {
  const ScreenDevice& d;
  PixelCache cache;
  // A label's strokes: with a plain pen, a stroke to the pixel the pen
  // stands on after a stroke is left out.
  bool plainPen = false;
  bool stroked = false;  // a stroke drawn since the last move
  int16_t penX = 0, penY = 0;

  void project(const WorldPoint& p, int16_t& sx, int16_t& sy) {
    const uint32_t bx = bitsOf(p.x), by = bitsOf(p.y), bz = bitsOf(p.z);
    PixelCache::Slot& s = cache.slots[(bx * 0x9E3779B1u ^ by * 0x85EBCA77u ^ bz) >> 24];
    if (s.used && s.x == bx && s.y == by && s.z == bz) {
      sx = s.sx;
      sy = s.sy;
      return;
    }
    d.project(p.x, p.y, p.z, sx, sy);
    s = {bx, by, bz, sx, sy, true};
  }
};

void screenGlyph(void* ctx, float x, float y, bool down) {
  Screen& s = *static_cast<Screen*>(ctx);
  int16_t sx, sy;
  s.project(WorldPoint{x, y, 0}, sx, sy);
  if (!down) {
    s.d.moveTo(sx, sy);
    s.stroked = false;
  } else if (!(s.plainPen && s.stroked && sx == s.penX && sy == s.penY)) {
    s.d.lineTo(sx, sy);
    s.stroked = true;
  }
  s.penX = sx;
  s.penY = sy;
}

}  // namespace

namespace {

void drawItem(Screen& screen, const DisplayList& list, const DisplayItem& item, const ScreenOptions& o) {
  const ScreenDevice& d = screen.d;
  if (!sizeShown(item, o.least, false)) return;
  switch (item.kind) {
    case ItemKind::colour:
      if (colourApplies(item, true)) d.setColour(item.colour);
      break;
    case ItemKind::polyline:
    case ItemKind::polygon: {
      int16_t sx, sy, fx = 0, fy = 0, lx = 0, ly = 0;
      if (o.plainPen && o.mergeWithin > 0 && item.count > 2) {
        const float within = o.mergeWithin;
        const WorldPoint* from = &pointOf(list, item, 0);
        screen.project(*from, fx, fy);
        d.moveTo(fx, fy);
        lx = fx;
        ly = fy;
        bool drawn = false;
        for (uint32_t k = 1; k < item.count; ++k) {
          const WorldPoint& p = pointOf(list, item, k);
          if (k + 1 < item.count &&
              std::fabs(p.x - from->x) + std::fabs(p.y - from->y) + std::fabs(p.z - from->z) <= within)
            continue;
          screen.project(p, sx, sy);
          from = &p;
          if (drawn && sx == lx && sy == ly) continue;
          d.lineTo(sx, sy);
          drawn = true;
          lx = sx;
          ly = sy;
        }
        if (item.kind == ItemKind::polygon) d.lineTo(fx, fy);
        break;
      }
      for (uint32_t k = 0; k < item.count; ++k) {
        const WorldPoint& p = pointOf(list, item, k);
        screen.project(p, sx, sy);
        if (k == 0) {
          d.moveTo(sx, sy);
          fx = sx;
          fy = sy;
        } else if (!(o.plainPen && k >= 2 && sx == lx && sy == ly)) {
          d.lineTo(sx, sy);
        }
        lx = sx;
        ly = sy;
      }
      if (item.kind == ItemKind::polygon && item.count > 0) d.lineTo(fx, fy);
      break;
    }
    case ItemKind::marker: {
      const WorldPoint& p = pointOf(list, item, 0);
      int16_t px, py;
      screen.project(p, px, py);
      const long sx = px, sy = py;
      d.moveTo(saturate(sx - 2), saturate(sy));
      d.lineTo(saturate(sx), saturate(sy - 2));
      d.lineTo(saturate(sx + 2), saturate(sy));
      d.lineTo(saturate(sx), saturate(sy + 2));
      d.lineTo(saturate(sx - 2), saturate(sy));
      d.moveTo(saturate(sx), saturate(sy));
      break;
    }
    case ItemKind::arrow: {
      const WorldPoint& a = pointOf(list, item, 0);
      const WorldPoint& b = pointOf(list, item, 1);
      int16_t ax, ay, bx, by;
      screen.project(a, ax, ay);
      screen.project(b, bx, by);
      if (o.plainPen && o.mergeWithin > 0) {
        // In a picture denser than its pixels, an arrow at an odd place
        // of the list right after an arrow (of its colour) whose tail and
        // head lie within kArrowNear pixels of its own (a row of load
        // arrows closer than their width) adds nothing one can see: it is
        // left out, the pen put where it would end. The arrow before is
        // always drawn, whatever was left out before it.
        const std::size_t at = static_cast<std::size_t>(&item - list.items.data());
        if (at % 2 == 1 && list.items[at - 1].kind == ItemKind::arrow && sizeShown(list.items[at - 1], o.least, false)) {
          int16_t px, py, qx, qy;
          screen.project(pointOf(list, list.items[at - 1], 0), px, py);
          screen.project(pointOf(list, list.items[at - 1], 1), qx, qy);
          if (std::abs(ax - px) <= kArrowNear && std::abs(ay - py) <= kArrowNear && std::abs(bx - qx) <= kArrowNear &&
              std::abs(by - qy) <= kArrowNear) {
            d.moveTo(ax, ay);
            break;
          }
        }
      }
      // Whole pixels; C++ division truncates toward zero.
      long out[9][2];
      arrowOutline<long, 16, 8, false>(ax, ay, bx, by, [](long base, long off) { return base + off; }, out);
      d.moveTo(saturate(out[0][0]), saturate(out[0][1]));
      for (int k = 1; k < 9; ++k) {
        // With a plain pen a line to the pixel the last one ended on
        // changes nothing (a short arrow's outline points coincide).
        if (o.plainPen && k >= 2 && out[k][0] == out[k - 1][0] && out[k][1] == out[k - 1][1]) continue;
        d.lineTo(saturate(out[k][0]), saturate(out[k][1]));
      }
      break;
    }
    case ItemKind::text:
      screen.stroked = false;
      if (o.font) textStrokes(list.texts[item.first], *o.font, screenGlyph, &screen);
      break;
    case ItemKind::bounds: break;
  }
}

// Where the pen of the screen stands after the item is drawn (false: the
// item does not move it), found without drawing it.
bool penAfter(Screen& screen, const DisplayList& list, const DisplayItem& item, const ScreenOptions& o, int16_t& x,
              int16_t& y) {
  if (!sizeShown(item, o.least, false)) return false;
  switch (item.kind) {
    case ItemKind::polyline:
      if (item.count == 0) return false;
      screen.project(pointOf(list, item, item.count - 1), x, y);
      return true;
    case ItemKind::polygon:
    case ItemKind::marker:
    case ItemKind::arrow:  // the outline ends where it began
      if (item.count == 0) return false;
      screen.project(pointOf(list, item, 0), x, y);
      return true;
    case ItemKind::text: {
      if (!o.font) return false;
      struct Last {
        float x = 0, y = 0;
        bool any = false;
      } last;
      textStrokes(list.texts[item.first], *o.font,
                  [](void* ctx, float gx, float gy, bool) { *static_cast<Last*>(ctx) = {gx, gy, true}; }, &last);
      if (!last.any) return false;
      screen.project(WorldPoint{last.x, last.y, 0}, x, y);
      return true;
    }
    case ItemKind::colour:
    case ItemKind::bounds: return false;
  }
  return false;
}

// Items in a run: a few elements' figures, so that the box of a run is
// small beside the window of a large scheme.
constexpr uint32_t kRunItems = 64;

}  // namespace

std::vector<ItemRun> itemRuns(const DisplayList& list) {
  std::vector<ItemRun> runs;
  const auto n = static_cast<uint32_t>(list.items.size());
  for (uint32_t first = 0; first < n; first += kRunItems) {
    ItemRun r;
    r.first = first;
    r.end = std::min(n, first + kRunItems);
    bool any = false;
    for (uint32_t i = r.first; i < r.end && !r.whole; ++i) {
      const DisplayItem& item = list.items[i];
      if (item.kind == ItemKind::colour || item.kind == ItemKind::bounds) continue;
      // A label's strokes lie within 128/70 of a cell from its corner
      // (across and up or down), its cells one after the other.
      WorldPoint box[2];
      if (item.kind == ItemKind::text) {
        const TextItem& t = list.texts[item.first];
        const long double w = std::fabs(t.w) * 2, h = std::fabs(t.h) * 2;
        const long double along = std::fabs(t.w) * static_cast<long double>(t.text.size());
        box[0] = {static_cast<float>(t.x0 - along - w), static_cast<float>(t.y0 - h), 0};
        box[1] = {static_cast<float>(t.x0 + along + w), static_cast<float>(t.y0 + h), 0};
      }
      const uint32_t count = item.kind == ItemKind::text ? 2 : item.count;
      for (uint32_t k = 0; k < count; ++k) {
        const WorldPoint& p = item.kind == ItemKind::text ? box[k] : pointOf(list, item, k);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
          r.whole = true;
          break;
        }
        if (!any) {
          r.lo = r.hi = p;
          any = true;
          continue;
        }
        r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z)};
        r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z)};
      }
    }
    if (any && !r.whole) {
      const float side = std::max({r.hi.x - r.lo.x, r.hi.y - r.lo.y, r.hi.z - r.lo.z}) / 4;
      if (!std::isfinite(side)) r.whole = true;
      r.lo = {r.lo.x - side, r.lo.y - side, r.lo.z - side};
      r.hi = {r.hi.x + side, r.hi.y + side, r.hi.z + side};
      if (!std::isfinite(r.lo.x + r.lo.y + r.lo.z + r.hi.x + r.hi.y + r.hi.z)) r.whole = true;
    }
    runs.push_back(r);
  }
  return runs;
}

void drawOnScreen(const DisplayList& list, const ScreenDevice& d, const ScreenOptions& o) {
  static_assert(PixelCache::kSlots == 256, "the slot is the hash's top byte");
  Screen screen{d, {}, o.plainPen};
  const bool runsFit = o.runs && d.mayShow && !o.runs->empty() && o.runs->back().end == list.items.size();
  if (!runsFit) {
    for (const DisplayItem& item : list.items) drawItem(screen, list, item, o);
    return;
  }
  const std::size_t runTo = std::min(o.runTo, o.runs->size());
  for (std::size_t k = o.runFrom; k < runTo; ++k) {
    const ItemRun& r = (*o.runs)[k];
    if (r.whole || d.mayShow(r.lo, r.hi)) {
      for (uint32_t i = r.first; i < r.end; ++i) drawItem(screen, list, list.items[i], o);
      continue;
    }
    // Passed over: its colour changes, and the pen put where its last
    // item would have left it.
    for (uint32_t i = r.first; i < r.end; ++i) {
      const DisplayItem& item = list.items[i];
      if (item.kind == ItemKind::colour && sizeShown(item, o.least, false) && colourApplies(item, true))
        d.setColour(item.colour);
    }
    for (uint32_t i = r.end; i-- > r.first;) {
      int16_t x, y;
      if (penAfter(screen, list, list.items[i], o, x, y)) {
        d.moveTo(x, y);
        break;
      }
    }
  }
}

// ---- plotter file -------------------------------------------------------------------

namespace {

struct Plotter {
  const PlotterOutput& o;
  std::string& out;
};

void plotPoint(Plotter& p, float u, float v, int16_t pen) {
  p.out += p.o.pointLine(u, v, pen);
  p.out += "\r\n";
}

void plotAt(Plotter& p, const WorldPoint& w, bool move) {
  float u, v;
  p.o.project(w.x, w.y, w.z, u, v);
  plotPoint(p, u, v, move ? *p.o.pen : int16_t{0});
}

float sum(float a, long double b) { return static_cast<float>(static_cast<long double>(a) + b); }

void plotGlyph(void* ctx, float x, float y, bool down) {
  plotAt(*static_cast<Plotter*>(ctx), WorldPoint{x, y, 0}, !down);
}

}  // namespace

void writePlotterLines(const DisplayList& list, const PlotterOutput& o, std::string& out) {
  Plotter p{o, out};
  for (const DisplayItem& item : list.items) {
    if (!sizeShown(item, 1, true)) continue;
    switch (item.kind) {
      case ItemKind::colour:
        if (colourApplies(item, false)) *o.pen = item.colour;
        break;
      case ItemKind::polyline:
      case ItemKind::polygon:
        if (item.outOfPlane) break;
        for (uint32_t k = 0; k < item.count; ++k) plotAt(p, pointOf(list, item, k), k == 0);
        if (item.kind == ItemKind::polygon && item.count > 0) plotAt(p, pointOf(list, item, 0), false);
        break;
      case ItemKind::marker: {
        const WorldPoint& w = pointOf(list, item, 0);
        float u, v;
        o.project(w.x, w.y, 0.0f, u, v);
        const float d = o.markSize;
        plotPoint(p, sum(u, -d), v, *o.pen);
        plotPoint(p, u, sum(v, -d), 0);
        plotPoint(p, sum(u, d), v, 0);
        plotPoint(p, u, sum(v, d), 0);
        plotPoint(p, sum(u, -d), v, 0);
        break;
      }
      case ItemKind::arrow: {
        const WorldPoint& a = pointOf(list, item, 0);
        const WorldPoint& b = pointOf(list, item, 1);
        float x1, y1, x2, y2;
        o.project(a.x, a.y, 0.0f, x1, y1);
        o.project(b.x, b.y, 0.0f, x2, y2);
        // Formed wider, every point rounded to float.
        long double pts[9][2];
        arrowOutline<long double, 32, 16, false>(x1, y1, x2, y2,
                                  [](long double base, long double off) {
                                    return static_cast<long double>(static_cast<float>(base + off));
                                  },
                                  pts);
        for (int k = 0; k < 9; ++k)
          plotPoint(p, static_cast<float>(pts[k][0]), static_cast<float>(pts[k][1]), k == 0 ? *o.pen : int16_t{0});
        break;
      }
      case ItemKind::text:
        if (o.font) textStrokes(list.texts[item.first], *o.font, plotGlyph, &p);
        break;
      case ItemKind::bounds: break;
    }
  }
}

// ---- report picture ----------------------------------------------------------------

int16_t paperColour(int16_t screen) {
  switch (screen) {
    case 9: return 1;   // M: blue -> navy
    case 10: return 2;  // N: light green -> green
    case 14: return 6;  // Q: yellow -> olive
    case 13: return 5;  // deformed line: light magenta -> purple
    case 12: return 3;  // a mechanism's motion: light red -> dark red
    case 7: return 7;   // grey stays grey
    default: return 0;  // frame, supports, loads, text: black
  }
}

namespace {

// Same RGB values as the device palette, so that the SVG and the PNG
// picture agree.
constexpr std::array<const char*, 8> kSvgColour = {"#000000", "#000080", "#008000", "#800000",
                                                   "#008080", "#800080", "#808000", "#808080"};

enum class Target : uint8_t { bounds, svg, png };

struct Point {
  double x, y;
};

// One reading of the list: the pen state of the picture.
struct Paper {
  Target target = Target::bounds;
  PaperView view;
  const PaperDevice* device = nullptr;
  std::string* svg = nullptr;
  int16_t colour = 15;  // screen colour of the figure being drawn
  // The diagrams and the deformed line are drawn first (layer 1), the frame
  // and everything else over them (layer 2), so that a zero diagram lying on
  // its element does not hide the element line. 0: everything (bounds).
  int layer = 0;
  bool runIsText = false;  // the polyline being drawn is a label's: thin strokes
  bool nextIsText = false;
  PaperBounds bounds;
  std::vector<Point> run;   // the polyline being drawn, picture coordinates
  std::vector<Point> kept;  // scratch of flush
};

bool finite(double v) { return std::isfinite(v); }


Point toPicture(const Paper& p, double x, double y) {
  return {p.view.left + p.view.scale * x, p.view.top - p.view.scale * y};
}

void widen(Paper& p, double x, double y) {
  if (!finite(x) || !finite(y)) return;
  PaperBounds& b = p.bounds;
  if (!b.any) {
    b.xmin = b.xmax = x;
    b.ymin = b.ymax = y;
    b.any = true;
    return;
  }
  b.xmin = std::min(b.xmin, x);
  b.xmax = std::max(b.xmax, x);
  b.ymin = std::min(b.ymin, y);
  b.ymax = std::max(b.ymax, y);
}

bool underlay(int16_t colour) {
  return colour == 9 || colour == 10 || colour == 14 || colour == 13 || colour == 12;
}

bool hidden(const Paper& p) {
  if (p.colour == 13 && !p.view.deformed) return true;
  return (p.layer == 1 && !underlay(p.colour)) || (p.layer == 2 && underlay(p.colour));
}

void number(std::string& out, double v) {
  char buf[32];
  if (!finite(v)) v = 0;
  // Two decimals are a hundredth of a pixel; "-0.00" would be noise.
  if (std::fabs(v) < 0.005) v = 0;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  out.append(buf, r.ptr);
}

void svgPoints(std::string& svg, const Point* pts, std::size_t n) {
  svg += " points=\"";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) svg += ' ';
    number(svg, pts[i].x);
    svg += ',';
    number(svg, pts[i].y);
  }
  svg += '"';
}

const char* svgColour(const Paper& p) { return kSvgColour[static_cast<std::size_t>(paperColour(p.colour))]; }

int16_t pixel(const Paper& p, double v) { return p.device->toPixel(v); }

// A frame line is two pixels wide on the pixel surface, as it is thicker in the SVG.
void pngLine(Paper& p, const Point& a, const Point& b) {
  const int16_t x1 = pixel(p, a.x), y1 = pixel(p, a.y), x2 = pixel(p, b.x), y2 = pixel(p, b.y);
  p.device->line(x1, y1, x2, y2);
  if (p.colour == 15 && !p.runIsText) {
    if (std::abs(x2 - x1) >= std::abs(y2 - y1))
      p.device->line(x1, static_cast<int16_t>(y1 + 1), x2, static_cast<int16_t>(y2 + 1));
    else
      p.device->line(static_cast<int16_t>(x1 + 1), y1, static_cast<int16_t>(x2 + 1), y2);
  }
}

// The hatching of an M diagram: ordinates from the bar (its first point to
// its last) to the outline between, every few pixels, thin.
constexpr double kHatchStep = 6;

void hatch(Paper& p, const std::vector<Point>& outline) {
  const std::size_t n = outline.size();
  const Point a = outline.front(), b = outline.back();
  const double L = std::hypot(b.x - a.x, b.y - a.y);
  if (n < 3 || !(L >= 2 * kHatchStep) || !finite(L)) return;
  const double ex = (b.x - a.x) / L, ey = (b.y - a.y) / L;
  std::string path;
  for (double s = kHatchStep; s < L - 0.5; s += kHatchStep) {
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const Point& u = outline[k];
      const Point& v = outline[k + 1];
      const double su = (u.x - a.x) * ex + (u.y - a.y) * ey, sv = (v.x - a.x) * ex + (v.y - a.y) * ey;
      if (su == sv || s < std::min(su, sv) || s > std::max(su, sv)) continue;
      const double t = (s - su) / (sv - su);
      const Point q{u.x + (v.x - u.x) * t, u.y + (v.y - u.y) * t};
      const Point f{a.x + ex * s, a.y + ey * s};
      if (std::hypot(q.x - f.x, q.y - f.y) < 1.5) break;
      if (p.target == Target::svg) {
        path += path.empty() ? "M" : " M";
        number(path, f.x);
        path += ',';
        number(path, f.y);
        path += " L";
        number(path, q.x);
        path += ',';
        number(path, q.y);
      } else if (p.target == Target::png) {
        p.device->line(pixel(p, f.x), pixel(p, f.y), pixel(p, q.x), pixel(p, q.y));
      }
      break;
    }
  }
  if (p.target == Target::svg && !path.empty()) {
    std::string& svg = *p.svg;
    svg += "<path class=\"hatch\" d=\"";
    svg += path;
    svg += "\" stroke=\"";
    svg += svgColour(p);
    svg += "\" stroke-width=\"0.5\"/>\n";
  }
}

// Ends the polyline being drawn: one SVG element, or its segments on the surface.
void flush(Paper& p) {
  if (p.run.empty()) return;
  // Points that coincide in the picture add nothing.
  std::vector<Point>& kept = p.kept;
  kept.clear();
  for (const Point& q : p.run) {
    if (!finite(q.x) || !finite(q.y)) continue;
    if (!kept.empty() && std::fabs(kept.back().x - q.x) < 0.005 && std::fabs(kept.back().y - q.y) < 0.005)
      continue;
    kept.push_back(q);
  }
  p.run.clear();
  if (kept.size() < 2) return;
  if (p.colour == 9 && !p.runIsText && p.target != Target::bounds) hatch(p, kept);
  if (p.target == Target::svg) {
    std::string& svg = *p.svg;
    svg += "<polyline";
    svgPoints(svg, kept.data(), kept.size());
    svg += " stroke=\"";
    svg += svgColour(p);
    svg += '"';
    if (p.colour == 15 && !p.runIsText) svg += " stroke-width=\"2\"";
    if (p.colour == 13 || p.colour == 12) svg += " stroke-dasharray=\"6 3\"";
    svg += "/>\n";
  } else if (p.target == Target::png) {
    for (std::size_t i = 1; i < kept.size(); ++i) pngLine(p, kept[i - 1], kept[i]);
  }
}

void penMove(Paper& p, float x, float y) {
  flush(p);
  if (hidden(p)) return;
  widen(p, x, y);
  p.runIsText = p.nextIsText;
  p.run.push_back(toPicture(p, x, y));
}

void penLine(Paper& p, float x, float y) {
  if (hidden(p)) return;
  widen(p, x, y);
  if (p.run.empty()) return;  // nothing to continue (the figure began hidden)
  p.run.push_back(toPicture(p, x, y));
}

// The node mark: a small circle of fixed size in the picture.
void penMarker(Paper& p, float x, float y) {
  flush(p);
  if (hidden(p)) return;
  widen(p, x, y);
  const Point c = toPicture(p, x, y);
  if (!finite(c.x) || !finite(c.y)) return;
  if (p.target == Target::svg) {
    std::string& svg = *p.svg;
    svg += "<circle cx=\"";
    number(svg, c.x);
    svg += "\" cy=\"";
    number(svg, c.y);
    svg += "\" r=\"3\" fill=\"#ffffff\" stroke=\"";
    svg += svgColour(p);
    svg += "\"/>\n";
  } else if (p.target == Target::png) {
    const Point d[5] = {{c.x - 3, c.y}, {c.x, c.y - 3}, {c.x + 3, c.y}, {c.x, c.y + 3}, {c.x - 3, c.y}};
    for (int i = 1; i < 5; ++i) p.device->line(pixel(p, d[i - 1].x), pixel(p, d[i - 1].y), pixel(p, d[i].x), pixel(p, d[i].y));
  }
}

// An outline closed on its first point: a filled polygon in the SVG, its
// edges on the surface.
void outlineShape(Paper& p, const Point* outline, std::size_t n) {
  if (p.target == Target::svg) {
    std::string& svg = *p.svg;
    svg += "<polygon";
    svgPoints(svg, outline, n - 1);
    svg += " fill=\"";
    svg += svgColour(p);
    svg += "\" stroke=\"";
    svg += svgColour(p);
    svg += "\"/>\n";
  } else if (p.target == Target::png) {
    for (std::size_t i = 1; i < n; ++i)
      p.device->line(pixel(p, outline[i - 1].x), pixel(p, outline[i - 1].y), pixel(p, outline[i].x), pixel(p, outline[i].y));
  }
}

// An arrow from 1 to 2: the outline of the window's arrow (a slim shaft,
// the head on the last quarter), filled in the SVG.
void penArrow(Paper& p, float x1, float y1, float x2, float y2) {
  flush(p);
  if (hidden(p)) return;
  widen(p, x1, y1);
  widen(p, x2, y2);
  const Point a = toPicture(p, x1, y1), b = toPicture(p, x2, y2);
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (!finite(dx) || !finite(dy) || std::hypot(dx, dy) < 0.5) return;
  double pts[9][2];
  arrowOutline<double, 64, 10, true>(a.x, a.y, b.x, b.y, [](double base, double off) { return base + off; }, pts);
  Point outline[9];
  for (int k = 0; k < 9; ++k) outline[k] = {pts[k][0], pts[k][1]};
  outlineShape(p, outline, 9);
}

void penPolygon(Paper& p, const DisplayList& list, const DisplayItem& item) {
  flush(p);
  if (hidden(p) || item.count == 0) return;
  std::vector<Point> outline;
  for (uint32_t k = 0; k <= item.count; ++k) {
    const WorldPoint& w = pointOf(list, item, k % item.count);
    widen(p, w.x, w.y);
    outline.push_back(toPicture(p, w.x, w.y));
  }
  outlineShape(p, outline.data(), outline.size());
}

void penColour(Paper& p, int16_t c) {
  flush(p);
  p.colour = c;
  if (p.target == Target::png) p.device->setColour(paperColour(c));
}

void paperGlyph(void* ctx, float x, float y, bool down) {
  Paper& p = *static_cast<Paper*>(ctx);
  if (down)
    penLine(p, x, y);
  else
    penMove(p, x, y);
}

// One layer of the picture: from colour 15 through the whole list.
void readLayer(Paper& p, const DisplayList& list, const GlyphTable* font, int layer) {
  p.layer = layer;
  penColour(p, 15);
  // A report picture of a scheme in large units (metres) keeps its load
  // arrows: the limit is one pixel of the picture where that is less than
  // a unit, and nothing while the bounds are being found.
  const long double least =
      p.target == Target::bounds ? 0 : p.view.scale > 1 ? 1 / static_cast<long double>(p.view.scale) : 1;
  for (const DisplayItem& item : list.items) {
    if (!sizeShown(item, least, true)) continue;
    p.nextIsText = item.kind == ItemKind::text;
    switch (item.kind) {
      case ItemKind::colour:
        if (colourApplies(item, false)) penColour(p, item.colour);
        break;
      case ItemKind::polyline:
        if (item.outOfPlane) break;
        for (uint32_t k = 0; k < item.count; ++k) {
          const WorldPoint& w = pointOf(list, item, k);
          if (k == 0)
            penMove(p, w.x, w.y);
          else
            penLine(p, w.x, w.y);
        }
        break;
      case ItemKind::polygon: penPolygon(p, list, item); break;
      case ItemKind::marker: penMarker(p, pointOf(list, item, 0).x, pointOf(list, item, 0).y); break;
      case ItemKind::arrow: {
        const WorldPoint& a = pointOf(list, item, 0);
        const WorldPoint& b = pointOf(list, item, 1);
        penArrow(p, a.x, a.y, b.x, b.y);
        break;
      }
      case ItemKind::text:
        if (font) {
          // In the SVG every text is one group with its strokes, named by
          // its text, so that a reader of the file gets the values.
          const TextItem& t = list.texts[item.first];
          const bool group = p.target == Target::svg && !hidden(p);
          if (group) {
            flush(p);
            *p.svg += t.caption ? "<g class=\"caption\"><title>" : "<g class=\"label\"><title>";
            xmlText(*p.svg, cp866::toUtf8(t.text));
            *p.svg += "</title>\n";
          }
          textStrokes(t, *font, paperGlyph, &p);
          if (group) {
            flush(p);
            *p.svg += "</g>\n";
          }
        }
        break;
      case ItemKind::bounds: break;
    }
  }
  flush(p);
}

}  // namespace

PaperBounds paperBounds(const DisplayList& list, bool deformed, const GlyphTable* font) {
  Paper p;
  p.target = Target::bounds;
  p.view.deformed = deformed;
  readLayer(p, list, font, 0);
  return p.bounds;
}

void paperSvg(const DisplayList& list, const PaperView& view, const GlyphTable* font, std::string& svg) {
  Paper p;
  p.target = Target::svg;
  p.view = view;
  p.svg = &svg;
  readLayer(p, list, font, 1);
  readLayer(p, list, font, 2);
}

void paperPixels(const DisplayList& list, const PaperView& view, const GlyphTable* font, const PaperDevice& device) {
  Paper p;
  p.target = Target::png;
  p.view = view;
  p.device = &device;
  readLayer(p, list, font, 1);
  readLayer(p, list, font, 2);
}

// ---- extents ---------------------------------------------------------------------

Extents figureExtents(const DisplayList& list, void (*project)(float x, float y, float z, float& u, float& v),
                      std::size_t items) {
  Extents e;
  auto addPoint = [&](const WorldPoint& w) {
    float u, v;
    project(w.x, w.y, w.z, u, v);
    if (u < e.umin)
      e.umin = u;
    else if (u > e.umax)
      e.umax = u;
    if (v < e.vmin)
      e.vmin = v;
    else if (v > e.vmax)
      e.vmax = v;
  };
  bool started = false;
  const std::size_t n = std::min(items, list.items.size());
  for (std::size_t i = 0; i < n; ++i) {
    const DisplayItem& item = list.items[i];
    if (item.kind == ItemKind::marker && !started) {
      const WorldPoint& w = pointOf(list, item, 0);
      project(w.x, w.y, w.z, e.umin, e.vmin);
      e.umax = e.umin;
      e.vmax = e.vmin;
      started = true;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const DisplayItem& item = list.items[i];
    if (item.kind == ItemKind::colour || item.kind == ItemKind::text || item.outOfPlane || !item.inExtents) continue;
    if (item.kind == ItemKind::arrow) {
      addPoint(pointOf(list, item, 1));
      continue;
    }
    for (uint32_t k = 0; k < item.count; ++k) addPoint(pointOf(list, item, k));
  }
  return e;
}

void xmlText(std::string& out, const std::string& utf8) {
  for (char ch : utf8) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML text.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') out += ch;
    }
  }
}
