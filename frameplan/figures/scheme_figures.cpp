#include "frameplan/figures/scheme_figures.h"

#include "frameplan/analysis/combinations.h"

#include <algorithm>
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
// drawn as a curve from node i to node j over a loaded bar.
template <class At>
void curve(DisplayList& list, const Scheme& sc, const Frame& f, Wide k, At at) {
  const float xi = sc.node(f.i).x, yi = sc.node(f.i).y;
  const float xj = sc.node(f.j).x, yj = sc.node(f.j).y;
  const Wide nx = -f.s, ny = f.c;
  beginPolyline(list, xi, yi);
  for (int step = 0; step <= kCurveSteps; ++step) {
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
  const Wide fs = orOne(d.forceScale);
  if (d.showMomentDiagram > 0) {
    addColour(list, 9);
    curve(list, sc, f, static_cast<Wide>(d.momentScale) * d.momentSide, [&a](Wide x) { return momentAt(a, x); });
  }
  if (d.showShearDiagram > 0) {
    addColour(list, 14);
    if (q.qy1 == q.qy2) {
      const Wide q1 = static_cast<float>(a.q1), q2 = static_cast<float>(a.q2);
      trapezoid(list, sc, f, nx * q1 * fs, ny * q1 * fs, nx * q2 * fs, ny * q2 * fs);
    } else {
      curve(list, sc, f, fs, [&a](Wide x) { return shearAt(a, x); });
    }
  }
  if (d.showAxialDiagram > 0) {
    addColour(list, 10);
    if (q.qx1 == q.qx2) {
      const Wide n1 = static_cast<float>(a.n1), n2 = static_cast<float>(a.n2);
      trapezoid(list, sc, f, nx * n1 * fs, ny * n1 * fs, nx * n2 * fs, ny * n2 * fs);
    } else {
      curve(list, sc, f, fs, [&a](Wide x) { return axialAt(a, x); });
    }
  }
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
  for (int step = 0; step <= kLoadArrowSteps; ++step) {
    const Wide t = static_cast<Wide>(step) / kLoadArrowSteps;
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
  for (int step = 1; step <= kLoadArrowSteps; ++step) addPoint(list, tails[step][0], tails[step][1]);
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
  const float fs = orOne(d.forceScale);
  const Forces forces = forcesOf(r, e);
  if (d.showMomentDiagram > 0) {
    float m1, m2;
    endMoments(sc, r, e, m1, m2);
    const Wide k = static_cast<Wide>(d.momentScale) * d.momentSide;
    addColour(list, 9);
    trapezoid(list, sc, f, nx * (m1 * k), ny * (m1 * k), nx * (m2 * k), ny * (m2 * k));
  }
  if (d.showShearDiagram > 0) {
    const Wide q = static_cast<Wide>(forces.q) * fs;
    addColour(list, 14);
    trapezoid(list, sc, f, nx * q, ny * q, nx * q, ny * q);
  }
  if (d.showAxialDiagram > 0) {
    const Wide n = static_cast<Wide>(forces.n) * fs;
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
  const Wide a = static_cast<Wide>(loadOf(s, d, p, 1)) * fs;
  addArrow(list, x, y, add(x, a), y, SizeRule::load, static_cast<double>(a));
  const Wide b = static_cast<Wide>(loadOf(s, d, p, 2)) * fs;
  addArrow(list, x, y, x, add(y, b), SizeRule::load, static_cast<double>(b));
  const float m = static_cast<float>(static_cast<Wide>(loadOf(s, d, p, 3)) * d.momentScale / 2);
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
    addArrow(list, xs, y, add(xs, R * fs), y);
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
    addArrow(list, x, ys, x, add(ys, R * fs));
  } else {
    beginPolyline(list, x, add(y, -h));
    addPoint(list, add(x, l), add(y, -l));
    addPoint(list, add(x, -l), add(y, l));
    addPoint(list, add(x, -h), y);
    addColour(list, 7, ColourFor::screen);
    const float o = static_cast<float>(R * d.momentScale / 2);
    momentSymbol(list, x, y, o, SizeRule::reactionMoment);
  }
  addColour(list, 15, ColourFor::screen);
}

void schemeFigure(DisplayList& list, const Scheme& s, const CaseResults& r, const DisplaySettings& d) {
  for (int32_t p = 1; p <= s.nodeCount(); ++p) nodeFigure(list, s, r, d, p);
  // The member loads of the case shown and their arrows' length, once.
  const std::vector<const MemberLoad*> loads = barLoadsByElement(s, d.currentLoadCase);
  const bool anyLoaded = std::any_of(loads.begin(), loads.end(), [](const MemberLoad* q) { return q != nullptr; });
  const Wide loadLength = anyLoaded ? barLoadLength(s) : 1;
  for (int32_t e = 1; e <= s.elementCount(); ++e)
    elementFigureWith(list, s, r, d, e, loads[static_cast<std::size_t>(e)], loadLength);
  for (int32_t k = 1; k <= s.supportCount(); ++k) supportFigure(list, s, r, d, k);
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

// A label's box in world coordinates.
struct Box {
  Wide x0, y0, x1, y1;
};

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// The boxes of the labels placed so far, found through a grid of square
// cells: a box is listed in every cell it reaches, so a box that covers
// another shares a cell with it. Boxes too large or too far out for the
// grid are kept aside and always compared.
struct Placed {
  std::vector<Box> boxes;
  std::vector<uint32_t> aside;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  Wide step = 1;
};

constexpr long kMaxCellSpan = 16;
constexpr Wide kGridLimit = 1e9L;

// The grid cell of a coordinate. Any rounding will do as long as it is the
// same for every box and never decreasing: two boxes that overlap then
// share a cell. Doubles, since the long double floor is the larger part of
// placing a label.
bool cellOf(Wide v, double step, long& cell) {
  const double q = static_cast<double>(v) / step;
  if (!(std::fabs(q) < static_cast<double>(kGridLimit))) return false;
  cell = static_cast<long>(q);
  if (q < static_cast<double>(cell)) --cell;
  return true;
}

bool cellRange(const Placed& pl, const Box& b, long& i0, long& j0, long& i1, long& j1) {
  const double step = static_cast<double>(pl.step);
  if (!cellOf(b.x0, step, i0) || !cellOf(b.x1, step, i1) || !cellOf(b.y0, step, j0) || !cellOf(b.y1, step, j1))
    return false;
  return i1 >= i0 && j1 >= j0 && i1 - i0 < kMaxCellSpan && j1 - j0 < kMaxCellSpan;
}

uint64_t cellKey(long i, long j) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
}

bool freePlace(const Placed& pl, const Box& b) {
  long i0, j0, i1, j1;
  if (!cellRange(pl, b, i0, j0, i1, j1)) {
    for (const Box& o : pl.boxes)
      if (overlaps(o, b)) return false;
    return true;
  }
  for (uint32_t k : pl.aside)
    if (overlaps(pl.boxes[k], b)) return false;
  for (long i = i0; i <= i1; ++i)
    for (long j = j0; j <= j1; ++j) {
      const auto it = pl.cells.find(cellKey(i, j));
      if (it == pl.cells.end()) continue;
      for (uint32_t k : it->second)
        if (overlaps(pl.boxes[k], b)) return false;
    }
  return true;
}

void place(Placed& pl, const Box& b) {
  const auto k = static_cast<uint32_t>(pl.boxes.size());
  pl.boxes.push_back(b);
  long i0, j0, i1, j1;
  if (!cellRange(pl, b, i0, j0, i1, j1)) {
    pl.aside.push_back(k);
    return;
  }
  for (long i = i0; i <= i1; ++i)
    for (long j = j0; j <= j1; ++j) pl.cells[cellKey(i, j)].push_back(k);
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

struct Labelling {
  DisplayList& list;
  const Scheme& s;
  const CaseResults& r;
  const DisplaySettings& d;
  Cell cell;
  Placed placed;
  Wide largestMoment = 0, largestShear = 0, largestAxial = 0;
};

// Places the text at the first candidate centre that covers no label placed
// before (the first candidate when none is free).
void placeText(Labelling& L, const std::string& text, const Wide (*centres)[2], int count) {
  if (text.empty() || count < 1) return;
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    if (freePlace(L.placed, boxAt(centres[i][0], centres[i][1], text.size(), L.cell))) {
      chosen = i;
      break;
    }
  }
  const Box b = boxAt(centres[chosen][0], centres[chosen][1], text.size(), L.cell);
  place(L.placed, b);
  addText(L.list, TextItem{text, b.x0, b.y0, L.cell.w, L.cell.h});
}

// Node numbers go up-right of the node, else round it.
void nodeLabel(Labelling& L, int32_t p) {
  const std::string text = std::to_string(p);
  const Wide x = L.s.node(p).x, y = L.s.node(p).y;
  constexpr Wide kDirections[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  Wide centres[16][2];
  int n = 0;
  for (int ring = 1; ring <= 2; ++ring) {
    for (const auto& dir : kDirections) {
      const Wide len = std::hypot(dir[0], dir[1]);
      const Wide ux = dir[0] / len, uy = dir[1] / len;
      const Wide r = reach(ux, uy, text.size(), L.cell) + L.cell.h * (ring == 1 ? Wide{0.3} : Wide{1.5});
      centres[n][0] = x + ux * r;
      centres[n][1] = y + uy * r;
      ++n;
    }
  }
  addColour(L.list, kNodeColour);
  placeText(L, text, centres, n);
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

// Element numbers in parentheses beside the middle of the bar, on the side
// away from positive diagram ordinates first.
void elementLabel(Labelling& L, int32_t e, const Bar& b) {
  const std::string text = "(" + std::to_string(e) + ")";
  const Wide mx = (static_cast<Wide>(L.s.node(b.i).x) + L.s.node(b.j).x) / 2;
  const Wide my = (static_cast<Wide>(L.s.node(b.i).y) + L.s.node(b.j).y) / 2;
  Wide centres[12][2];
  int n = 0;
  for (int step = 0; step < 3; ++step) {
    const Wide along = L.cell.h * Wide{1.5} * step;
    for (int side : {-1, 1}) {
      for (int way : {1, -1}) {
        if (step == 0 && way == -1) continue;
        const Wide ux = side * b.nx, uy = side * b.ny;
        const Wide r = reach(ux, uy, text.size(), L.cell) + L.cell.h * Wide{0.3};
        centres[n][0] = mx + b.cx * along * way + ux * r;
        centres[n][1] = my + b.cy * along * way + uy * r;
        ++n;
      }
    }
  }
  addColour(L.list, kElementColour);
  placeText(L, text, centres, n);
}

// The value at one end of a diagram whose ordinate there is `ordinate`
// (signed, along the left normal) and `far` at the other end. The label
// stands beyond the diagram's outer edge, just inside the bar from its
// node, and moves further along the bar when that place is taken.
void endValue(Labelling& L, float value, Wide ordinate, Wide far, bool atStart, const Bar& b) {
  const std::string text = valueLabelText(value);
  const int32_t node = atStart ? b.i : b.j;
  const Wide ex = atStart ? b.cx : -b.cx, ey = atStart ? b.cy : -b.cy;  // into the bar
  const Wide side = ordinate < 0 ? -1 : ordinate > 0 ? 1 : (far < 0 ? -1 : 1);
  const Wide ox = side * b.nx, oy = side * b.ny;  // outward
  const Wide first = reach(ex, ey, text.size(), L.cell) + L.cell.h * Wide{0.3};
  const Wide out = reach(ox, oy, text.size(), L.cell) + L.cell.h * Wide{0.3};
  Wide centres[8][2];
  int n = 0;
  for (int step = 0; step < 8; ++step) {
    Wide s = first + L.cell.h * Wide{1.3} * step;
    if (s > b.L / 2 && step > 0) break;
    s = std::min(s, b.L / 2);
    const Wide t = s / b.L;
    const Wide a = ordinate + (far - ordinate) * t;  // ordinate at s
    centres[n][0] = L.s.node(node).x + ex * s + b.nx * a + ox * out;
    centres[n][1] = L.s.node(node).y + ey * s + b.ny * a + oy * out;
    ++n;
  }
  placeText(L, text, centres, n);
}

// A value that is only the rounding noise of the solution beside the
// largest of its kind over the scheme is labelled 0.
float neat(float v, Wide largestOfKind) {
  return std::fabs(static_cast<Wide>(v)) < largestOfKind * Wide{1e-5} ? 0.0f : v;
}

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
    beginPolyline(L.list, static_cast<float>(bx), static_cast<float>(by));
    addPoint(L.list, tx, ty);
    const std::string text = valueLabelText(value) + " x=" + valueLabelText(static_cast<float>(x->x));
    const Wide side = o < 0 ? -1 : 1;
    const Wide ox = side * b.nx, oy = side * b.ny;
    const Wide out = reach(ox, oy, text.size(), L.cell) + L.cell.h * Wide{0.3};
    Wide centres[5][2];
    int n = 0;
    for (int step : {0, 1, -1, 2, -2}) {
      const Wide along = L.cell.h * Wide{1.3} * step;
      centres[n][0] = tx + b.cx * along + ox * out;
      centres[n][1] = ty + b.cy * along + oy * out;
      ++n;
    }
    placeText(L, text, centres, n);
  }
}

// The intensity of the load on a bar beside the tails of its arrows: one
// value for a uniform load, the start and end values for a varying one.
void loadIntensity(Labelling& L, const MemberLoad& q, const Bar& b) {
  const Wide fs = orOne(L.d.forceScale) * barLoadLength(L.s);
  const bool across = q.qy1 != 0 || q.qy2 != 0;
  const float v1 = across ? q.qy1 : q.qx1, v2 = across ? q.qy2 : q.qx2;
  const std::string text = v1 == v2 ? valueLabelText(v1) : valueLabelText(v1) + "..." + valueLabelText(v2);
  const Wide mx = (static_cast<Wide>(L.s.node(b.i).x) + L.s.node(b.j).x) / 2;
  const Wide my = (static_cast<Wide>(L.s.node(b.i).y) + L.s.node(b.j).y) / 2;
  const Wide qx = (static_cast<Wide>(q.qx1) + q.qx2) / 2, qy = (static_cast<Wide>(q.qy1) + q.qy2) / 2;
  // The tail of the middle arrow, and away from the bar beyond it.
  const Wide vx = (qx * b.cx + qy * b.nx) * fs, vy = (qx * b.cy + qy * b.ny) * fs;
  const Wide side = qy > 0 ? -1 : 1;
  const Wide ox = side * b.nx, oy = side * b.ny;
  const Wide out = reach(ox, oy, text.size(), L.cell) + L.cell.h * Wide{0.3};
  Wide centres[5][2];
  int n = 0;
  for (int step : {0, 1, -1, 2, -2}) {
    const Wide along = L.cell.h * Wide{1.3} * step * 2;
    centres[n][0] = mx - vx + b.cx * along + ox * out;
    centres[n][1] = my - vy + b.cy * along + oy * out;
    ++n;
  }
  addColour(L.list, kLoadColour);
  placeText(L, text, centres, n);
}

void diagramValues(Labelling& L, int32_t e, const Bar& b) {
  const DisplaySettings& d = L.d;
  MemberLoad load;
  const bool exact = barLoadOf(L.s, d, e, load);
  const EndForces f = endForcesOf(L.r, e, exact);
  const float fs = orOne(d.forceScale);
  if (exact) loadIntensity(L, load, b);
  if (d.showMomentDiagram > 0) {
    float m1 = 0, m2 = 0;
    endMoments(L.s, L.r, e, m1, m2, exact);
    m1 = neat(m1, L.largestMoment);
    m2 = neat(m2, L.largestMoment);
    const Wide k = static_cast<Wide>(d.momentScale) * d.momentSide;
    addColour(L.list, kMomentColour);
    endValue(L, m1, m1 * k, m2 * k, true, b);
    endValue(L, m2, m2 * k, m1 * k, false, b);
    if (exact) spanExtreme(L, e, b);
  }
  if (d.showShearDiagram > 0) {
    const float q1 = neat(f.q1, L.largestShear), q2 = neat(f.q2, L.largestShear);
    const Wide a1 = static_cast<Wide>(q1) * fs, a2 = static_cast<Wide>(q2) * fs;
    addColour(L.list, kShearColour);
    endValue(L, q1, a1, a2, true, b);
    endValue(L, q2, a2, a1, false, b);
  }
  if (d.showAxialDiagram > 0) {
    const float n1 = neat(f.n1, L.largestAxial), n2 = neat(f.n2, L.largestAxial);
    const Wide a1 = static_cast<Wide>(n1) * fs, a2 = static_cast<Wide>(n2) * fs;
    addColour(L.list, kAxialColour);
    endValue(L, n1, a1, a2, true, b);
    endValue(L, n2, a2, a1, false, b);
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
  Labelling L{list, s, r, d,
              Cell{c.charHeight, c.charWidth > 0 && std::isfinite(c.charWidth) ? Wide{c.charWidth} : Wide{c.charHeight}},
              {}};
  L.placed.step = std::max(L.cell.w, L.cell.h) * 4;
  findLargest(L);
  // Diagram values first: they belong to a fixed place on their figure,
  // while the numbers can move round their node or bar.
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    Bar b{};
    if (barOf(s, e, b)) diagramValues(L, e, b);
  }
  for (int32_t e = 1; e <= s.elementCount(); ++e) {
    Bar b{};
    if (barOf(s, e, b)) elementLabel(L, e, b);
  }
  for (int32_t p = 1; p <= s.nodeCount(); ++p) nodeLabel(L, p);
  addColour(list, 15);
}
