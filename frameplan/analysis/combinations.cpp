/*
 * Turns the results of single load cases into factored sums, into bounds over those sums, and into
 * a one-case scheme carrying the factored loads. Case results are first collected for every case,
 * then weighted by the factors of one combination; without combinations the envelope treats each
 * case as a sum with factor 1. Displacements and reactions are added directly, while bars pass
 * through CaseTerm lists so that their curves are formed from all terms together. Cases,
 * combinations and elements count from 1, vectors from 0.
 */
#include "frameplan/analysis/combinations.h"

#include <algorithm>
#include <array>
#include <vector>

#include "frameplan/analysis/member_loads.h"

namespace {

// The factors of combination k, or of case k alone when the scheme has no
// combinations (the envelope then runs over the cases).
std::vector<double> factorsOf(const Scheme& s, int32_t k) {
  // Cases beyond the end of c.factors keep 0, and so do all of them when k names no case.
  std::vector<double> f(static_cast<std::size_t>(s.caseCount()), 0.0);
  if (s.combinations.empty()) {
    if (k >= 1 && k <= s.caseCount()) f[static_cast<std::size_t>(k - 1)] = 1;
    return f;
  }
  const Combination& c = s.combinations[static_cast<std::size_t>(k - 1)];
  for (std::size_t q = 0; q < f.size() && q < c.factors.size(); ++q) f[q] = c.factors[q];
  return f;
}

// One factored sum. terms() hands out pointers into `cases`, so its result must be used while this
// Sum is alive and unchanged; factors {1.2, 0, 1.5} give terms for cases 1 and 3 only.
struct Sum {
  std::vector<CaseResults> cases;  // every case with a row for every item
  std::vector<double> factors;
  std::vector<CaseTerm> terms(int e) const {
    std::vector<CaseTerm> t;
    for (std::size_t q = 0; q < factors.size(); ++q)
      if (factors[q] != 0)
        t.push_back(CaseTerm{factors[q], static_cast<int32_t>(q + 1), &cases[q].elements[static_cast<std::size_t>(e - 1)]});
    return t;
  }
};

std::vector<CaseResults> fittedCases(const Scheme& s, const Results& r) {
  std::vector<CaseResults> cases;
  for (int32_t c = 1; c <= s.caseCount(); ++c) cases.push_back(caseResultsFor(r, s, c));
  return cases;
}

CaseResults summed(const Scheme& s, const Sum& sum) {
  CaseResults out = zeroResults(s);
  for (std::size_t q = 0; q < sum.factors.size(); ++q) {
    const double f = sum.factors[q];
    if (f == 0) continue;
    const CaseResults& c = sum.cases[q];
    for (std::size_t p = 0; p < out.displacements.size(); ++p)
      for (std::size_t d = 0; d < 3; ++d) out.displacements[p][d] += f * c.displacements[p][d];
    for (std::size_t k = 0; k < out.reactions.size(); ++k) out.reactions[k] += f * c.reactions[k];
  }
  // Replaces whole element rows instead of adding scaled ones, because the extremes of a sum are
  // not the sum of the extremes.
  for (int e = 1; e <= s.elementCount(); ++e)
    out.elements[static_cast<std::size_t>(e - 1)] = combinedElementResults(s, e, sum.terms(e));
  return out;
}

int32_t sumCount(const Scheme& s) { return s.combinations.empty() ? s.caseCount() : s.combinationCount(); }

}  // namespace

// Out of range gives zeros, also for k = 1 in a scheme without combinations, where factorsOf would
// otherwise pick a case.
CaseResults combinationResults(const Scheme& s, const Results& r, int32_t k) {
  if (k < 1 || k > s.combinationCount()) return zeroResults(s);
  return summed(s, Sum{fittedCases(s, r), factorsOf(s, k)});
}

