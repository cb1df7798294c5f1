/*
 * Turns linearly varying loads along a bar into equivalent nodal loads and, once displacements
 * have given end forces, recovers the normal force, shear and moment along the bar. Loading and
 * recovery both go through memberNodalLoads, so what is added to the load vector is taken off
 * again with the same hinge treatment. The recovery paths describe a bar by its start values and
 * load intensities, integrate from there in long double, and sample the result into stations.
 * Combinations sum start values and intensities first and search for the moment extremes
 * afterwards, because the extremes of separate cases lie at different points.
 */
#include "frameplan/analysis/member_loads.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "frameplan/analysis/element_stiffness.h"

namespace {

using Wide = long double;

// The integrals of a linear intensity from 0 to x: the load (once) and its
// moment about x (twice).
Wide once(Wide q1, Wide q2, Wide L, Wide x) { return q1 * x + (q2 - q1) * x * x / (2 * L); }
// The load at a distance t from the start acts about x with the arm x - t, hence the halves and
// sixths. With q1 = q2 = 3 and x = 2 the load is 6 and its moment 6. Both integrals divide by L,
// so a bar without a length must not get here.
Wide twice(Wide q1, Wide q2, Wide L, Wide x) { return q1 * x * x / 2 + (q2 - q1) * x * x * x / (6 * L); }

// The intensities of a bar's load: one case's, or a factored sum of them.
struct Intensity {
  // qx acts along the bar and qy across it; 1 is the value at the start and 2 at the end.
  Wide qx1 = 0, qy1 = 0, qx2 = 0, qy2 = 0;
  Intensity() = default;
  explicit Intensity(const MemberLoad& q) : qx1(q.qx1), qy1(q.qy1), qx2(q.qx2), qy2(q.qy2) {}
};
// The test is against exact zero, so a factored sum counts as unloaded only when its terms cancel
// completely.
bool loaded(const Intensity& q) { return q.qx1 != 0 || q.qy1 != 0 || q.qx2 != 0 || q.qy2 != 0; }

// The forces at a distance x from the start, built from the start values alone. The signs tie them
// together: qx reduces N, qy increases Q, and Q is the slope of M, which is what lets zeroShear
// find the extremes of M.
struct Curve {
  Wide L = 0, n1 = 0, q1 = 0, m1 = 0;
  Intensity w;
  Wide n(Wide x) const { return n1 - once(w.qx1, w.qx2, L, x); }
  Wide q(Wide x) const { return q1 + once(w.qy1, w.qy2, L, x); }
  Wide m(Wide x) const { return m1 + q1 * x + twice(w.qy1, w.qy2, L, x); }
};

// The points inside the bar where Q = 0: Q1 + qy1·x + (qy2 - qy1)·x²/2L.
std::vector<Wide> zeroShear(const Curve& c) {
  // Solves a·x² + b·x + k = 0. For L = 3, qy1 = 0, qy2 = 6 and Q1 = -1 this is x² - 1 = 0: t = -1,
  // the roots are 1 and -1, and only 1 lies inside the bar.
  std::vector<Wide> xs;
  const Wide a = (c.w.qy2 - c.w.qy1) / (2 * c.L), b = c.w.qy1, k = c.q1;
  if (a == 0) {
    // A constant shear gives no point even when it is zero throughout: the moment is then level
    // and the ends already hold its extremes.
    if (b != 0) xs.push_back(-k / b);
  } else {
    const Wide d = b * b - 4 * a * k;
    if (d >= 0) {
      const Wide r = std::sqrt(d);
      // b and r are added with the same sign; the second root comes from the product of the roots,
      // k/a. t is zero only when b and k both are, which leaves the root 0, dropped below as an
      // end.
      const Wide t = -(b + (b >= 0 ? r : -r)) / 2;  // no cancellation
      if (t != 0) xs.push_back(k / t);
      xs.push_back(t / a);
    }
  }
  std::vector<Wide> inside;
  for (Wide x : xs)
    if (x > 0 && x < c.L) inside.push_back(x);
  return inside;
}

// Samples the curve into stations ordered by x and picks the largest and smallest moment. `ends`
// is passed separately because its values may differ from the curve's by rounding, or be set to
// exactly zero at a hinge.
ElementForces fromCurve(const Curve& c, const WideEnds& ends) {
  ElementForces f;
  const Wide half = c.L / 2;
  f.n = static_cast<double>(c.n(half));
  f.q = static_cast<double>(c.q(half));
  f.m = static_cast<double>(c.m(half));
  f.n1 = static_cast<double>(ends.n1);
  f.q1 = static_cast<double>(ends.q1);
  f.m1 = static_cast<double>(ends.m1);
  f.n2 = static_cast<double>(ends.n2);
  f.q2 = static_cast<double>(ends.q2);
  f.m2 = static_cast<double>(ends.m2);
  const std::vector<Wide> extremes = zeroShear(c);
  // At most the ends, the middle, two extremes and 19 points between.
  std::array<Wide, 32> xs;
  std::size_t count = 0;
  for (Wide x : {Wide{0}, half, c.L}) xs[count++] = x;
  for (Wide x : extremes) xs[count++] = x;
  // Without a load N and Q are constant and M is a straight line, so the ends and the middle
  // describe it fully.
  if (loaded(c.w))
    for (int k = 1; k < 20; ++k) xs[count++] = c.L * k / 20;
  // std::unique drops only equal neighbours, so the points must be sorted first.
  std::sort(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(count));
  count = static_cast<std::size_t>(std::unique(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(count)) - xs.begin());
  std::array<bool, 32> extreme{};
  f.stations.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Wide x = xs[k];
    // Exact comparison works here because these points were copied unchanged from `extremes`. The
    // flag shares its index with the station pushed in the same pass.
    extreme[k] = x == 0 || x == c.L || std::find(extremes.begin(), extremes.end(), x) != extremes.end();
    Station s{static_cast<double>(x), static_cast<double>(c.n(x)), static_cast<double>(c.q(x)),
              static_cast<double>(c.m(x))};
    // The ends as the end forces give them (the same values, without the
    // rounding of the way along the bar).
    if (x == 0) s = Station{0, f.n1, f.q1, f.m1};
    if (x == c.L) s = Station{static_cast<double>(c.L), f.n2, f.q2, f.m2};
    if (x == half) s = Station{static_cast<double>(half), f.n, f.q, f.m};
    f.stations.push_back(s);
  }
  // M can peak only at an end or where Q = 0, so the points in between are skipped. The strict
  // comparisons keep the point nearest the start when values tie.
  f.mMax = f.mMin = Extreme{0, f.m1};
  for (std::size_t k = 0; k < f.stations.size(); ++k) {
    const Station& s = f.stations[k];
    if (!extreme[k]) continue;
    if (s.m > f.mMax.value) f.mMax = Extreme{s.x, s.m};
    if (s.m < f.mMin.value) f.mMin = Extreme{s.x, s.m};
  }
  return f;
}

