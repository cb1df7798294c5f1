/*
 * Turns the frame model into strokes through a FigurePen, so that one set of figures serves both
 * screen and plotter, and finds the box around that picture. The figures read coordinates, loads,
 * displacements and reactions from the shared model; a zero force scale, displacement scale or
 * support size is replaced in the model itself by a default before it is used. Forces become
 * arrows as long as value times scale. schemeExtents follows the same geometry without drawing, so
 * a change to a figure's shape needs the matching change there.
 */
#include "frameplan/app/scheme_drawing.h"

#include <algorithm>
#include <cmath>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_labels.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/model/frame_model.h"
#include "frameplan/view/view_transform.h"

namespace {

// Sums are formed wider and rounded to float where a point is stored.
float add(float a, long double b) { return static_cast<float>(static_cast<long double>(a) + b); }

// These wrappers give the device calls the signatures that FigurePen's pointers need. The address
// of screenMove also identifies the screen pen in smallestDrawn, so ScreenPen has to keep using
// it.
void screenMove(float x, float y, float z) { MoveToWorld(x, y, z); }
void screenLine(float x, float y, float z) { LineToWorld(x, y, z); }
void screenMarker(float x, float y) { MarkerAt(0, x, y, 0.0f); }
void screenArrow(float x1, float y1, float x2, float y2) { ArrowWorld(x1, y1, 0.0f, x2, y2, 0.0f); }
void screenColour(int16_t c) { DEV_SETCOLOR(c); }

// Loads and moment symbols shorter than one world unit are not drawn. On
// the screen a scheme measured in large units (metres) would then lose every
// arrow, so there the limit is one pixel when a pixel is less than a unit.
long double smallestDrawn(const FigurePen& pen) {
  // A pen's own limit comes first. Otherwise a screen scale of 0.05 units per pixel gives a limit
  // of 0.05, while a scale of 1 or more leaves it at one unit.
  if (pen.smallestSymbol) return pen.smallestSymbol();
  if (pen.moveTo == screenMove && ViewScaleX > 0 && ViewScaleX < 1) return ViewScaleX;
  return 1;
}

// Three values per node, with both p and d counted from 1: p = 2, d = 3 reads entry 6, the moment
// at node 2.
float loadAt(int16_t p, int d) { return model.nodalLoad[3 * (p - 1) + d]; }
float displacementAt(int16_t p, int d) { return model.nodalDisplacement[3 * (p - 1) + d]; }

// Tests the table size as well as nodeCount, so a count larger than the table cannot lead to a
// read past its end.
bool validNode(int n) { return n >= 1 && n <= model.nodeCount && n <= kMaxNodes; }

// The hinge mark: a closed octagon of radius S around (x, y).
void hingeMark(float x, float y, const FigurePen& pen) {
  const float S = model.supportSize;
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
  // The bar takes the absolute value and only the arrows take the sign: m = 3 points the upper
  // arrow to x - 3 and the lower to x + 3, and m = -3 swaps the two directions around the same
  // bar.
  const float v = std::fabs(m);
  pen.moveTo(x, add(y, v), 0);
  pen.lineTo(x, add(y, -v), 0);
  pen.arrow(x, add(y, v), add(x, -static_cast<long double>(m)), add(y, v));
  pen.arrow(x, add(y, -v), add(x, m), add(y, -v));
}

struct Box {
  float umin, vmin, umax, vmax;
};

// Has the callback form that diagramCorners expects; ctx must point to a Box, which grows to take
// in the point.
void include(float x, float y, void* ctx) {
  auto* b = static_cast<Box*>(ctx);
  ExtentAdd(x, y, 0.0f, b->umin, b->vmin, b->umax, b->vmax);
}

}  // namespace

// smallestSymbol is left null here, which lets smallestDrawn apply its pixel rule.
const FigurePen ScreenPen{screenMove, screenLine, screenMarker, screenArrow, screenColour, false};

