// The loads menu's load on picked bars: an intensity in local or global
// axes, per length or per projected length, turned into qx1 qy1 qx2 qy2 of
// the bar; against closed forms, and a sloped rafter under a gravity load
// per horizontal length analysed with what the conversion gives.
#include <gtest/gtest.h>

#include <cmath>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/app/member_load_input.h"
#include "frameplan/model/scheme.h"

namespace {

using D = BarLoadDirection;

struct ConversionCase {
  const char* name;
  float xa, ya, xb, yb;
  D direction;
  bool perProjected;
  float q1, q2;
  double qx1, qy1, qx2, qy2;  // closed form
};

// A rafter rising at α with cos α = 0.8, sin α = 0.6 (run 4, rise 3, L = 5),
// and a steeper bar with cos α = 0.6, sin α = 0.8. A load along global Y
// has the components q·sin α along the bar and q·cos α across it; per unit
// of the horizontal projection it is q·cos α per unit of the bar. A load
// along global X: q·cos α along, -q·sin α across; per unit of the vertical
// projection q·sin α per unit of the bar.
constexpr double c8 = 0.8, s6 = 0.6;
const ConversionCase kConversions[] = {
    {"rafter_gravity_per_length", 0, 0, 4, 3, D::globalY, false, -2, -2,
     -2 * s6, -2 * c8, -2 * s6, -2 * c8},
    {"rafter_gravity_per_projected_length", 0, 0, 4, 3, D::globalY, true, -2, -2,
     -2 * c8 * s6, -2 * c8 * c8, -2 * c8 * s6, -2 * c8 * c8},
    // The same rafter entered from its ridge down: x points down the slope,
    // y (x turned counter-clockwise) down and outwards; gravity has positive
    // components along both.
    {"rafter_reversed_gravity_per_projected", 4, 3, 0, 0, D::globalY, true, -2, -2,
     2 * c8 * s6, 2 * c8 * c8, 2 * c8 * s6, 2 * c8 * c8},
    {"rafter_snow_trapezoidal_per_projected", 0, 0, 4, 3, D::globalY, true, -1, -3,
     -1 * c8 * s6, -1 * c8 * c8, -3 * c8 * s6, -3 * c8 * c8},
    {"load_along_the_bar", 0, 0, 4, 3, D::localX, false, 5, 5, 5, 0, 5, 0},
    {"load_along_the_bar_trapezoidal", 1, 2, -3, 5, D::localX, false, 1, -2, 1, 0, -2, 0},
    {"trapezoidal_local_y", 0, 0, 4, 3, D::localY, false, 1, 3, 0, 1, 0, 3},
    {"trapezoidal_local_y_vertical_bar", 2, 0, 2, 7, D::localY, false, -4, 0.5f, 0, -4, 0, 0.5},
    {"global_x_inclined_per_length", 0, 0, 3, 4, D::globalX, false, 2, 2,
     2 * s6, -2 * c8, 2 * s6, -2 * c8},
    {"global_x_inclined_per_projected_length", 0, 0, 3, 4, D::globalX, true, 2, 2,
     2 * c8 * s6, -2 * c8 * c8, 2 * c8 * s6, -2 * c8 * c8},
    {"global_x_on_a_column_per_projected", 0, 0, 0, 5, D::globalX, true, 3, 3, 0, -3, 0, -3},
    {"global_y_on_a_beam", 0, 0, 6, 0, D::globalY, false, -10, -10, 0, -10, 0, -10},
    // A vertical load on a column, per horizontal projection: none at all.
    {"gravity_per_projected_on_a_column", 0, 0, 0, 5, D::globalY, true, -10, -10, 0, 0, 0, 0},
    {"zero_length_bar", 1, 1, 1, 1, D::globalY, false, -10, -10, 0, 0, 0, 0},
};

class BarLoadConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BarLoadConversion, ClosedForm) {
  const ConversionCase& k = GetParam();
  const MemberLoad q = barLoadInLocalAxes(7, k.xa, k.ya, k.xb, k.yb, k.direction, k.perProjected, k.q1, k.q2);
  EXPECT_EQ(q.element, 7);
  const double tol = 1e-6;
  EXPECT_NEAR(q.qx1, k.qx1, tol * (1 + std::fabs(k.qx1)));
  EXPECT_NEAR(q.qy1, k.qy1, tol * (1 + std::fabs(k.qy1)));
  EXPECT_NEAR(q.qx2, k.qx2, tol * (1 + std::fabs(k.qx2)));
  EXPECT_NEAR(q.qy2, k.qy2, tol * (1 + std::fabs(k.qy2)));
}

