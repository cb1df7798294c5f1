#include "frameplan/app/scheme_drawing.h"

#include <algorithm>
#include <cmath>

#include "frameplan/app/session.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_labels.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/app/session.h"
#include "frameplan/view/view_transform.h"

namespace {

// Sums are formed wider and rounded to float where a point is stored.
float add(float a, long double b) { return static_cast<float>(static_cast<long double>(a) + b); }

void screenMove(float x, float y, float z) { MoveToWorld(x, y, z); }
void screenLine(float x, float y, float z) { LineToWorld(x, y, z); }
void screenMarker(float x, float y) { MarkerAt(0, x, y, 0.0f); }
void screenArrow(float x1, float y1, float x2, float y2) { ArrowWorld(x1, y1, 0.0f, x2, y2, 0.0f); }
void screenColour(int16_t c) { DEV_SETCOLOR(c); }

// Loads and moment symbols shorter than one world unit are not drawn. On
// the screen a scheme measured in large units (metres) would then lose every
// arrow, so there the limit is one pixel when a pixel is less than a unit.
long double smallestDrawn(const FigurePen& pen) {
  if (pen.smallestSymbol) return pen.smallestSymbol();
  if (pen.moveTo == screenMove && ViewScaleX > 0 && ViewScaleX < 1) return ViewScaleX;
  return 1;
}

float loadAt(int16_t p, int d) { return nodalLoadOf(session.scheme, session.display.currentLoadCase, p, d); }
float displacementAt(int16_t p, int d) { return shownDisplacement(p, d); }

bool validNode(int n) { return n >= 1 && n <= session.scheme.nodeCount() && n <= kCapacity.nodes; }

// The hinge mark: a closed octagon of radius S around (x, y).
void hingeMark(float x, float y, const FigurePen& pen) {
  const float S = session.display.supportSize;
  const float t = static_cast<float>(static_cast<long double>(S) / 1.414L);
  pen.moveTo(x, add(y, S), 0);
  pen.lineTo(add(x, -t), add(y, t), 0);
  pen.lineTo(add(x, -S), y, 0);
  pen.lineTo(add(x, -t), add(y, -t), 0);
  pen.lineTo(x, add(y, -S), 0);
  pen.lineTo(add(x, t), add(y, -t), 0);
  pen.lineTo(add(x, S), y, 0);
  pen.lineTo(add(x, t), add(y, t), 0);
  pen.lineTo(x, add(y, S), 0);
}

// A moment symbol of signed half-length m at (x, y): a vertical bar with
// the upper arrow pointing to -m and the lower one to +m.
void momentSymbol(float x, float y, float m, const FigurePen& pen) {
  const float v = std::fabs(m);
  pen.moveTo(x, add(y, v), 0);
  pen.lineTo(x, add(y, -v), 0);
  pen.arrow(x, add(y, v), add(x, -static_cast<long double>(m)), add(y, v));
  pen.arrow(x, add(y, -v), add(x, m), add(y, -v));
}

struct Box {
  float umin, vmin, umax, vmax;
};

void include(float x, float y, void* ctx) {
  auto* b = static_cast<Box*>(ctx);
  ExtentAdd(x, y, 0.0f, b->umin, b->vmin, b->umax, b->vmax);
}

}  // namespace

const FigurePen ScreenPen{screenMove, screenLine, screenMarker, screenArrow, screenColour, false};

void nodeFigure(int16_t p, const FigurePen& pen) {
  if (p < 1 || p > kCapacity.nodes) return;
  if (session.display.forceScale == 0) session.display.forceScale = 1;
  const float x = session.scheme.node(p).x, y = session.scheme.node(p).y;
  pen.marker(x, y);
  const long double least = smallestDrawn(pen);
  const long double a = static_cast<long double>(loadAt(p, 1)) * session.display.forceScale;
  if (std::fabs(a) >= least) pen.arrow(x, y, add(x, a), y);
  const long double b = static_cast<long double>(loadAt(p, 2)) * session.display.forceScale;
  if (std::fabs(b) >= least) pen.arrow(x, y, x, add(y, b));
  const float m =
      static_cast<float>(static_cast<long double>(loadAt(p, 3)) * session.display.momentScale / 2);
  if (std::fabs(m) >= least) momentSymbol(x, y, m, pen);
}

