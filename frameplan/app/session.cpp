/*
 * Turns the session's display choices into the numbers to show and the load entries to edit. Reads
 * go through shownValues, which picks a combination or one load case; edits go to the shown case
 * even while a combination is on view.
 */
#include "frameplan/app/session.h"

#include "frameplan/analysis/combinations.h"

Session session;

namespace {

// Compares row counts only, so values left from before an edit that keeps the counts still pass.
bool fitted(const CaseResults& c, const Scheme& s) {
  return c.displacements.size() == s.nodes.size() && c.elements.size() == s.elements.size() &&
         c.reactions.size() == s.supports.size();
}

}  // namespace

int32_t shownCase() {
  // The stored number stays as it is: 3 with two cases gives 1, and counts again once a third case
  // exists.
  const int32_t c = session.display.currentLoadCase;
  return c >= 1 && c <= session.scheme.caseCount() ? c : 1;
}

ShownKind shownKind() {
  const ResultsView& v = session.view;
  if (v.kind == ShownKind::combination && (v.combination < 1 || v.combination > session.scheme.combinationCount()))
    return ShownKind::loadCase;
  return v.kind;
}

namespace {

// The combination's values, formed again only when the scheme, the results
// or the combination shown changed since.
const CaseResults& combinationValues() {
  struct Kept {
    bool built = false;
    int32_t k = 0;
    Scheme scheme;
    std::vector<CaseResults> cases;
    CaseResults values;
  };
  static Kept kept;
  const int32_t k = session.view.combination;
  // Compares whole copies by value, so code that edits the scheme or results need not report it;
  // the cheap tests come first.
  if (!kept.built || kept.k != k || !(kept.scheme == session.scheme) || !(kept.cases == session.results.cases)) {
    kept.values = combinationResults(session.scheme, session.results, k);
    kept.k = k;
    kept.scheme = session.scheme;
    kept.cases = session.results.cases;
    kept.built = true;
  }
  return kept.values;
}

}  // namespace

const CaseResults& shownValues() {
  if (shownKind() == ShownKind::combination) return combinationValues();
  Results& r = session.results;
  const auto c = static_cast<std::size_t>(shownCase());
  // The size test must come first, as it guards the index c - 1.
  if (r.cases.size() < c || !fitted(r.cases[c - 1], session.scheme)) fitResults(r, session.scheme);
  return r.cases[c - 1];
}

float& nodalLoadRef(int32_t node, int32_t direction) {
  fitLoadCases(session.scheme);
  // Node and direction count from 1 and are not range-checked here.
  return session.scheme.loadCase(shownCase()).nodalLoads[static_cast<std::size_t>(node - 1)]
                                                        [static_cast<std::size_t>(direction - 1)];
}

float& supportDisplacementRef(int32_t support) {
  fitLoadCases(session.scheme);
  return session.scheme.loadCase(shownCase()).supportDisplacements[static_cast<std::size_t>(support - 1)];
}