void nodeFigure(int16_t p, const FigurePen& pen) {
  if (p < 1 || p > kMaxNodes) return;
  if (model.forceScale == 0) model.forceScale = 1;
  const float x = model.nodeX[p], y = model.nodeY[p];
  pen.marker(x, y);
  const long double least = smallestDrawn(pen);
  // The limit applies to the scaled length, not to the load: a load of 5 at scale 0.1 is 0.5 long
  // and is left out when the limit is 1. X and Y are tested separately, so one arrow may appear
  // without the other.
  const long double a = static_cast<long double>(loadAt(p, 1)) * model.forceScale;
  if (std::fabs(a) >= least) pen.arrow(x, y, add(x, a), y);
  const long double b = static_cast<long double>(loadAt(p, 2)) * model.forceScale;
  if (std::fabs(b) >= least) pen.arrow(x, y, x, add(y, b));
  const float m =
      static_cast<float>(static_cast<long double>(loadAt(p, 3)) * model.momentScale / 2);
  if (std::fabs(m) >= least) momentSymbol(x, y, m, pen);
}

void elementFigure(int16_t e, const FigurePen& pen) {
  if (e < 1 || e > kMaxElements) return;
  if (model.displacementScale == 0) model.displacementScale = 1;
  if (model.supportSize == 0) model.supportSize = 2;
  // A negative end reference means a hinge at that end, and its absolute value is the node number:
  // -4 is node 4 with a hinge.
  const int r1 = model.elementStart[e], r2 = model.elementEnd[e];
  const int n1 = std::abs(r1), n2 = std::abs(r2);
  // An element naming a node outside the scheme (a hand-edited file) is not
  // drawn: there is no point to draw it to.
  if (!validNode(n1) || !validNode(n2)) return;
  const float x1 = model.nodeX[n1], y1 = model.nodeY[n1];
  const float x2 = model.nodeX[n2], y2 = model.nodeY[n2];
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
  const long double k = model.displacementScale;
  // The deformed line is straight between the two displaced ends; bending within the element is
  // not shown. A displacement of 0.01 at scale 100 moves an end by one unit.
  pen.moveTo(add(x1, displacementAt(n1, 1) * k), add(y1, displacementAt(n1, 2) * k), 0);
  pen.lineTo(add(x2, displacementAt(n2, 1) * k), add(y2, displacementAt(n2, 2) * k), 0);
  if (pen.plotter) pen.setColour(15);
  elementDiagrams(e, pen);
  // Puts back colour 15 whatever the diagrams have set, so that the next figure starts from a
  // known colour.
  pen.setColour(15);
}

void supportFigure(int16_t s, const FigurePen& pen) {
  if (s < 1 || s > kMaxSupports) return;
  if (model.forceScale == 0) model.forceScale = 1;
  if (model.supportSize == 0) model.supportSize = 2;
  const int d = model.supportDof[s];
  // Splits a direction number, three per node, into node c and direction f (1 is X, 2 is Y, 3 is
  // rotation): d = 5 gives c = 2 and f = 2. A d of 0 gives c = 0, which validNode rejects.
  const int c = (d + 2) / 3;
  const int f = d - 3 * c + 3;
  if (!validNode(c)) return;
  const float x = model.nodeX[c], y = model.nodeY[c];
  const float h = model.supportSize;
  const float l = static_cast<float>(static_cast<long double>(h) / 2);
  const long double R = model.supportReaction[s];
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
    // The reaction arrow starts at the far end of the stem, not at the node, and its sign decides
    // whether it points back towards the node or away from it.
    const float xs = add(x, -h);
    pen.arrow(xs, y, add(xs, R * model.forceScale), y);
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
    pen.arrow(x, ys, x, add(ys, R * model.forceScale));
  } else {
    pen.moveTo(x, add(y, -h), 0);
    pen.lineTo(add(x, l), add(y, -l), 0);
    pen.lineTo(add(x, -l), add(y, l), 0);
    pen.lineTo(add(x, -h), y, 0);
    if (!pen.plotter) pen.setColour(7);
    // Halved as for nodal moments, because momentSymbol takes half the length: a reaction of 10 at
    // scale 1 makes a bar 10 long, 5 to each side.
    const float o = static_cast<float>(R * model.momentScale / 2);
    if (pen.plotter || std::fabs(o) >= smallestDrawn(pen)) momentSymbol(x, y, o, pen);
  }
  if (!pen.plotter) pen.setColour(15);
}