void elementFigure(int16_t e, const FigurePen& pen) {
  if (e < 1 || e > kCapacity.elements) return;
  if (session.display.displacementScale == 0) session.display.displacementScale = 1;
  if (session.display.supportSize == 0) session.display.supportSize = 2;
  const int r1 = session.scheme.element(e).start, r2 = session.scheme.element(e).end;
  const int n1 = std::abs(r1), n2 = std::abs(r2);
  // An element naming a node outside the scheme (a hand-edited file) is not
  // drawn: there is no point to draw it to.
  if (!validNode(n1) || !validNode(n2)) return;
  const float x1 = session.scheme.node(n1).x, y1 = session.scheme.node(n1).y;
  const float x2 = session.scheme.node(n2).x, y2 = session.scheme.node(n2).y;
  pen.setColour(15);
  if (!pen.plotter) {
    if (r1 < 0) hingeMark(x1, y1, pen);
    if (r2 < 0) hingeMark(x2, y2, pen);
  }
  pen.moveTo(x1, y1, 0);
  pen.lineTo(x2, y2, 0);
  if (pen.plotter) {
    if (r1 < 0) hingeMark(x1, y1, pen);
    if (r2 < 0) hingeMark(x2, y2, pen);
    pen.setColour(13);
  }
  const long double k = session.display.displacementScale;
  pen.moveTo(add(x1, displacementAt(n1, 1) * k), add(y1, displacementAt(n1, 2) * k), 0);
  pen.lineTo(add(x2, displacementAt(n2, 1) * k), add(y2, displacementAt(n2, 2) * k), 0);
  if (pen.plotter) pen.setColour(15);
  elementDiagrams(e, pen);
  pen.setColour(15);
}

void supportFigure(int16_t s, const FigurePen& pen) {
  if (s < 1 || s > kCapacity.supports) return;
  if (session.display.forceScale == 0) session.display.forceScale = 1;
  if (session.display.supportSize == 0) session.display.supportSize = 2;
  const int d = supportDof(session.scheme.support(s));
  const int c = (d + 2) / 3;
  const int f = d - 3 * c + 3;
  if (!validNode(c)) return;
  const float x = session.scheme.node(c).x, y = session.scheme.node(c).y;
  const float h = session.display.supportSize;
  const float l = static_cast<float>(static_cast<long double>(h) / 2);
  const long double R = shownReaction(s);
  if (f == 1) {
    pen.moveTo(x, y, 0);
    pen.lineTo(add(x, -h), y, 0);
    pen.moveTo(add(x, -h), add(y, -l), 0);
    pen.lineTo(add(x, -h), add(y, l), 0);
    if (!pen.plotter) {
      pen.moveTo(add(x, -h), y, l);
      pen.lineTo(add(x, -h), y, -l);
      pen.setColour(7);
    }
    const float xs = add(x, -h);
    pen.arrow(xs, y, add(xs, R * session.display.forceScale), y);
  } else if (f == 2) {
    pen.moveTo(x, y, 0);
    pen.lineTo(x, add(y, -h), 0);
    pen.moveTo(add(x, l), add(y, -h), 0);
    pen.lineTo(add(x, -l), add(y, -h), 0);
    if (!pen.plotter) {
      pen.moveTo(x, add(y, -h), l);
      pen.lineTo(x, add(y, -h), -l);
      pen.setColour(7);
    }
    const float ys = add(y, -h);
    pen.arrow(x, ys, x, add(ys, R * session.display.forceScale));
  } else {
    pen.moveTo(x, add(y, -h), 0);
    pen.lineTo(add(x, l), add(y, -l), 0);
    pen.lineTo(add(x, -l), add(y, l), 0);
    pen.lineTo(add(x, -h), y, 0);
    if (!pen.plotter) pen.setColour(7);
    const float o = static_cast<float>(R * session.display.momentScale / 2);
    if (pen.plotter || std::fabs(o) >= smallestDrawn(pen)) momentSymbol(x, y, o, pen);
  }
  if (!pen.plotter) pen.setColour(15);
}

void schemeFigure(const FigurePen& pen) {
  for (int16_t p = 1; p <= session.scheme.nodeCount() && p <= kCapacity.nodes; ++p) nodeFigure(p, pen);
  for (int16_t e = 1; e <= session.scheme.elementCount() && e <= kCapacity.elements; ++e) elementFigure(e, pen);
  for (int16_t s = 1; s <= session.scheme.supportCount() && s <= kCapacity.supports; ++s) supportFigure(s, pen);
}

void mechanismFigure(const FigurePen& pen) {
  const Results& res = session.results;
  if (res.state != ResultsState::mechanism || session.scheme.nodeCount() < 1) return;
  const std::vector<double>& modeRows = res.diagnostics.mechanismMode;
  if (modeRows.size() < static_cast<std::size_t>(3 * session.scheme.nodeCount())) return;
  auto mode = [&modeRows](int i) { return modeRows[static_cast<std::size_t>(i - 1)]; };
  long double xmin = session.scheme.node(1).x, xmax = xmin, ymin = session.scheme.node(1).y, ymax = ymin, largest = 0;
  for (int p = 1; p <= session.scheme.nodeCount() && p <= kCapacity.nodes; ++p) {
    xmin = std::min<long double>(xmin, session.scheme.node(p).x);
    xmax = std::max<long double>(xmax, session.scheme.node(p).x);
    ymin = std::min<long double>(ymin, session.scheme.node(p).y);
    ymax = std::max<long double>(ymax, session.scheme.node(p).y);
    largest = std::max<long double>(largest, std::hypot(mode(3 * p - 2), mode(3 * p - 1)));
  }
  if (!(largest > 0)) return;  // only rotations move: nothing to show in the plane
  long double size = std::max(xmax - xmin, ymax - ymin);
  if (!(size > 0)) size = 1;
  const long double scale = size / 10 / largest;
  auto movedX = [&](int p) { return add(session.scheme.node(p).x, scale * mode(3 * p - 2)); };
  auto movedY = [&](int p) { return add(session.scheme.node(p).y, scale * mode(3 * p - 1)); };
  pen.setColour(12);
  for (int e = 1; e <= session.scheme.elementCount(); ++e) {
    const int n1 = refNode(session.scheme.element(e).start), n2 = refNode(session.scheme.element(e).end);
    if (!validNode(n1) || !validNode(n2)) continue;
    pen.moveTo(movedX(n1), movedY(n1), 0);
    pen.lineTo(movedX(n2), movedY(n2), 0);
  }
  for (const MovingNode& m : res.diagnostics.mechanism) {
    const int p = m.node;
    if (validNode(p) && (m.directions & (kMovesX | kMovesY))) pen.marker(movedX(p), movedY(p));
  }
  pen.setColour(15);
}