// Leaves L untouched when the element has no usable geometry; callers must check the result before
// evaluating a Curve.
bool lengthOf(const Scheme& s, int e, Wide& L) {
  WideGeometry g;
  if (!elementGeometryWide(s, e, g)) return false;
  L = g.length;
  return true;
}

}  // namespace

// Returns, in the bar's own axes, the force along, the force across and the moment at the start,
// then the same three at the end. A hinged end gets no moment; its share is passed on to the
// remaining components.
std::array<Wide, 6> memberNodalLoads(const MemberLoad& q, Wide L, bool startHinge, bool endHinge) {
  const Wide x1 = q.qx1, x2 = q.qx2, y1 = q.qy1, y2 = q.qy2;
  // The work-equivalent loads of a linear intensity on a bar with both ends
  // held: along it the simple shares, across it the cubic shape functions.
  std::array<Wide, 6> f = {L * (2 * x1 + x2) / 6,       L * (7 * y1 + 3 * y2) / 20, L * L * (3 * y1 + 2 * y2) / 60,
                           L * (x1 + 2 * x2) / 6,       L * (3 * y1 + 7 * y2) / 20, -L * L * (2 * y1 + 3 * y2) / 60};
  if (!startHinge && !endHinge) return f;
  // The bending stiffness (EI = 1) on y1, θ1, y2, θ2; a released rotation
  // r takes its load to the others: f_i -= k_ir / k_rr · f_r.
  const Wide k[4][4] = {{12 / (L * L * L), 6 / (L * L), -12 / (L * L * L), 6 / (L * L)},
                        {6 / (L * L), 4 / L, -6 / (L * L), 2 / L},
                        {-12 / (L * L * L), -6 / (L * L), 12 / (L * L * L), -6 / (L * L)},
                        {6 / (L * L), 2 / L, -6 / (L * L), 4 / L}};
  Wide b[4] = {f[1], f[2], f[4], f[5]};
  if (startHinge && endHinge) {
    // Both rotations: the 2 x 2 system of rows 1 and 3.
    const Wide det = k[1][1] * k[3][3] - k[1][3] * k[3][1];
    // The two rotations affect each other, so they are released together and not one after the
    // other. For y1 = 0 and y2 = q the shares across become qL/6 and qL/3, those of a simply
    // supported bar.
    const Wide r1 = (b[1] * k[3][3] - k[1][3] * b[3]) / det;
    const Wide r3 = (k[1][1] * b[3] - k[3][1] * b[1]) / det;
    b[0] -= k[0][1] * r1 + k[0][3] * r3;
    b[2] -= k[2][1] * r1 + k[2][3] * r3;
    b[1] = b[3] = 0;
  } else {
    const int r = startHinge ? 1 : 3;
    // t is taken before the loop because the loop also changes b[r]. A uniform q with the start
    // hinged gives t = qL³/48, and the loads become 3qL/8 and 5qL/8 across with -qL²/8 at the end.
    const Wide t = b[r] / k[r][r];
    for (int i = 0; i < 4; ++i) b[i] -= k[i][r] * t;
    // The subtraction already cancels this entry up to rounding; the assignment makes it exactly
    // zero.
    b[r] = 0;
  }
  f[1] = b[0];
  f[2] = b[1];
  f[4] = b[2];
  f[5] = b[3];
  return f;
}