void schemeFigure(const FigurePen& pen) {
  for (int16_t p = 1; p <= model.nodeCount && p <= kMaxNodes; ++p) nodeFigure(p, pen);
  for (int16_t e = 1; e <= model.elementCount && e <= kMaxElements; ++e) elementFigure(e, pen);
  for (int16_t s = 1; s <= model.supportCount && s <= kMaxSupports; ++s) supportFigure(s, pen);
}

void mechanismFigure(const FigurePen& pen) {
  const auto& res = analysisResults;
  if (res.state != ResultsState::mechanism || model.nodeCount < 1) return;
  const auto& mode = res.mechanismMode;
  // The ranges start from node 1 instead of zero, so that a scheme far from the origin is not
  // measured as larger than it is; the early return above makes sure node 1 exists.
  long double xmin = model.nodeX[1], xmax = xmin, ymin = model.nodeY[1], ymax = ymin, largest = 0;
  for (int p = 1; p <= model.nodeCount && p <= kMaxNodes; ++p) {
    xmin = std::min<long double>(xmin, model.nodeX[p]);
    xmax = std::max<long double>(xmax, model.nodeX[p]);
    ymin = std::min<long double>(ymin, model.nodeY[p]);
    ymax = std::max<long double>(ymax, model.nodeY[p]);
    // The mode holds three values per node, and only the X and Y parts count towards the largest
    // motion.
    largest = std::max<long double>(largest, std::hypot(mode[3 * p - 2], mode[3 * p - 1]));
  }
  if (!(largest > 0)) return;  // only rotations move: nothing to show in the plane
  long double size = std::max(xmax - xmin, ymax - ymin);
  // Nodes that all share one point give no extent, and a size of 1 keeps the scale from becoming
  // zero.
  if (!(size > 0)) size = 1;
  // With an extent of 10 and a largest motion of 0.5 the scale is 2, so that node moves by 1, a
  // tenth of the extent.
  const long double scale = size / 10 / largest;
  auto movedX = [&](int p) { return add(model.nodeX[p], scale * mode[3 * p - 2]); };
  auto movedY = [&](int p) { return add(model.nodeY[p], scale * mode[3 * p - 1]); };
  pen.setColour(12);
  for (int e = 1; e <= model.elementCount; ++e) {
    const int n1 = refNode(model.elementStart[e]), n2 = refNode(model.elementEnd[e]);
    if (!validNode(n1) || !validNode(n2)) continue;
    pen.moveTo(movedX(n1), movedY(n1), 0);
    pen.lineTo(movedX(n2), movedY(n2), 0);
  }
  for (int k = 1; k <= res.mechanismNodeCount; ++k) {
    const int p = res.mechanismNode[k];
    // Nodes that only rotate get no marker, since their place in the plane does not change.
    if (validNode(p) && (res.mechanismDirections[k] & (kMovesX | kMovesY))) pen.marker(movedX(p), movedY(p));
  }
  pen.setColour(15);
}

void drawNode(int16_t p) { nodeFigure(p, ScreenPen); }
void drawElement(int16_t e) { elementFigure(e, ScreenPen); }
void drawSupport(int16_t s) { supportFigure(s, ScreenPen); }
// Labels are added only here, so schemeFigure through another pen draws none.
void drawScheme() {
  schemeFigure(ScreenPen);
  drawLabels();
}

