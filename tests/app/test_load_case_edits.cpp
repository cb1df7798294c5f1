// The edits of load cases and combinations the window makes: a new case
// empty or copied with its results, a case deleted with its factor in every
// combination and its results (the later cases keep theirs), the
// capacities, and the texts that name a case.
#include <gtest/gtest.h>

#include "frameplan/app/load_cases.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"

namespace {

// Three nodes, one support record, three cases told apart by their loads
// and results, two combinations.
struct Fixture {
  Scheme s = startingScheme();
  Results r;

  Fixture() {
    for (int i = 0; i < 3; ++i) addNode(s, 100.0f * i, 0);
    addElement(s, 1, 2, 10, 100);
    addSupport(s, 1, 2);
    s.cases.resize(3);
    fitLoadCases(s);
    for (int c = 1; c <= 3; ++c) {
      s.loadCase(c).nodalLoads[1][1] = -10.0f * c;
      s.loadCase(c).supportDisplacements[0] = 0.5f * c;
      s.loadCase(c).name = "case " + std::to_string(c);
      CaseResults v = zeroResults(s);
      v.displacements[1][1] = -c;
      v.reactions[0] = 10.0 * c;
      r.cases.push_back(v);
    }
    addMemberLoad(s, 2, 1, 0, -3, 0, -3);
    s.combinations = {Combination{{1.35f, 1.5f, 0}}, Combination{{1, 0, 0.9f}}};
    r.diagnostics.caseResiduals = {1e-15, 2e-15, 3e-15};
  }
};

TEST(LoadCaseEdits, ACopyTakesTheLoadsNameAndResultsOfItsCaseAndNoFactor) {
  Fixture f;
  ASSERT_TRUE(appendLoadCase(f.s, f.r, 2));
  ASSERT_EQ(f.s.caseCount(), 4);
  EXPECT_EQ(f.s.loadCase(4), f.s.loadCase(2));
  EXPECT_EQ(memberLoadOf(f.s, 4, 1).qy1, -3);
  ASSERT_EQ(f.r.cases.size(), 4u);
  EXPECT_EQ(f.r.cases[3], f.r.cases[1]);
  EXPECT_EQ(f.r.diagnostics.caseResiduals.size(), 4u);
  // A copy is not in the combinations until a factor is given to it.
  EXPECT_EQ(f.s.combinations[0].factors, (std::vector<float>{1.35f, 1.5f, 0, 0}));
  EXPECT_EQ(f.s.combinations[1].factors, (std::vector<float>{1, 0, 0.9f, 0}));

  // An empty case: no loads, no displacements, no name, zero results.
  ASSERT_TRUE(appendLoadCase(f.s, f.r, 0));
  const LoadCase& e = f.s.loadCase(5);
  EXPECT_TRUE(e.name.empty());
  EXPECT_TRUE(e.memberLoads.empty());
  EXPECT_EQ(e.nodalLoads, std::vector<NodalLoad>(3, NodalLoad{}));
  EXPECT_EQ(e.supportDisplacements, std::vector<float>{0});
  EXPECT_EQ(f.r.cases[4], zeroResults(f.s));
}

TEST(LoadCaseEdits, ADeletedCaseTakesItsFactorsAndResultsAlong) {
  Fixture f;
  const LoadCase third = f.s.loadCase(3);
  const CaseResults thirdValues = f.r.cases[2];
  ASSERT_TRUE(removeLoadCase(f.s, f.r, 2));
  ASSERT_EQ(f.s.caseCount(), 2);
  EXPECT_EQ(f.s.loadCase(2), third);
  ASSERT_EQ(f.r.cases.size(), 2u);
  EXPECT_EQ(f.r.cases[1], thirdValues);
  EXPECT_EQ(f.r.diagnostics.caseResiduals, (std::vector<double>{1e-15, 3e-15}));
  EXPECT_EQ(f.s.combinations[0].factors, (std::vector<float>{1.35f, 0}));
  EXPECT_EQ(f.s.combinations[1].factors, (std::vector<float>{1, 0.9f}));

  // Neither a case beyond the scheme nor the last one goes.
  EXPECT_FALSE(removeLoadCase(f.s, f.r, 3));
  EXPECT_FALSE(removeLoadCase(f.s, f.r, 0));
  ASSERT_TRUE(removeLoadCase(f.s, f.r, 1));
  const Scheme one = f.s;
  EXPECT_FALSE(removeLoadCase(f.s, f.r, 1));
  EXPECT_EQ(f.s, one);
}

TEST(LoadCaseEdits, ResultsOfAnotherShapeAreLeftAsTheyAre) {
  // Before any analysis there are no results to keep in step.
  Fixture f;
  f.r = Results{};
  ASSERT_TRUE(appendLoadCase(f.s, f.r, 1));
  ASSERT_TRUE(removeLoadCase(f.s, f.r, 1));
  EXPECT_TRUE(f.r.cases.empty());
  EXPECT_EQ(f.s.caseCount(), 3);
}

TEST(LoadCaseEdits, TablesStopAtTheirCapacity) {
  Fixture f;
  while (f.s.caseCount() < kCapacity.loadCases) ASSERT_TRUE(appendLoadCase(f.s, f.r, 1));
  const Scheme full = f.s;
  const Results fullResults = f.r;
  EXPECT_FALSE(appendLoadCase(f.s, f.r, 1));
  EXPECT_EQ(f.s, full);
  EXPECT_EQ(f.r.cases.size(), fullResults.cases.size());

  while (f.s.combinationCount() < kCapacity.combinations) ASSERT_TRUE(appendCombination(f.s));
  EXPECT_FALSE(appendCombination(f.s));
  EXPECT_EQ(f.s.combinationCount(), kCapacity.combinations);
  // A new combination is the plain sum of every case.
  EXPECT_EQ(f.s.combinations.back().factors, std::vector<float>(static_cast<std::size_t>(kCapacity.loadCases), 1.0f));
}

TEST(LoadCaseEdits, CombinationsGoByNumber) {
  Fixture f;
  EXPECT_FALSE(removeCombination(f.s, 3));
  EXPECT_FALSE(removeCombination(f.s, 0));
  ASSERT_TRUE(removeCombination(f.s, 1));
  ASSERT_EQ(f.s.combinationCount(), 1);
  EXPECT_EQ(f.s.combinations[0].factors, (std::vector<float>{1, 0, 0.9f}));
}

TEST(LoadCaseEdits, ACaseIsNamedByNumberAndName) {
  Fixture f;
  EXPECT_EQ(loadCaseText(f.s, 2), std::string("Загружение 2 case 2"_cp));
  f.s.loadCase(2).name.clear();
  EXPECT_EQ(loadCaseText(f.s, 2), std::string("Загружение 2"_cp));
  EXPECT_EQ(loadCaseText(f.s, 7), std::string("Загружение 7"_cp));
}

}  // namespace

