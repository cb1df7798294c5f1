// Drawing scales chosen from the scheme's size and its largest values.
#include <gtest/gtest.h>

#include "frameplan/figures/auto_scales.h"
#include "frameplan/app/results_display.h"

namespace {

// A 4 x 3 portal in metres with results in kN: the default scales of the
// window (forces 0.1, moments 0.001, supports 5) fit nothing of it.
FrameModel portal() {
  FrameModel m{};
  m.forceScale = 0.1f;
  m.momentScale = 0.001f;
  m.displacementScale = 1;
  m.supportSize = 5;
  addNode(m, 0, 0);
  addNode(m, 0, 3);
  addNode(m, 4, 3);
  addNode(m, 4, 0);
  addElement(m, 1, 2, 1, 1);
  addElement(m, 2, 3, 1, 1);
  addElement(m, 3, 4, 1, 1);
  m.nodalLoad[equationNumber(2, 1)] = 20;  // PX 20 at the top left
  m.elementAxialForce[1] = -12.5f;
  m.elementShearForce[2] = 7.5f;  // M1 = 10 - 7.5*2 = -5, M2 = 25
  m.elementMidMoment[2] = 10;
  m.nodalDisplacement[equationNumber(3, 1)] = 0.002f;
  return m;
}

TEST(AutoScales, LargestOrdinateIsAnEighthOfTheExtentAndSymbolsAFortieth) {
  const AutoScales a = automaticScales(portal());
  EXPECT_FLOAT_EQ(a.force, 4.0f / 8 / 20);        // the load of 20 is the largest force
  EXPECT_FLOAT_EQ(a.moment, 4.0f / 8 / 25);       // M2 of element 2
  EXPECT_FLOAT_EQ(a.displacement, 4.0f / 8 / 0.002f);
  EXPECT_FLOAT_EQ(a.support, 4.0f / 40);
}

TEST(AutoScales, KindsWithNothingToShowKeepTheirScale) {
  FrameModel m = portal();
  m.nodalLoad = {};
  m.elementAxialForce = {};
  m.elementShearForce = {};
  m.elementMidMoment = {};
  m.nodalDisplacement = {};
  const AutoScales a = automaticScales(m);
  EXPECT_EQ(a.force, 0.1f);
  EXPECT_EQ(a.moment, 0.001f);
  EXPECT_EQ(a.displacement, 1.0f);
  EXPECT_FLOAT_EQ(a.support, 0.1f);
}

TEST(AutoScales, SchemeWithoutExtentKeepsEverything) {
  FrameModel m{};
  m.forceScale = 0.1f;
  m.supportSize = 5;
  EXPECT_EQ(automaticScales(m).support, 5.0f);  // no nodes
  addNode(m, 2, 2);
  m.nodalLoad[1] = 10;
  const AutoScales a = automaticScales(m);  // one point: no size to fit to
  EXPECT_EQ(a.force, 0.1f);
  EXPECT_EQ(a.support, 5.0f);
}

}  // namespace


namespace {

// In the window the chosen scales replace all but those the user has typed;
// asking for them again (A) takes the typed ones back too.
TEST(AutoScalesInTheWindow, ScalesTypedByHandStay) {
  model = portal();
  scaleChoice = ScaleChoice{};
  scaleChoice.forceByHand = true;
  model.forceScale = 0.5f;
  applyAutomaticScales();
  EXPECT_EQ(model.forceScale, 0.5f);
  EXPECT_FLOAT_EQ(model.momentScale, 4.0f / 8 / 25);
  EXPECT_FLOAT_EQ(model.supportSize, 4.0f / 40);
  scaleChoice = ScaleChoice{};
  applyAutomaticScales();
  EXPECT_FLOAT_EQ(model.forceScale, 4.0f / 8 / 20);
}

}  // namespace