void schemeExtents(float& umin, float& vmin, float& umax, float& vmax) {
  Box b{0.0f, 0.0f, 420.0f, 300.0f};
  // The first node has to start the box before points are added; otherwise the default sheet would
  // remain part of the extents of a scheme that lies elsewhere.
  if (model.nodeCount >= 1) ExtentStart(model.nodeX[1], model.nodeY[1], 0.0f, b.umin, b.vmin, b.umax, b.vmax);
  for (int16_t p = 1; p <= model.nodeCount && p <= kMaxNodes; ++p) {
    const float x = model.nodeX[p], y = model.nodeY[p];
    include(x, y, &b);
    const float px = loadAt(p, 1), py = loadAt(p, 2), mz = loadAt(p, 3);
    // Every nonzero load counts here, even one too short for nodeFigure to draw, so the box does
    // not depend on a pen's limit.
    if (px != 0) include(add(x, static_cast<long double>(px) * model.forceScale), y, &b);
    if (py != 0) include(x, add(y, static_cast<long double>(py) * model.forceScale), &b);
    if (mz != 0) {
      const float m = static_cast<float>(static_cast<long double>(mz) * model.momentScale / 2);
      // These are the tips of the two arrows of momentSymbol, with the same signs as there.
      include(add(x, -static_cast<long double>(m)), add(y, std::fabs(m)), &b);
      include(add(x, m), add(y, -std::fabs(m)), &b);
    }
  }
  for (int16_t s = 1; s <= model.supportCount && s <= kMaxSupports; ++s) {
    const int d = model.supportDof[s];
    const int c = (d + 2) / 3;
    const int f = d - 3 * c + 3;
    if (!validNode(c)) continue;
    const float x = model.nodeX[c], y = model.nodeY[c];
    const float h = model.supportSize;
    const float l = static_cast<float>(static_cast<long double>(h) / 2);
    const long double R = model.supportReaction[s];
    // The whole symbol, its cross bar included, so that a fit does not cut it.
    if (f == 1) {
      include(add(x, -h), add(y, -l), &b);
      include(add(x, -h), add(y, l), &b);
      include(add(add(x, -h), R * model.forceScale), y, &b);
    } else if (f == 2) {
      include(add(x, -l), add(y, -h), &b);
      include(add(x, l), add(y, -h), &b);
      include(x, add(add(y, -h), R * model.forceScale), &b);
    } else {
      include(x, add(y, -h), &b);
      include(add(x, l), add(y, -l), &b);
      include(add(x, -l), add(y, l), &b);
      include(add(x, -h), y, &b);
      const float m = static_cast<float>(R * model.momentScale / 2);
      include(add(x, -static_cast<long double>(m)), add(y, std::fabs(m)), &b);
      include(add(x, m), add(y, -std::fabs(m)), &b);
    }
  }
  for (int16_t e = 1; e <= model.elementCount && e <= kMaxElements; ++e) {
    diagramCorners(e, include, &b);
    const int r1 = model.elementStart[e], r2 = model.elementEnd[e];
    const int n1 = std::abs(r1), n2 = std::abs(r2);
    if (!validNode(n1) || !validNode(n2)) continue;
    // The deformed line and the hinge marks belong to the picture too.
    const long double k = model.displacementScale == 0 ? 1.0L : model.displacementScale;
    // Two points are enough for the straight deformed line, and the undeformed ends are already in
    // the box from the node loop.
    for (int n : {n1, n2})
      include(add(model.nodeX[n], displacementAt(n, 1) * k), add(model.nodeY[n], displacementAt(n, 2) * k), &b);
    const float S = model.supportSize == 0 ? 2.0f : model.supportSize;
    for (int r : {r1, r2}) {
      if (r >= 0) continue;
      const int n = -r;
      // Opposite corners of the square around the hinge octagon, whose points lie at most S from
      // the node along either axis.
      include(add(model.nodeX[n], -S), add(model.nodeY[n], -S), &b);
      include(add(model.nodeX[n], S), add(model.nodeY[n], S), &b);
    }
  }
  umin = b.umin;
  vmin = b.vmin;
  umax = b.umax;
  vmax = b.vmax;
}
