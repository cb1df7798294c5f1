// The edit history: a step for every settled change of the scheme, undo
// and redo in order with the results of each state, the steps forward
// dropped by a new edit, and the depth kept.
#include <gtest/gtest.h>

#include <string>

#include "frameplan/app/edit_history.h"

namespace {

SchemeState withNodes(int n) {
  SchemeState s{startingScheme(), {}};
  for (int i = 0; i < n; ++i) addNode(s.scheme, static_cast<float>(10 * i), 0.0f);
  return s;
}

TEST(EditHistory, UndoAndRedoWalkTheSettledStatesWithTheirResults) {
  EditHistory h;
  SchemeState now = withNodes(0);
  h.settle(now, "");
  for (int n = 1; n <= 3; ++n) {
    now = withNodes(n);
    h.settle(now, "node " + std::to_string(n));
    // An analysis of the state: its results, no new step.
    now.results.cases.resize(1);
    now.results.cases[0].displacements.assign(static_cast<std::size_t>(n), {1.0 * n, 0, 0});
    h.settle(now, "analysis");
  }
  EXPECT_EQ(h.backSteps(), 3u);
  const SchemeState last = now;
  std::string what;
  for (int n = 2; n >= 0; --n) {
    ASSERT_TRUE(h.undo(now, what));
    EXPECT_EQ(what, "node " + std::to_string(n + 1));
    EXPECT_EQ(now.scheme, withNodes(n).scheme);
    EXPECT_EQ(now.results.cases.empty() ? 0u : now.results.cases[0].displacements.size(), static_cast<std::size_t>(n));
  }
  EXPECT_FALSE(h.undo(now, what));
  EXPECT_EQ(now.scheme, withNodes(0).scheme);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(h.redo(now, what));
    EXPECT_EQ(what, "node " + std::to_string(n));
    EXPECT_EQ(now.scheme, withNodes(n).scheme);
  }
  EXPECT_FALSE(h.redo(now, what));
  EXPECT_EQ(now.scheme, last.scheme);
  ASSERT_EQ(now.results.cases.size(), 1u);
  EXPECT_EQ(now.results.cases[0].displacements, last.results.cases[0].displacements);
}

TEST(EditHistory, ANewEditDropsTheStepsForward) {
  EditHistory h;
  SchemeState now = withNodes(0);
  h.settle(now, "");
  now = withNodes(2);
  h.settle(now, "nodes");
  std::string what;
  ASSERT_TRUE(h.undo(now, what));
  now.scheme.title = "other";
  h.settle(now, "title");
  EXPECT_EQ(h.forwardSteps(), 0u);
  EXPECT_FALSE(h.redo(now, what));
  ASSERT_TRUE(h.undo(now, what));
  EXPECT_EQ(what, "title");
  EXPECT_EQ(now.scheme, withNodes(0).scheme);
}

TEST(EditHistory, KeepsItsDepthAndDropsTheOldestStep) {
  EditHistory h;
  SchemeState now = withNodes(1);
  h.settle(now, "");
  const std::size_t edits = EditHistory::kSteps + 5;
  for (std::size_t i = 1; i <= edits; ++i) {
    now.scheme.node(1).x = static_cast<float>(i);
    h.settle(now, "move");
  }
  EXPECT_EQ(h.backSteps(), EditHistory::kSteps);
  EXPECT_GE(EditHistory::kSteps, 500u);
  std::string what;
  while (h.undo(now, what)) {
  }
  // The oldest states are gone: the earliest left is that after edit 5.
  EXPECT_EQ(now.scheme.node(1).x, 5.0f);
}

}  // namespace
