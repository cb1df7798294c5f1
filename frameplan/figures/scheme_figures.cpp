#include "frameplan/figures/scheme_figures.h"

#include "frameplan/analysis/combinations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

using Wide = long double;

// Sums are formed wider and rounded to float where a point is stored.
float add(float a, Wide b) { return static_cast<float>(static_cast<Wide>(a) + b); }

bool validNode(const Scheme& s, int32_t n) { return s.hasNode(n); }

// Values of the case shown, rounded to float as they are shown.
float loadOf(const Scheme& s, const DisplaySettings& d, int32_t p, int dir) {
  const int32_t c = d.currentLoadCase;
  if (c < 1 || c > s.caseCount()) return 0;
  const auto& loads = s.loadCase(c).nodalLoads;
  if (p < 1 || static_cast<std::size_t>(p) > loads.size()) return 0;
  return loads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(dir - 1)];
}

float displacementOf(const CaseResults& r, int32_t p, int dir) {
  if (p < 1 || static_cast<std::size_t>(p) > r.displacements.size()) return 0;
  return static_cast<float>(r.displacements[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(dir - 1)]);
}

float reactionOf(const CaseResults& r, int32_t k) {
  if (k < 1 || static_cast<std::size_t>(k) > r.reactions.size()) return 0;
  return static_cast<float>(r.reactions[static_cast<std::size_t>(k - 1)]);
}

struct Forces {
  float n = 0, q = 0, mid = 0;
};
Forces forcesOf(const CaseResults& r, int32_t e) {
  if (e < 1 || static_cast<std::size_t>(e) > r.elements.size()) return {};
  const ElementForces& f = r.elements[static_cast<std::size_t>(e - 1)];
  return {static_cast<float>(f.n), static_cast<float>(f.q), static_cast<float>(f.m)};
}

const ElementForces* elementForcesOf(const CaseResults& r, int32_t e) {
  if (e < 1 || static_cast<std::size_t>(e) > r.elements.size()) return nullptr;
  return &r.elements[static_cast<std::size_t>(e - 1)];
}

// The member load of element e in the case shown; nothing when it carries
// none (its figures are then those of a bar loaded at its nodes only).
bool barLoadOf(const Scheme& s, const DisplaySettings& d, int32_t e, MemberLoad& q) {
  const int32_t c = d.currentLoadCase;
  if (c < 1 || c > s.caseCount()) return false;
  q = memberLoadOf(s, c, e);
  return loaded(q);
}

// N, Q and M along a bar from its results alone, so that the curves are
// those of the analysis shown even when the load was changed since: M the
// cubic through the end moments with the end shears as its slopes, N and Q
// the parabolas through their end and mid-length values; all of them exact
// under a linearly varying load.
struct Along {
  Wide L;
  Wide n1, n, n2, q1, q, q2;
  Wide m1, a, b;  // M(x) = m1 + q1 x + a x²/2 + b x³/6
};
Along alongOf(const ElementForces& f, Wide L) {
  Along r{L, f.n1, f.n, f.n2, f.q1, f.q, f.q2, f.m1, 0, 0};
  if (!(L > 0)) return r;
  const Wide dq = static_cast<Wide>(f.q2) - f.q1;
  const Wide dm = static_cast<Wide>(f.m2) - f.m1 - static_cast<Wide>(f.q1) * L;
  r.b = (6 * dq * L - 12 * dm) / (L * L * L);
  r.a = (dq - r.b * L * L / 2) / L;
  return r;
}
Wide parabolaAt(Wide v1, Wide vm, Wide v2, Wide t) {
  return v1 * (2 * t - 1) * (t - 1) + vm * 4 * t * (1 - t) + v2 * t * (2 * t - 1);
}
Wide axialAt(const Along& a, Wide x) { return parabolaAt(a.n1, a.n, a.n2, a.L > 0 ? x / a.L : 0); }
Wide shearAt(const Along& a, Wide x) { return parabolaAt(a.q1, a.q, a.q2, a.L > 0 ? x / a.L : 0); }
Wide momentAt(const Along& a, Wide x) { return a.m1 + a.q1 * x + a.a * x * x / 2 + a.b * x * x * x / 6; }

// Points of a curved diagram along a loaded bar: enough that the curve
// stays smooth when the view is zoomed in on one bar.
constexpr int kCurveSteps = 96;
// Arrows in the row that shows a load on a bar.
constexpr int kLoadArrowSteps = 10;

// Built for a pixel of `detail` world units, a curve of ordinate o(x)
// along a bar of length L takes every s-th of its points, s the largest
// divisor of kCurveSteps whose chords keep within half a pixel of the
// curve: a chord over h departs from a curve with |o''| <= bend by at most
// h² bend / 8. The points kept are those of the full curve, to the bit.
int curveStride(Wide L, Wide bend, Wide detail) {
  if (!(detail > 0) || !(L > 0) || !(bend >= 0) || !std::isfinite(static_cast<double>(bend))) return 1;
  int stride = 1;
  for (int s : {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 96}) {
    const Wide h = L * s / kCurveSteps;
    if (!(h * h * bend / 8 <= detail / 2)) break;
    stride = s;
  }
  return stride;
}

// Of a row of arrows built for a pixel of `detail` world units, an arrow
// is left out only when its head and its tail lie within this many pixels
// of an arrow drawn, as the screen reader merges a row's arrows (the row's
// ends always drawn).
constexpr Wide kArrowMerge = 2;

// Steps of the row of arrows of a load on a bar, their heads `headStep`
// and their tails `tailStep` apart from one tenth of the bar to the next:
// the fewest of 1, 2, 5 and 10 whose arrows left out lie within
// kArrowMerge pixels of one drawn; every arrow drawn is one of the full
// row's.
int loadArrowSteps(Wide headStep, Wide tailStep, Wide detail) {
  if (!(detail > 0)) return kLoadArrowSteps;
  const Wide step = std::max(headStep, tailStep);
  for (int m : {1, 2, 5}) {
    const int reach = kLoadArrowSteps / m / 2;  // steps from an arrow left out to the nearest drawn, at most
    if (reach * step <= kArrowMerge * detail) return m;
  }
  return kLoadArrowSteps;
}

}  // namespace

Wide barLoadLength(const Scheme& s) {
  if (s.nodeCount() < 1) return 1;
  Wide xmin = s.node(1).x, xmax = xmin, ymin = s.node(1).y, ymax = ymin;
  for (const Node& n : s.nodes) {
    xmin = std::min<Wide>(xmin, n.x);
    xmax = std::max<Wide>(xmax, n.x);
    ymin = std::min<Wide>(ymin, n.y);
    ymax = std::max<Wide>(ymax, n.y);
  }
  const Wide l = std::max(xmax - xmin, ymax - ymin) / 10;
  return l > 0 && std::isfinite(static_cast<double>(l)) ? l : 1;
}

std::vector<const MemberLoad*> barLoadsByElement(const Scheme& s, int32_t c) {
  std::vector<const MemberLoad*> loads(static_cast<std::size_t>(s.elementCount()) + 1, nullptr);
  if (c < 1 || c > s.caseCount()) return loads;
  for (const MemberLoad& q : s.loadCase(c).memberLoads) {
    if (q.element < 1 || q.element > s.elementCount()) continue;
    const MemberLoad*& at = loads[static_cast<std::size_t>(q.element)];
    if (!at) at = &q;  // the first entry of an element, as memberLoadOf finds it
  }
  for (const MemberLoad*& q : loads)
    if (q && !loaded(*q)) q = nullptr;
  return loads;
}

