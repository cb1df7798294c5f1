/*
 * Checks how the frame model numbers its degrees of freedom, marks hinges by sign, sets its
 * start-up values and refuses input it cannot hold. The numbering and hinge tests call pure
 * conversions, the defaults test works on the shared global model, and the capacity test fills
 * local models of its own.
 */
#include <gtest/gtest.h>

#include "frameplan/common/cp866.h"
#include "frameplan/model/frame_model.h"

namespace {

// The number is 3 * (node - 1) + direction, so node 86, direction 1 gives 3 * 85 + 1 = 256, which
// no longer fits in 8 bits. Zero must decode to node 0, direction 3.
TEST(FrameModel, SupportDofDecoding) {
  const struct {
    int node, direction, dof;
  } cases[] = {{3, 1, 7}, {3, 2, 8}, {3, 3, 9}, {1, 1, 1}, {86, 1, 256}, {90, 3, 270}, {100, 3, 300},
               {0, 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(supportDofOf(c.node, c.direction), c.dof);
    EXPECT_EQ(supportNode(c.dof), c.node) << c.dof;
    EXPECT_EQ(supportDirection(c.dof), c.direction) << c.dof;
    if (c.node >= 1) {
      EXPECT_EQ(equationNumber(c.node, c.direction), c.dof);
    }
  }
}

// A negative reference means a hinge at that node; zero counts as unhinged.
TEST(FrameModel, SignedNodeReferences) {
  const struct {
    int ref, node;
    bool hinge;
  } cases[] = {{-3, 3, true}, {5, 5, false}, {-100, 100, true}, {127, 127, false}, {0, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(refNode(c.ref), c.node) << c.ref;
    EXPECT_EQ(refHinged(c.ref), c.hinge) << c.ref;
  }
}

TEST(FrameModel, StartUpDefaults) {
  // The global is cleared first so that values left by another test cannot pass for defaults.
  model = FrameModel{};
  setModelDefaults();
  EXPECT_EQ(model.currentLoadCase, 1);
  EXPECT_EQ(model.loadCaseCount, 1);
  EXPECT_EQ(model.materialCount, 1);
  EXPECT_EQ(model.materialModulus[1], 72000);
  EXPECT_EQ(model.title, std::string(" Рама "_cp));
  EXPECT_EQ(model.forceScale, 0.1f);
  EXPECT_EQ(model.momentScale, 0.001f);
  EXPECT_EQ(model.displacementScale, 1);
  EXPECT_EQ(model.supportSize, 5);
  EXPECT_EQ(model.momentSide, 1);
  EXPECT_EQ(model.showAxialDiagram + model.showShearDiagram + model.showMomentDiagram, 3);
  EXPECT_EQ(model.nodeCount + model.elementCount + model.supportCount, 0);
}

TEST(FrameModel, AddingStopsAtTheCapacity) {
  FrameModel m{};
  for (int i = 1; i <= kMaxNodes; ++i) ASSERT_TRUE(addNode(m, static_cast<float>(i), 2));
  EXPECT_FALSE(addNode(m, 0, 0));
  EXPECT_EQ(m.nodeCount, kMaxNodes);
  // Entries count from 1, and node i was given x = i, so the last slot holds 100.
  EXPECT_EQ(m.nodeX[kMaxNodes], 100);

  for (int i = 1; i <= kMaxElements; ++i) ASSERT_TRUE(addElement(m, -1, 2, 3, 4));
  EXPECT_FALSE(addElement(m, 1, 2, 3, 4));
  EXPECT_EQ(m.elementCount, kMaxElements);
  EXPECT_EQ(m.elementStart[kMaxElements], -1);
  // The material was not passed: addElement fills in 1 itself.
  EXPECT_EQ(m.elementMaterial[kMaxElements], 1);

  // Nodes run from 86 to 95; the first support is at node 87, giving 3 * 86 + 3 = 261.
  for (int i = 1; i <= kMaxSupports; ++i) ASSERT_TRUE(addSupport(m, 86 + i % 10, 3));
  EXPECT_FALSE(addSupport(m, 1, 1));
  EXPECT_EQ(m.supportCount, kMaxSupports);
  EXPECT_EQ(m.supportDof[1], 3 * 87);  // well above 255

  // An empty model has room left, so these refusals come from the arguments alone, and a refused
  // call must leave the counts at zero.
  FrameModel e{};
  EXPECT_FALSE(addElement(e, 1, 101, 1, 1));  // beyond the node capacity
  EXPECT_FALSE(addSupport(e, 1, 4));
  EXPECT_EQ(e.elementCount + e.supportCount, 0);
}

}  // namespace