// Adds to what `load` already holds, so several records on one element accumulate. A case number
// out of range adds nothing.
void addMemberLoads(const Scheme& s, int32_t c, WideVector& load) {
  if (c < 1 || c > s.caseCount()) return;
  for (const MemberLoad& q : s.loadCase(c).memberLoads) {
    if (q.element < 1 || q.element > s.elementCount() || !loaded(q)) continue;
    WideGeometry g;
    if (!elementGeometryWide(s, q.element, g)) continue;
    const Element& el = s.element(q.element);
    const auto f = memberNodalLoads(q, g.length, el.start < 0, el.end < 0);
    const int nodes[2] = {g.n1, g.n2};
    for (int k = 0; k < 2; ++k) {
      const Wide fx = f[3 * k], fy = f[3 * k + 1];
      // Turns the bar's own components into global ones; the moment needs no turning. `load` is
      // indexed from 1, so node 2 takes entries 4, 5 and 6.
      load[static_cast<std::size_t>(3 * nodes[k] - 2)] += g.c * fx - g.s * fy;
      load[static_cast<std::size_t>(3 * nodes[k] - 1)] += g.s * fx + g.c * fy;
      load[static_cast<std::size_t>(3 * nodes[k])] += f[3 * k + 2];
    }
  }
}

// u holds the forces due to the displacements alone, with N and Q constant along the bar. For a
// uniform q between fully held ends u is zero and the result is Q = -qL/2 and +qL/2, with M =
// qL²/12 at both ends.
WideEnds memberEndForces(const Scheme& s, int32_t c, int e, const WideForces& u) {
  WideEnds ends{u.n, u.q, u.m1, u.n, u.q, u.m2};
  const MemberLoad q = memberLoadOf(s, c, e);
  Wide L = 0;
  if (!loaded(q) || !lengthOf(s, e, L)) return ends;
  const Element& el = s.element(e);
  // End forces = stiffness·displacements - the nodal loads of the member
  // load, in the signs of the report (the start's turned).
  const auto f = memberNodalLoads(q, L, el.start < 0, el.end < 0);
  ends.n1 += f[0];
  ends.q1 -= f[1];
  ends.m1 += f[2];
  ends.n2 -= f[3];
  ends.q2 += f[4];
  ends.m2 -= f[5];
  // A hinge carries no moment; this removes the rounding left from the sum.
  if (el.start < 0) ends.m1 = 0;
  if (el.end < 0) ends.m2 = 0;
  return ends;
}

