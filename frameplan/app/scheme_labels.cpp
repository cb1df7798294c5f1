#include "frameplan/app/scheme_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"
#include "frameplan/view/view_transform.h"

SchemeLabels schemeLabels;

namespace {

using Wide = long double;

constexpr int16_t kNodeColour = 15, kElementColour = 7;
constexpr int16_t kMomentColour = 9, kShearColour = 14, kAxialColour = 10;

// A label's box in world coordinates.
struct Box {
  Wide x0, y0, x1, y1;
};

// Boxes of the labels drawn so far in one labelling; the most a scheme can
// have: every node, every element and six diagram values per element.
constexpr std::size_t kMaxLabels = kCapacity.nodes + kCapacity.elements * 7;
struct Placed {
  std::array<Box, kMaxLabels> boxes;
  std::size_t count = 0;
};

bool overlaps(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool freePlace(const Placed& placed, const Box& b) {
  for (std::size_t i = 0; i < placed.count; ++i)
    if (overlaps(placed.boxes[i], b)) return false;
  return true;
}

struct Cell {
  Wide w, h;
};

// The box of text `len` characters long centred at (cx, cy).
Box boxAt(Wide cx, Wide cy, std::size_t len, const Cell& cell) {
  const Wide hw = cell.w * static_cast<Wide>(len) / 2, hh = cell.h / 2;
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

// How far the centre of a box lies from its edge in the direction (ux, uy).
Wide reach(Wide ux, Wide uy, std::size_t len, const Cell& cell) {
  return cell.w * static_cast<Wide>(len) / 2 * std::fabs(ux) + cell.h / 2 * std::fabs(uy);
}

float f(Wide v) { return static_cast<float>(v); }

// The strokes of the text with its cell's lower left corner at (x0, y0).
void strokeText(const std::string& text, Wide x0, Wide y0, const Cell& cell, const FigurePen& pen) {
  if (GlyphLength == nullptr) StrokeFontStart();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const Wide left = x0 + cell.w * static_cast<Wide>(i);
    const int len = GlyphLength[c];
    for (int k = 0; k < len; ++k) {
      const uint8_t ub = GlyphU[GlyphStart[c] + k], vb = GlyphV[GlyphStart[c] + k];
      const bool down = ub <= 128;
      const Wide u = down ? ub : 256 - ub;
      const Wide v = vb <= 128 ? Wide(vb) : Wide(vb) - 256;
      const float x = f(left + u * cell.w / 70), y = f(y0 + v * cell.h / 70);
      if (down)
        pen.lineTo(x, y, 0);
      else
        pen.moveTo(x, y, 0);
    }
  }
}

// Places the text at the first candidate centre that covers no label drawn
// before (the first candidate when none is free) and draws it.
void placeText(const std::string& text, const Wide (*centres)[2], int count, const Cell& cell,
               Placed& placed, const FigurePen& pen) {
  if (text.empty() || count < 1) return;
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    if (freePlace(placed, boxAt(centres[i][0], centres[i][1], text.size(), cell))) {
      chosen = i;
      break;
    }
  }
  const Box b = boxAt(centres[chosen][0], centres[chosen][1], text.size(), cell);
  if (placed.count < placed.boxes.size()) placed.boxes[placed.count++] = b;
  strokeText(text, b.x0, b.y0, cell, pen);
}

bool validNode(int n) { return n >= 1 && n <= session.scheme.nodeCount() && n <= kCapacity.nodes; }

// Node numbers go up-right of the node, else round it.
void nodeLabel(int16_t p, const Cell& cell, Placed& placed, const FigurePen& pen) {
  const std::string text = std::to_string(p);
  const Wide x = session.scheme.node(p).x, y = session.scheme.node(p).y;
  constexpr Wide kDirections[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1},
                                      {1, 0}, {-1, 0}, {0, 1},  {0, -1}};
  Wide centres[16][2];
  int n = 0;
  for (int ring = 1; ring <= 2; ++ring) {
    for (const auto& d : kDirections) {
      const Wide len = std::hypot(d[0], d[1]);
      const Wide ux = d[0] / len, uy = d[1] / len;
      const Wide r = reach(ux, uy, text.size(), cell) + cell.h * (ring == 1 ? Wide{0.3} : Wide{1.5});
      centres[n][0] = x + ux * r;
      centres[n][1] = y + uy * r;
      ++n;
    }
  }
  pen.setColour(kNodeColour);
  placeText(text, centres, n, cell, placed, pen);
}

