/*
 * Derives what bars and supports carry from the solved displacements. Element forces come from the
 * end displacements turned into the bar's own axes, reactions from the element matrices times the
 * solution, less the loads. Both read the unrounded analysisRun.solution, so the elimination must
 * have succeeded first. Results are stored as floats in the model and as doubles in
 * analysisResults; the end moments on request are rebuilt from the floats, so computeElementForces
 * has to precede them.
 */
#include "frameplan/analysis/internal_forces.h"

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/stiffness_store.h"

namespace {

inline float toFloat(long double v) { return static_cast<float>(v); }

void poll() {
  if (analysisHooks.pollKeys) analysisHooks.pollKeys();
}

}  // namespace

ElementForces elementForcesFor(int e, const WideVector& u) {
  ElementForces f;
  WideGeometry g;
  if (!elementGeometryWide(e, g)) return f;
  const long double E = elementModulus(e);
  const long double L = g.length, c = g.c, s = g.s;
  const long double a = E * model.elementArea[e] / L;
  const long double b = E * model.elementInertia[e] / L;
  const long double gq = 6 * E * model.elementInertia[e] / L / L;
  const long double du = u[3 * g.n2 - 2] - u[3 * g.n1 - 2];
  const long double dv = u[3 * g.n2 - 1] - u[3 * g.n1 - 1];
  f.n = (c * du + s * dv) * a;
  const long double w = -s * du + c * dv;  // transverse displacement of the end
  long double t1 = u[3 * g.n1], t2 = u[3 * g.n2];
  const bool startHinge = model.elementStart[e] < 0, endHinge = model.elementEnd[e] < 0;
  // A bar hinged at both ends carries axial force only; its shear and moments keep their initial
  // 0.
  if (!(startHinge && endHinge)) {
    // With one end pinned its node rotation is not the bar's end rotation:
    // take the one that makes the end moment zero.
    if (endHinge)
      t2 = -t1 / 2 + 1.5L * w / L;
    else if (startHinge)
      t1 = -t2 / 2 + 1.5L * w / L;
    // Example with the end pinned, EI = 1, L = 2, t1 = 1 and w = 0: t2 becomes -0.5, so m = -0.75
    // and q = 0.75. The end moments are then m1 = -1.5, which is 3EI/L, and m2 = 0.
    f.m = (t2 - t1) * b;
    f.q = (-2 * w / L + t2 + t1) * gq;
    f.m1 = f.m - f.q * L / 2;
    f.m2 = f.m + f.q * L / 2;
    // The pinned end carries no moment; the formula leaves rounding there.
    if (startHinge) f.m1 = 0;
    if (endHinge) f.m2 = 0;
  }
  return f;
}

// The result is cleared before u is read, so u and ku must be different arrays. Entries of ku
// above n are left as they were.
void stiffnessTimes(int n, const WideVector& u, WideVector& ku) {
  for (int i = 0; i <= n; ++i) ku[i] = 0;
  for (int e = 1; e <= model.elementCount; ++e) {
    ElementMatrix own;
    const ElementMatrix* m = &own;
    // A kept matrix is used where there is one; otherwise it is built afresh from the model, and
    // an element without length adds nothing.
    if (e <= analysisRun.elementMatrices)
      m = &analysisRun.elementMatrix[e];
    else if (!elementStiffness(e, own))
      continue;
    const ElementMatrix& k = *m;
    const int n1 = refNode(model.elementStart[e]), n2 = refNode(model.elementEnd[e]);
    const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
    for (int i = 0; i < 6; ++i) {
      if (g[i] > n) continue;
      long double sum = 0;
      for (int j = 0; j < 6; ++j)
        if (g[j] <= n) sum += static_cast<long double>(k[6 * i + j]) * u[g[j]];
      ku[g[i]] += sum;
    }
  }
}

void computeReactions() {
  const int n = model.equationCount;
  const WideVector& u = analysisRun.solution;
  WideVector ku;
  stiffnessTimes(n, u, ku);
  for (int s = 1; s <= model.supportCount; ++s) {
    // Waiting keys are handled once per support, so the view stays responsive during a long list.
    poll();
    long double r = 0;
    const int d = model.supportDof[s];
    if (d >= 1 && d <= n) {
      bool repeated = false;
      // With supportDof 4, 7, 4 the third record is the repeat: it takes u[4] less the load, while
      // the first takes ku[4] less the load.
      for (int t = 1; t < s; ++t) repeated = repeated || model.supportDof[t] == d;
      r = (repeated ? u[d] : ku[d]) - static_cast<long double>(model.nodalLoad[d]);
    }
    model.supportReaction[s] = toFloat(r);
    analysisResults.reaction[s] = static_cast<double>(r);
  }
}

// An element without length yields all zeros, which overwrite whatever an earlier analysis stored
// for it.
void computeElementForces(int e) {
  const ElementForces f = elementForcesFor(e, analysisRun.solution);
  model.elementAxialForce[e] = toFloat(f.n);
  model.elementShearForce[e] = toFloat(f.q);
  model.elementMidMoment[e] = toFloat(f.m);
  analysisResults.axialForce[e] = static_cast<double>(f.n);
  analysisResults.shearForce[e] = static_cast<double>(f.q);
  analysisResults.midMoment[e] = static_cast<double>(f.m);
  analysisResults.startMoment[e] = static_cast<double>(f.m1);
  analysisResults.endMoment[e] = static_cast<double>(f.m2);
}

void elementEndMoments(int e, float& m1, float& m2) {
  ElementGeometry g;
  if (!elementGeometry(e, g)) {
    m1 = m2 = 0;
    return;
  }
  // With M = 10, Q = 3 and L = 4 the half is 6, giving m1 = 4 and m2 = 16. Since M and Q are
  // rounded floats, a pinned end can show a small remainder here where analysisResults holds
  // exactly 0.
  const long double half = static_cast<long double>(model.elementShearForce[e]) * g.length / 2;
  m1 = toFloat(model.elementMidMoment[e] - half);
  m2 = toFloat(model.elementMidMoment[e] + half);
}
