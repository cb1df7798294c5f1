// What the scheme input routines do to the frame model: appending with the
// capacity refusals, the state of new entries, loads, picking, a new scheme.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "frameplan/app/file_menu.h"
#include "frameplan/app/scheme_editing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/app/supports_loads.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/app/session.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/view/view_transform.h"

namespace {

int keyWaits = 0;
uint8_t countedKey() {
  ++keyWaits;
  return 13;
}

class InputModel : public testing::Test {
 protected:
  void SetUp() override {
    KernelStart();  // harmless device stubs: drawing goes nowhere
    DEV_TABLE.readCmd = countedKey;
    DEV_TABLE.readKey = countedKey;
    keyWaits = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) ViewRotation[r][c] = r == c ? 1 : 0;
    session = Session{};
  }
  void TearDown() override {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  static float load(int p, int d) { return nodalLoadOf(session.scheme, 1, p, d); }
  // The values shown for the current load case, to set as an analysis would.
  static CaseResults& values() {
    fitResults(session.results, session.scheme);
    return session.results.cases[0];
  }
  // Opens a file of scheme `s` (without results) over the scheme in the
  // session, as the file menu does.
  void loadScheme(const Scheme& s) {
    if (dir.empty()) {
      char tmpl[] = "/tmp/kalvora-input-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir = tmpl;
    }
    std::ofstream(dir + "/s.RMA", std::ios::binary) << schemeText(s.title, s, Results{});
    std::string message;
    ASSERT_EQ(loadSchemeFile(dir + "/s", message), 0) << message;
  }
  std::string dir;
};

TEST_F(InputModel, HundredFirstNodeIsRefusedWithAKeyWait) {
  for (int i = 1; i <= kCapacity.nodes; ++i) ASSERT_TRUE(addNode(static_cast<float>(i), -i));
  EXPECT_EQ(keyWaits, 0);
  EXPECT_FALSE(addNode(1000, 1000));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(session.scheme.nodeCount(), kCapacity.nodes);
  EXPECT_EQ(session.scheme.node(kCapacity.nodes).x, kCapacity.nodes);
  EXPECT_EQ(session.scheme.node(kCapacity.nodes).y, -kCapacity.nodes);
}

TEST_F(InputModel, NewNodeStartsWithoutLoadsOrDisplacements) {
  // An earlier, larger scheme with loads and results at node 2, then a
  // file of a smaller one opened over it.
  ASSERT_TRUE(addNode(0, 0));
  ASSERT_TRUE(addNode(1, 1));
  setNodalLoad(2, 7, 7, 7);
  for (int d = 0; d < 3; ++d) values().displacements[1][static_cast<std::size_t>(d)] = 0.5;
  Scheme smaller = startingScheme();
  addNode(smaller, 0, 0);
  loadScheme(smaller);
  ASSERT_EQ(session.scheme.nodeCount(), 1);
  ASSERT_TRUE(addNode(3.5f, -2));
  EXPECT_EQ(session.scheme.nodeCount(), 2);
  EXPECT_EQ(session.scheme.node(2).x, 3.5f);
  EXPECT_EQ(session.scheme.node(2).y, -2);
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(load(2, d), 0);
    EXPECT_EQ(shownDisplacement(2, d), 0);
  }
}

TEST_F(InputModel, ElementsKeepHingeSignsAndRefuseTheHundredFirst) {
  for (int i = 0; i < 7; ++i) addNode(static_cast<float>(i), 0);
  // An earlier scheme's element 1 of material 9 with a moment, then the
  // same nodes without elements opened over it.
  ASSERT_TRUE(addElement(1, 2, 1, 1));
  session.scheme.element(1).material = 9;
  values().elements[0].m = 3;
  Scheme nodesOnly = session.scheme;
  nodesOnly.elements.clear();
  loadScheme(nodesOnly);
  ASSERT_EQ(session.scheme.elementCount(), 0);
  ASSERT_TRUE(addElement(-3, 5, 2.5f, 0.75f));
  const Element& first = session.scheme.element(1);
  EXPECT_EQ(first.start, -3);
  EXPECT_EQ(first.end, 5);
  EXPECT_EQ(first.material, 1);
  EXPECT_EQ(first.area, 2.5f);
  EXPECT_EQ(first.inertia, 0.75f);
  EXPECT_EQ(shownForces(1).m, 0);
  while (session.scheme.elementCount() < kCapacity.elements) ASSERT_TRUE(addElement(1, 2, 1, 1));
  EXPECT_FALSE(addElement(6, 7, 9, 9));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(session.scheme.elementCount(), kCapacity.elements);
  EXPECT_EQ(session.scheme.element(kCapacity.elements).start, 1);
}

