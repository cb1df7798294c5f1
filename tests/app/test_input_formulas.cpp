// Section formulas, the distributed load conversion and the node rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "frameplan/app/scheme_editing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/app/supports_loads.h"

namespace {

struct SectionCase {
  const char* name;
  SectionValues (*formula)(float, float, float, float);
  float a, b, c, d;
  double area, inertia;
  double tolerance;  // relative
};

SectionValues tube(float D, float d, float, float) { return tubeSection(D, d); }
SectionValues solid(float h, float b, float, float) { return solidSection(h, b); }

const SectionCase kSections[] = {
    // Tube: pi*(D^2-d^2)/4 and the bending inertia pi*(D^4-d^4)/64 (the
    // polar moment, divisor 32, would make a tube bar twice as stiff).
    {"tube_2_1", tube, 2, 1, 0, 0, 3 * M_PI / 4, 15 * M_PI / 64, 1e-6},
    // The absolute value: a wrongly ordered pair gives the same section.
    {"tube_swapped", tube, 1, 2, 0, 0, 3 * M_PI / 4, 15 * M_PI / 64, 1e-6},
    // A rod: pi*D^4/64, the same as the circle's textbook value pi*r^4/4.
    {"tube_solid_rod", tube, 4, 0, 0, 0, 4 * M_PI, 4 * M_PI, 1e-6},
    {"tube_100_90", tube, 100, 90, 0, 0, M_PI * 1900 / 4, M_PI * (1e8 - 65610000) / 64, 1e-6},
    // Solid bar: h*b and b*h^3/12.
    {"solid_0.2x0.1", solid, 0.2f, 0.1f, 0, 0, 0.02, 0.1 * 0.008 / 12, 1e-5},
    {"solid_30x20", solid, 30, 20, 0, 0, 600, 20.0 * 27000 / 12, 1e-6},
    // Beam: flanges concentrated at the edges; I about the centroid.
    {"beam_symmetric", beamSection, 10, 1, 5, 5, 20, 1000.0 / 3, 1e-6},
    // Unequal flanges, checked by the parallel-axis theorem: web 10 x 1 with
    // its centroid at 5, top flange 6 at 10, bottom flange 1 at 0.
    {"beam_unequal", beamSection, 10, 1, 6, 1, 17,
     1000.0 / 12 + 10 * std::pow(5 - 110.0 / 17, 2) + 6 * std::pow(10 - 110.0 / 17, 2) +
         1 * std::pow(110.0 / 17, 2),
     1e-6},
    // Box: two walls h x tv (tv*h^3/12 each) and two walls b x th at h/2.
    {"box_10_5_1_1", boxSection, 10, 5, 1, 1, 30, 2 * 1000.0 / 12 + 2 * 5 * 25.0, 1e-6},
    {"box_20_10_2_1", boxSection, 20, 10, 2, 1, 100, 2 * 2 * 8000.0 / 12 + 2 * 10 * 100.0, 1e-6},
};

class SectionFormula : public testing::TestWithParam<SectionCase> {};

TEST_P(SectionFormula, AreaAndInertia) {
  const SectionCase& c = GetParam();
  const SectionValues s = c.formula(c.a, c.b, c.c, c.d);
  EXPECT_NEAR(s.area, c.area, std::fabs(c.area) * c.tolerance);
  EXPECT_NEAR(s.inertia, c.inertia, std::fabs(c.inertia) * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Input, SectionFormula, testing::ValuesIn(kSections),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

TEST(InputSections, PublishedRoundedValues) {
  // The values a user sees with three decimals.
  EXPECT_NEAR(tubeSection(2, 1).area, 2.356, 5e-4);
  EXPECT_NEAR(tubeSection(2, 1).inertia, 0.736, 5e-4);
  EXPECT_NEAR(solidSection(0.2f, 0.1f).inertia, 0.0000667, 5e-8);
  EXPECT_NEAR(beamSection(10, 1, 5, 5).inertia, 333.33, 5e-3);
  EXPECT_NEAR(boxSection(10, 5, 1, 1).inertia, 416.67, 5e-3);
}

TEST(InputSections, NonPositiveBeamOrBoxAreaIsReported) {
  // The menu creates nothing for these; the formula must say area <= 0
  // (and must not divide by a zero area).
  EXPECT_LE(beamSection(0, 0, 0, 0).area, 0);
  EXPECT_LE(beamSection(10, -1, 2, 3).area, 0);
  EXPECT_TRUE(std::isfinite(beamSection(0, 0, 0, 0).inertia));
  EXPECT_LE(boxSection(10, 5, 0, 0).area, 0);
  EXPECT_LE(boxSection(10, 5, -1, 0).area, 0);
}

struct SegmentCase {
  float w, xa, ya, xb, yb;
  float fx, fy;
};

TEST(InputDistributedLoad, SegmentForcesActToTheLeftOfTravel) {
  const SegmentCase cases[] = {
      {-2, 0, 0, 4, 0, 0, -4},     // downwards on a beam entered left to right
      {1, 0, 0, 0, 3, -1.5f, 0},   // up a column: pushes towards -X
      {1, 0, 3, 0, 0, 1.5f, 0},    // down the same column: towards +X
      {2, 4, 0, 0, 0, 0, -4},      // right to left: the left is downwards
      {1, 0, 0, 3, 4, -2, 1.5f},   // inclined: half of w*L at right angles
      {5, 1, 1, 1, 1, 0, 0},       // a point segment carries nothing
  };
  for (const SegmentCase& c : cases) {
    float fx = 99, fy = 99;
    distributedSegmentLoad(c.w, c.xa, c.ya, c.xb, c.yb, fx, fy);
    EXPECT_FLOAT_EQ(fx, c.fx) << c.w << " " << c.xa << "," << c.ya << "->" << c.xb << "," << c.yb;
    EXPECT_FLOAT_EQ(fy, c.fy) << c.w << " " << c.xa << "," << c.ya << "->" << c.xb << "," << c.yb;
  }
}

struct RotationCase {
  float cx, cy, degrees, x, y, wantX, wantY;
};

TEST(InputRotation, CounterClockwiseAboutTheCentre) {
  const RotationCase cases[] = {
      {0, 0, 90, 1, 0, 0, 1},
      {0, 0, -90, 1, 0, 0, -1},
      {0, 0, 180, 2, 1, -2, -1},
      {5, 5, 90, 6, 5, 5, 6},    // about a centre away from the origin
      {5, 5, 45, 5, 5, 5, 5},    // a node on the centre stays
      {1, 2, 0, 7, -3, 7, -3},   // no angle, no change
      {0, 0, 360, 3, 4, 3, 4},
  };
  for (const RotationCase& c : cases) {
    float x = c.x, y = c.y;
    rotatePoint(c.cx, c.cy, c.degrees / 57.295779f, x, y);
    EXPECT_NEAR(x, c.wantX, 2e-6f * (1 + std::fabs(c.wantX) + std::fabs(c.x)))
        << c.degrees << " deg of (" << c.x << "," << c.y << ")";
    EXPECT_NEAR(y, c.wantY, 2e-6f * (1 + std::fabs(c.wantY) + std::fabs(c.y)))
        << c.degrees << " deg of (" << c.x << "," << c.y << ")";
  }
}

}  // namespace
