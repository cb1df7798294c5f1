/*
 * Sets the size of a scheme against the largest values to be drawn on it. automaticScales measures
 * the extent of the nodes, gathers the largest absolute value of each kind and divides a fixed
 * share of the extent by it. envelopeScales runs that once per member and keeps the smallest scale
 * of each kind.
 */
#include "frameplan/figures/auto_scales.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frameplan/figures/scheme_figures.h"


namespace {

// A scale that makes `largest` about `target` long, or `keep` when there is
// nothing to show or the result would not be a usable float.
float scaleFor(long double target, long double largest, float keep) {
  // The negated comparison turns away NaN along with zero. With target 1 and largest 20 the scale
  // is 0.05.
  if (!(largest > 0) || !std::isfinite(static_cast<double>(largest))) return keep;
  const long double s = target / largest;
  // These limits lie well inside the range of float, so the cast can neither overflow nor give 0.
  if (!(s > 0) || s > 1e30L || s < 1e-30L) return keep;
  return static_cast<float>(s);
}

// Values that are not finite are passed over, so a single one cannot spoil the maximum.
void widen(long double& largest, long double v) {
  if (std::isfinite(static_cast<double>(v))) largest = std::max(largest, std::fabs(v));
}

}  // namespace

// Results are read at the node, support or element number minus one with no length check here, so
// they must belong to the same scheme.
AutoScales automaticScales(const Scheme& m, const CaseResults& shown, const DisplaySettings& d) {
  AutoScales a{d.forceScale, d.momentScale, d.displacementScale, d.supportSize};
  const int nodes = m.nodeCount();
  if (nodes == 0) return a;
  long double xmin = m.node(1).x, xmax = m.node(1).x, ymin = m.node(1).y, ymax = m.node(1).y;
  for (int p = 2; p <= nodes; ++p) {
    xmin = std::min<long double>(xmin, m.node(p).x);
    xmax = std::max<long double>(xmax, m.node(p).x);
    ymin = std::min<long double>(ymin, m.node(p).y);
    ymax = std::max<long double>(ymax, m.node(p).y);
  }
  const long double extent = std::max(xmax - xmin, ymax - ymin);
  if (!(extent > 0) || !std::isfinite(static_cast<double>(extent))) return a;

  // The values as they are shown: rounded to float.
  auto f = [](double v) { return static_cast<float>(v); };
  const int32_t c = d.currentLoadCase;
  long double force = 0, moment = 0, displacement = 0, shear = 0, axial = 0;
  for (int p = 1; p <= nodes; ++p) {
    const auto& u = shown.displacements[static_cast<std::size_t>(p - 1)];
    widen(force, nodalLoadOf(m, c, p, 1));
    widen(force, nodalLoadOf(m, c, p, 2));
    widen(moment, nodalLoadOf(m, c, p, 3));
    // A displacement of less than 1e-12 of the extent, far below what the
    // float coordinates resolve (1e-7 of it), is the rounding of the
    // solution, not a deformation.
    for (int d = 0; d < 2; ++d)
      if (std::fabs(static_cast<long double>(f(u[static_cast<std::size_t>(d)]))) > extent * 1e-12L)
        widen(displacement, f(u[static_cast<std::size_t>(d)]));
  }
  for (int s = 1; s <= m.supportCount(); ++s) {
    // Direction 3 is a moment and is measured with the moments, the other directions with the
    // forces.
    const int direction = supportDirection(supportDof(m.support(s)));
    widen(direction == 3 ? moment : force, f(shown.reactions[static_cast<std::size_t>(s - 1)]));
  }
  // Indexed by the element number itself, unlike the results, which start at 0.
  const std::vector<const MemberLoad*> barLoads = barLoadsByElement(m, c);
  long double loadLength = 0;  // found at the first loaded bar
  for (int e = 1; e <= m.elementCount(); ++e) {
    const ElementForces& fe = shown.elements[static_cast<std::size_t>(e - 1)];
    const float q = f(fe.q), mid = f(fe.m);
    widen(force, f(fe.n));
    widen(force, q);
    widen(axial, f(fe.n));
    widen(shear, q);
    widen(moment, mid);
    // End moments M -+ Q*L/2.
    const int i = refNode(m.element(e).start), j = refNode(m.element(e).end);
    // Without two valid end nodes there is no length to work with; the bar's N, Q and M have
    // already been counted above.
    if (i < 1 || i > nodes || j < 1 || j > nodes) continue;
    const long double L = std::hypot(static_cast<long double>(m.node(j).x) - m.node(i).x,
                                     static_cast<long double>(m.node(j).y) - m.node(i).y);
    // With q 6, L 4 and mid 5, half is 12 and the end moments are -7 and 17, so 17 counts.
    const long double half = static_cast<long double>(q) * L / 2;
    widen(moment, mid - half);
    widen(moment, mid + half);
    // A bar with a member load: its end values, its extremes of M and the
    // arrows of the load.
    if (!barLoads[static_cast<std::size_t>(e)]) continue;
    const MemberLoad& ml = *barLoads[static_cast<std::size_t>(e)];
    for (double v : {fe.n1, fe.n2, fe.q1, fe.q2}) widen(force, f(v));
    for (double v : {fe.n1, fe.n2}) widen(axial, f(v));
    for (double v : {fe.q1, fe.q2}) widen(shear, f(v));
    for (double v : {fe.m1, fe.m2, fe.mMax.value, fe.mMin.value}) widen(moment, f(v));
    if (loadLength == 0) loadLength = barLoadLength(m);
    const long double l = loadLength;
    // Load intensity times the common length is compared with the forces: components 3 and 4 with
    // length 2 count as 10.
    widen(force, std::hypot(static_cast<long double>(ml.qx1), static_cast<long double>(ml.qy1)) * l);
    widen(force, std::hypot(static_cast<long double>(ml.qx2), static_cast<long double>(ml.qy2)) * l);
  }
  a.force = scaleFor(extent / 8, force, a.force);
  a.moment = scaleFor(extent / 8, moment, a.moment);
  a.displacement = scaleFor(extent / 8, displacement, a.displacement);
  a.support = static_cast<float>(extent / 40);
  // Needs the new a.force from above as its fallback. With extent 8 and largest force 20 that is
  // 0.05, which a scheme without Q gets here too.
  a.shear = scaleFor(extent / 8, shear, a.force);
  a.axial = scaleFor(extent / 8, axial, a.force);
  return a;
}