ElementForces elementResults(const Scheme& s, int32_t c, int e, const WideForces& u) {
  Curve k;
  const WideEnds ends = memberEndForces(s, c, e, u);
  // Without a length there is nothing to integrate over: the given values are reported as they are
  // and no stations are made.
  if (!lengthOf(s, e, k.L)) {
    ElementForces f;
    f.n = f.n1 = f.n2 = static_cast<double>(u.n);
    f.q = f.q1 = f.q2 = static_cast<double>(u.q);
    f.m1 = static_cast<double>(u.m1);
    f.m2 = static_cast<double>(u.m2);
    f.m = static_cast<double>(u.m);
    return f;
  }
  k.w = Intensity(memberLoadOf(s, c, e));
  k.n1 = ends.n1;
  k.q1 = ends.q1;
  k.m1 = ends.m1;
  ElementForces f = fromCurve(k, ends);
  // An unloaded bar keeps the mid values of the end forces as they were.
  if (!loaded(k.w)) {
    f.n = static_cast<double>(u.n);
    f.q = static_cast<double>(u.q);
    f.m = static_cast<double>(u.m);
    // The middle station was stored with this same conversion of L/2 to double, so the equality
    // finds it.
    for (Station& st : f.stations)
      if (st.x == static_cast<double>(k.L / 2)) st = Station{st.x, f.n, f.q, f.m};
  }
  return f;
}

// Rebuilds the whole bar from its mid values by running the curve's integrals backwards to the
// start. With L = 4, a uniform qy = 3, q = 0 and m = -6: q1 = 0 - 6 = -6 and m1 = -6 + 12 - 6 = 0.
ElementForces elementResultsFromMid(const Scheme& s, int32_t c, int e, double n, double q, double m) {
  Curve k;
  if (!lengthOf(s, e, k.L)) {
    ElementForces f;
    f.n = f.n1 = f.n2 = n;
    f.q = f.q1 = f.q2 = q;
    f.m = f.m1 = f.m2 = m;
    return f;
  }
  k.w = Intensity(memberLoadOf(s, c, e));
  const Wide half = k.L / 2;
  k.n1 = n + once(k.w.qx1, k.w.qx2, k.L, half);
  k.q1 = q - once(k.w.qy1, k.w.qy2, k.L, half);
  // Uses k.q1, which must therefore be set first.
  k.m1 = m - k.q1 * half - twice(k.w.qy1, k.w.qy2, k.L, half);
  WideEnds ends{k.n1, k.q1, k.m1, k.n(k.L), k.q(k.L), k.m(k.L)};
  const Element& el = s.element(e);
  if (el.start < 0) ends.m1 = 0;
  if (el.end < 0) ends.m2 = 0;
  ElementForces f = fromCurve(k, ends);
  f.n = n;
  f.q = q;
  f.m = m;
  return f;
}