namespace {

// A scale the drawing takes for 0.
float orOne(float v) { return v == 0 ? 1.0f : v; }
// The scales of the Q and N ordinates: their own with labels shown, else
// the force scale.
float shearScaleOf(const DisplaySettings& d) {
  return d.labelsShown != 0 && d.shearScale > 0 ? d.shearScale : orOne(d.forceScale);
}
float axialScaleOf(const DisplaySettings& d) {
  return d.labelsShown != 0 && d.axialScale > 0 ? d.axialScale : orOne(d.forceScale);
}
// An arrow (or a moment symbol's half) of signed length v, at least
// `least` long when it is not 0.
Wide atLeast(Wide v, Wide least) {
  if (v == 0 || !(least > 0) || std::fabs(v) >= least) return v;
  return v < 0 ? -least : least;
}
float supportSizeOf(const DisplaySettings& d) { return d.supportSize == 0 ? 2.0f : d.supportSize; }

// Direction of element e and its left normal; zero for a zero-length element.
struct Frame {
  int32_t i = 0, j = 0;
  Wide L = 0, c = 0, s = 0;
  bool valid = false;
};
Frame frameOf(const Scheme& sc, int32_t e) {
  Frame f;
  const Element& el = sc.element(e);
  f.i = std::abs(el.start);
  f.j = std::abs(el.end);
  if (!validNode(sc, f.i) || !validNode(sc, f.j)) return f;
  f.valid = true;
  const Wide dx = static_cast<Wide>(sc.node(f.j).x) - sc.node(f.i).x;
  const Wide dy = static_cast<Wide>(sc.node(f.j).y) - sc.node(f.i).y;
  f.L = std::sqrt(dx * dx + dy * dy);
  if (f.L != 0) {
    f.c = dx / f.L;
    f.s = dy / f.L;
  }
  return f;
}

// End moments M1, M2 from the float mid moment, shear and length; on a bar
// with a member load (`exact`) the end values of the results.
void endMoments(const Scheme& sc, const CaseResults& r, int32_t e, float& m1, float& m2, bool exact = false) {
  if (exact) {
    const ElementForces* f = elementForcesOf(r, e);
    m1 = f ? static_cast<float>(f->m1) : 0.0f;
    m2 = f ? static_cast<float>(f->m2) : 0.0f;
    return;
  }
  const Wide L = static_cast<float>(frameOf(sc, e).L);
  const Forces f = forcesOf(r, e);
  const Wide q = f.q, mid = f.mid;
  m1 = static_cast<float>(mid - q * L / 2);
  m2 = static_cast<float>(mid + q * L / 2);
}

// The hinge mark: a closed octagon of radius S around (x, y).
void hingeMark(DisplayList& list, float x, float y, float S) {
  const float t = static_cast<float>(static_cast<Wide>(S) / 1.414L);
  beginPolyline(list, x, add(y, S));
  addPoint(list, add(x, -t), add(y, t));
  addPoint(list, add(x, -S), y);
  addPoint(list, add(x, -t), add(y, -t));
  addPoint(list, x, add(y, -S));
  addPoint(list, add(x, t), add(y, -t));
  addPoint(list, add(x, S), y);
  addPoint(list, add(x, t), add(y, t));
  addPoint(list, x, add(y, S));
  leaveOutOfExtents(list);
  const WorldPoint corners[2] = {{add(x, -S), add(y, -S), 0}, {add(x, S), add(y, S), 0}};
  addBounds(list, corners, 2);
}

// A moment symbol of signed half-length m at (x, y): a vertical bar with
// the upper arrow pointing to -m and the lower one to +m.
void momentSymbol(DisplayList& list, float x, float y, float m, SizeRule rule) {
  const float v = std::fabs(m);
  beginPolyline(list, x, add(y, v));
  addPoint(list, x, add(y, -v));
  setSizeRule(list, rule, m);
  leaveOutOfExtents(list);
  addArrow(list, x, add(y, v), add(x, -static_cast<Wide>(m)), add(y, v), rule, m);
  addArrow(list, x, add(y, -v), add(x, m), add(y, -v), rule, m);
}

// The trapezoid i, i + a, j + b, j standing on the element line.
void trapezoid(DisplayList& list, const Scheme& sc, const Frame& f, Wide ax, Wide ay, Wide bx, Wide by) {
  const float xi = sc.node(f.i).x, yi = sc.node(f.i).y;
  const float xj = sc.node(f.j).x, yj = sc.node(f.j).y;
  beginPolyline(list, xi, yi);
  addPoint(list, add(xi, ax), add(yi, ay));
  addPoint(list, add(xj, bx), add(yj, by));
  addPoint(list, xj, yj);
}

// A diagram whose ordinate `at(x)` (times k, along the left normal) is
// drawn as a curve from node i to node j over a loaded bar; `bend` bounds
// |at''| along the bar (infinite: not known), for a curve built for a pixel
// of `detail` world units.
template <class At>
void curve(DisplayList& list, const Scheme& sc, const Frame& f, Wide k, At at, Wide bend = INFINITY,
           Wide detail = 0) {
  const float xi = sc.node(f.i).x, yi = sc.node(f.i).y;
  const float xj = sc.node(f.j).x, yj = sc.node(f.j).y;
  const Wide nx = -f.s, ny = f.c;
  const int stride = curveStride(f.L, bend * std::fabs(k), detail);
  beginPolyline(list, xi, yi);
  for (int step = 0; step <= kCurveSteps; step += stride) {
    const Wide t = static_cast<Wide>(step) / kCurveSteps;
    const Wide x = f.L * t;
    const Wide o = at(x) * k;
    addPoint(list, static_cast<float>(xi + (static_cast<Wide>(xj) - xi) * t + nx * o),
             static_cast<float>(yi + (static_cast<Wide>(yj) - yi) * t + ny * o));
  }
  addPoint(list, xj, yj);
}

// The diagrams of a bar with a member load: M the true curve, N and Q
// straight between their end values where their load is uniform, curves
// where it varies.
void loadedDiagrams(DisplayList& list, const Scheme& sc, const CaseResults& r, const DisplaySettings& d, int32_t e,
                    const Frame& f, const MemberLoad& q) {
  const ElementForces* ef = elementForcesOf(r, e);
  const ElementForces none;
  const Along a = alongOf(ef ? *ef : none, f.L);
  const Wide nx = -f.s, ny = f.c;
  if (d.showMomentDiagram > 0) {
    // M'' = a + b x, largest at an end.
    const Wide bend = std::max(std::fabs(a.a), std::fabs(a.a + a.b * f.L));
    addColour(list, 9);
    curve(
        list, sc, f, static_cast<Wide>(d.momentScale) * d.momentSide, [&a](Wide x) { return momentAt(a, x); }, bend,
        d.detail);
  }
  // Q and N: straight between the end values under a uniform load (or
  // none), the curve otherwise.
  // vm the mid value: the parabola's second derivative is 4 (v1 - 2 vm + v2) / L².
  auto linearOrCurve = [&](int colour, Wide fs, bool uniform, Wide v1, Wide vm, Wide v2,
                           Wide (*at)(const Along&, Wide)) {
    addColour(list, colour);
    if (uniform) {
      const Wide a1 = static_cast<float>(v1), a2 = static_cast<float>(v2);
      trapezoid(list, sc, f, nx * a1 * fs, ny * a1 * fs, nx * a2 * fs, ny * a2 * fs);
    } else {
      const Wide bend = f.L > 0 ? std::fabs(4 * (v1 - 2 * vm + v2)) / (f.L * f.L) : INFINITY;
      curve(list, sc, f, fs, [&a, at](Wide x) { return at(a, x); }, bend, d.detail);
    }
  };
  if (d.showShearDiagram > 0) linearOrCurve(14, shearScaleOf(d), q.qy1 == q.qy2, a.q1, a.q, a.q2, shearAt);
  if (d.showAxialDiagram > 0) linearOrCurve(10, axialScaleOf(d), q.qx1 == q.qx2, a.n1, a.n, a.n2, axialAt);
  addColour(list, 15);
}

// The load on a bar: a row of arrows at equal steps whose heads touch the
// bar, each as long as the load there over the length barLoadLength on the
// force scale, and the line through their tails.
void barLoadFigure(DisplayList& list, const Scheme& sc, const DisplaySettings& d, const Frame& f, const MemberLoad& q,
                   Wide loadLength) {
  const Wide fs = orOne(d.forceScale) * loadLength;
  const float xi = sc.node(f.i).x, yi = sc.node(f.i).y;
  const float xj = sc.node(f.j).x, yj = sc.node(f.j).y;
  const Wide nx = -f.s, ny = f.c;
  float tails[kLoadArrowSteps + 1][2];
  // The tails move along the bar and with the load's change.
  const Wide tailStep = std::hypot(f.L * f.c - (static_cast<Wide>(q.qx2) - q.qx1) * f.c * fs -
                                       (static_cast<Wide>(q.qy2) - q.qy1) * nx * fs,
                                   f.L * f.s - (static_cast<Wide>(q.qx2) - q.qx1) * f.s * fs -
                                       (static_cast<Wide>(q.qy2) - q.qy1) * ny * fs) /
                        kLoadArrowSteps;
  const int steps = loadArrowSteps(f.L / kLoadArrowSteps, tailStep, d.detail), every = kLoadArrowSteps / steps;
  for (int step = 0; step <= steps; ++step) {
    const Wide t = static_cast<Wide>(step * every) / kLoadArrowSteps;
    const Wide qx = q.qx1 + (static_cast<Wide>(q.qx2) - q.qx1) * t;
    const Wide qy = q.qy1 + (static_cast<Wide>(q.qy2) - q.qy1) * t;
    const Wide vx = (qx * f.c + qy * nx) * fs, vy = (qx * f.s + qy * ny) * fs;
    const float hx = static_cast<float>(xi + (static_cast<Wide>(xj) - xi) * t);
    const float hy = static_cast<float>(yi + (static_cast<Wide>(yj) - yi) * t);
    tails[step][0] = add(hx, -vx);
    tails[step][1] = add(hy, -vy);
    addArrow(list, tails[step][0], tails[step][1], hx, hy, SizeRule::load, static_cast<double>(std::hypot(vx, vy)));
  }
  beginPolyline(list, tails[0][0], tails[0][1]);
  for (int step = 1; step <= steps; ++step) addPoint(list, tails[step][0], tails[step][1]);
}

// load: the member load of the case shown, none when the bar carries none.
void diagrams(DisplayList& list, const Scheme& sc, const CaseResults& r, const DisplaySettings& d, int32_t e,
              const MemberLoad* load) {
  const Frame f = frameOf(sc, e);
  if (!f.valid) return;
  if (load) {
    loadedDiagrams(list, sc, r, d, e, f, *load);
    return;
  }
  const Wide nx = -f.s, ny = f.c;  // normal, to the left of i -> j
  const Forces forces = forcesOf(r, e);
  if (d.showMomentDiagram > 0) {
    float m1, m2;
    endMoments(sc, r, e, m1, m2);
    const Wide k = static_cast<Wide>(d.momentScale) * d.momentSide;
    addColour(list, 9);
    trapezoid(list, sc, f, nx * (m1 * k), ny * (m1 * k), nx * (m2 * k), ny * (m2 * k));
  }
  if (d.showShearDiagram > 0) {
    const Wide q = static_cast<Wide>(forces.q) * shearScaleOf(d);
    addColour(list, 14);
    trapezoid(list, sc, f, nx * q, ny * q, nx * q, ny * q);
  }
  if (d.showAxialDiagram > 0) {
    const Wide n = static_cast<Wide>(forces.n) * axialScaleOf(d);
    addColour(list, 10);
    trapezoid(list, sc, f, nx * n, ny * n, nx * n, ny * n);
  }
  addColour(list, 15);
}

// The envelope of the diagrams of element e over the results `members`:
// for every diagram switched on two curves, the largest and the smallest
// ordinate over the members at each point, each member's N, Q and M taken
// along the bar from its own end values (exact under its member load).
void envelopeDiagrams(DisplayList& list, const Scheme& sc, const std::vector<CaseResults>& members,
                      const DisplaySettings& d, int32_t e) {
  const Frame f = frameOf(sc, e);
  if (!f.valid || members.empty()) return;
  std::vector<Along> along;
  const ElementForces none;
  for (const CaseResults& m : members) {
    const ElementForces* ef = elementForcesOf(m, e);
    along.push_back(alongOf(ef ? *ef : none, f.L));
  }
  auto both = [&](int colour, Wide k, Wide (*at)(const Along&, Wide)) {
    addColour(list, colour);
    for (const bool largest : {true, false})
      curve(list, sc, f, k, [&](Wide x) {
        Wide v = at(along.front(), x);
        for (const Along& a : along) v = largest ? std::max(v, at(a, x)) : std::min(v, at(a, x));
        return v;
      });
  };
  const Wide fs = orOne(d.forceScale);
  if (d.showMomentDiagram > 0) both(9, static_cast<Wide>(d.momentScale) * d.momentSide, momentAt);
  if (d.showShearDiagram > 0) both(14, fs, shearAt);
  if (d.showAxialDiagram > 0) both(10, fs, axialAt);
  addColour(list, 15);
}

}  // namespace

