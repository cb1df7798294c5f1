/*
 * Checks the numbering rules and limits of the frame model. The first tests convert node and
 * direction pairs to equation numbers and back, and split signed node references into a node and a
 * hinge flag. The others look at the start-up values, then fill a scheme to its capacity and
 * expect each further add to return false and leave the counts unchanged.
 */
#include <gtest/gtest.h>

#include "frameplan/common/cp866.h"
#include "frameplan/figures/display_settings.h"
#include "frameplan/model/scheme.h"

namespace {

// A number is 3 * (node - 1) + direction, so node 86, direction 1 gives 3 * 85 + 1 = 256. Decoding
// must return direction 3, not 0, for multiples of 3.
TEST(FrameModel, SupportDofDecoding) {
  const struct {
    int node, direction, dof;
  } cases[] = {{3, 1, 7}, {3, 2, 8}, {3, 3, 9}, {1, 1, 1}, {86, 1, 256}, {90, 3, 270}, {100, 3, 300},
               {0, 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(supportDofOf(c.node, c.direction), c.dof);
    EXPECT_EQ(supportDof(Support{c.node, c.direction}), c.dof);
    EXPECT_EQ(supportNode(c.dof), c.node) << c.dof;
    EXPECT_EQ(supportDirection(c.dof), c.direction) << c.dof;
    // Node 0 with direction 3 encodes to 0; equationNumber is checked only for nodes from 1 up.
    if (c.node >= 1) {
      EXPECT_EQ(equationNumber(c.node, c.direction), c.dof);
    }
  }
}

// The sign carries the hinge and the magnitude the node; 0 has no sign, so it reads as unhinged.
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

// The scheme the program starts with, and the display settings it starts
// with (once one record, now two values).
TEST(FrameModel, StartUpDefaults) {
  const Scheme s = startingScheme();
  EXPECT_EQ(s.caseCount(), 1);
  EXPECT_EQ(s.materialCount(), 1);
  EXPECT_EQ(s.materials[0], 72000);
  EXPECT_EQ(s.title, std::string(" Рама "_cp));
  EXPECT_EQ(s.nodeCount() + s.elementCount() + s.supportCount(), 0);

  const DisplaySettings d;
  EXPECT_EQ(d.currentLoadCase, 1);
  EXPECT_EQ(d.forceScale, 0.1f);
  EXPECT_EQ(d.momentScale, 0.001f);
  EXPECT_EQ(d.displacementScale, 1);
  EXPECT_EQ(d.supportSize, 5);
  EXPECT_EQ(d.momentSide, 1);
  EXPECT_EQ(d.showAxialDiagram + d.showShearDiagram + d.showMomentDiagram, 3);
}

TEST(FrameModel, AddingStopsAtTheCapacity) {
  Scheme m = startingScheme();
  for (int i = 1; i <= kCapacity.nodes; ++i) ASSERT_TRUE(addNode(m, static_cast<float>(i), 2));
  EXPECT_FALSE(addNode(m, 0, 0));
  EXPECT_EQ(m.nodeCount(), kCapacity.nodes);
  // Each x equals its node number, so this also shows that the refused add did not overwrite the
  // last node.
  EXPECT_EQ(m.node(kCapacity.nodes).x, kCapacity.nodes);

  for (int i = 1; i <= kCapacity.elements; ++i) ASSERT_TRUE(addElement(m, -1, 2, 3, 4));
  EXPECT_FALSE(addElement(m, 1, 2, 3, 4));
  EXPECT_EQ(m.elementCount(), kCapacity.elements);
  EXPECT_EQ(m.element(kCapacity.elements).start, -1);
  EXPECT_EQ(m.element(kCapacity.elements).material, 1);

  for (int i = 1; i <= kCapacity.supports; ++i) ASSERT_TRUE(addSupport(m, 86 + i % 10, 3));
  EXPECT_FALSE(addSupport(m, 1, 1));
  EXPECT_EQ(m.supportCount(), kCapacity.supports);
  // The first pass has i = 1, hence node 87 and 3 * 86 + 3 = 261.
  EXPECT_EQ(supportDof(m.support(1)), 3 * 87);  // well above 255
  // Every load case holds a row for every node and support record.
  EXPECT_EQ(m.loadCase(1).nodalLoads.size(), static_cast<std::size_t>(kCapacity.nodes));
  EXPECT_EQ(m.loadCase(1).supportDisplacements.size(), static_cast<std::size_t>(kCapacity.supports));

  Scheme e = startingScheme();
  EXPECT_FALSE(addElement(e, 1, kCapacity.nodes + 1, 1, 1));  // beyond the node capacity
  EXPECT_FALSE(addSupport(e, 1, 4));
  EXPECT_EQ(e.elementCount() + e.supportCount(), 0);
}

}  // namespace