Envelope envelopeOf(const Scheme& s, const Results& r) {
  Envelope env{zeroResults(s), zeroResults(s)};
  const int32_t count = sumCount(s);
  if (count == 0) return env;
  // The extremes of M of each curve.
  auto extremes = [](ElementForces& f) {
    // Strict comparisons keep the first of equal peaks; a bar without stations falls back on its
    // m1 at x = 0.
    f.mMax = f.mMin = Extreme{0, f.stations.empty() ? f.m1 : f.stations.front().m};
    for (const Station& st : f.stations) {
      if (st.m > f.mMax.value) f.mMax = Extreme{st.x, st.m};
      if (st.m < f.mMin.value) f.mMin = Extreme{st.x, st.m};
    }
  };
  if (count == 1 && s.combinations.empty()) {
    // One case: both bounds are its values, its stations once at every x.
    CaseResults one = caseResultsFor(r, s, 1);
    bool ordered = true;
    for (ElementForces& f : one.elements) {
      std::vector<Station>& st = f.stations;
      // Tested before the duplicates go, as std::unique drops only neighbours: 0, 2, 2, 4 becomes
      // 0, 2, 4, keeping the first station at 2. Any bar out of order sends the whole case to the
      // general path, which sorts.
      ordered = ordered && std::is_sorted(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.x < b.x; });
      st.erase(std::unique(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.x == b.x; }), st.end());
      extremes(f);
    }
    if (ordered) return Envelope{one, one};
  }
  const std::vector<CaseResults> cases = fittedCases(s, r);
  std::vector<Sum> sums;
  std::vector<CaseResults> all;
  // Over the cases themselves when there are no combinations.
  for (int32_t k = 1; k <= count; ++k) {
    sums.push_back(Sum{cases, factorsOf(s, k)});
    all.push_back(s.combinations.empty() ? cases[static_cast<std::size_t>(k - 1)] : summed(s, sums.back()));
  }
  // The first sum seeds both bounds; starting from the zeros in env, values 5 and 8 would give a
  // minimum of 0 instead of 5.
  auto widen = [](double& lo, double& hi, double v, bool first) {
    lo = first ? v : std::min(lo, v);
    hi = first ? v : std::max(hi, v);
  };
  for (std::size_t k = 0; k < all.size(); ++k) {
    const bool first = k == 0;
    const CaseResults& c = all[k];
    for (std::size_t p = 0; p < c.displacements.size(); ++p)
      for (std::size_t d = 0; d < 3; ++d)
        widen(env.min.displacements[p][d], env.max.displacements[p][d], c.displacements[p][d], first);
    for (std::size_t q = 0; q < c.reactions.size(); ++q)
      widen(env.min.reactions[q], env.max.reactions[q], c.reactions[q], first);
    for (std::size_t e = 0; e < c.elements.size(); ++e) {
      const ElementForces& f = c.elements[e];
      ElementForces &lo = env.min.elements[e], &hi = env.max.elements[e];
      // Each quantity is bounded on its own, so one row may mix values from different
      // combinations.
      widen(lo.n, hi.n, f.n, first);
      widen(lo.q, hi.q, f.q, first);
      widen(lo.m, hi.m, f.m, first);
      widen(lo.m1, hi.m1, f.m1, first);
      widen(lo.m2, hi.m2, f.m2, first);
      widen(lo.n1, hi.n1, f.n1, first);
      widen(lo.n2, hi.n2, f.n2, first);
      widen(lo.q1, hi.q1, f.q1, first);
      widen(lo.q2, hi.q2, f.q2, first);
    }
  }
  // Along every bar: at the stations of every combination.
  for (int e = 1; e <= s.elementCount(); ++e) {
    const std::size_t i = static_cast<std::size_t>(e - 1);
    std::vector<double> xs;
    for (const CaseResults& c : all)
      for (const Station& st : c.elements[i].stations) xs.push_back(st.x);
    std::sort(xs.begin(), xs.end());
    // Stations {0, 2, 4} and {0, 3, 4} give {0, 2, 3, 4}; only exactly equal x merge.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Station>& lo = env.min.elements[i].stations;
    std::vector<Station>& hi = env.max.elements[i].stations;
    lo.clear();
    hi.clear();
    for (std::size_t k = 0; k < sums.size(); ++k) {
      // Its own stations as they are; the others on its curve.
      std::vector<Station> at = combinedStations(s, e, sums[k].terms(e), xs);
      const std::vector<Station>& own = all[k].elements[i].stations;
      // A single pass over both lists, which relies on both being ordered by x. Where several own
      // stations share an x, the first one is taken.
      for (std::size_t j = 0, o = 0; j < at.size() && o < own.size(); ++j) {
        while (o < own.size() && own[o].x < at[j].x) ++o;
        if (o < own.size() && own[o].x == at[j].x) at[j] = own[o];
      }
      if (k == 0) {
        lo = hi = at;
        continue;
      }
      // Bounds and curve are matched by index, so every combination must yield its stations for
      // the same xs in the same order.
      for (std::size_t j = 0; j < at.size(); ++j) {
        lo[j].n = std::min(lo[j].n, at[j].n);
        lo[j].q = std::min(lo[j].q, at[j].q);
        lo[j].m = std::min(lo[j].m, at[j].m);
        hi[j].n = std::max(hi[j].n, at[j].n);
        hi[j].q = std::max(hi[j].q, at[j].q);
        hi[j].m = std::max(hi[j].m, at[j].m);
      }
    }
    extremes(env.min.elements[i]);
    extremes(env.max.elements[i]);
  }
  return env;
}