INSTANTIATE_TEST_SUITE_P(Table, BarLoadConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// Turned back to global axes and summed over the bar, a gravity load per
// horizontal length q weighs q times the bar's horizontal run and pushes
// nowhere sideways, at every slope and either way round; per bar length it
// weighs q·L. A global X load per vertical projection: q times the rise.
TEST(BarLoadInput, ResultantsAtEverySlope) {
  for (int deg = -180; deg <= 180; deg += 15) {
    const double a = deg * M_PI / 180, L = 5;
    const float xb = static_cast<float>(L * std::cos(a)), yb = static_cast<float>(L * std::sin(a));
    const double run = std::fabs(static_cast<double>(xb)), rise = std::fabs(static_cast<double>(yb));
    const double c = xb / std::hypot(static_cast<double>(xb), static_cast<double>(yb));
    const double s = yb / std::hypot(static_cast<double>(xb), static_cast<double>(yb));
    const double len = std::hypot(static_cast<double>(xb), static_cast<double>(yb));
    auto resultant = [&](const MemberLoad& q, double& X, double& Y) {
      const double qx = (static_cast<double>(q.qx1) + q.qx2) / 2, qy = (static_cast<double>(q.qy1) + q.qy2) / 2;
      X = (qx * c - qy * s) * len;
      Y = (qx * s + qy * c) * len;
    };
    double X = 0, Y = 0;
    resultant(barLoadInLocalAxes(1, 0, 0, xb, yb, D::globalY, true, -2, -2), X, Y);
    EXPECT_NEAR(X, 0, 1e-5) << deg;
    EXPECT_NEAR(Y, -2 * run, 1e-5) << deg;
    resultant(barLoadInLocalAxes(1, 0, 0, xb, yb, D::globalY, false, -2, -2), X, Y);
    EXPECT_NEAR(X, 0, 1e-5) << deg;
    EXPECT_NEAR(Y, -2 * len, 1e-5) << deg;
    resultant(barLoadInLocalAxes(1, 0, 0, xb, yb, D::globalX, true, 3, 3), X, Y);
    EXPECT_NEAR(X, 3 * rise, 1e-5) << deg;
    EXPECT_NEAR(Y, 0, 1e-5) << deg;
  }
}

struct StoreEnv {
  StoreEnv() { createStoreWithFileOnDemand(); }
  ~StoreEnv() { destroyStore(); }
};

// A simply supported rafter (pin at the eaves, roller in Y at the ridge),
// run a = 4, rise 3, under a gravity load w per horizontal length entered
// through the conversion: vertical reactions wa/2 each, no horizontal one,
// the largest M w·a²/8 at mid-length, where N and Q vanish.
TEST(BarLoadInput, SlopedRafterUnderGravityPerProjectedLength) {
  const double w = 10, a = 4;
  Scheme s;
  s.cases.resize(1);
  s.materials = {2e8f};
  addNode(s, 0, 0);
  addNode(s, 4, 3);
  addElement(s, 1, 2, 0.005f, 8e-5f);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 2, 2);
  const MemberLoad q = barLoadInLocalAxes(1, 0, 0, 4, 3, D::globalY, true, -10, -10);
  addMemberLoad(s, 1, 1, q.qx1, q.qy1, q.qx2, q.qy2);
  StoreEnv env;
  const Analysis r = analyse(s, AnalysisOptions{}, Progress{});
  ASSERT_EQ(r.results.state, ResultsState::solved);
  const CaseResults& c = r.results.cases.at(0);
  const double tol = 1e-5 * w * a * a;
  EXPECT_NEAR(c.reactions[0], 0, tol);
  EXPECT_NEAR(c.reactions[1], w * a / 2, tol);
  EXPECT_NEAR(c.reactions[2], w * a / 2, tol);
  EXPECT_NEAR(c.elements[0].m, w * a * a / 8, tol);
  EXPECT_NEAR(c.elements[0].mMax.value, w * a * a / 8, tol);
  EXPECT_NEAR(c.elements[0].mMax.x, 2.5, 1e-6);
  EXPECT_NEAR(c.elements[0].n, 0, tol);
  EXPECT_NEAR(c.elements[0].q, 0, tol);
  EXPECT_NEAR(c.elements[0].m1, 0, tol);
  EXPECT_NEAR(c.elements[0].m2, 0, tol);
}

}  // namespace