// The frame of element e: end nodes, length, unit direction and left normal.
struct Bar {
  int i, j;
  Wide L, cx, cy, nx, ny;
};

bool barOf(int16_t e, Bar& b) {
  b.i = refNode(session.scheme.element(e).start);
  b.j = refNode(session.scheme.element(e).end);
  if (!validNode(b.i) || !validNode(b.j)) return false;
  const Wide dx = static_cast<Wide>(session.scheme.node(b.j).x) - session.scheme.node(b.i).x;
  const Wide dy = static_cast<Wide>(session.scheme.node(b.j).y) - session.scheme.node(b.i).y;
  b.L = std::sqrt(dx * dx + dy * dy);
  if (!(b.L > 0)) return false;
  b.cx = dx / b.L;
  b.cy = dy / b.L;
  b.nx = -b.cy;
  b.ny = b.cx;
  return true;
}

// Element numbers in parentheses beside the middle of the bar, on the side
// away from positive diagram ordinates first.
void elementLabel(int16_t e, const Bar& b, const Cell& cell, Placed& placed, const FigurePen& pen) {
  const std::string text = "(" + std::to_string(e) + ")";
  const Wide mx = (static_cast<Wide>(session.scheme.node(b.i).x) + session.scheme.node(b.j).x) / 2;
  const Wide my = (static_cast<Wide>(session.scheme.node(b.i).y) + session.scheme.node(b.j).y) / 2;
  Wide centres[12][2];
  int n = 0;
  for (int step = 0; step < 3; ++step) {
    const Wide along = cell.h * Wide{1.5} * step;
    for (int side : {-1, 1}) {
      for (int way : {1, -1}) {
        if (step == 0 && way == -1) continue;
        const Wide ux = side * b.nx, uy = side * b.ny;
        const Wide r = reach(ux, uy, text.size(), cell) + cell.h * Wide{0.3};
        centres[n][0] = mx + b.cx * along * way + ux * r;
        centres[n][1] = my + b.cy * along * way + uy * r;
        ++n;
      }
    }
  }
  pen.setColour(kElementColour);
  placeText(text, centres, n, cell, placed, pen);
}

// The value at one end of a diagram whose ordinate there is `ordinate`
// (signed, along the left normal) and `far` at the other end. The label
// stands beyond the diagram's outer edge, just inside the bar from its
// node, and moves further along the bar when that place is taken.
void endValue(float value, Wide ordinate, Wide far, bool atStart, const Bar& b, const Cell& cell,
              Placed& placed, const FigurePen& pen) {
  const std::string text = labelValueText(value);
  const int node = atStart ? b.i : b.j;
  const Wide ex = atStart ? b.cx : -b.cx, ey = atStart ? b.cy : -b.cy;  // into the bar
  const Wide side = ordinate < 0 ? -1 : ordinate > 0 ? 1 : (far < 0 ? -1 : 1);
  const Wide ox = side * b.nx, oy = side * b.ny;  // outward
  const Wide first = reach(ex, ey, text.size(), cell) + cell.h * Wide{0.3};
  const Wide out = reach(ox, oy, text.size(), cell) + cell.h * Wide{0.3};
  Wide centres[8][2];
  int n = 0;
  for (int step = 0; step < 8; ++step) {
    Wide s = first + cell.h * Wide{1.3} * step;
    if (s > b.L / 2 && step > 0) break;
    s = std::min(s, b.L / 2);
    const Wide t = s / b.L;
    const Wide a = ordinate + (far - ordinate) * t;  // ordinate at s
    centres[n][0] = session.scheme.node(node).x + ex * s + b.nx * a + ox * out;
    centres[n][1] = session.scheme.node(node).y + ey * s + b.ny * a + oy * out;
    ++n;
  }
  placeText(text, centres, n, cell, placed, pen);
}

// Largest values of each diagram over the scheme: a value that is only the
// rounding noise of the solution beside them (a moment of 1e-7 at a pin
// where the others are tens) is labelled 0.
struct Largest {
  Wide moment = 0, shear = 0, axial = 0;
};
Largest largest;

