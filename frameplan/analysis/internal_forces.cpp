#include "frameplan/analysis/internal_forces.h"

#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/model/frame_model.h"

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

void poll() {
  if (analysisHooks.pollKeys) analysisHooks.pollKeys();
}

}  // namespace

void computeReactions() {
  const int n = model.equationCount;
  for (int s = 1; s <= model.supportCount; ++s) {
    poll();
    long double r = 0;
    const int d = model.supportDof[s];
    if (d >= 1 && d <= n)
      for (int j = 1; j <= n; ++j) {
        const Real48 e = getEntry(n + s, j);
        if (e.b[0] != 0) r += real48ToDouble(e) * static_cast<long double>(model.nodalDisplacement[j]);
      }
    model.supportReaction[s] = toFloat(r);
  }
}

void computeElementForces(int e) {
  ElementGeometry g;
  if (!elementGeometry(e, g)) {
    model.elementAxialForce[e] = model.elementShearForce[e] = model.elementMidMoment[e] = 0;
    return;
  }
  const auto& u = model.nodalDisplacement;
  const long double E = elementModulus(e);
  const long double L = g.length;
  const long double c = g.c, s = g.s;
  const float a = toFloat(E * model.elementArea[e] / L);
  const float b = toFloat(E * model.elementInertia[e] / L);
  const float gq = toFloat(6 * E * model.elementInertia[e] / L / L);
  const float du = toFloat(static_cast<long double>(u[3 * g.n2 - 2]) - u[3 * g.n1 - 2]);
  const float dv = toFloat(static_cast<long double>(u[3 * g.n2 - 1]) - u[3 * g.n1 - 1]);
  const float n = toFloat((c * du + s * dv) * a);
  const float w = toFloat(-s * du + c * dv);
  float t1 = u[3 * g.n1], t2 = u[3 * g.n2];
  const bool startHinge = model.elementStart[e] < 0, endHinge = model.elementEnd[e] < 0;
  float m = 0, q = 0;
  if (!(startHinge && endHinge)) {
    // With one end pinned its node rotation is not the bar's end rotation:
    // take the one that makes the end moment zero.
    if (endHinge)
      t2 = toFloat(-static_cast<long double>(t1) / 2 + 1.5L * w / L);
    else if (startHinge)
      t1 = toFloat(-static_cast<long double>(t2) / 2 + 1.5L * w / L);
    m = toFloat((static_cast<long double>(t2) - t1) * b);
    q = toFloat((-2 * static_cast<long double>(w) / L + t2 + t1) * gq);
  }
  model.elementAxialForce[e] = n;
  model.elementShearForce[e] = q;
  model.elementMidMoment[e] = m;
}

void elementEndMoments(int e, float& m1, float& m2) {
  ElementGeometry g;
  if (!elementGeometry(e, g)) {
    m1 = m2 = 0;
    return;
  }
  const long double half = static_cast<long double>(model.elementShearForce[e]) * g.length / 2;
  m1 = toFloat(model.elementMidMoment[e] - half);
  m2 = toFloat(model.elementMidMoment[e] + half);
}
