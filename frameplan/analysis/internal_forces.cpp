#include "frameplan/analysis/internal_forces.h"

#include "frameplan/analysis/real48_solver.h"
#include "frameplan/analysis/element_stiffness.h"

WideForces elementForcesFor(const Scheme& S, int e, const WideVector& u) {
  WideGeometry g;
  if (!elementGeometryWide(S, e, g)) return WideForces{};
  return elementForcesFor(S, e, u, g);
}

WideForces elementForcesFor(const Scheme& S, int e, const WideVector& u, const WideGeometry& g) {
  WideForces f;
  const long double E = modulusOf(S, S.element(e));
  const long double L = g.length, c = g.c, s = g.s;
  const long double a = E * S.element(e).area / L;
  const long double b = E * S.element(e).inertia / L;
  const long double gq = 6 * E * S.element(e).inertia / L / L;
  const long double du = u[3 * g.n2 - 2] - u[3 * g.n1 - 2];
  const long double dv = u[3 * g.n2 - 1] - u[3 * g.n1 - 1];
  f.n = (c * du + s * dv) * a;
  const long double w = -s * du + c * dv;  // transverse displacement of the end
  long double t1 = u[3 * g.n1], t2 = u[3 * g.n2];
  const bool startHinge = S.element(e).start < 0, endHinge = S.element(e).end < 0;
  if (!(startHinge && endHinge)) {
    // With one end pinned its node rotation is not the bar's end rotation:
    // take the one that makes the end moment zero.
    if (endHinge)
      t2 = -t1 / 2 + 1.5L * w / L;
    else if (startHinge)
      t1 = -t2 / 2 + 1.5L * w / L;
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

namespace {

// ku += K_e·u over the element's equations within 1 .. n, each row's sum in
// the wide format from zero, entry by entry.
template <class Entry>
void addProduct(const Entry* k, const int (&g)[6], int n, const WideVector& u, WideVector& ku,
                const HeldEquations* only) {
  if (only) {
    bool any = false;
    for (int i = 0; i < 6; ++i) any = any || (g[i] <= n && (*only)[g[i]]);
    if (!any) return;
    for (int i = 0; i < 6; ++i) {
      if (g[i] > n || !(*only)[g[i]]) continue;
      long double sum = 0;
      for (int j = 0; j < 6; ++j)
        if (g[j] <= n) sum += static_cast<long double>(k[6 * i + j]) * u[g[j]];
      ku[g[i]] += sum;
    }
    return;
  }
  if (g[0] >= 1 && g[3] >= 1 && g[2] <= n && g[5] <= n) {
    const long double x[6] = {u[g[0]], u[g[1]], u[g[2]], u[g[3]], u[g[4]], u[g[5]]};
    // Three rows at a time, their sums side by side: each sum is formed
    // term by term as above, but the three do not wait for each other.
    for (int i = 0; i < 6; i += 3) {
      const Entry *r0 = k + 6 * i, *r1 = r0 + 6, *r2 = r1 + 6;
      long double s0 = 0, s1 = 0, s2 = 0;
      for (int j = 0; j < 6; ++j) {
        s0 += static_cast<long double>(r0[j]) * x[j];
        s1 += static_cast<long double>(r1[j]) * x[j];
        s2 += static_cast<long double>(r2[j]) * x[j];
      }
      ku[g[i]] += s0;
      ku[g[i + 1]] += s1;
      ku[g[i + 2]] += s2;
    }
    return;
  }
  for (int i = 0; i < 6; ++i) {
    if (g[i] > n) continue;
    long double sum = 0;
    for (int j = 0; j < 6; ++j)
      if (g[j] <= n) sum += static_cast<long double>(k[6 * i + j]) * u[g[j]];
    ku[g[i]] += sum;
  }
}

}  // namespace

void stiffnessTimes(const Scheme& S, int n, const WideVector& u, WideVector& ku, const HeldEquations* only,
                    bool unrounded) {
  for (int i = 0; i <= n; ++i) ku[i] = 0;
  for (int e = 1; e <= S.elementCount(); ++e) {
    const int n1 = refNode(S.element(e).start), n2 = refNode(S.element(e).end);
    const int g[6] = {3 * n1 - 2, 3 * n1 - 1, 3 * n1, 3 * n2 - 2, 3 * n2 - 1, 3 * n2};
    if (e <= analysisRun.elementMatrices && unrounded) {
      addProduct(analysisRun.wideMatrix[e].data(), g, n, u, ku, only);
    } else if (e <= analysisRun.elementMatrices) {
      addProduct(analysisRun.elementMatrix[e].data(), g, n, u, ku, only);
    } else {
      ElementMatrix rounded;
      if (!elementStiffness(S, e, rounded)) continue;
      addProduct(rounded.data(), g, n, u, ku, only);
    }
  }
}