namespace {

// The summed curve of the terms: start values and intensities factored
// and added; the end and mid values summed as the cases give them.
struct Combined {
  Curve curve;
  WideEnds ends;
  Wide n = 0, q = 0, m = 0;
  bool length = false;
};

// Each term must point to forces of this same element e. With no usable length curve.L stays 0, so
// callers check `length` before evaluating the curve.
Combined combined(const Scheme& s, int e, const std::vector<CaseTerm>& terms) {
  Combined k;
  k.length = lengthOf(s, e, k.curve.L);
  for (const CaseTerm& t : terms) {
    const Wide f = t.factor;
    const ElementForces& g = *t.forces;
    const Intensity w(memberLoadOf(s, t.loadCase, e));
    k.curve.n1 += f * g.n1;
    k.curve.q1 += f * g.q1;
    k.curve.m1 += f * g.m1;
    k.curve.w.qx1 += f * w.qx1;
    k.curve.w.qy1 += f * w.qy1;
    k.curve.w.qx2 += f * w.qx2;
    k.curve.w.qy2 += f * w.qy2;
    k.ends.n1 += f * g.n1;
    k.ends.q1 += f * g.q1;
    k.ends.m1 += f * g.m1;
    k.ends.n2 += f * g.n2;
    k.ends.q2 += f * g.q2;
    k.ends.m2 += f * g.m2;
    k.n += f * g.n;
    k.q += f * g.q;
    k.m += f * g.m;
  }
  return k;
}

}  // namespace

ElementForces combinedElementResults(const Scheme& s, int e, const std::vector<CaseTerm>& terms) {
  const Combined k = combined(s, e, terms);
  ElementForces f;
  // Stations and moment extremes are found anew on the summed curve, not added up from the cases.
  if (k.length) f = fromCurve(k.curve, k.ends);
  f.n = static_cast<double>(k.n);
  f.q = static_cast<double>(k.q);
  f.m = static_cast<double>(k.m);
  if (!k.length) {
    f.n1 = static_cast<double>(k.ends.n1);
    f.q1 = static_cast<double>(k.ends.q1);
    f.m1 = static_cast<double>(k.ends.m1);
    f.n2 = static_cast<double>(k.ends.n2);
    f.q2 = static_cast<double>(k.ends.q2);
    f.m2 = static_cast<double>(k.ends.m2);
    return f;
  }
  for (Station& st : f.stations)
    if (st.x == static_cast<double>(k.curve.L / 2)) st = Station{st.x, f.n, f.q, f.m};
  return f;
}

// Gives the combination at points chosen by the caller, one station per entry of xs in the same
// order. The ends and the middle take the summed case values, so they agree with
// combinedElementResults; without a length every point gets the start values.
std::vector<Station> combinedStations(const Scheme& s, int e, const std::vector<CaseTerm>& terms,
                                      const std::vector<double>& xs) {
  const Combined k = combined(s, e, terms);
  const Curve& c = k.curve;
  std::vector<Station> out;
  out.reserve(xs.size());
  for (double x : xs) {
    if (x == 0 || !k.length)
      out.push_back(Station{x, static_cast<double>(k.ends.n1), static_cast<double>(k.ends.q1),
                            static_cast<double>(k.ends.m1)});
    else if (x == static_cast<double>(c.L))
      out.push_back(Station{x, static_cast<double>(k.ends.n2), static_cast<double>(k.ends.q2),
                            static_cast<double>(k.ends.m2)});
    else if (x == static_cast<double>(c.L / 2))
      out.push_back(Station{x, static_cast<double>(k.n), static_cast<double>(k.q), static_cast<double>(k.m)});
    else
      out.push_back(Station{x, static_cast<double>(c.n(x)), static_cast<double>(c.q(x)), static_cast<double>(c.m(x))});
  }
  return out;
}