void nodeFigure(DisplayList& list, const Scheme& s, const CaseResults&, const DisplaySettings& d, int32_t p) {
  if (!s.hasNode(p)) return;
  const float fs = orOne(d.forceScale);
  const float x = s.node(p).x, y = s.node(p).y;
  addMarker(list, x, y);
  const Wide a = atLeast(static_cast<Wide>(loadOf(s, d, p, 1)) * fs, d.leastArrow);
  addArrow(list, x, y, add(x, a), y, SizeRule::load, static_cast<double>(a));
  const Wide b = atLeast(static_cast<Wide>(loadOf(s, d, p, 2)) * fs, d.leastArrow);
  addArrow(list, x, y, x, add(y, b), SizeRule::load, static_cast<double>(b));
  const float m = static_cast<float>(
      atLeast(static_cast<Wide>(loadOf(s, d, p, 3)) * d.momentScale / 2, static_cast<Wide>(d.leastArrow) / 2));
  momentSymbol(list, x, y, m, SizeRule::load);
}

namespace {

// The drawing of element e with its member load (none when it carries
// none) and the length its load arrows stand for, found by the caller: a
// drawing of the whole scheme looks them up once, not once per bar.
void elementFigureWith(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d, int32_t e,
                       const MemberLoad* load, Wide loadLength) {
  const Element& el = s.element(e);
  const int32_t n1 = std::abs(el.start), n2 = std::abs(el.end);
  // An element naming a node outside the scheme (a hand-edited file) is not
  // drawn: there is no point to draw it to.
  if (!validNode(s, n1) || !validNode(s, n2)) return;
  const float S = supportSizeOf(d);
  const float x1 = s.node(n1).x, y1 = s.node(n1).y;
  const float x2 = s.node(n2).x, y2 = s.node(n2).y;
  addColour(list, 15);
  beginPolyline(list, x1, y1);
  addPoint(list, x2, y2);
  if (el.start < 0) hingeMark(list, x1, y1, S);
  if (el.end < 0) hingeMark(list, x2, y2, S);
  if (load) {
    const Frame f = frameOf(s, e);
    if (f.valid && f.L > 0) barLoadFigure(list, s, d, f, *load, loadLength);
  }
  addColour(list, 13, ColourFor::paper);
  const Wide k = orOne(d.displacementScale);
  beginPolyline(list, add(x1, displacementOf(r, n1, 1) * k), add(y1, displacementOf(r, n1, 2) * k));
  addPoint(list, add(x2, displacementOf(r, n2, 1) * k), add(y2, displacementOf(r, n2, 2) * k));
  addColour(list, 15, ColourFor::paper);
  diagrams(list, s, r, d, e, load);
  addColour(list, 15);
}

}  // namespace

void elementFigure(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d, int32_t e) {
  if (e < 1 || e > s.elementCount()) return;
  MemberLoad q;
  const bool isLoaded = barLoadOf(s, d, e, q);
  elementFigureWith(list, s, r, d, e, isLoaded ? &q : nullptr, isLoaded ? barLoadLength(s) : 1);
}

void supportFigure(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d, int32_t k) {
  if (k < 1 || k > s.supportCount()) return;
  const int32_t dof = supportDof(s.support(k));
  const int32_t c = (dof + 2) / 3;
  const int32_t f = dof - 3 * c + 3;
  if (!validNode(s, c)) return;
  const float fs = orOne(d.forceScale);
  const float x = s.node(c).x, y = s.node(c).y;
  const float h = supportSizeOf(d);
  const float l = static_cast<float>(static_cast<Wide>(h) / 2);
  const Wide R = reactionOf(r, k);
  if (f == 1) {
    beginPolyline(list, x, y);
    addPoint(list, add(x, -h), y);
    leaveOutOfExtents(list);
    beginPolyline(list, add(x, -h), add(y, -l));
    addPoint(list, add(x, -h), add(y, l));
    beginPolyline(list, add(x, -h), y, l, true);
    addPoint(list, add(x, -h), y, -l);
    addColour(list, 7, ColourFor::screen);
    const float xs = add(x, -h);
    addArrow(list, xs, y, add(xs, atLeast(R * fs, d.leastArrow)), y);
  } else if (f == 2) {
    beginPolyline(list, x, y);
    addPoint(list, x, add(y, -h));
    leaveOutOfExtents(list);
    beginPolyline(list, add(x, l), add(y, -h));
    addPoint(list, add(x, -l), add(y, -h));
    beginPolyline(list, x, add(y, -h), l, true);
    addPoint(list, x, add(y, -h), -l);
    addColour(list, 7, ColourFor::screen);
    const float ys = add(y, -h);
    addArrow(list, x, ys, x, add(ys, atLeast(R * fs, d.leastArrow)));
  } else {
    beginPolyline(list, x, add(y, -h));
    addPoint(list, add(x, l), add(y, -l));
    addPoint(list, add(x, -l), add(y, l));
    addPoint(list, add(x, -h), y);
    addColour(list, 7, ColourFor::screen);
    const float o = static_cast<float>(atLeast(R * d.momentScale / 2, static_cast<Wide>(d.leastArrow) / 2));
    momentSymbol(list, x, y, o, SizeRule::reactionMoment);
  }
  addColour(list, 15, ColourFor::screen);
}