TEST_F(InputModel, SupportsAreNumberedByNodeAndDirectionAndCappedAtSixteen) {
  for (int i = 0; i < 4; ++i) addNode(static_cast<float>(i), 0);
  // An earlier file's support 1, moved and with a reaction, then the same
  // nodes without supports opened over it.
  ASSERT_TRUE(addSupport(1, 1));
  supportDisplacementRef(1) = 0.25f;
  values().reactions[0] = 4;
  Scheme nodesOnly = session.scheme;
  nodesOnly.supports.clear();
  fitLoadCases(nodesOnly);
  loadScheme(nodesOnly);
  ASSERT_EQ(session.scheme.supportCount(), 0);
  ASSERT_TRUE(addSupport(3, 2));
  EXPECT_EQ(supportDof(session.scheme.support(1)), 8);
  EXPECT_EQ(supportDisplacementOf(session.scheme, 1, 1), 0);
  EXPECT_EQ(shownReaction(1), 0);
  ASSERT_TRUE(addSupport(3, 1));
  ASSERT_TRUE(addSupport(3, 3));
  EXPECT_EQ(supportDof(session.scheme.support(2)), 7);
  EXPECT_EQ(supportDof(session.scheme.support(3)), 9);
  // The table filled with records of distinct nodes and directions (a
  // direction already held is refused, see below): 3 records at node 3,
  // every direction of the nodes from 4 on, the last one node 1 in X.
  int16_t p = 4;
  for (int16_t d = 1; session.scheme.supportCount() < kCapacity.supports - 1; ++d) {
    if (d > 3) {
      d = 1;
      ++p;
    }
    if (p > session.scheme.nodeCount()) addNode(p, 0);
    ASSERT_TRUE(addSupport(p, d));
  }
  ASSERT_TRUE(addSupport(1, 1));
  ASSERT_EQ(session.scheme.supportCount(), kCapacity.supports);
  EXPECT_EQ(keyWaits, 0);
  EXPECT_FALSE(addSupport(1, 2));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(session.scheme.supportCount(), kCapacity.supports);
  EXPECT_EQ(supportDof(session.scheme.support(kCapacity.supports)), 1);
}

TEST_F(InputModel, ASupportInADirectionAlreadyHeldIsRefused) {
  addNode(0, 0);
  addNode(1, 0);
  ASSERT_TRUE(addSupport(1, 2));
  for (const auto& [node, direction, added] : {std::tuple{1, 2, false}, std::tuple{1, 1, true}, std::tuple{2, 2, true},
                                               std::tuple{1, 1, false}, std::tuple{2, 2, false}}) {
    const int waits = keyWaits;
    const int32_t before = session.scheme.supportCount();
    EXPECT_EQ(addSupport(static_cast<int16_t>(node), static_cast<int16_t>(direction)), added) << node << " " << direction;
    EXPECT_EQ(session.scheme.supportCount(), before + (added ? 1 : 0));
    EXPECT_EQ(keyWaits, waits + (added ? 0 : 1)) << "a refusal waits for a key";
  }
  EXPECT_EQ(supportRecordOf(session.scheme, 1, 2), 1);
  EXPECT_EQ(supportRecordOf(session.scheme, 1, 1), 2);
  EXPECT_EQ(supportRecordOf(session.scheme, 2, 2), 3);
  EXPECT_EQ(supportRecordOf(session.scheme, 2, 1), 0);
}

TEST_F(InputModel, AFixedBaseHoldsTheDirectionsNotYetHeldOrNothing) {
  for (int i = 0; i < 7; ++i) addNode(static_cast<float>(i), 0);
  ASSERT_TRUE(addSupport(2, 2));
  // node, whether records are added, the directions of the node's records
  // after the call in record order.
  struct Case {
    int16_t node;
    bool added;
    std::vector<int32_t> dofs;
  };
  const Case cases[] = {
      {1, true, {1, 2, 3}},     // a bare node: X, Y, rotation
      {2, true, {5, 4, 6}},     // Y was held: X and the rotation follow it
      {1, false, {1, 2, 3}},    // all held: refused, no fourth record
      {2, false, {5, 4, 6}},
  };
  for (const Case& c : cases) {
    const int waits = keyWaits;
    EXPECT_EQ(addFixedBase(c.node), c.added) << c.node;
    EXPECT_EQ(keyWaits, waits + (c.added ? 0 : 1)) << "a refusal waits for a key";
    std::vector<int32_t> dofs;
    for (int32_t k = 1; k <= session.scheme.supportCount(); ++k) {
      const int32_t d = supportDof(session.scheme.support(k));
      if ((d + 2) / 3 == c.node) dofs.push_back(d);
    }
    EXPECT_EQ(dofs, c.dofs) << c.node;
  }
  // 6 records; one more base makes 9. The table then filled to one short
  // of its capacity (records at node 7): room for one record but not for
  // the three of another base, which is refused whole.
  ASSERT_EQ(session.scheme.supportCount(), 6);
  ASSERT_TRUE(addFixedBase(3));
  ASSERT_EQ(session.scheme.supportCount(), 9);
  const std::size_t full = static_cast<std::size_t>(kCapacity.supports) - 1;
  session.scheme.supports.resize(full, Support{7, 1});
  const int waits = keyWaits;
  EXPECT_FALSE(addFixedBase(4));
  EXPECT_EQ(keyWaits, waits + 1);
  EXPECT_EQ(session.scheme.supports.size(), full);
  // With room for three it is taken.
  session.scheme.supports.resize(full - 2);
  EXPECT_TRUE(addFixedBase(4));
  EXPECT_EQ(static_cast<int32_t>(session.scheme.supports.size()), kCapacity.supports);
}

