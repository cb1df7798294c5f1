#include "frameplan/app/session.h"

Session session;

namespace {

bool fitted(const CaseResults& c, const Scheme& s) {
  return c.displacements.size() == s.nodes.size() && c.elements.size() == s.elements.size() &&
         c.reactions.size() == s.supports.size();
}

}  // namespace

int32_t shownCase() {
  const int32_t c = session.display.currentLoadCase;
  return c >= 1 && c <= session.scheme.caseCount() ? c : 1;
}

const CaseResults& shownValues() {
  Results& r = session.results;
  const auto c = static_cast<std::size_t>(shownCase());
  if (r.cases.size() < c || !fitted(r.cases[c - 1], session.scheme)) fitResults(r, session.scheme);
  return r.cases[c - 1];
}

float& nodalLoadRef(int32_t node, int32_t direction) {
  fitLoadCases(session.scheme);
  return session.scheme.loadCase(shownCase()).nodalLoads[static_cast<std::size_t>(node - 1)]
                                                        [static_cast<std::size_t>(direction - 1)];
}

float& supportDisplacementRef(int32_t support) {
  fitLoadCases(session.scheme);
  return session.scheme.loadCase(shownCase()).supportDisplacements[static_cast<std::size_t>(support - 1)];
}