void drawNode(int16_t p) { nodeFigure(p, ScreenPen); }
void drawElement(int16_t e) { elementFigure(e, ScreenPen); }
void drawSupport(int16_t s) { supportFigure(s, ScreenPen); }
void drawScheme() {
  schemeFigure(ScreenPen);
  drawLabels();
}

void schemeExtents(float& umin, float& vmin, float& umax, float& vmax) {
  Box b{0.0f, 0.0f, 420.0f, 300.0f};
  if (session.scheme.nodeCount() >= 1) ExtentStart(session.scheme.node(1).x, session.scheme.node(1).y, 0.0f, b.umin, b.vmin, b.umax, b.vmax);
  for (int16_t p = 1; p <= session.scheme.nodeCount() && p <= kCapacity.nodes; ++p) {
    const float x = session.scheme.node(p).x, y = session.scheme.node(p).y;
    include(x, y, &b);
    const float px = loadAt(p, 1), py = loadAt(p, 2), mz = loadAt(p, 3);
    if (px != 0) include(add(x, static_cast<long double>(px) * session.display.forceScale), y, &b);
    if (py != 0) include(x, add(y, static_cast<long double>(py) * session.display.forceScale), &b);
    if (mz != 0) {
      const float m = static_cast<float>(static_cast<long double>(mz) * session.display.momentScale / 2);
      include(add(x, -static_cast<long double>(m)), add(y, std::fabs(m)), &b);
      include(add(x, m), add(y, -std::fabs(m)), &b);
    }
  }
  for (int16_t s = 1; s <= session.scheme.supportCount() && s <= kCapacity.supports; ++s) {
    const int d = supportDof(session.scheme.support(s));
    const int c = (d + 2) / 3;
    const int f = d - 3 * c + 3;
    if (!validNode(c)) continue;
    const float x = session.scheme.node(c).x, y = session.scheme.node(c).y;
    const float h = session.display.supportSize;
    const float l = static_cast<float>(static_cast<long double>(h) / 2);
    const long double R = shownReaction(s);
    // The whole symbol, its cross bar included, so that a fit does not cut it.
    if (f == 1) {
      include(add(x, -h), add(y, -l), &b);
      include(add(x, -h), add(y, l), &b);
      include(add(add(x, -h), R * session.display.forceScale), y, &b);
    } else if (f == 2) {
      include(add(x, -l), add(y, -h), &b);
      include(add(x, l), add(y, -h), &b);
      include(x, add(add(y, -h), R * session.display.forceScale), &b);
    } else {
      include(x, add(y, -h), &b);
      include(add(x, l), add(y, -l), &b);
      include(add(x, -l), add(y, l), &b);
      include(add(x, -h), y, &b);
      const float m = static_cast<float>(R * session.display.momentScale / 2);
      include(add(x, -static_cast<long double>(m)), add(y, std::fabs(m)), &b);
      include(add(x, m), add(y, -std::fabs(m)), &b);
    }
  }
  for (int16_t e = 1; e <= session.scheme.elementCount() && e <= kCapacity.elements; ++e) {
    diagramCorners(e, include, &b);
    const int r1 = session.scheme.element(e).start, r2 = session.scheme.element(e).end;
    const int n1 = std::abs(r1), n2 = std::abs(r2);
    if (!validNode(n1) || !validNode(n2)) continue;
    // The deformed line and the hinge marks belong to the picture too.
    const long double k = session.display.displacementScale == 0 ? 1.0L : session.display.displacementScale;
    for (int n : {n1, n2})
      include(add(session.scheme.node(n).x, displacementAt(n, 1) * k), add(session.scheme.node(n).y, displacementAt(n, 2) * k), &b);
    const float S = session.display.supportSize == 0 ? 2.0f : session.display.supportSize;
    for (int r : {r1, r2}) {
      if (r >= 0) continue;
      const int n = -r;
      include(add(session.scheme.node(n).x, -S), add(session.scheme.node(n).y, -S), &b);
      include(add(session.scheme.node(n).x, S), add(session.scheme.node(n).y, S), &b);
    }
  }
  umin = b.umin;
  vmin = b.vmin;
  umax = b.umax;
  vmax = b.vmax;
}