namespace {

// The element table of a combination: a bar unloaded in the current case
// but loaded in the combination shows the combination's true end moments,
// not the line through its mid-length value with the slope Q there.
TEST(ShownCombination, EndMomentsOfABarLoadedInTheCombination) {
  const Session saved = session;
  session = Session{};
  Scheme& s = session.scheme;
  addNode(s, 0, 0);
  addNode(s, 100, 0);
  addElement(s, 1, 2, 10, 1000);
  s.cases.resize(2);
  fitLoadCases(s);
  // Case 2: fixed-fixed under qy = -1: end moments -833.33, +416.67 at
  // mid-length, the shear 50 to -50 (0 at mid-length).
  addMemberLoad(s, 2, 1, 0, -1, 0, -1);
  s.combinations = {Combination{{1, 2}}};
  session.results.state = ResultsState::solved;
  session.results.cases = {zeroResults(s), zeroResults(s)};
  ElementForces& f = session.results.cases[1].elements[0];
  f.m1 = f.m2 = -2500.0 / 3;
  f.m = 1250.0 / 3;
  f.q1 = 50;
  f.q2 = -50;
  session.display.currentLoadCase = 1;
  session.view = ResultsView{ShownKind::combination, 1};
  float m1 = 0, m2 = 0;
  shownEndMomentsNow(1, m1, m2);
  EXPECT_NEAR(m1, -5000.0 / 3, 1e-3);
  EXPECT_NEAR(m2, -5000.0 / 3, 1e-3);
  EXPECT_NEAR(shownValues().elements[0].m, 2500.0 / 3, 1e-3);
  // The current case itself: no load, nothing.
  session.view.kind = ShownKind::loadCase;
  shownEndMomentsNow(1, m1, m2);
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(m2, 0);
  session = saved;
}

}  // namespace

namespace {

// What is shown after the scheme lost cases or combinations (an undo, a
// deletion): the last case that is left, and the case instead of a
// combination that is no more.
TEST(ShownChoice, SettlesWithinTheScheme) {
  const Session saved = session;
  session = Session{};
  session.scheme.cases.resize(3);
  fitLoadCases(session.scheme);
  appendCombination(session.scheme);
  session.display.currentLoadCase = 3;
  session.view = ResultsView{ShownKind::combination, 1};
  settleLoadCaseChoice();
  EXPECT_EQ(session.display.currentLoadCase, 3);
  EXPECT_EQ(shownKind(), ShownKind::combination);
  EXPECT_EQ(shownResultsText(), std::string("Сочетание 1"_cp));

  ASSERT_TRUE(removeLoadCase(session.scheme, session.results, 3));
  ASSERT_TRUE(removeCombination(session.scheme, 1));
  EXPECT_EQ(shownKind(), ShownKind::loadCase);
  settleLoadCaseChoice();
  EXPECT_EQ(session.display.currentLoadCase, 2);
  EXPECT_EQ(session.view.kind, ShownKind::loadCase);
  EXPECT_EQ(session.view.combination, 1);
  EXPECT_EQ(shownResultsText(), std::string("Загружение 2"_cp));

  // One case and nothing else to show: no text, the menus as ever.
  ASSERT_TRUE(removeLoadCase(session.scheme, session.results, 2));
  settleLoadCaseChoice();
  EXPECT_EQ(session.display.currentLoadCase, 1);
  EXPECT_EQ(shownResultsText(), "");
  session.view.kind = ShownKind::envelope;
  EXPECT_EQ(shownResultsText(), std::string("Огибающая"_cp));
  session = saved;
}

}  // namespace