void schemeFigure(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d) {
  if (d.detail > 0) list.detail = std::max(list.detail, d.detail);
  for (int32_t p = 1; p <= s.nodeCount(); ++p) nodeFigure(list, s, r, d, p);
  // The member loads of the case shown and their arrows' length, once.
  const std::vector<const MemberLoad*> loads = barLoadsByElement(s, d.currentLoadCase);
  const bool anyLoaded = std::any_of(loads.begin(), loads.end(), [](const MemberLoad* q) { return q != nullptr; });
  const Wide loadLength = anyLoaded ? barLoadLength(s) : 1;
  for (int32_t e = 1; e <= s.elementCount(); ++e)
    elementFigureWith(list, s, r, d, e, loads[static_cast<std::size_t>(e)], loadLength);
  for (int32_t k = 1; k <= s.supportCount(); ++k) supportFigure(list, s, r, d, k);
}

std::size_t schemeFigurePoints(const Scheme& s, const DisplaySettings& d) {
  // A node: its mark, two arrows, a moment symbol. An element: its line,
  // two hinge marks, the deformed line, three diagrams; a loaded one the
  // row of arrows and three curves. A support: its symbol and reaction.
  const std::vector<const MemberLoad*> loads = barLoadsByElement(s, d.currentLoadCase);
  const auto loaded = static_cast<std::size_t>(
      std::count_if(loads.begin(), loads.end(), [](const MemberLoad* q) { return q != nullptr; }));
  constexpr std::size_t curvePoints = kCurveSteps + 3, rowPoints = 3 * (kLoadArrowSteps + 1);
  return static_cast<std::size_t>(std::max(0, s.nodeCount())) * 11 +
         static_cast<std::size_t>(std::max(0, s.elementCount())) * 38 + loaded * (rowPoints + 3 * curvePoints) +
         static_cast<std::size_t>(std::max(0, s.supportCount())) * 8;
}

std::vector<CaseResults> envelopeMembers(const Scheme& s, const Results& r) {
  std::vector<CaseResults> all;
  if (s.combinations.empty()) {
    for (int32_t c = 1; c <= s.caseCount(); ++c) all.push_back(caseResultsFor(r, s, c));
  } else {
    for (int32_t k = 1; k <= s.combinationCount(); ++k) all.push_back(combinationResults(s, r, k));
  }
  return all;
}

void envelopeFigure(DisplayList& list, const Scheme& s, const std::vector<CaseResults>& members,
                    const DisplaySettings& d) {
  Scheme bare = s;
  bare.cases.assign(1, LoadCase{});
  bare.combinations.clear();
  fitLoadCases(bare);
  DisplaySettings plain = d;
  plain.currentLoadCase = 1;
  plain.showAxialDiagram = plain.showShearDiagram = plain.showMomentDiagram = 0;
  schemeFigure(list, bare, zeroResults(s), plain);
  for (int32_t e = 1; e <= s.elementCount(); ++e) envelopeDiagrams(list, s, members, d, e);
}

void mechanismFigure(DisplayList& list, const Scheme& s, const Results& res) {
  if (res.state != ResultsState::mechanism || s.nodeCount() < 1) return;
  const std::vector<double>& mode = res.diagnostics.mechanismMode;
  // Component of equation q (from 1); none beyond the mode.
  auto component = [&mode](int32_t q) {
    return q >= 1 && static_cast<std::size_t>(q) <= mode.size() ? mode[static_cast<std::size_t>(q - 1)] : 0.0;
  };
  Wide xmin = s.node(1).x, xmax = xmin, ymin = s.node(1).y, ymax = ymin, largest = 0;
  for (int32_t p = 1; p <= s.nodeCount(); ++p) {
    xmin = std::min<Wide>(xmin, s.node(p).x);
    xmax = std::max<Wide>(xmax, s.node(p).x);
    ymin = std::min<Wide>(ymin, s.node(p).y);
    ymax = std::max<Wide>(ymax, s.node(p).y);
    largest = std::max<Wide>(largest, std::hypot(component(3 * p - 2), component(3 * p - 1)));
  }
  if (!(largest > 0)) return;  // only rotations move: nothing to show in the plane
  Wide size = std::max(xmax - xmin, ymax - ymin);
  if (!(size > 0)) size = 1;
  const Wide scale = size / 10 / largest;
  auto movedX = [&](int32_t p) { return add(s.node(p).x, scale * component(3 * p - 2)); };
  auto movedY = [&](int32_t p) { return add(s.node(p).y, scale * component(3 * p - 1)); };
  addColour(list, 12);
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    const int32_t n1 = refNode(s.element(e).start), n2 = refNode(s.element(e).end);
    if (!validNode(s, n1) || !validNode(s, n2)) continue;
    beginPolyline(list, movedX(n1), movedY(n1));
    addPoint(list, movedX(n2), movedY(n2));
  }
  for (const MovingNode& m : res.diagnostics.mechanism) {
    if (validNode(s, m.node) && (m.directions & (kMovesX | kMovesY))) addMarker(list, movedX(m.node), movedY(m.node));
  }
  addColour(list, 15);
}

// ---- labels ----------------------------------------------------------------------

