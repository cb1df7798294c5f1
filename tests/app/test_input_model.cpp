// What the scheme input routines do to the frame model: appending with the
// capacity refusals, the state of new entries, loads, picking, a new scheme.
#include <gtest/gtest.h>

#include "frameplan/app/scheme_editing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/app/supports_loads.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/model/frame_model.h"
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
    model = FrameModel{};
    setModelDefaults();
  }
  static float load(int p, int d) { return model.nodalLoad[equationNumber(p, d)]; }
};

TEST_F(InputModel, HundredFirstNodeIsRefusedWithAKeyWait) {
  for (int i = 1; i <= kMaxNodes; ++i) ASSERT_TRUE(addNode(static_cast<float>(i), -i));
  EXPECT_EQ(keyWaits, 0);
  EXPECT_FALSE(addNode(1000, 1000));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(model.nodeCount, kMaxNodes);
  EXPECT_EQ(model.nodeX[kMaxNodes], 100);
  EXPECT_EQ(model.nodeY[kMaxNodes], -100);
}

TEST_F(InputModel, NewNodeStartsWithoutLoadsOrDisplacements) {
  // What an earlier, larger scheme left in the slots of node 2.
  for (int d = 1; d <= 3; ++d) {
    model.nodalLoad[equationNumber(2, d)] = 7;
    model.nodalDisplacement[equationNumber(2, d)] = 0.5f;
  }
  ASSERT_TRUE(addNode(0, 0));
  ASSERT_TRUE(addNode(3.5f, -2));
  EXPECT_EQ(model.nodeCount, 2);
  EXPECT_EQ(model.nodeX[2], 3.5f);
  EXPECT_EQ(model.nodeY[2], -2);
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(load(2, d), 0);
    EXPECT_EQ(model.nodalDisplacement[equationNumber(2, d)], 0);
  }
}

TEST_F(InputModel, ElementsKeepHingeSignsAndRefuseTheHundredFirst) {
  for (int i = 0; i < 7; ++i) addNode(static_cast<float>(i), 0);
  model.elementMaterial[1] = 9;  // stale slot
  model.elementMidMoment[1] = 3;
  ASSERT_TRUE(addElement(-3, 5, 2.5f, 0.75f));
  EXPECT_EQ(model.elementStart[1], -3);
  EXPECT_EQ(model.elementEnd[1], 5);
  EXPECT_EQ(model.elementMaterial[1], 1);
  EXPECT_EQ(model.elementArea[1], 2.5f);
  EXPECT_EQ(model.elementInertia[1], 0.75f);
  EXPECT_EQ(model.elementMidMoment[1], 0);
  while (model.elementCount < kMaxElements) ASSERT_TRUE(addElement(1, 2, 1, 1));
  EXPECT_FALSE(addElement(6, 7, 9, 9));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(model.elementCount, kMaxElements);
  EXPECT_EQ(model.elementStart[kMaxElements], 1);
}

TEST_F(InputModel, SupportsAreNumberedByNodeAndDirectionAndCappedAtSixteen) {
  for (int i = 0; i < 4; ++i) addNode(static_cast<float>(i), 0);
  model.supportDisplacement[1] = 0.25f;  // left by an earlier file
  ASSERT_TRUE(addSupport(3, 2));
  EXPECT_EQ(model.supportDof[1], 8);
  EXPECT_EQ(model.supportDisplacement[1], 0);
  ASSERT_TRUE(addSupport(3, 1));
  ASSERT_TRUE(addSupport(3, 3));
  EXPECT_EQ(model.supportDof[2], 7);
  EXPECT_EQ(model.supportDof[3], 9);
  while (model.supportCount < kMaxSupports) ASSERT_TRUE(addSupport(1, 1));
  EXPECT_EQ(keyWaits, 0);
  EXPECT_FALSE(addSupport(4, 2));
  EXPECT_EQ(keyWaits, 1);
  EXPECT_EQ(model.supportCount, kMaxSupports);
  EXPECT_EQ(model.supportDof[kMaxSupports], 1);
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
  model.nodalDisplacement[4] = 0.1f;
  model.supportReaction[1] = -3;
  model.elementAxialForce[1] = 2;
  model.materialCount = 3;
  model.materialModulus[1] = 210000;
  model.loadCaseCount = 2;
  newScheme();
  EXPECT_EQ(model.nodeCount, 0);
  EXPECT_EQ(model.elementCount, 0);
  EXPECT_EQ(model.supportCount, 0);
  EXPECT_EQ(model.loadCaseCount, 1);
  EXPECT_EQ(model.materialCount, 1);
  EXPECT_EQ(model.materialModulus[1], 210000);
  // A node added afterwards in the old slot starts clean.
  addNode(7, 7);
  addNode(8, 8);
  EXPECT_EQ(load(2, 1), 0);
  EXPECT_EQ(load(2, 3), 0);
  EXPECT_EQ(model.nodalDisplacement[4], 0);
  EXPECT_EQ(model.supportReaction[1], 0);
  EXPECT_EQ(model.elementAxialForce[1], 0);
}

}  // namespace