TEST_F(InputModel, DistributedLoadAddsSegmentBySegment) {
  addNode(0, 0);
  addNode(4, 0);
  addNode(8, 0);
  setNodalLoad(2, 1, 0.5f, 3);
  addDistributedSegment(1, 2, -2);
  addDistributedSegment(2, 3, -2);
  EXPECT_FLOAT_EQ(load(1, 2), -4);
  EXPECT_FLOAT_EQ(load(2, 2), 0.5f - 8);
  EXPECT_FLOAT_EQ(load(3, 2), -4);
  EXPECT_FLOAT_EQ(load(1, 1), 0);
  EXPECT_FLOAT_EQ(load(2, 1), 1);  // existing PX kept
  EXPECT_FLOAT_EQ(load(2, 3), 3);  // moments are not touched
  EXPECT_FLOAT_EQ(load(3, 1), 0);
}

TEST_F(InputModel, DistributedLoadUpAColumn) {
  addNode(0, 0);
  addNode(0, 3);
  addDistributedSegment(1, 2, 1);
  EXPECT_FLOAT_EQ(load(1, 1), -1.5f);
  EXPECT_FLOAT_EQ(load(2, 1), -1.5f);
  EXPECT_FLOAT_EQ(load(1, 2), 0);
}

// Where a bar joins the two nodes of a segment the load becomes a member
// load in the bar's axes; its simple-beam shares are the nodal forces the
// segment gave before, so the load acts the same way.
TEST_F(InputModel, DistributedLoadOnABarIsAMemberLoad) {
  struct Case {
    float xa, ya, xb, yb;
    bool barFromA;  // the bar runs a -> b (else b -> a)
    float w, qy;
  };
  const Case cases[] = {
      {0, 0, 6, 0, true, -2, -2},   // a beam entered along the bar: downwards
      {0, 0, 6, 0, false, -2, 2},   // the same way over a bar drawn right to left
      {6, 0, 0, 0, true, 3, 3},     // right to left along the bar: the left is down
      {0, 0, 0, 4, true, 1.5f, 1.5f},
      {0, 0, 3, 4, false, 1, -1},   // inclined, against the bar
  };
  for (const Case& c : cases) {
    session = Session{};
    ASSERT_TRUE(addNode(c.xa, c.ya));
    ASSERT_TRUE(addNode(c.xb, c.yb));
    ASSERT_TRUE(c.barFromA ? addElement(1, 2, 1, 1) : addElement(2, 1, 1, 1));
    EXPECT_EQ(addDistributedSegment(1, 2, c.w), 1);
    const MemberLoad q = memberLoadOf(session.scheme, 1, 1);
    EXPECT_EQ(q.qx1, 0);
    EXPECT_EQ(q.qx2, 0);
    EXPECT_FLOAT_EQ(q.qy1, c.qy);
    EXPECT_FLOAT_EQ(q.qy2, c.qy);
    for (int p = 1; p <= 2; ++p)
      for (int d = 1; d <= 3; ++d) EXPECT_EQ(load(p, d), 0) << "no nodal load at " << p;
    float fx = 0, fy = 0;
    distributedSegmentLoad(c.w, c.xa, c.ya, c.xb, c.yb, fx, fy);
    const auto shares = memberLoadShares(session.scheme, 1);
    for (int p = 0; p < 2; ++p) {
      EXPECT_NEAR(shares[p][0], fx, 1e-5) << c.xa << "," << c.ya << "->" << c.xb << "," << c.yb;
      EXPECT_NEAR(shares[p][1], fy, 1e-5) << c.xa << "," << c.ya << "->" << c.xb << "," << c.yb;
    }
  }
}

