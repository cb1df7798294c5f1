// Reading the results of an analysis in the tests: the 32-bit values that
// the report and the tables show, and every value at full precision.
#pragma once

#include <cstddef>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

namespace readout {

inline AnalysisOutcome outcomeOf(const Analysis& a) { return a.results.diagnostics.outcome; }

// The results of case 1 with a row for every item of the scheme (zeros
// where there are none).
inline CaseResults caseOne(const Results& r, const Scheme& s) { return caseResultsFor(r, s, 1); }
inline CaseResults caseOne(const Analysis& a, const Scheme& s) { return caseOne(a.results, s); }

inline std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }
inline float ux(const CaseResults& c, int p) { return static_cast<float>(c.displacements[at(p)][0]); }
inline float uy(const CaseResults& c, int p) { return static_cast<float>(c.displacements[at(p)][1]); }
inline float rz(const CaseResults& c, int p) { return static_cast<float>(c.displacements[at(p)][2]); }
// By equation number 3(p - 1) + d.
inline float u(const CaseResults& c, int i) {
  return static_cast<float>(c.displacements[at(supportNode(i))][static_cast<std::size_t>(supportDirection(i) - 1)]);
}
inline float axial(const CaseResults& c, int e) { return static_cast<float>(c.elements[at(e)].n); }
inline float shear(const CaseResults& c, int e) { return static_cast<float>(c.elements[at(e)].q); }
inline float midMoment(const CaseResults& c, int e) { return static_cast<float>(c.elements[at(e)].m); }
inline float startMoment(const CaseResults& c, int e) { return static_cast<float>(c.elements[at(e)].m1); }
inline float endMoment(const CaseResults& c, int e) { return static_cast<float>(c.elements[at(e)].m2); }
inline float reaction(const CaseResults& c, int k) { return static_cast<float>(c.reactions[at(k)]); }

// The shown displacements and axial forces in order.
inline std::vector<float> displacementFloats(const CaseResults& c) {
  std::vector<float> v;
  for (const auto& d : c.displacements)
    for (double x : d) v.push_back(static_cast<float>(x));
  return v;
}
inline std::vector<float> axialFloats(const CaseResults& c) {
  std::vector<float> v;
  for (const ElementForces& f : c.elements) v.push_back(static_cast<float>(f.n));
  return v;
}

// Every value of a case at full precision, in one list.
inline std::vector<double> allValues(const CaseResults& c) {
  std::vector<double> v;
  for (const auto& d : c.displacements) v.insert(v.end(), d.begin(), d.end());
  for (const ElementForces& f : c.elements) v.insert(v.end(), {f.n, f.q, f.m1, f.m2, f.m});
  v.insert(v.end(), c.reactions.begin(), c.reactions.end());
  return v;
}

// Results shown before an analysis: case 1 of `s`, every displacement
// `displacement`, the first reaction `reactionValue`, the first element's
// N and M `force`.
inline Results shownBefore(const Scheme& s, double displacement, double reactionValue, double force) {
  Results r;
  r.state = ResultsState::solved;
  r.cases.assign(1, zeroResults(s));
  for (auto& d : r.cases[0].displacements) d = {displacement, displacement, displacement};
  if (!r.cases[0].reactions.empty()) r.cases[0].reactions[0] = reactionValue;
  if (!r.cases[0].elements.empty()) r.cases[0].elements[0].n = r.cases[0].elements[0].m = force;
  return r;
}

}  // namespace readout