AutoScales envelopeScales(const Scheme& m, const std::vector<CaseResults>& members, const DisplaySettings& current) {
  // Infinity marks a scale as not set. It loses to every finite value in std::min, so a member
  // that returns it for a kind leaves the other members' scale alone.
  constexpr float kNone = std::numeric_limits<float>::infinity();
  DisplaySettings none = current;
  none.currentLoadCase = 0;
  none.forceScale = none.momentScale = none.displacementScale = none.supportSize = kNone;
  none.shearScale = none.axialScale = kNone;
  AutoScales a{kNone, kNone, kNone, kNone, kNone, kNone};
  for (const CaseResults& r : members) {
    const AutoScales b = automaticScales(m, r, none);
    a.force = std::min(a.force, b.force);
    a.moment = std::min(a.moment, b.moment);
    a.displacement = std::min(a.displacement, b.displacement);
    a.support = std::min(a.support, b.support);
    a.shear = std::min(a.shear, b.shear);
    a.axial = std::min(a.axial, b.axial);
  }
  // What is still infinite was set by no member; with an empty member list that is all six scales.
  auto orCurrent = [](float v, float now) { return std::isinf(v) ? now : v; };
  a.force = orCurrent(a.force, current.forceScale);
  a.moment = orCurrent(a.moment, current.momentScale);
  a.displacement = orCurrent(a.displacement, current.displacementScale);
  a.support = orCurrent(a.support, current.supportSize);
  a.shear = orCurrent(a.shear, current.shearScale);
  a.axial = orCurrent(a.axial, current.axialScale);
  return a;
}
