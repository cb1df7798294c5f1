// Deleting nodes, bars, support records and loads from the scheme's tables:
// what goes with each and how the later numbers move down.
#include <gtest/gtest.h>

#include <vector>

#include "frameplan/app/scheme_editing.h"

namespace {

struct Bar {
  int32_t start, end;
  float area;  // tells the bars apart
};
struct Load {
  int32_t node;
  NodalLoad load;
};
struct Held {
  int32_t node, direction;
  float displacement;
};
struct OnBar {
  int32_t element;
  float qy;
};

// A scheme from its tables: nodes at x = 100 * (their number), one case.
Scheme build(int nodes, const std::vector<Bar>& bars, const std::vector<Held>& supports,
             const std::vector<Load>& loads, const std::vector<OnBar>& memberLoads) {
  Scheme s = startingScheme();
  for (int p = 1; p <= nodes; ++p) addNode(s, 100.0f * static_cast<float>(p), 0.0f);
  for (const Bar& b : bars) addElement(s, b.start, b.end, b.area, 1.0f);
  for (const Held& h : supports) {
    addSupport(s, h.node, h.direction);
    s.loadCase(1).supportDisplacements.back() = h.displacement;
  }
  for (const Load& l : loads) s.loadCase(1).nodalLoads[static_cast<std::size_t>(l.node - 1)] = l.load;
  for (const OnBar& q : memberLoads) addMemberLoad(s, 1, q.element, 0, q.qy, 0, q.qy);
  return s;
}

// The portal: 1 - 2 - 3 - 4, the middle bar hinged at node 3; node 1 fixed,
// node 4 pinned and moved; loads at nodes 2 and 3, on bars 2 and 3.
Scheme portal() {
  return build(4, {{1, 2, 10}, {2, -3, 20}, {3, 4, 30}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {4, 1, 0.5f}, {4, 2, 0}},
               {{2, {100, 0, 0}}, {3, {0, -200, 0}}}, {{2, -1}, {3, -2}});
}

TEST(SchemeDelete, ANodeGoesWithItsBarsSupportsAndLoadsAndTheLaterNumbersMoveDown) {
  struct Case {
    const char* what;
    int32_t node;
    Scheme expected;
  } cases[] = {
      // Nodes 3 and 4 become 2 and 3 (the old node 4 was at x = 400).
      {"middle node 2", 2, build(3, {{2, 3, 30}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {3, 1, 0.5f}, {3, 2, 0}},
                                 {{2, {0, -200, 0}}}, {{1, -2}})},
      {"hinged node 3", 3, build(3, {{1, 2, 10}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {3, 1, 0.5f}, {3, 2, 0}},
                                 {{2, {100, 0, 0}}}, {})},
      // The hinge stays at the end it was at, now node 2.
      {"fixed node 1", 1, build(3, {{1, -2, 20}, {2, 3, 30}}, {{3, 1, 0.5f}, {3, 2, 0}},
                                {{1, {100, 0, 0}}, {2, {0, -200, 0}}}, {{1, -1}, {2, -2}})},
      {"pinned node 4", 4, build(3, {{1, 2, 10}, {2, -3, 20}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}},
                                 {{2, {100, 0, 0}}, {3, {0, -200, 0}}}, {{2, -1}})},
  };
  for (Case& c : cases) {
    Scheme s = portal();
    deleteNode(s, c.node);
    // The expected scheme numbers its nodes from x = 100; the kept nodes
    // keep their places.
    Scheme want = c.expected;
    int32_t k = 0;
    for (int32_t p = 1; p <= 4; ++p)
      if (p != c.node) want.node(++k) = portal().node(p);
    EXPECT_EQ(s, want) << c.what;
  }
}

TEST(SchemeDelete, ABarGoesWithItsMemberLoadAndTheLaterBarsMoveDown) {
  Scheme s = portal();
  deleteElement(s, 2);
  Scheme want = build(4, {{1, 2, 10}, {3, 4, 30}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {4, 1, 0.5f}, {4, 2, 0}},
                      {{2, {100, 0, 0}}, {3, {0, -200, 0}}}, {{2, -2}});
  EXPECT_EQ(s, want);
  deleteElement(s, 3);  // none: nothing changes
  EXPECT_EQ(s, want);
}

TEST(SchemeDelete, ASupportRecordGoesWithItsDisplacement) {
  Scheme s = portal();
  ASSERT_EQ(supportRecordOf(s, 4, 1), 4);
  deleteSupport(s, supportRecordOf(s, 4, 1));
  EXPECT_EQ(s, build(4, {{1, 2, 10}, {2, -3, 20}, {3, 4, 30}}, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {4, 2, 0}},
                     {{2, {100, 0, 0}}, {3, {0, -200, 0}}}, {{2, -1}, {3, -2}}));
  EXPECT_EQ(supportRecordOf(s, 4, 1), 0);
  EXPECT_EQ(supportRecordOf(s, 4, 2), 4);
}

TEST(SchemeDelete, LoadsOfANodeOrABar) {
  Scheme s = portal();
  EXPECT_TRUE(deleteNodalLoad(s, 1, 3));
  EXPECT_FALSE(deleteNodalLoad(s, 1, 3)) << "no load left there";
  EXPECT_FALSE(deleteNodalLoad(s, 1, 1));
  EXPECT_TRUE(deleteMemberLoad(s, 1, 2));
  EXPECT_FALSE(deleteMemberLoad(s, 1, 1));
  EXPECT_EQ(s, build(4, {{1, 2, 10}, {2, -3, 20}, {3, 4, 30}},
                     {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {4, 1, 0.5f}, {4, 2, 0}}, {{2, {100, 0, 0}}}, {{3, -2}}));
}

}  // namespace