namespace {

constexpr int16_t kNodeColour = 15, kElementColour = 7;
constexpr int16_t kMomentColour = 9, kShearColour = 14, kAxialColour = 10, kLoadColour = 15;

// What is labelled first keeps its place; what comes later moves, or is
// left out when every place it may take is covered.
enum Priority : int { kSpanExtreme = 0, kDiagramValue = 1, kLoadValue = 2, kNodeNumber = 3, kElementNumber = 4 };

// A box or a line in world coordinates.
struct Box {
  Wide x0, y0, x1, y1;
};
struct Segment {
  Wide ax, ay, bx, by;
};

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Box grown(const Box& b, Wide by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// Whether the segment reaches into the box (its ends clipped to the box
// one axis after the other).
bool crosses(const Segment& s, const Box& b) {
  if (std::max(s.ax, s.bx) < b.x0 || std::min(s.ax, s.bx) > b.x1 || std::max(s.ay, s.by) < b.y0 ||
      std::min(s.ay, s.by) > b.y1)
    return false;
  // Doubles: a label's place needs no more digits, and this is the inner
  // loop of placing.
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(s.bx - s.ax), dy = static_cast<double>(s.by - s.ay);
  auto edge = [&t0, &t1](double p, Wide qw) {  // p t <= q
    const double q = static_cast<double>(qw);
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  return edge(-dx, s.ax - b.x0) && edge(dx, b.x1 - s.ax) && edge(-dy, s.ay - b.y0) && edge(dy, b.y1 - s.ay) &&
         t0 <= t1;
}

// A grid of square cells over the plane: every box or piece of line is
// listed in each cell its bounding box reaches, so two that meet share a
// cell. Whatever is too large or too far out for the grid is kept aside and
// always compared.
struct Grid {
  Wide step = 1;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  std::vector<uint32_t> aside;
};

constexpr long kMaxCellSpan = 16;
constexpr Wide kGridLimit = 1e9L;

// The grid cell of a coordinate. Any rounding will do as long as it is the
// same for every box and never decreasing. Doubles, since the long double
// floor is the larger part of placing a label.
bool cellOf(Wide v, double step, long& cell) {
  const double q = static_cast<double>(v) / step;
  if (!(std::fabs(q) < static_cast<double>(kGridLimit))) return false;
  cell = static_cast<long>(q);
  if (q < static_cast<double>(cell)) --cell;
  return true;
}

bool cellRange(const Grid& g, const Box& b, long& i0, long& j0, long& i1, long& j1) {
  const double step = static_cast<double>(g.step);
  if (!cellOf(b.x0, step, i0) || !cellOf(b.x1, step, i1) || !cellOf(b.y0, step, j0) || !cellOf(b.y1, step, j1))
    return false;
  return i1 >= i0 && j1 >= j0 && i1 - i0 < kMaxCellSpan && j1 - j0 < kMaxCellSpan;
}

uint64_t cellKey(long i, long j) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
}

void enter(Grid& g, const Box& b, uint32_t k) {
  long i0, j0, i1, j1;
  if (!cellRange(g, b, i0, j0, i1, j1)) {
    g.aside.push_back(k);
    return;
  }
  for (long i = i0; i <= i1; ++i)
    for (long j = j0; j <= j1; ++j) {
      std::vector<uint32_t>& cell = g.cells[cellKey(i, j)];
      if (cell.empty() || cell.back() != k) cell.push_back(k);
    }
}

// Calls hit(k) for everything listed where the box reaches, until it
// returns true; true then.
template <class Hit>
bool anyNear(const Grid& g, const Box& b, Hit hit) {
  for (uint32_t k : g.aside)
    if (hit(k)) return true;
  long i0, j0, i1, j1;
  if (!cellRange(g, b, i0, j0, i1, j1)) {
    // A box too large for the grid: everything listed is near it.
    for (const auto& cell : g.cells)
      for (uint32_t k : cell.second)
        if (hit(k)) return true;
    return false;
  }
  for (long i = i0; i <= i1; ++i)
    for (long j = j0; j <= j1; ++j) {
      const auto it = g.cells.find(cellKey(i, j));
      if (it == g.cells.end()) continue;
      for (uint32_t k : it->second)
        if (hit(k)) return true;
    }
  return false;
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

// A label waiting for its place: the places it may take, best first.
struct Wanted {
  int priority;
  Wide weight;  // within a priority the heavier first (a larger value)
  uint32_t order;
  int16_t colour;
  std::string text;
  uint32_t first, count;  // its centres in Labelling::centres
};

struct Labelling {
  Labelling(DisplayList& l, const Scheme& sc, const CaseResults& rs, const DisplaySettings& ds, Cell c)
      : list(l), s(sc), r(rs), d(ds), cell(c) {}
  DisplayList& list;
  const Scheme& s;
  const CaseResults& r;
  const DisplaySettings& d;
  Cell cell;
  Wide gap = 0;  // from a label's anchor line to its box
  Wide pad = 0;  // kept free round every label
  bool clipped = false;
  Box clip{};
  std::vector<Segment> lines;
  Grid lineGrid;
  std::vector<Box> boxes;
  Grid boxGrid;
  std::vector<Wanted> wanted;
  std::vector<std::array<Wide, 2>> centres;
  Wide largestMoment = 0, largestShear = 0, largestAxial = 0, largestLoad = 0, largestLoadMoment = 0;
  Wide loadLength = 1;  // barLoadLength of the scheme, found once
};

bool inClip(const Labelling& L, Wide x, Wide y) {
  return !L.clipped || (x >= L.clip.x0 && x <= L.clip.x1 && y >= L.clip.y0 && y <= L.clip.y1);
}

// The pieces from .. to (of 1 .. n) of the line a-b cut into n that can
// reach the box: those round the part of the line inside it, a piece more
// either way for the rounding (the others fail the crossing test). Kept
// out of addLine, whose loop is the inner one of labelling.
[[gnu::noinline]] void piecesNear(const Box& clip, Wide ax, Wide ay, Wide bx, Wide by, int n, int& from, int& to) {
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
  auto edge = [&t0, &t1](double p, double q) {  // p t <= q
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    return true;
  };
  if (edge(-dx, static_cast<double>(ax - clip.x0)) && edge(dx, static_cast<double>(clip.x1 - ax)) &&
      edge(-dy, static_cast<double>(ay - clip.y0)) && edge(dy, static_cast<double>(clip.y1 - ay)) &&
      std::isfinite(t0) && std::isfinite(t1) && t0 <= t1) {
    from = std::max(1, static_cast<int>(std::floor(t0 * n)) - 1);
    to = std::min(n, static_cast<int>(std::ceil(t1 * n)) + 2);
  }
}

// A line of the figures: clipped to the region labelled, cut into pieces
// no longer than a grid cell and listed where they lie.
void addLine(Labelling& L, Wide ax, Wide ay, Wide bx, Wide by) {
  if (!std::isfinite(static_cast<double>(ax)) || !std::isfinite(static_cast<double>(ay)) ||
      !std::isfinite(static_cast<double>(bx)) || !std::isfinite(static_cast<double>(by)))
    return;
  if (L.clipped) {
    if (std::max(ax, bx) < L.clip.x0 || std::min(ax, bx) > L.clip.x1 || std::max(ay, by) < L.clip.y0 ||
        std::min(ay, by) > L.clip.y1)
      return;
    const Segment whole{ax, ay, bx, by};
    if (!crosses(whole, L.clip)) return;
  }
  const Wide len = std::hypot(bx - ax, by - ay);
  const Wide pieces = std::ceil(len / L.lineGrid.step);
  if (!(pieces <= 4096)) {
    const auto k = static_cast<uint32_t>(L.lines.size());
    L.lines.push_back({ax, ay, bx, by});
    L.lineGrid.aside.push_back(k);
    return;
  }
  const int n = std::max(1, static_cast<int>(pieces));
  // Clipped, only the pieces that can reach the region are cut (a long
  // arrow of a zoomed-in view is thousands of pieces, most far outside).
  int from = 1, to = n;
  if (L.clipped && n > 16) piecesNear(L.clip, ax, ay, bx, by, n, from, to);
  Wide px = from == 1 ? ax : ax + (bx - ax) * (static_cast<Wide>(from - 1) / n);
  Wide py = from == 1 ? ay : ay + (by - ay) * (static_cast<Wide>(from - 1) / n);
  for (int i = from; i <= to; ++i) {
    const Wide t = static_cast<Wide>(i) / n;
    const Wide qx = i == n ? bx : ax + (bx - ax) * t, qy = i == n ? by : ay + (by - ay) * t;
    const Segment piece{px, py, qx, qy};
    if (!L.clipped || crosses(piece, L.clip)) {
      const auto k = static_cast<uint32_t>(L.lines.size());
      L.lines.push_back(piece);
      enter(L.lineGrid, {std::min(px, qx), std::min(py, qy), std::max(px, qx), std::max(py, qy)}, k);
    }
    px = qx;
    py = qy;
  }
}

// The inside of an M figure (the bar from its first point to its last, the
// outline between), which a report picture hatches: ordinates every half
// cell, so that no label stands in it.
void addFilling(Labelling& L, const DisplayList& l, const DisplayItem& it) {
  const WorldPoint& a = pointOf(l, it, 0);
  const WorldPoint& b = pointOf(l, it, it.count - 1);
  const Wide bl = std::hypot(static_cast<Wide>(b.x) - a.x, static_cast<Wide>(b.y) - a.y);
  const Wide step = L.cell.h / 2;
  if (!(bl > step) || !std::isfinite(static_cast<double>(bl)) || bl / step > 100000) return;
  const Wide ex = (static_cast<Wide>(b.x) - a.x) / bl, ey = (static_cast<Wide>(b.y) - a.y) / bl;
  auto along = [&](const WorldPoint& p) { return (p.x - a.x) * ex + (p.y - a.y) * ey; };
  uint32_t k = 0;
  for (Wide s = step; s < bl; s += step) {
    // The outline's piece over s (the outline runs along the bar).
    for (uint32_t tries = 0; tries + 1 < it.count; ++tries, k = (k + 1) % (it.count - 1)) {
      const WorldPoint& u = pointOf(l, it, k);
      const WorldPoint& v = pointOf(l, it, k + 1);
      const Wide su = along(u), sv = along(v);
      if (su == sv || s < std::min(su, sv) || s > std::max(su, sv)) continue;
      const Wide t = (s - su) / (sv - su);
      addLine(L, a.x + ex * s, a.y + ey * s, u.x + (static_cast<Wide>(v.x) - u.x) * t,
              u.y + (static_cast<Wide>(v.y) - u.y) * t);
      break;
    }
  }
}

// Every line the figures drew before the labels: bars, diagrams, loads,
// supports, reactions, node marks (as points). A deformed line the picture
// does not draw is left out.
void collectLines(Labelling& L, std::size_t items, bool deformedHidden) {
  const DisplayList& l = L.list;
  int16_t colour = 15;
  for (std::size_t n = 0; n < items; ++n) {
    const DisplayItem& it = l.items[n];
    if (it.kind == ItemKind::colour) {
      if (colourApplies(it, false)) colour = it.colour;
      continue;
    }
    if (it.outOfPlane || it.kind == ItemKind::text || it.kind == ItemKind::bounds) continue;
    if ((deformedHidden && colour == 13) || it.count == 0) continue;
    auto at = [&](uint32_t k) { return pointOf(l, it, k); };
    if (L.clipped) {
      // An item wholly outside the region labelled adds nothing.
      float x0 = at(0).x, x1 = x0, y0 = at(0).y, y1 = y0;
      const uint32_t n = it.kind == ItemKind::arrow ? 2 : it.kind == ItemKind::marker ? 1 : it.count;
      for (uint32_t k = 1; k < n; ++k) {
        x0 = std::min(x0, at(k).x), x1 = std::max(x1, at(k).x);
        y0 = std::min(y0, at(k).y), y1 = std::max(y1, at(k).y);
      }
      if (x1 < L.clip.x0 || x0 > L.clip.x1 || y1 < L.clip.y0 || y0 > L.clip.y1) continue;
    }
    switch (it.kind) {
      case ItemKind::polyline:
      case ItemKind::polygon:
        for (uint32_t k = 1; k < it.count; ++k) addLine(L, at(k - 1).x, at(k - 1).y, at(k).x, at(k).y);
        if (it.kind == ItemKind::polygon && it.count > 1)
          addLine(L, at(it.count - 1).x, at(it.count - 1).y, at(0).x, at(0).y);
        if (it.count == 1) addLine(L, at(0).x, at(0).y, at(0).x, at(0).y);
        if (colour == kMomentColour && it.kind == ItemKind::polyline && it.count >= 3) addFilling(L, l, it);
        break;
      case ItemKind::marker: addLine(L, at(0).x, at(0).y, at(0).x, at(0).y); break;
      case ItemKind::arrow: addLine(L, at(0).x, at(0).y, at(1).x, at(1).y); break;
      default: break;
    }
  }
}

// Whether a label box there keeps clear of every line and every label
// placed so far.
bool freeAt(const Labelling& L, const Box& b) {
  if (L.clipped && !overlaps(b, L.clip)) return false;
  const Box near = grown(b, L.pad);
  if (anyNear(L.boxGrid, near, [&](uint32_t k) { return overlaps(L.boxes[k], near); })) return false;
  return !anyNear(L.lineGrid, near, [&](uint32_t k) { return crosses(L.lines[k], near); });
}

void want(Labelling& L, int priority, Wide weight, int16_t colour, std::string text, const Wide (*centres)[2],
          int count) {
  if (text.empty() || count < 1) return;
  const auto first = static_cast<uint32_t>(L.centres.size());
  for (int i = 0; i < count; ++i) L.centres.push_back({centres[i][0], centres[i][1]});
  L.wanted.push_back(Wanted{priority, weight, static_cast<uint32_t>(L.wanted.size()), colour, std::move(text), first,
                            static_cast<uint32_t>(count)});
}

// Labels are drawn only where they can be read: beside a bar at least this
// many character heights long.
constexpr Wide kLegibleBar = 2;

// Node numbers go up-right of the node, else round it.
void nodeLabel(Labelling& L, int32_t p) {
  std::string text = std::to_string(p);
  const Wide x = L.s.node(p).x, y = L.s.node(p).y;
  if (!inClip(L, x, y)) return;
  constexpr Wide kDirections[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  Wide centres[40][2];
  int n = 0;
  for (int ring = 0; ring < 5; ++ring) {
    for (const auto& dir : kDirections) {
      const Wide len = std::hypot(dir[0], dir[1]);
      const Wide ux = dir[0] / len, uy = dir[1] / len;
      const Wide r = reach(ux, uy, text.size(), L.cell) + L.gap + L.cell.h * Wide{1.2} * ring;
      centres[n][0] = x + ux * r;
      centres[n][1] = y + uy * r;
      ++n;
    }
  }
  want(L, kNodeNumber, 0, kNodeColour, std::move(text), centres, n);
}

// The frame of element e: end nodes, length, unit direction and left normal.
struct Bar {
  int32_t i, j;
  Wide L, cx, cy, nx, ny;
};

bool barOf(const Scheme& s, int32_t e, Bar& b) {
  const Frame f = frameOf(s, e);
  if (!f.valid || !(f.L > 0)) return false;
  b = Bar{f.i, f.j, f.L, f.c, f.s, -f.s, f.c};
  return true;
}

// Element numbers in parentheses beside the middle of the bar, on either
// side, moving along it when that place is taken.
void elementLabel(Labelling& L, int32_t e, const Bar& b) {
  std::string text = "(" + std::to_string(e) + ")";
  const Wide mx = (static_cast<Wide>(L.s.node(b.i).x) + L.s.node(b.j).x) / 2;
  const Wide my = (static_cast<Wide>(L.s.node(b.i).y) + L.s.node(b.j).y) / 2;
  Wide centres[66][2];
  int n = 0;
  const Wide room = b.L / 2 - reach(b.cx, b.cy, text.size(), L.cell);
  for (int row = 0; row < 3; ++row)
  for (int step : {0, 1, 2, 4, 8, 16}) {
    const Wide along = L.cell.h * Wide{1.5} * step;
    if (step > 0 && along > room) break;
    for (int side : {-1, 1}) {
      for (int way : {1, -1}) {
        if (step == 0 && way == -1) continue;
        const Wide ux = side * b.nx, uy = side * b.ny;
        const Wide r = reach(ux, uy, text.size(), L.cell) + L.gap + L.cell.h * Wide{1.2} * row;
        centres[n][0] = mx + b.cx * along * way + ux * r;
        centres[n][1] = my + b.cy * along * way + uy * r;
        ++n;
      }
    }
  }
  want(L, kElementNumber, 0, kElementColour, std::move(text), centres, n);
}

// A value of a diagram whose ordinate is `ordinate` at the start of the
// bar and `far` at its end (signed, along the left normal), written beyond
// the diagram's outer edge: at one end (`at` 0 the start, 1 the end),
// first just inside the bar from its node and then further along it, or
// (`at` 0.5) at the middle and then either way from it; a second row
// further out.
void diagramValue(Labelling& L, int priority, Wide weight, int16_t colour, float value, Wide ordinate, Wide far,
                  Wide at, const Bar& b) {
  std::string text = valueLabelText(value);
  const Wide sAt = b.L * at;
  const Wide oAt = ordinate + (far - ordinate) * at;
  const Wide side = oAt < 0 ? -1 : oAt > 0 ? 1 : (far + ordinate < 0 ? -1 : 1);
  const Wide ox = side * b.nx, oy = side * b.ny;  // outward
  const Wide along = reach(b.cx, b.cy, text.size(), L.cell) + L.gap;
  const Wide out = reach(ox, oy, text.size(), L.cell) + L.gap;
  const Wide x0 = L.s.node(b.i).x, y0 = L.s.node(b.i).y;
  Wide centres[20][2];
  int n = 0;
  for (int row = 0; row < 2; ++row)
    for (int step = 0; step < 10 && n < 20; ++step) {
      Wide s;
      if (at == 0) {
        s = along + L.cell.h * Wide{1.3} * step;
        if (s > b.L / 2 && step > 0) break;
        s = std::min(s, b.L / 2);
      } else if (at == 1) {
        s = b.L - along - L.cell.h * Wide{1.3} * step;
        if (s < b.L / 2 && step > 0) break;
        s = std::max(s, b.L / 2);
      } else {
        const Wide shift = L.cell.h * Wide{1.3} * ((step + 1) / 2) * (step % 2 ? 1 : -1);
        s = sAt + shift;
        if ((s < along || s > b.L - along) && step > 0) break;
      }
      const Wide o = ordinate + (far - ordinate) * (s / b.L);  // the ordinate there
      // Beyond whichever is further out there: the outer edge or the bar.
      const Wide edge = side * o > 0 ? o : 0;
      const Wide r = out + (row == 0 ? 0 : L.cell.h * Wide{1.2});
      centres[n][0] = x0 + b.cx * s + b.nx * edge + ox * r;
      centres[n][1] = y0 + b.cy * s + b.ny * edge + oy * r;
      ++n;
    }
  want(L, priority, weight, colour, std::move(text), centres, n);
}

// A value that is only the rounding noise of the solution beside the
// largest of its kind over the scheme is labelled 0.
float neat(float v, Wide largestOfKind) {
  return std::fabs(static_cast<Wide>(v)) < largestOfKind * Wide{1e-5} ? 0.0f : v;
}

Wide share(Wide v, Wide largest) { return largest > 0 ? std::fabs(v) / largest : 0; }

// The end values of N and Q: at mid-length on a bar loaded at its nodes
// only (the same at both ends), the ends' own on a loaded bar.
struct EndForces {
  float n1 = 0, n2 = 0, q1 = 0, q2 = 0;
};
EndForces endForcesOf(const CaseResults& r, int32_t e, bool exact) {
  const Forces f = forcesOf(r, e);
  const ElementForces* ef = elementForcesOf(r, e);
  if (!exact || !ef) return {f.n, f.n, f.q, f.q};
  return {static_cast<float>(ef->n1), static_cast<float>(ef->n2), static_cast<float>(ef->q1),
          static_cast<float>(ef->q2)};
}

void findLargest(Labelling& L) {
  for (int32_t e = 1; e <= L.s.elementCount(); ++e) {
    MemberLoad q;
    const bool exact = barLoadOf(L.s, L.d, e, q);
    float m1 = 0, m2 = 0;
    endMoments(L.s, L.r, e, m1, m2, exact);
    const EndForces f = endForcesOf(L.r, e, exact);
    L.largestMoment = std::max({L.largestMoment, std::fabs(Wide{m1}), std::fabs(Wide{m2})});
    L.largestShear = std::max({L.largestShear, std::fabs(Wide{f.q1}), std::fabs(Wide{f.q2})});
    L.largestAxial = std::max({L.largestAxial, std::fabs(Wide{f.n1}), std::fabs(Wide{f.n2})});
    const ElementForces* ef = exact ? elementForcesOf(L.r, e) : nullptr;
    if (ef)
      L.largestMoment = std::max({L.largestMoment, std::fabs(static_cast<Wide>(static_cast<float>(ef->mMax.value))),
                                  std::fabs(static_cast<Wide>(static_cast<float>(ef->mMin.value)))});
  }
  for (int32_t p = 1; p <= L.s.nodeCount(); ++p) {
    L.largestLoad = std::max({L.largestLoad, std::fabs(Wide{loadOf(L.s, L.d, p, 1)}),
                              std::fabs(Wide{loadOf(L.s, L.d, p, 2)})});
    L.largestLoadMoment = std::max(L.largestLoadMoment, std::fabs(Wide{loadOf(L.s, L.d, p, 3)}));
  }
  for (int32_t k = 1; k <= L.s.supportCount(); ++k) {
    const bool moment = supportDirection(supportDof(L.s.support(k))) == 3;
    Wide& largest = moment ? L.largestLoadMoment : L.largestLoad;
    largest = std::max(largest, std::fabs(Wide{reactionOf(L.r, k)}));
  }
}

// The extreme of M inside the span of a loaded bar: a stroke from the bar
// to the curve where it lies, and its value with its distance from the
// start node beyond the curve.
void spanExtreme(Labelling& L, int32_t e, const Bar& b) {
  const ElementForces* ef = elementForcesOf(L.r, e);
  if (!ef) return;
  const Wide k = static_cast<Wide>(L.d.momentScale) * L.d.momentSide;
  const Wide inside = b.L * Wide{1e-6};
  for (const Extreme* x : {&ef->mMax, &ef->mMin}) {
    if (!(x->x > inside && x->x < b.L - inside)) continue;
    if (x == &ef->mMin && ef->mMin == ef->mMax) break;
    const float value = neat(static_cast<float>(x->value), L.largestMoment);
    if (value == 0) continue;
    const Wide bx = L.s.node(b.i).x + b.cx * x->x, by = L.s.node(b.i).y + b.cy * x->x;
    const Wide o = static_cast<Wide>(value) * k;
    const float tx = static_cast<float>(bx + b.nx * o), ty = static_cast<float>(by + b.ny * o);
    addColour(L.list, kMomentColour);
    beginPolyline(L.list, static_cast<float>(bx), static_cast<float>(by));
    addPoint(L.list, tx, ty);
    addLine(L, bx, by, tx, ty);
    std::string text = valueLabelText(value) + " x=" + valueLabelText(static_cast<float>(x->x));
    const Wide side = o < 0 ? -1 : 1;
    const Wide ox = side * b.nx, oy = side * b.ny;
    const Wide out = reach(ox, oy, text.size(), L.cell) + L.gap;
    Wide centres[10][2];
    int n = 0;
    for (int row = 0; row < 2; ++row)
      for (int step : {0, 1, -1, 2, -2}) {
        const Wide along = L.cell.h * Wide{1.3} * step;
        const Wide r = out + (row == 0 ? 0 : L.cell.h * Wide{1.2});
        centres[n][0] = tx + b.cx * along + ox * r;
        centres[n][1] = ty + b.cy * along + oy * r;
        ++n;
      }
    want(L, kSpanExtreme, share(value, L.largestMoment), kMomentColour, std::move(text), centres, n);
  }
}

// The intensity of the load on a bar beside the tails of its arrows: one
// value for a uniform load, the start and end values for a varying one.
void loadIntensity(Labelling& L, const MemberLoad& q, const Bar& b) {
  const Wide fs = orOne(L.d.forceScale) * L.loadLength;
  const bool across = q.qy1 != 0 || q.qy2 != 0;
  const float v1 = across ? q.qy1 : q.qx1, v2 = across ? q.qy2 : q.qx2;
  std::string text = v1 == v2 ? valueLabelText(v1) : valueLabelText(v1) + "..." + valueLabelText(v2);
  const Wide mx = (static_cast<Wide>(L.s.node(b.i).x) + L.s.node(b.j).x) / 2;
  const Wide my = (static_cast<Wide>(L.s.node(b.i).y) + L.s.node(b.j).y) / 2;
  const Wide qx = (static_cast<Wide>(q.qx1) + q.qx2) / 2, qy = (static_cast<Wide>(q.qy1) + q.qy2) / 2;
  // The tail of the middle arrow, and away from the bar beyond it.
  const Wide vx = (qx * b.cx + qy * b.nx) * fs, vy = (qx * b.cy + qy * b.ny) * fs;
  const Wide side = qy > 0 ? -1 : 1;
  const Wide ox = side * b.nx, oy = side * b.ny;
  const Wide out = reach(ox, oy, text.size(), L.cell) + L.gap;
  Wide centres[10][2];
  int n = 0;
  for (int row = 0; row < 2; ++row)
    for (int step : {0, 1, -1, 2, -2}) {
      const Wide along = L.cell.h * Wide{1.3} * step * 2;
      const Wide r = out + (row == 0 ? 0 : L.cell.h * Wide{1.2});
      centres[n][0] = mx - vx + b.cx * along + ox * r;
      centres[n][1] = my - vy + b.cy * along + oy * r;
      ++n;
    }
  want(L, kLoadValue, 1, kLoadColour, std::move(text), centres, n);
}

void diagramValues(Labelling& L, int32_t e, const Bar& b) {
  const DisplaySettings& d = L.d;
  MemberLoad load;
  const bool exact = barLoadOf(L.s, d, e, load);
  const EndForces f = endForcesOf(L.r, e, exact);
  if (exact) loadIntensity(L, load, b);
  // Only the end values and the extreme inside the span; one value for a
  // diagram that is the same all along; none for a diagram of zeros.
  auto ends = [&](int16_t colour, float v1, float v2, Wide k, Wide largest) {
    const Wide a1 = static_cast<Wide>(v1) * k, a2 = static_cast<Wide>(v2) * k;
    if (v1 == v2) {
      if (v1 != 0) diagramValue(L, kDiagramValue, share(v1, largest), colour, v1, a1, a2, Wide{0.5}, b);
      return;
    }
    if (v1 != 0) diagramValue(L, kDiagramValue, share(v1, largest), colour, v1, a1, a2, 0, b);
    if (v2 != 0) diagramValue(L, kDiagramValue, share(v2, largest), colour, v2, a1, a2, 1, b);
  };
  if (d.showMomentDiagram > 0) {
    float m1 = 0, m2 = 0;
    endMoments(L.s, L.r, e, m1, m2, exact);
    ends(kMomentColour, neat(m1, L.largestMoment), neat(m2, L.largestMoment),
         static_cast<Wide>(d.momentScale) * d.momentSide, L.largestMoment);
    if (exact) spanExtreme(L, e, b);
  }
  if (d.showShearDiagram > 0)
    ends(kShearColour, neat(f.q1, L.largestShear), neat(f.q2, L.largestShear), shearScaleOf(d), L.largestShear);
  if (d.showAxialDiagram > 0)
    ends(kAxialColour, neat(f.n1, L.largestAxial), neat(f.n2, L.largestAxial), axialScaleOf(d), L.largestAxial);
}

// The value of an arrow from (x, y) along (ux, uy) for `length`: beyond its
// head, else beside its shaft on either side.
void arrowValue(Labelling& L, float value, Wide x, Wide y, Wide ux, Wide uy, Wide length, Wide largest) {
  if (value == 0 || !(length > 0)) return;
  std::string text = valueLabelText(value);
  const Wide hx = x + ux * length, hy = y + uy * length;
  const Wide beyond = reach(ux, uy, text.size(), L.cell) + L.gap;
  const Wide px = -uy, py = ux;  // across the shaft
  const Wide aside = reach(px, py, text.size(), L.cell) + L.gap + length / 16;
  const Wide mx = x + ux * length / 2, my = y + uy * length / 2;
  Wide centres[23][2] = {{hx + ux * beyond, hy + uy * beyond},
                         {mx + px * aside, my + py * aside},
                         {mx - px * aside, my - py * aside}};
  int n = 3;
  // Further out beyond the head, and to either side of that line.
  for (int ring = 0; ring < 4; ++ring)
    for (int across : {0, 1, -1, 2, -2}) {
      if (ring == 0 && across == 0) continue;
      const Wide r = beyond + L.cell.h * Wide{1.2} * ring, o = L.cell.h * Wide{1.2} * across;
      centres[n][0] = hx + ux * r + px * o;
      centres[n][1] = hy + uy * r + py * o;
      ++n;
    }
  want(L, kLoadValue, share(value, largest), kLoadColour, std::move(text), centres, n);
}

// The value of a moment symbol of half-length m at (x, y): right or left of
// its upper or lower arrow, else above or below it.
void momentValue(Labelling& L, float value, Wide x, Wide y, Wide m, Wide largest) {
  if (value == 0) return;
  std::string text = valueLabelText(value);
  const Wide v = std::fabs(m);
  const Wide side = reach(1, 0, text.size(), L.cell) + L.gap + v;
  const Wide up = reach(0, 1, text.size(), L.cell) + L.gap + v + v / 8;
  const Wide centres[6][2] = {{x + side, y + v}, {x - side, y + v}, {x + side, y - v},
                              {x - side, y - v}, {x, y + up},       {x, y - up}};
  want(L, kLoadValue, share(value, largest), kLoadColour, std::move(text), centres, 6);
}

// The loads of node p as its figure draws them, and their values.
void loadValues(Labelling& L, int32_t p) {
  const DisplaySettings& d = L.d;
  const Wide x = L.s.node(p).x, y = L.s.node(p).y;
  if (!inClip(L, x, y)) return;
  const Wide fs = orOne(d.forceScale);
  for (int dir : {1, 2}) {
    const float v = loadOf(L.s, d, p, dir);
    const Wide a = atLeast(static_cast<Wide>(v) * fs, d.leastArrow);
    const Wide u = a < 0 ? -1 : 1;
    arrowValue(L, v, x, y, dir == 1 ? u : 0, dir == 2 ? u : 0, std::fabs(a), L.largestLoad);
  }
  const float mz = loadOf(L.s, d, p, 3);
  momentValue(L, mz, x, y, atLeast(static_cast<Wide>(mz) * d.momentScale / 2, static_cast<Wide>(d.leastArrow) / 2),
              L.largestLoadMoment);
}

// The reaction of support record k beside its arrow or symbol.
void reactionValue(Labelling& L, int32_t k) {
  const DisplaySettings& d = L.d;
  const int32_t dof = supportDof(L.s.support(k));
  const int32_t c = (dof + 2) / 3, f = dof - 3 * c + 3;
  if (!validNode(L.s, c)) return;
  const Wide x = L.s.node(c).x, y = L.s.node(c).y;
  if (!inClip(L, x, y)) return;
  const float R = neat(reactionOf(L.r, k), f == 3 ? L.largestLoadMoment : L.largestLoad);
  const Wide h = supportSizeOf(d), fs = orOne(d.forceScale);
  if (f == 3) {
    momentValue(L, R, x, y, atLeast(static_cast<Wide>(R) * d.momentScale / 2, static_cast<Wide>(d.leastArrow) / 2),
                L.largestLoadMoment);
    return;
  }
  const Wide a = atLeast(static_cast<Wide>(R) * fs, d.leastArrow);
  const Wide u = a < 0 ? -1 : 1;
  if (f == 1)
    arrowValue(L, R, x - h, y, u, 0, std::fabs(a), L.largestLoad);
  else
    arrowValue(L, R, x, y - h, 0, u, std::fabs(a), L.largestLoad);
}

// The longest bar at every node (0 for a node without one).
std::vector<Wide> longestBars(const Scheme& s) {
  std::vector<Wide> longest(static_cast<std::size_t>(std::max(0, s.nodeCount())), 0);
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    const Frame f = frameOf(s, e);
    if (!f.valid) continue;
    for (int32_t p : {f.i, f.j}) {
      Wide& l = longest[static_cast<std::size_t>(p - 1)];
      l = std::max(l, f.L);
    }
  }
  return longest;
}

// Every label at the first of its places that keeps clear of the lines and
// of the labels placed before it, most important first; a label with no
// such place is left out. Then they are added to the list, each in its
// colour.
void placeAll(Labelling& L) {
  std::vector<uint32_t> order(L.wanted.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&L](uint32_t a, uint32_t b) {
    const Wanted &x = L.wanted[a], &y = L.wanted[b];
    if (x.priority != y.priority) return x.priority < y.priority;
    return x.weight > y.weight;
  });
  struct Placed {
    uint32_t wanted;
    Box box;
  };
  std::vector<Placed> placed;
  for (uint32_t i : order) {
    const Wanted& w = L.wanted[i];
    for (uint32_t c = 0; c < w.count; ++c) {
      const auto& centre = L.centres[w.first + c];
      const Box b = boxAt(centre[0], centre[1], w.text.size(), L.cell);
      if (!freeAt(L, b)) continue;
      const auto k = static_cast<uint32_t>(L.boxes.size());
      L.boxes.push_back(b);
      enter(L.boxGrid, b, k);
      placed.push_back({i, b});
      break;
    }
  }
  // In the order they were asked for, so that the list reads as before:
  // node numbers, element numbers and values grouped by their colours.
  std::sort(placed.begin(), placed.end(), [&L](const Placed& a, const Placed& b) {
    const Wanted &x = L.wanted[a.wanted], &y = L.wanted[b.wanted];
    if (x.colour != y.colour) return x.colour < y.colour;
    return x.order < y.order;
  });
  int16_t colour = -1;
  for (const Placed& p : placed) {
    const Wanted& w = L.wanted[p.wanted];
    if (w.colour != colour) addColour(L.list, w.colour);
    colour = w.colour;
    addText(L.list, TextItem{w.text, p.box.x0, p.box.y0, L.cell.w, L.cell.h});
  }
}

}  // namespace

float shownLength(const Scheme& s, int32_t e) {
  if (e < 1 || e > s.elementCount()) return 0;
  return static_cast<float>(frameOf(s, e).L);
}

void shownEndMoments(const Scheme& s, const CaseResults& shown, int32_t loadCase, int32_t e, float& m1, float& m2) {
  m1 = m2 = 0;
  if (e < 1 || e > s.elementCount()) return;
  DisplaySettings d;
  d.currentLoadCase = loadCase;
  MemberLoad q;
  endMoments(s, shown, e, m1, m2, barLoadOf(s, d, e, q));
}

std::string valueLabelText(float v) {
  if (!std::isfinite(v)) return "?";
  if (v == 0) return "0";
  const double a = std::fabs(static_cast<double>(v));
  const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(a))), 0, 9);
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, decimals);
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0" || s.empty()) s = "0";
  return s;
}

