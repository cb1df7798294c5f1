// Drawing scales chosen from the scheme's size and its largest values.
#include <gtest/gtest.h>

#include "frameplan/app/results_display.h"
#include "frameplan/app/session.h"
#include "frameplan/figures/auto_scales.h"

namespace {

// A scheme with the values shown with it and the scales it is shown at.
struct Shown {
  Scheme scheme = startingScheme();
  CaseResults values;
  DisplaySettings display;
};

// A 4 x 3 portal in metres with results in kN: the default scales of the
// window (forces 0.1, moments 0.001, supports 5) fit nothing of it.
Shown portal() {
  Shown m;
  m.display.forceScale = 0.1f;
  m.display.momentScale = 0.001f;
  m.display.displacementScale = 1;
  m.display.supportSize = 5;
  Scheme& s = m.scheme;
  addNode(s, 0, 0);
  addNode(s, 0, 3);
  addNode(s, 4, 3);
  addNode(s, 4, 0);
  addElement(s, 1, 2, 1, 1);
  addElement(s, 2, 3, 1, 1);
  addElement(s, 3, 4, 1, 1);
  s.loadCase(1).nodalLoads[2 - 1][1 - 1] = 20;  // PX 20 at the top left
  m.values = zeroResults(s);
  m.values.elements[0].n = -12.5f;
  m.values.elements[1].q = 7.5f;  // M1 = 10 - 7.5*2 = -5, M2 = 25
  m.values.elements[1].m = 10;
  m.values.displacements[3 - 1][1 - 1] = 0.002f;  // UX of node 3
  return m;
}

AutoScales automaticScales(const Shown& m) { return automaticScales(m.scheme, m.values, m.display); }

TEST(AutoScales, LargestOrdinateIsAnEighthOfTheExtentAndSymbolsAFortieth) {
  const AutoScales a = automaticScales(portal());
  EXPECT_FLOAT_EQ(a.force, 4.0f / 8 / 20);        // the load of 20 is the largest force
  EXPECT_FLOAT_EQ(a.moment, 4.0f / 8 / 25);       // M2 of element 2
  EXPECT_FLOAT_EQ(a.displacement, 4.0f / 8 / 0.002f);
  EXPECT_FLOAT_EQ(a.support, 4.0f / 40);
}

TEST(AutoScales, KindsWithNothingToShowKeepTheirScale) {
  Shown m = portal();
  fitLoadCases(m.scheme);
  for (NodalLoad& l : m.scheme.loadCase(1).nodalLoads) l = {};
  m.values = zeroResults(m.scheme);
  const AutoScales a = automaticScales(m);
  EXPECT_EQ(a.force, 0.1f);
  EXPECT_EQ(a.moment, 0.001f);
  EXPECT_EQ(a.displacement, 1.0f);
  EXPECT_FLOAT_EQ(a.support, 0.1f);
}

// Displacements that are the rounding noise of a solution (1e-22 at the
// roller of a statically determinate rafter) are nothing to show: they
// would give a scale of 1e23 and a made-up deformed line.
TEST(AutoScales, DisplacementsAtTheRoundingOfTheSolutionAreNothingToShow) {
  const struct {
    float ux;
    bool shown;
  } cases[] = {{1.3e-22f, false}, {-4e-14f, false}, {4e-9f, true}, {0.002f, true}};
  for (const auto& c : cases) {
    Shown m = portal();
    m.values.displacements[3 - 1][1 - 1] = c.ux;
    const AutoScales a = automaticScales(m);
    if (c.shown)
      EXPECT_FLOAT_EQ(a.displacement, static_cast<float>(4.0L / 8 / c.ux)) << c.ux;
    else
      EXPECT_EQ(a.displacement, 1.0f) << c.ux;
  }
}

TEST(AutoScales, SchemeWithoutExtentKeepsEverything) {
  Shown m;
  m.display.forceScale = 0.1f;
  m.display.supportSize = 5;
  m.values = zeroResults(m.scheme);
  EXPECT_EQ(automaticScales(m).support, 5.0f);  // no nodes
  addNode(m.scheme, 2, 2);
  m.scheme.loadCase(1).nodalLoads[0][0] = 10;
  m.values = zeroResults(m.scheme);
  const AutoScales a = automaticScales(m);  // one point: no size to fit to
  EXPECT_EQ(a.force, 0.1f);
  EXPECT_EQ(a.support, 5.0f);
}

}  // namespace


namespace {

// In the window the chosen scales replace all but those the user has typed;
// asking for them again (A) takes the typed ones back too.
TEST(AutoScalesInTheWindow, ScalesTypedByHandStay) {
  const Shown p = portal();
  session = Session{};
  session.scheme = p.scheme;
  session.results.cases = {p.values};
  session.display = p.display;
  session.scaleChoice = ScaleChoice{};
  session.scaleChoice.forceByHand = true;
  session.display.forceScale = 0.5f;
  applyAutomaticScales();
  EXPECT_EQ(session.display.forceScale, 0.5f);
  EXPECT_FLOAT_EQ(session.display.momentScale, 4.0f / 8 / 25);
  EXPECT_FLOAT_EQ(session.display.supportSize, 4.0f / 40);
  EXPECT_FLOAT_EQ(session.display.displacementScale, 4.0f / 8 / 0.002f);
  session.scaleChoice = ScaleChoice{};
  applyAutomaticScales();
  EXPECT_FLOAT_EQ(session.display.forceScale, 4.0f / 8 / 20);
}

}  // namespace