float neat(float v, Wide largestOfKind) {
  return std::fabs(static_cast<Wide>(v)) < largestOfKind * Wide{1e-5} ? 0.0f : v;
}

void findLargest() {
  largest = Largest{};
  for (int16_t e = 1; e <= static_cast<int16_t>(std::min<int32_t>(session.scheme.elementCount(), kCapacity.elements)); ++e) {
    float m1 = 0, m2 = 0;
    elementEndMoments(e, m1, m2);
    largest.moment = std::max({largest.moment, std::fabs(Wide{m1}), std::fabs(Wide{m2})});
    largest.shear = std::max(largest.shear, std::fabs(Wide{static_cast<float>(shownForces(e).q)}));
    largest.axial = std::max(largest.axial, std::fabs(Wide{static_cast<float>(shownForces(e).n)}));
  }
}

void diagramValues(int16_t e, const Bar& b, const Cell& cell, Placed& placed, const FigurePen& pen) {
  if (session.display.showMomentDiagram > 0) {
    float m1 = 0, m2 = 0;
    elementEndMoments(e, m1, m2);
    m1 = neat(m1, largest.moment);
    m2 = neat(m2, largest.moment);
    const Wide k = static_cast<Wide>(session.display.momentScale) * session.display.momentSide;
    pen.setColour(kMomentColour);
    endValue(m1, m1 * k, m2 * k, true, b, cell, placed, pen);
    endValue(m2, m2 * k, m1 * k, false, b, cell, placed, pen);
  }
  if (session.display.showShearDiagram > 0) {
    const float q = neat(static_cast<float>(shownForces(e).q), largest.shear);
    const Wide a = static_cast<Wide>(q) * session.display.forceScale;
    pen.setColour(kShearColour);
    endValue(q, a, a, true, b, cell, placed, pen);
    endValue(q, a, a, false, b, cell, placed, pen);
  }
  if (session.display.showAxialDiagram > 0) {
    const float nf = neat(static_cast<float>(shownForces(e).n), largest.axial);
    const Wide a = static_cast<Wide>(nf) * session.display.forceScale;
    pen.setColour(kAxialColour);
    endValue(nf, a, a, true, b, cell, placed, pen);
    endValue(nf, a, a, false, b, cell, placed, pen);
  }
}

}  // namespace

std::string labelValueText(float v) {
  if (!std::isfinite(v)) return "?";
  if (v == 0) return "0";
  const double a = std::fabs(static_cast<double>(v));
  const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(a))), 0, 9);
  std::string s = FormatFixed(v, 0, decimals);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0" || s.empty()) s = "0";
  return s;
}

void labelFigure(const FigurePen& pen) {
  if (!(schemeLabels.charHeight > 0) || !std::isfinite(schemeLabels.charHeight)) return;
  const Cell cell{schemeLabels.charHeight,
                  schemeLabels.charWidth > 0 && std::isfinite(schemeLabels.charWidth)
                      ? Wide{schemeLabels.charWidth}
                      : Wide{schemeLabels.charHeight}};
  static Placed placed;  // large; one labelling at a time
  placed.count = 0;
  findLargest();
  // Diagram values first: they belong to a fixed place on their figure,
  // while the numbers can move round their node or bar.
  const int16_t elements = static_cast<int16_t>(std::min<int32_t>(session.scheme.elementCount(), kCapacity.elements));
  for (int16_t e = 1; e <= elements; ++e) {
    Bar b{};
    if (barOf(e, b)) diagramValues(e, b, cell, placed, pen);
  }
  for (int16_t e = 1; e <= elements; ++e) {
    Bar b{};
    if (barOf(e, b)) elementLabel(e, b, cell, placed, pen);
  }
  for (int16_t p = 1; p <= static_cast<int16_t>(std::min<int32_t>(session.scheme.nodeCount(), kCapacity.nodes)); ++p)
    nodeLabel(p, cell, placed, pen);
  pen.setColour(15);
}

void drawLabels() {
  if (schemeLabels.shown == 0) return;
  schemeLabels.charHeight = static_cast<float>(static_cast<Wide>(CharHeight) * ViewScaleY);
  schemeLabels.charWidth = static_cast<float>(static_cast<Wide>(CharWidth) * ViewScaleX);
  labelFigure(ScreenPen);
}