TEST_F(InputModel, DistributedLoadAlongAChainMixesBarsAndNodes) {
  addNode(0, 0);
  addNode(4, 0);
  addNode(8, 0);
  addElement(1, 2, 1, 1);  // 2 - 3 has no bar
  EXPECT_EQ(addDistributedSegment(1, 2, -2), 1);
  EXPECT_EQ(addDistributedSegment(2, 3, -2), 0);
  EXPECT_EQ(addDistributedSegment(1, 2, -1), 1);  // loads on one bar add up
  EXPECT_FLOAT_EQ(memberLoadOf(session.scheme, 1, 1).qy1, -3);
  EXPECT_FLOAT_EQ(memberLoadOf(session.scheme, 1, 1).qy2, -3);
  EXPECT_EQ(session.scheme.loadCase(1).memberLoads.size(), 1u);
  EXPECT_FLOAT_EQ(load(1, 2), 0);
  EXPECT_FLOAT_EQ(load(2, 2), -4);
  EXPECT_FLOAT_EQ(load(3, 2), -4);
}

TEST_F(InputModel, NodalLoadsReplace) {
  addNode(0, 0);
  addNode(1, 0);
  setNodalLoad(2, 0, 5, 0);
  setNodalLoad(2, 10, 0, 0);
  EXPECT_EQ(load(2, 1), 10);
  EXPECT_EQ(load(2, 2), 0);
  EXPECT_EQ(load(1, 1), 0);
}

TEST_F(InputModel, NearestNodeLaterOfEquallyNearWins) {
  EXPECT_EQ(nearestNode(0, 0), 0);  // no nodes, nothing found
  addNode(0, 0);
  addNode(2, 0);
  addNode(10, 10);
  addNode(4, 0);
  struct Case {
    float u, v;
    int16_t want;
  } cases[] = {
      {3, 0, 4},       // exactly between nodes 2 and 4
      {2.9f, 0, 2},
      {1, 0, 2},       // between 1 and 2: the later
      {-5, -5, 1},
      {9, 9.5f, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestNode(c.u, c.v), c.want) << c.u << "," << c.v;
}

TEST_F(InputModel, NearestElementBySegmentDistance) {
  addNode(0, -20);   // 1, on no element
  addNode(0, 0);     // 2
  addNode(10, 0);    // 3
  addNode(10, 10);   // 4
  addNode(20, 0);    // 5
  addNode(0, 15);    // 6
  addElement(2, 3, 1, 1);   // 1: along the X axis
  addElement(-3, 4, 1, 1);  // 2: vertical at x = 10 (hinge sign ignored)
  addElement(4, 5, 1, 1);   // 3: diagonal x + y = 20
  addElement(2, 6, 1, 1);   // 4: vertical at x = 0
  struct Case {
    float u, v;
    int16_t want;
  } cases[] = {
      {5, 1, 1},      // beside the middle of element 1
      {11, 6, 2},     // beside element 2
      {16, 5, 3},     // beside the diagonal
      // On the prolongation of the diagonal, 17 from its end; element 4 ends
      // 7.3 away: the segment counts, not its line.
      {-2, 22, 4},
      // Nearer node 1 than any bar: no element.
      {0, -19, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestElement(c.u, c.v), c.want) << c.u << "," << c.v;
}

TEST_F(InputModel, NumbersBeyondTheNodeCountAreRefused) {
  addNode(0, 0);
  addNode(1, 1);
  EXPECT_TRUE(existingNode(2));
  EXPECT_EQ(keyWaits, 0);
  EXPECT_FALSE(existingNode(3));
  EXPECT_FALSE(existingNode(0));
  EXPECT_EQ(keyWaits, 2);
}

TEST_F(InputModel, NewSchemeClearsTheOldSchemeAndItsResults) {
  addNode(0, 0);
  addNode(5, 0);
  addElement(1, 2, 1, 1);
  addSupport(1, 1);
  setNodalLoad(2, 3, 4, 5);
  values().displacements[1][0] = 0.1f;  // UX of node 2
  values().reactions[0] = -3;
  values().elements[0].n = 2;
  session.results.state = ResultsState::solved;
  session.scheme.materials = {210000, 1, 2};
  session.scheme.cases.resize(2);
  fitLoadCases(session.scheme);
  newScheme();
  EXPECT_EQ(session.scheme.nodeCount(), 0);
  EXPECT_EQ(session.scheme.elementCount(), 0);
  EXPECT_EQ(session.scheme.supportCount(), 0);
  EXPECT_EQ(session.scheme.caseCount(), 1);
  EXPECT_EQ(session.scheme.materialCount(), 1);
  EXPECT_EQ(session.scheme.materials[0], 210000);
  EXPECT_EQ(session.results.state, ResultsState::none);
  // Items added afterwards in the old places start clean.
  addNode(7, 7);
  addNode(8, 8);
  addElement(1, 2, 1, 1);
  addSupport(1, 1);
  EXPECT_EQ(load(2, 1), 0);
  EXPECT_EQ(load(2, 3), 0);
  EXPECT_EQ(shownDisplacement(2, 1), 0);
  EXPECT_EQ(shownReaction(1), 0);
  EXPECT_EQ(shownForces(1).n, 0);
}

}  // namespace
