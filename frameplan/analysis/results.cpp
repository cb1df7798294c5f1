/*
 * Makes per-case result rows agree in number with a scheme's nodes, elements and supports,
 * matching them by index alone.
 */
#include "frameplan/analysis/results.h"

CaseResults zeroResults(const Scheme& s) {
  CaseResults r;
  r.displacements.assign(s.nodes.size(), {0, 0, 0});
  r.elements.assign(s.elements.size(), ElementForces{});
  r.reactions.assign(s.supports.size(), 0.0);
  return r;
}

namespace {
// Surplus rows are cut from the end; the remaining ones keep their values.
void fitCase(CaseResults& c, const Scheme& s) {
  c.displacements.resize(s.nodes.size(), {0, 0, 0});
  c.elements.resize(s.elements.size(), ElementForces{});
  c.reactions.resize(s.supports.size(), 0.0);
}
}  // namespace

CaseResults caseResultsFor(const Results& r, const Scheme& s, int32_t c) {
  // With 2 cases held, c = 2 copies index 1, while c = 0 or 3 starts empty and fitCase fills it
  // with zeros.
  CaseResults out = c >= 1 && c <= static_cast<int32_t>(r.cases.size()) ? r.cases[static_cast<std::size_t>(c - 1)]
                                                                          : CaseResults{};
  fitCase(out, s);
  return out;
}

void fitResults(Results& r, const Scheme& s) {
  // Only grows: cases beyond the scheme's count stay.
  if (r.cases.size() < s.cases.size()) r.cases.resize(s.cases.size());
  for (CaseResults& c : r.cases) fitCase(c, s);
}