Scheme combinationScheme(const Scheme& s, int32_t k) {
  Scheme out = s;
  out.combinations.clear();
  out.cases.assign(1, LoadCase{});
  // The loops at the end write loads by index without growing the vectors, so the blank case is
  // fitted to the scheme first.
  fitLoadCases(out);
  if (k < 1 || k > s.combinationCount()) return out;
  const std::vector<double> f = factorsOf(s, k);
  LoadCase& lc = out.cases[0];
  // Sums are kept in double and rounded to float once at the end, so that rounding does not build
  // up over the cases.
  std::vector<std::array<double, 3>> nodal(s.nodes.size(), {0, 0, 0});
  std::vector<double> prescribed(s.supports.size(), 0);
  std::vector<std::array<double, 4>> member(s.elements.size(), {0, 0, 0, 0});
  for (int32_t c = 1; c <= s.caseCount(); ++c) {
    const double w = f[static_cast<std::size_t>(c - 1)];
    if (w == 0) continue;
    for (int32_t p = 1; p <= s.nodeCount(); ++p)
      for (int d = 1; d <= 3; ++d)
        nodal[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)] += w * nodalLoadOf(s, c, p, d);
    for (int32_t r = 1; r <= s.supportCount(); ++r)
      prescribed[static_cast<std::size_t>(r - 1)] += w * supportDisplacementOf(s, c, r);
    for (const MemberLoad& q : s.loadCase(c).memberLoads) {
      if (q.element < 1 || q.element > s.elementCount()) continue;
      // Several loads on one bar collapse into one: qy1 of -10 at factor 1.2 and -4 at 1.5 give
      // -12 - 6 = -18.
      auto& m = member[static_cast<std::size_t>(q.element - 1)];
      m[0] += w * q.qx1;
      m[1] += w * q.qy1;
      m[2] += w * q.qx2;
      m[3] += w * q.qy2;
    }
  }
  for (std::size_t p = 0; p < nodal.size(); ++p)
    for (std::size_t d = 0; d < 3; ++d) lc.nodalLoads[p][d] = static_cast<float>(nodal[p][d]);
  for (std::size_t r = 0; r < prescribed.size(); ++r) lc.supportDisplacements[r] = static_cast<float>(prescribed[r]);
  for (std::size_t e = 0; e < member.size(); ++e) {
    const MemberLoad q{static_cast<int32_t>(e + 1), static_cast<float>(member[e][0]), static_cast<float>(member[e][1]),
                       static_cast<float>(member[e][2]), static_cast<float>(member[e][3])};
    if (loaded(q)) lc.memberLoads.push_back(q);
  }
  return out;
}
