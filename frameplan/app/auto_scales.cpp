/*
 * Derives drawing scales from the bounding box of the nodes and the largest magnitude of each kind
 * of quantity. automaticScales first measures the extent, then runs loads, displacements,
 * reactions and element forces through widen, and last lets scaleFor turn each maximum into a
 * scale. It starts from the scales in the model, so an early return or a kind without values
 * leaves them as they were.
 */
#include "frameplan/app/auto_scales.h"

#include <algorithm>
#include <cmath>


namespace {

// A scale that makes `largest` about `target` long, or `keep` when there is
// nothing to show or the result would not be a usable float.
float scaleFor(long double target, long double largest, float keep) {
  // Written as a negation so that a NaN is refused together with zero.
  if (!(largest > 0) || !std::isfinite(static_cast<double>(largest))) return keep;
  const long double s = target / largest;
  // These bounds lie inside the range of a float, so the cast below neither overflows nor becomes
  // zero.
  if (!(s > 0) || s > 1e30L || s < 1e-30L) return keep;
  return static_cast<float>(s);
}

// Skips infinities and NaNs, so one bad result cannot spoil the maximum of its kind.
void widen(long double& largest, long double v) {
  if (std::isfinite(static_cast<double>(v))) largest = std::max(largest, std::fabs(v));
}

}  // namespace

AutoScales automaticScales(const FrameModel& m) {
  AutoScales a{m.forceScale, m.momentScale, m.displacementScale, m.supportSize};
  const int nodes = std::clamp<int>(m.nodeCount, 0, kMaxNodes);
  if (nodes == 0) return a;
  long double xmin = m.nodeX[1], xmax = m.nodeX[1], ymin = m.nodeY[1], ymax = m.nodeY[1];
  for (int p = 2; p <= nodes; ++p) {
    xmin = std::min<long double>(xmin, m.nodeX[p]);
    xmax = std::max<long double>(xmax, m.nodeX[p]);
    ymin = std::min<long double>(ymin, m.nodeY[p]);
    ymax = std::max<long double>(ymax, m.nodeY[p]);
  }
  const long double extent = std::max(xmax - xmin, ymax - ymin);
  // A single node, or nodes that all coincide, give an extent of 0.
  if (!(extent > 0) || !std::isfinite(static_cast<double>(extent))) return a;

  long double force = 0, moment = 0, displacement = 0;
  for (int p = 1; p <= nodes; ++p) {
    // Three equations per node: node 2 has q = 3, so forces at 4 and 5 and a moment at 6.
    const int q = 3 * (p - 1);
    widen(force, m.nodalLoad[q + 1]);
    widen(force, m.nodalLoad[q + 2]);
    widen(moment, m.nodalLoad[q + 3]);
    widen(displacement, m.nodalDisplacement[q + 1]);
    widen(displacement, m.nodalDisplacement[q + 2]);
  }
  for (int s = 1; s <= std::clamp<int>(m.supportCount, 0, kMaxSupports); ++s) {
    const int direction = supportDirection(m.supportDof[s]);
    widen(direction == 3 ? moment : force, m.supportReaction[s]);
  }
  for (int e = 1; e <= std::clamp<int>(m.elementCount, 0, kMaxElements); ++e) {
    widen(force, m.elementAxialForce[e]);
    widen(force, m.elementShearForce[e]);
    widen(moment, m.elementMidMoment[e]);
    // End moments M -+ Q*L/2.
    const int i = refNode(m.elementStart[e]), j = refNode(m.elementEnd[e]);
    if (i < 1 || i > nodes || j < 1 || j > nodes) continue;
    const long double L = std::hypot(static_cast<long double>(m.nodeX[j]) - m.nodeX[i],
                                     static_cast<long double>(m.nodeY[j]) - m.nodeY[i]);
    // With Q = 10, L = 4 and a middle moment of 5, half is 20 and the ends are -15 and 25, so 25
    // counts.
    const long double half = static_cast<long double>(m.elementShearForce[e]) * L / 2;
    widen(moment, m.elementMidMoment[e] - half);
    widen(moment, m.elementMidMoment[e] + half);
  }
  // An extent of 8 and a largest force of 50 give 1 / 50 = 0.02.
  a.force = scaleFor(extent / 8, force, a.force);
  a.moment = scaleFor(extent / 8, moment, a.moment);
  a.displacement = scaleFor(extent / 8, displacement, a.displacement);
  a.support = static_cast<float>(extent / 40);
  return a;
}