void labelFigure(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d, LabelCell c) {
  if (!(c.charHeight > 0) || !std::isfinite(c.charHeight)) return;
  // The first cell measure runs along the text, the second across it.
  Labelling L(list, s, r, d,
              Cell{c.charHeight, c.charWidth > 0 && std::isfinite(c.charWidth) ? Wide{c.charWidth} : Wide{c.charHeight}});
  L.gap = L.cell.h * Wide{0.5};
  L.pad = L.cell.h * Wide{0.3};
  L.lineGrid.step = L.boxGrid.step = std::max(L.cell.w, L.cell.h) * Wide{1.5};
  if (c.clipX1 > c.clipX0 && c.clipY1 > c.clipY0) {
    L.clipped = true;
    L.clip = {c.clipX0, c.clipY0, c.clipX1, c.clipY1};
  }
  const std::size_t figures = list.items.size();
  if (c.avoidX1 > c.avoidX0 && c.avoidY1 > c.avoidY0) {
    const Box avoid{c.avoidX0, c.avoidY0, c.avoidX1, c.avoidY1};
    L.boxes.push_back(avoid);
    enter(L.boxGrid, avoid, 0);
  }
  findLargest(L);
  L.loadLength = barLoadLength(s);
  const Wide legible = L.cell.h * kLegibleBar;
  const std::vector<Wide> longest = longestBars(s);
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    Bar b{};
    if (!barOf(s, e, b) || b.L < legible) continue;
    if (L.clipped && !crosses(Segment{s.node(b.i).x, s.node(b.i).y, s.node(b.j).x, s.node(b.j).y}, L.clip)) continue;
    diagramValues(L, e, b);
    elementLabel(L, e, b);
  }
  // A node among bars too short to be read gets neither its number nor the
  // values of its loads and reactions.
  auto readable = [&](int32_t p) {
    const Wide l = longest[static_cast<std::size_t>(p - 1)];
    return l == 0 || l >= legible;
  };
  for (int32_t p = 1; p <= s.nodeCount(); ++p) {
    if (!readable(p)) continue;
    nodeLabel(L, p);
    loadValues(L, p);
  }
  for (int32_t k = 1; k <= s.supportCount(); ++k) {
    const int32_t p = (supportDof(s.support(k)) + 2) / 3;
    if (!validNode(s, p) || readable(p)) reactionValue(L, k);
  }
  // The lines of the figures are wanted only when there is a label to keep
  // off them.
  if (!L.wanted.empty()) collectLines(L, figures, c.deformedHidden);
  placeAll(L);
  addColour(list, 15);
}
