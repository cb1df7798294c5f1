// The analysis against a plain double-precision direct stiffness solver
// written here from the textbook (local bar matrices, rotation into X and Y,
// partitioned solution), on frames where rounding used to show: finely
// divided members, stiff links, very flexible frames, pinned trusses; and
// the kinematic test on mechanisms that rounding blurs.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/results.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "frameplan/report/notice_text.h"
#include "tests/analysis/frames.h"
#include "tests/analysis/results_of.h"

namespace {

using namespace readout;

// The load of equation i = 3(p - 1) + d in load case 1.
float loadOf(const Scheme& s, int i) { return nodalLoadOf(s, 1, supportNode(i), supportDirection(i)); }
float& loadAt(Scheme& s, int i) { return frames::load(s, supportNode(i), supportDirection(i)); }

// ------------------------------------------------------------ reference

struct Reference {
  bool ok = false;
  Eigen::VectorXd u;                       // by equation number - 1
  std::vector<double> n, q, m1, m2;        // by element, from index 1
  std::vector<double> reaction;            // by support record, from index 1
};

// Local stiffness of a bar (u along it, v across, θ) with its end releases.
Eigen::Matrix<double, 6, 6> localMatrix(double E, double A, double I, double L, bool h1, bool h2) {
  Eigen::Matrix<double, 6, 6> k = Eigen::Matrix<double, 6, 6>::Zero();
  const double ax = E * A / L;
  k(0, 0) = k(3, 3) = ax;
  k(0, 3) = k(3, 0) = -ax;
  auto bend = [&](int i, int j, double v) { k(i, j) = k(j, i) = v; };
  if (!h1 && !h2) {
    const double b = 12 * E * I / (L * L * L), q = 6 * E * I / (L * L);
    bend(1, 1, b), bend(4, 4, b), bend(1, 4, -b);
    bend(1, 2, q), bend(1, 5, q), bend(4, 2, -q), bend(4, 5, -q);
    bend(2, 2, 4 * E * I / L), bend(5, 5, 4 * E * I / L), bend(2, 5, 2 * E * I / L);
  } else if (h1 != h2) {
    const int t = h1 ? 5 : 2;
    const double b = 3 * E * I / (L * L * L), q = 3 * E * I / (L * L);
    bend(1, 1, b), bend(4, 4, b), bend(1, 4, -b);
    bend(1, t, t == 2 ? q : q), bend(4, t, -q), bend(t, t, 3 * E * I / L);
  }
  return k;
}

struct Bar {
  int n1, n2;
  bool h1, h2;
  double L, c, s;
  Eigen::Matrix<double, 6, 6> local, T;
};

Bar barOf(const Scheme& S, int e) {
  const Element& el = S.element(e);
  Bar b;
  b.n1 = refNode(el.start);
  b.n2 = refNode(el.end);
  b.h1 = el.start < 0;
  b.h2 = el.end < 0;
  const double dx = static_cast<double>(S.node(b.n2).x) - S.node(b.n1).x;
  const double dy = static_cast<double>(S.node(b.n2).y) - S.node(b.n1).y;
  b.L = std::hypot(dx, dy);
  b.c = dx / b.L;
  b.s = dy / b.L;
  b.local = localMatrix(S.materials[static_cast<std::size_t>((el.material ? el.material : 1) - 1)], el.area,
                        el.inertia, b.L, b.h1, b.h2);
  b.T.setZero();
  for (int k = 0; k < 2; ++k) {
    b.T(3 * k, 3 * k) = b.c, b.T(3 * k, 3 * k + 1) = b.s;
    b.T(3 * k + 1, 3 * k) = -b.s, b.T(3 * k + 1, 3 * k + 1) = b.c;
    b.T(3 * k + 2, 3 * k + 2) = 1;
  }
  return b;
}

// Rotations of nodes where every bar end is hinged are held at zero (they
// carry nothing); supports as in the records (a later record's value wins).
Reference solveReference(const Scheme& S) {
  Reference r;
  const int n = 3 * S.nodeCount();
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n);
  std::vector<bool> rigidEnd(S.nodes.size() + 1, false);
  for (int e = 1; e <= S.elementCount(); ++e) {
    const Bar b = barOf(S, e);
    const Eigen::Matrix<double, 6, 6> kg = b.T.transpose() * b.local * b.T;
    const int g[6] = {3 * b.n1 - 3, 3 * b.n1 - 2, 3 * b.n1 - 1, 3 * b.n2 - 3, 3 * b.n2 - 2, 3 * b.n2 - 1};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) K(g[i], g[j]) += kg(i, j);
    if (!b.h1) rigidEnd[b.n1] = true;
    if (!b.h2) rigidEnd[b.n2] = true;
  }
  std::vector<int> fixed(n, 0);
  Eigen::VectorXd u = Eigen::VectorXd::Zero(n), p(n);
  for (int i = 0; i < n; ++i) p(i) = loadOf(S, i + 1);
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int d = supportDof(S.support(s)) - 1;
    fixed[d] = 1;
    u(d) = supportDisplacementOf(S, 1, s);
  }
  for (int node = 1; node <= S.nodeCount(); ++node)
    if (!rigidEnd[node] && !fixed[3 * node - 1]) fixed[3 * node - 1] = 1;
  std::vector<int> freeEq;
  for (int i = 0; i < n; ++i)
    if (!fixed[i]) freeEq.push_back(i);
  const int f = static_cast<int>(freeEq.size());
  Eigen::MatrixXd kff(f, f);
  Eigen::VectorXd rhs(f);
  for (int a = 0; a < f; ++a) {
    rhs(a) = p(freeEq[a]);
    for (int j = 0; j < n; ++j)
      if (fixed[j]) rhs(a) -= K(freeEq[a], j) * u(j);
    for (int b = 0; b < f; ++b) kff(a, b) = K(freeEq[a], freeEq[b]);
  }
  Eigen::FullPivLU<Eigen::MatrixXd> lu(kff);
  if (f > 0 && !lu.isInvertible()) return r;
  const Eigen::VectorXd uf = f > 0 ? Eigen::VectorXd(lu.solve(rhs)) : Eigen::VectorXd();
  for (int a = 0; a < f; ++a) u(freeEq[a]) = uf(a);
  // A few steps of refinement, the residual in long double bar by bar: the
  // assembled sum of a stiff and a soft bar has lost the soft one's digits,
  // which the forces in the stiff bar of a frame of contrasts need.
  for (int step = 0; step < 4 && f > 0; ++step) {
    std::vector<long double> residual(n, 0);
    for (int i = 0; i < n; ++i) residual[i] = p(i);
    for (int e = 1; e <= S.elementCount(); ++e) {
      const Bar b = barOf(S, e);
      const Eigen::Matrix<double, 6, 6> kg = b.T.transpose() * b.local * b.T;
      const int g[6] = {3 * b.n1 - 3, 3 * b.n1 - 2, 3 * b.n1 - 1, 3 * b.n2 - 3, 3 * b.n2 - 2, 3 * b.n2 - 1};
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) residual[g[i]] -= static_cast<long double>(kg(i, j)) * u(g[j]);
    }
    Eigen::VectorXd rf(f);
    for (int a = 0; a < f; ++a) rf(a) = static_cast<double>(residual[freeEq[a]]);
    const Eigen::VectorXd du = lu.solve(rf);
    for (int a = 0; a < f; ++a) u(freeEq[a]) += du(a);
  }
  r.u = u;
  r.n.assign(S.elements.size() + 1, 0);
  r.q = r.m1 = r.m2 = r.n;
  for (int e = 1; e <= S.elementCount(); ++e) {
    const Bar b = barOf(S, e);
    Eigen::Matrix<double, 6, 1> ue;
    for (int k = 0; k < 3; ++k) ue(k) = u(3 * b.n1 - 3 + k), ue(3 + k) = u(3 * b.n2 - 3 + k);
    const Eigen::Matrix<double, 6, 1> fl = b.local * (b.T * ue);  // forces on the bar's ends
    r.n[e] = fl(3);
    r.q[e] = -fl(4);
    r.m1[e] = -fl(2);
    r.m2[e] = fl(5);
  }
  const Eigen::VectorXd ku = K * u;
  r.reaction.assign(S.supports.size() + 1, 0);
  for (int s = 1; s <= S.supportCount(); ++s) {
    // A record repeating an earlier one's direction finds the identity row.
    const int d = supportDof(S.support(s)) - 1;
    bool repeated = false;
    for (int t = 1; t < s; ++t) repeated = repeated || supportDof(S.support(t)) == d + 1;
    r.reaction[s] = (repeated ? u(d) : ku(d)) - p(d);
  }
  r.ok = true;
  return r;
}

// What a printed value may differ by: half a unit of its last digit, and
// the float it is held in.
double printed(double value, int decimals) {
  return 0.5 * std::pow(10.0, -decimals) + std::fabs(value) * 0x1p-23;
}

// Every result of the analysis against the reference, to the printed
// digits (displacements 4 decimals, rotations 5, forces and reactions 2):
// the shown 32-bit values, and the end moments at full precision.
void expectAsReference(const Scheme& S, const Analysis& a, const Reference& ref, const std::string& name) {
  ASSERT_TRUE(ref.ok) << name;
  ASSERT_EQ(a.results.cases.size(), 1u) << name;
  const CaseResults& r = a.results.cases[0];
  ASSERT_EQ(r.displacements.size(), S.nodes.size()) << name;
  ASSERT_EQ(r.elements.size(), S.elements.size()) << name;
  ASSERT_EQ(r.reactions.size(), S.supports.size()) << name;
  for (int i = 1; i <= 3 * S.nodeCount(); ++i) {
    const int decimals = i % 3 == 0 ? 5 : 4;
    EXPECT_NEAR(u(r, i), ref.u(i - 1), printed(ref.u(i - 1), decimals)) << name << " u" << i;
  }
  for (int e = 1; e <= S.elementCount(); ++e) {
    const ElementForces& f = r.elements[static_cast<std::size_t>(e - 1)];
    EXPECT_NEAR(axial(r, e), ref.n[e], printed(ref.n[e], 2)) << name << " N" << e;
    EXPECT_NEAR(shear(r, e), ref.q[e], printed(ref.q[e], 2)) << name << " Q" << e;
    EXPECT_NEAR(f.m1, ref.m1[e], printed(ref.m1[e], 2)) << name << " M1 " << e;
    EXPECT_NEAR(f.m2, ref.m2[e], printed(ref.m2[e], 2)) << name << " M2 " << e;
    EXPECT_NEAR(midMoment(r, e), (ref.m1[e] + ref.m2[e]) / 2, printed(ref.m1[e] + ref.m2[e], 2))
        << name << " M" << e;
  }
  for (int s = 1; s <= S.supportCount(); ++s)
    EXPECT_NEAR(reaction(r, s), ref.reaction[s], printed(ref.reaction[s], 2)) << name << " R" << s;
}

// ------------------------------------------------------------ harness

struct Log {
  std::vector<std::pair<int, std::string>> lines;
  int keys = 0;
};
Log logged;

// The analysis of load case 1 with the window's status texts and key
// waits logged.
Analysis analysed(const Scheme& s) {
  StatusHooks h;
  h.statusLine = [](int16_t line, const std::string& t) { logged.lines.emplace_back(line, cp866::toUtf8(t)); };
  h.waitKey = []() -> uint8_t {
    ++logged.keys;
    return 13;
  };
  return analyseWithStatus(s, AnalysisOptions{}, h);
}

class TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged = Log{};
    ASSERT_TRUE(createStoreWithBlocks(380));
  }
  void TearDown() override { destroyStore(); }
  frames::ScratchDir dir;
};

// ------------------------------------------------------------ frames

// A straight member of `bars` bars along +X, each `length` long.
Scheme straightMember(int bars, float length, float E, float A, float I) {
  Scheme s = frames::fresh();
  s.materials[0] = E;
  for (int p = 0; p <= bars; ++p) addNode(s, length * p, 0);
  for (int e = 1; e <= bars; ++e) addElement(s, e, e + 1, A, I);
  return s;
}

Scheme cantilever99() {
  Scheme s = straightMember(99, 10, 72000, 100, 1000);
  frames::fix(s, 1);
  frames::load(s, 100, 2) = -10;
  return s;
}

Scheme beam99() {
  Scheme s = straightMember(99, 10, 72000, 100, 1000);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 100, 2);
  for (int p = 2; p <= 99; ++p) frames::load(s, p, 2) = -1.0f - 0.1f * (p % 7);
  return s;
}

// A soft portal (A 10, I 100) with a short inclined link `ratio` times
// stiffer from the top of the left column to the beam (a rigid offset).
Scheme stiffLinkPortal(float ratio) {
  Scheme s = frames::fresh();
  addNode(s, 0, 0);
  addNode(s, 0, 300);
  addNode(s, 12, 309);
  addNode(s, 400, 309);
  addNode(s, 400, 0);
  addElement(s, 1, 2, 10, 100);
  addElement(s, 2, 3, 10 * ratio, 100 * ratio);
  addElement(s, 3, 4, 10, 100);
  addElement(s, 4, 5, 10, 100);
  frames::fix(s, 1);
  frames::fix(s, 5);
  frames::load(s, 2, 1) = 5;
  frames::load(s, 4, 2) = -20;
  frames::load(s, 3, 3) = 300;
  return s;
}

// A tall slender cantilever column with a tiny modulus: metres of sway.
Scheme flexibleColumn() {
  Scheme s = frames::fresh();
  s.materials[0] = 2;
  for (int p = 0; p <= 10; ++p) addNode(s, 0.3f * p, 100.0f * p);
  for (int e = 1; e <= 10; ++e) addElement(s, e, e + 1, 1, 1);
  frames::fix(s, 1);
  frames::load(s, 11, 1) = 0.001f;
  return s;
}

// A shallow two-bar truss: rise `rise` over a span of 2000.
Scheme shallowTruss(float rise) {
  Scheme s = frames::fresh();
  addNode(s, 0, 0);
  addNode(s, 1000, rise);
  addNode(s, 2000, 0);
  addElement(s, -1, -2, 50, 0);
  addElement(s, -2, -3, 50, 0);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 3, 1);
  addSupport(s, 3, 2);
  frames::load(s, 2, 2) = -1;
  return s;
}

// A Warren truss of 17 nodes, every bar hinged at both ends, on a pin and a
// roller only (three support records).
Scheme pinnedTruss17(bool rotationRecords) {
  Scheme s = frames::fresh();
  for (int k = 0; k < 9; ++k) addNode(s, 100.0f * k, 0);
  for (int k = 0; k < 8; ++k) addNode(s, 50.0f + 100.0f * k, 80);
  for (int k = 1; k <= 8; ++k) addElement(s, -k, -(k + 1), 30, 0);  // bottom chord
  for (int k = 10; k <= 16; ++k) addElement(s, -k, -(k + 1), 30, 0);  // top chord
  for (int k = 0; k < 8; ++k) {
    addElement(s, -(k + 1), -(10 + k), 20, 0);
    addElement(s, -(10 + k), -(k + 2), 20, 0);
  }
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 9, 2);
  if (rotationRecords)
    for (int p = 1; p <= 13; ++p) addSupport(s, p, 3);  // as many as the table takes
  for (int p = 10; p <= 17; ++p) frames::load(s, p, 2) = -100;
  frames::load(s, 10, 1) = 40;
  return s;
}

TEST_F(TrustTest, FinelyDividedMembersKeepTheirShear) {
  const Scheme cantilever = cantilever99();
  const Analysis a = analysed(cantilever);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, cantilever);
  for (int e = 1; e <= 99; ++e) {
    EXPECT_NEAR(shear(r, e), 10, 0.005) << e;
    EXPECT_NEAR(std::fabs(r.elements[static_cast<std::size_t>(e - 1)].m1), 10.0 * (990 - 10 * (e - 1)), 0.005) << e;
  }
  expectAsReference(cantilever, a, solveReference(cantilever), "cantilever of 99 bars");
  const Scheme beam = beam99();
  const Analysis b = analysed(beam);
  ASSERT_EQ(outcomeOf(b), AnalysisOutcome::solved);
  expectAsReference(beam, b, solveReference(beam), "beam of 99 bars");
}

TEST_F(TrustTest, StiffAndFlexibleFramesMatchTheReference) {
  const struct {
    const char* name;
    Scheme (*build)();
  } cases[] = {
      {"link 1e3 stiffer", [] { return stiffLinkPortal(1e3f); }},
      {"link 1e5 stiffer", [] { return stiffLinkPortal(1e5f); }},
      {"link 1e6 stiffer", [] { return stiffLinkPortal(1e6f); }},
      {"flexible column", flexibleColumn},
      {"shallow truss, rise 1/2000 of the span", [] { return shallowTruss(1); }},
      {"shallow truss, rise 1/200000 of the span", [] { return shallowTruss(0.01f); }},
  };
  for (const auto& c : cases) {
    const Scheme s = c.build();
    logged = Log{};
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << c.name;
    EXPECT_EQ(logged.keys, a.results.diagnostics.heldRotations.empty() ? 0 : 1) << c.name;  // no warning
    expectAsReference(s, a, solveReference(s), c.name);
    EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-9) << c.name;
  }
}

TEST_F(TrustTest, PinnedTrussNeedsNoRotationRecords) {
  const Scheme s = pinnedTruss17(false);
  ASSERT_EQ(s.supportCount(), 3);
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  EXPECT_EQ(a.results.state, ResultsState::solved);
  const std::vector<int32_t>& held = a.results.diagnostics.heldRotations;
  ASSERT_EQ(held.size(), 17u);
  for (int k = 1; k <= 17; ++k) EXPECT_EQ(held[static_cast<std::size_t>(k - 1)], k);
  ASSERT_FALSE(logged.lines.empty());
  EXPECT_EQ(logged.keys, 1);
  EXPECT_EQ(logged.lines.back().first, 1);
  EXPECT_EQ(logged.lines.back().second.find(" Повороты узлов 1, 2, 3,"), 0u) << logged.lines.back().second;
  const CaseResults automatic = caseOne(a, s);
  for (int p = 1; p <= 17; ++p) EXPECT_EQ(rz(automatic, p), 0);
  expectAsReference(s, a, solveReference(s), "17-node truss");

  // The same truss with rotation records where the table has room: the
  // same numbers, and only the rest are held automatically.
  const Scheme recorded = pinnedTruss17(true);
  const Analysis b = analysed(recorded);
  ASSERT_EQ(outcomeOf(b), AnalysisOutcome::solved);
  const CaseResults r = caseOne(b, recorded);
  EXPECT_EQ(displacementFloats(r), displacementFloats(automatic));
  EXPECT_EQ(axialFloats(r), axialFloats(automatic));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(reaction(r, k), reaction(automatic, k));
  for (int k = 4; k <= 16; ++k) EXPECT_EQ(reaction(r, k), 0);
  ASSERT_EQ(b.results.diagnostics.heldRotations.size(), 4u);
  EXPECT_EQ(b.results.diagnostics.heldRotations[0], 14);
  EXPECT_EQ(logged.lines.back().second,
            " Повороты узлов 14, 15, 16, 17 закреплены: к ним не примыкают жесткие концы стержней");
}

TEST_F(TrustTest, HeldRotationOfASingleNodeIsNamed) {
  // A cantilever with a hinge at its tip: the tip's rotation is held.
  Scheme s = frames::cantilever(100, -3, 72000, 10, 100);
  s.element(1).end = -2;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  EXPECT_EQ(logged.lines.back(),
            std::make_pair(1, std::string(" Поворот узла 2 закреплен: к нему не примыкают жесткие концы стержней")));
  EXPECT_EQ(rz(caseOne(a, s), 2), 0);
  expectAsReference(s, a, solveReference(s), "hinged tip");
}

TEST_F(TrustTest, MechanismsAreRefusedAndNamed) {
  const struct {
    const char* name;
    Scheme (*build)();
    const char* motion;
  } cases[] = {
      {"two-bar inclined column pinned at its foot",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 30, 40);
         addNode(s, 60, 80);
         addElement(s, 1, 2, 10, 100);
         addElement(s, 2, 3, 10, 100);
         addSupport(s, 1, 1);
         addSupport(s, 1, 2);
         frames::load(s, 3, 1) = 1;
         return s;
       },
       " Механизм: узел 1 (поворот), узел 2 (X, Y, поворот), узел 3 (X, Y, поворот)"},
      {"leaning portal, beam hinged at both ends",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 70, 300);
         addNode(s, 470, 300);
         addNode(s, 400, 0);
         addElement(s, 1, 2, 10, 100);
         addElement(s, -2, -3, 10, 100);
         addElement(s, 4, 3, 10, 100);
         for (int p : {1, 4}) {
           addSupport(s, p, 1);
           addSupport(s, p, 2);
         }
         frames::load(s, 2, 1) = 1;
         return s;
       },
       // Node 4 (its rotation) does not fit the status line.
       " Механизм: узел 1 (поворот), узел 2 (X, Y, поворот), узел 3 (X, Y, поворот), ..."},
      {"skewed four-bar panel without a diagonal",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 300, 0);
         addNode(s, 370, 250);
         addNode(s, 70, 250);
         const int bars[][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
         for (auto [a, b] : bars) addElement(s, -a, -b, 10, 0);
         addSupport(s, 1, 1);
         addSupport(s, 1, 2);
         addSupport(s, 2, 2);
         frames::load(s, 3, 1) = 1;
         return s;
       },
       " Механизм: узел 3 (X, Y), узел 4 (X, Y)"},
      {"inclined bar chain with a double hinge in line",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 30, 40);
         addNode(s, 60, 80);
         addElement(s, 1, -2, 10, 100);
         addElement(s, -2, 3, 10, 100);
         addSupport(s, 1, 1);
         addSupport(s, 1, 2);
         addSupport(s, 3, 1);
         addSupport(s, 3, 2);
         frames::load(s, 2, 1) = 1;
         return s;
       },
       " Механизм: узел 1 (поворот), узел 2 (X, Y), узел 3 (поворот)"},
      {"the same chain at decimal coordinates that floats do not hold",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0.1f, 0.7f);
         addNode(s, 0.4f, 1.1f);
         addNode(s, 0.7f, 1.5f);
         addElement(s, 1, -2, 10, 100);
         addElement(s, -2, 3, 10, 100);
         for (int p : {1, 3}) {
           addSupport(s, p, 1);
           addSupport(s, p, 2);
         }
         frames::load(s, 2, 2) = 1;
         return s;
       },
       " Механизм: узел 1 (поворот), узел 2 (X, Y), узел 3 (поворот)"},
      {"braced triangle on two rollers",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 12.3f, 45.6f);
         addNode(s, 310.7f, 80.1f);
         addNode(s, 150.2f, 290.9f);
         addElement(s, 1, 2, 10, 100);
         addElement(s, 2, 3, 10, 100);
         addElement(s, -1, -3, 10, 100);
         addSupport(s, 1, 1);
         addSupport(s, 2, 2);
         frames::load(s, 3, 1) = 1;
         return s;
       },
       " Механизм: узел 1 (Y, поворот), узел 2 (X, поворот), узел 3 (X, Y, поворот)"},
      {"one support, E 72000",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 100, 0);
         addElement(s, 1, 2, 1, 1);
         addSupport(s, 1, 1);
         return s;
       },
       " Механизм: узел 1 (Y, поворот), узел 2 (Y, поворот)"},
      {"truss bar across",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 100, 0);
         addElement(s, -1, -2, 1, 1);
         frames::fix(s, 1);
         return s;
       },
       " Механизм: узел 2 (Y)"},
  };
  for (const auto& c : cases) {
    const Scheme s = c.build();
    Results shown = shownBefore(s, 0, 5, 5);
    logged = Log{};
    Analysis a = analysed(s);
    EXPECT_EQ(outcomeOf(a), AnalysisOutcome::singular) << c.name;
    ASSERT_GE(logged.lines.size(), 2u) << c.name;
    const auto& last = logged.lines[logged.lines.size() - 1];
    const auto& named = logged.lines[logged.lines.size() - 2];
    EXPECT_EQ(last, std::make_pair(1, std::string(" Система не имеет решения"))) << c.name;
    EXPECT_EQ(named, std::make_pair(0, std::string(c.motion))) << c.name;
    EXPECT_EQ(logged.keys, 1) << c.name;
    EXPECT_EQ(a.results.state, ResultsState::mechanism) << c.name;
    // The mode strains no bar (but for the blur of a mechanism that float
    // coordinates take out of line): as displacements, it gives no forces.
    const std::vector<double>& found = a.results.diagnostics.mechanismMode;
    ASSERT_EQ(found.size(), static_cast<std::size_t>(3 * s.nodeCount())) << c.name;
    WideVector mode{};
    double largest = 0;
    for (int i = 1; i <= 3 * s.nodeCount(); ++i) {
      mode[i] = found[static_cast<std::size_t>(i - 1)];
      largest = std::max(largest, std::fabs(found[static_cast<std::size_t>(i - 1)]));
    }
    EXPECT_EQ(largest, 1) << c.name;
    for (int e = 1; e <= s.elementCount(); ++e) {
      const WideForces f = elementForcesFor(s, e, mode);
      const double scale = s.materials[0] * s.element(e).area;
      EXPECT_NEAR(static_cast<double>(f.n) / scale, 0, 1e-7) << c.name << " " << e;
    }
    // The values shown before are cleared.
    takeResults(shown, std::move(a.results));
    const CaseResults r = caseOne(shown, s);
    EXPECT_EQ(reaction(r, 1), 0) << c.name;
    EXPECT_EQ(midMoment(r, 1), 0) << c.name;
  }
}

// The loads are balanced by the reactions to the printed digits: the sums
// of forces in X and Y and of moments about the origin.
void expectStatics(const Scheme& S, const Analysis& a, const std::string& name) {
  const CaseResults r = caseOne(a, S);
  long double fx = 0, fy = 0, mz = 0, slack = 0;
  int terms = 0;
  auto add = [&](int node, int dir, long double v, double decimals) {
    const long double x = S.node(node).x, y = S.node(node).y;
    if (dir == 1) fx += v, mz -= y * v;
    if (dir == 2) fy += v, mz += x * v;
    if (dir == 3) mz += v;
    slack += printed(static_cast<double>(v), static_cast<int>(decimals)) * (1 + std::fabs(x) + std::fabs(y));
    ++terms;
  };
  for (int p = 1; p <= S.nodeCount(); ++p)
    for (int d = 1; d <= 3; ++d) add(p, d, nodalLoadOf(S, 1, p, d), 1);
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int dof = supportDof(S.support(s));
    bool repeated = false;
    for (int t = 1; t < s; ++t) repeated = repeated || supportDof(S.support(t)) == dof;
    if (!repeated) add(supportNode(dof), (dof + 2) % 3 + 1, reaction(r, s), 2);
  }
  long double force = 0;
  for (int s = 1; s <= S.supportCount(); ++s) force = std::max(force, std::fabs((long double)reaction(r, s)));
  EXPECT_NEAR(static_cast<double>(fx), 0, static_cast<double>(0.005L * terms + 1e-6L * force)) << name;
  EXPECT_NEAR(static_cast<double>(fy), 0, static_cast<double>(0.005L * terms + 1e-6L * force)) << name;
  EXPECT_NEAR(static_cast<double>(mz), 0, static_cast<double>(slack)) << name;
}

TEST_F(TrustTest, ReactionsBalanceTheLoadsInEveryExampleAndRandomScheme) {
  for (const char* file : {"cantilever.RMA", "portal_hinge.RMA", "truss.RMA"}) {
    std::ifstream in(std::string(KALVORA_SOURCE_DIR) + "/examples/" + file, std::ios::binary);
    const SchemeRead read = readScheme(in);
    ASSERT_TRUE(read.ok) << file;
    const Analysis a = analysed(read.scheme);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << file;
    expectStatics(read.scheme, a, file);
    expectAsReference(read.scheme, a, solveReference(read.scheme), file);
  }
  // Random frames: a chain of bars over random points, fixed at its first
  // node and on rollers here and there, with loads everywhere, also at the
  // supports in their own directions.
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> coord(-500, 500), load(-50, 50);
  for (int k = 0; k < 40; ++k) {
    Scheme s = frames::fresh();
    const int nodes = 3 + static_cast<int>(rng() % 20);
    for (int p = 1; p <= nodes; ++p) addNode(s, coord(rng), coord(rng));
    for (int p = 1; p < nodes; ++p) addElement(s, p, p + 1, 10 + static_cast<float>(rng() % 100), 1000);
    if (nodes > 4) addElement(s, 1, -nodes, 20, 500);
    frames::fix(s, 1);
    for (int p = 2; p <= nodes && s.supportCount() < 16; ++p)
      if (rng() % 3 == 0) addSupport(s, p, 1 + static_cast<int>(rng() % 2));
    for (int i = 1; i <= 3 * nodes; ++i) loadAt(s, i) = std::round(load(rng) * 10) / 10;
    const std::string name = "random frame " + std::to_string(k);
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << name;
    expectStatics(s, a, name);
    expectAsReference(s, a, solveReference(s), name);
    EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-9) << name;
  }
}

TEST_F(TrustTest, AMomentOnAHeldRotationIsAnEquilibriumWarning) {
  // The moment at a truss node has nothing to act on: the analysis says so.
  Scheme s = frames::fresh();
  addNode(s, 0, 0);
  addNode(s, 100, 0);
  addNode(s, 50, 60);
  addElement(s, -1, -2, 10, 0);
  addElement(s, -2, -3, 10, 0);
  addElement(s, -3, -1, 10, 0);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 2, 2);
  frames::load(s, 3, 2) = -10;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-12);
  EXPECT_EQ(logged.keys, 1);  // the held rotations are shown
  frames::load(s, 3, 3) = 25;
  logged = Log{};
  const Analysis b = analysed(s);
  ASSERT_EQ(outcomeOf(b), AnalysisOutcome::solved);
  EXPECT_GT(b.results.diagnostics.equilibriumResidual, 1e-6);
  EXPECT_EQ(logged.keys, 2);  // a wait for each line
  bool warned = false;
  for (const auto& l : logged.lines) warned = warned || l.second.find(" Равновесие узлов не выполнено: невязка ") == 0;
  EXPECT_TRUE(warned);
}

TEST_F(TrustTest, FramesUnderMomentsAloneAreInEquilibrium) {
  // Their force reactions are zero but for rounding: no scale to measure
  // the residual of the forces against, and no warning.
  const struct {
    const char* name;
    Scheme (*build)();
  } cases[] = {
      {"inclined cantilever, moment at its tip",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 12.3f, 45.6f);
         addNode(s, 310.7f, 180.1f);
         addElement(s, 1, 2, 100, 1000);
         frames::fix(s, 1);
         frames::load(s, 2, 3) = -250;
         return s;
       }},
      {"L-frame, moment at its free end",
       [] {
         Scheme s = frames::fresh();
         addNode(s, 0, 0);
         addNode(s, 0.3f, 300.7f);
         addNode(s, 250.9f, 310.2f);
         addElement(s, 1, 2, 100, 1000);
         addElement(s, 2, 3, 10, 100);
         frames::fix(s, 1);
         frames::load(s, 3, 3) = 333.3f;
         return s;
       }},
  };
  for (const auto& c : cases) {
    const Scheme s = c.build();
    logged = Log{};
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << c.name;
    EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-12) << c.name;
    EXPECT_EQ(logged.keys, 0) << c.name;
    expectAsReference(s, a, solveReference(s), c.name);
    expectStatics(s, a, c.name);
  }
}

TEST_F(TrustTest, RefinedRunsAreBitIdenticalInMemoryAndSpilling) {
  const Scheme s = pinnedTruss17(false);
  const Analysis inMemory = analysed(s);
  ASSERT_EQ(outcomeOf(inMemory), AnalysisOutcome::solved);
  destroyStore();
  ASSERT_TRUE(createStoreWithBlocks(4));
  const Analysis spilling = analysed(s);
  ASSERT_EQ(outcomeOf(spilling), AnalysisOutcome::solved);
  EXPECT_EQ(store.fault, StoreFault::none);
  // Every value at full precision, and so every value shown.
  EXPECT_EQ(allValues(caseOne(spilling, s)), allValues(caseOne(inMemory, s)));
}

}  // namespace

namespace {

TEST_F(TrustTest, ANodeWithoutElementsIsANamedMechanism) {
  // The scheme check refuses it as before (its text, its key, no result
  // changed); the diagnostics name it, in the directions no support holds.
  Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
  addNode(s, 300, 0);
  addSupport(s, 3, 2);
  Results shown = shownBefore(s, 0, 0, 9);
  Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::schemeError);
  EXPECT_EQ(logged.lines.back().second, " Узел    3 не связан с элементами");
  EXPECT_EQ(logged.keys, 1);
  EXPECT_EQ(a.results.state, ResultsState::mechanism);
  const std::vector<MovingNode>& moving = a.results.diagnostics.mechanism;
  ASSERT_EQ(moving.size(), 1u);
  EXPECT_EQ(moving[0].node, 3);
  EXPECT_EQ(moving[0].directions, kMovesX | kMovesRZ);
  takeResults(shown, std::move(a.results));
  EXPECT_EQ(axial(caseOne(shown, s), 1), 9);
  EXPECT_EQ(shown.state, ResultsState::mechanism);
  // A node beyond the table is another fault: no mechanism then.
  addElement(s, 1, 7, 1, 1);
  const Analysis b = analysed(s);
  ASSERT_EQ(outcomeOf(b), AnalysisOutcome::schemeError);
  EXPECT_EQ(b.results.state, ResultsState::failed);
}

}  // namespace

namespace {

// The stiffness matrix of the reference, without the held equations: its
// rank against its size (a mechanism has a smaller rank).
bool referenceIsSingular(const Scheme& S) {
  const int n = 3 * S.nodeCount();
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n);
  std::vector<bool> rigidEnd(S.nodes.size() + 1, false);
  for (int e = 1; e <= S.elementCount(); ++e) {
    const Bar b = barOf(S, e);
    const Eigen::Matrix<double, 6, 6> kg = b.T.transpose() * b.local * b.T;
    const int g[6] = {3 * b.n1 - 3, 3 * b.n1 - 2, 3 * b.n1 - 1, 3 * b.n2 - 3, 3 * b.n2 - 2, 3 * b.n2 - 1};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) K(g[i], g[j]) += kg(i, j);
    if (!b.h1) rigidEnd[b.n1] = true;
    if (!b.h2) rigidEnd[b.n2] = true;
  }
  std::vector<int> fixed(n, 0);
  for (int s = 1; s <= S.supportCount(); ++s) fixed[supportDof(S.support(s)) - 1] = 1;
  for (int p = 1; p <= S.nodeCount(); ++p)
    if (!rigidEnd[p]) fixed[3 * p - 1] = 1;
  std::vector<int> freeEq;
  for (int i = 0; i < n; ++i)
    if (!fixed[i]) freeEq.push_back(i);
  Eigen::MatrixXd kff(freeEq.size(), freeEq.size());
  for (std::size_t a = 0; a < freeEq.size(); ++a)
    for (std::size_t b = 0; b < freeEq.size(); ++b) kff(a, b) = K(freeEq[a], freeEq[b]);
  // Symmetric and positive: its eigenvalues against the largest.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(kff);
  const Eigen::VectorXd values = eig.eigenvalues();
  return values.size() > 0 && values(0) <= 1e-11 * values(values.size() - 1);
}

TEST_F(TrustTest, KinematicTestAgreesWithTheRankOfTheStiffness) {
  // Random frames of bars with random hinges and supports: refused as a
  // mechanism exactly when the stiffness is singular; solved ones match.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> coord(0, 400);
  int mechanisms = 0, solved = 0;
  for (int k = 0; k < 150; ++k) {
    Scheme s = frames::fresh();
    s.materials[0] = 1000;
    const int nodes = 2 + static_cast<int>(rng() % 7);
    for (int p = 1; p <= nodes; ++p) addNode(s, std::round(coord(rng)), std::round(coord(rng)));
    auto end = [&](int p) { return rng() % 3 == 0 ? -p : p; };
    for (int p = 1; p < nodes; ++p) addElement(s, end(p), end(p + 1), 10, 100);
    for (int extra = static_cast<int>(rng() % 3); extra > 0; --extra) {
      const int a = 1 + static_cast<int>(rng() % nodes), b = 1 + static_cast<int>(rng() % nodes);
      if (a != b) addElement(s, end(a), end(b), 10, 100);
    }
    for (int left = static_cast<int>(rng() % 6); left >= 0 && s.supportCount() < 16; --left)
      addSupport(s, 1 + static_cast<int>(rng() % nodes), 1 + static_cast<int>(rng() % 3));
    frames::load(s, nodes, 1) = 3;
    frames::load(s, nodes, 2) = -5;
    const std::string name = "random frame " + std::to_string(k);
    const bool singular = referenceIsSingular(s);
    const Analysis a = analysed(s);
    if (singular) {
      ++mechanisms;
      EXPECT_EQ(outcomeOf(a), AnalysisOutcome::singular) << name;
      EXPECT_EQ(a.results.state, ResultsState::mechanism) << name;
    } else {
      ++solved;
      ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << name;
      expectAsReference(s, a, solveReference(s), name);
    }
  }
  EXPECT_GT(mechanisms, 20);  // both kinds were met
  EXPECT_GT(solved, 20);
}

// The compatibility of the bars on every free equation of the model (no
// bodies joined first), rows and columns of unit size: its smallest
// singular value against its largest, 0 when it has fewer rows than
// columns. Free: not held by a support record, and for a rotation, some
// rigid bar end at the node.
double referenceCompatibilityMargin(const Scheme& S) {
  const int n = 3 * S.nodeCount();
  std::vector<bool> fixed(n, false), rigidEnd(S.nodes.size() + 1, false);
  std::vector<Eigen::VectorXd> rows;
  for (int e = 1; e <= S.elementCount(); ++e) {
    const Bar b = barOf(S, e);
    const int a0 = 3 * b.n1 - 3, b0 = 3 * b.n2 - 3;
    Eigen::VectorXd stretch = Eigen::VectorXd::Zero(n), chord = stretch;
    stretch(a0) = -b.c, stretch(a0 + 1) = -b.s, stretch(b0) = b.c, stretch(b0 + 1) = b.s;
    chord(a0) = b.s / b.L, chord(a0 + 1) = -b.c / b.L, chord(b0) = -b.s / b.L, chord(b0 + 1) = b.c / b.L;
    rows.push_back(stretch);
    for (auto [hinged, at] : {std::pair{b.h1, a0}, std::pair{b.h2, b0}})
      if (!hinged && S.element(e).inertia != 0) {
        Eigen::VectorXd turn = -chord;
        turn(at + 2) += 1;
        rows.push_back(turn);
      }
    if (!b.h1) rigidEnd[b.n1] = true;
    if (!b.h2) rigidEnd[b.n2] = true;
  }
  for (int s = 1; s <= S.supportCount(); ++s) fixed[supportDof(S.support(s)) - 1] = true;
  for (int p = 1; p <= S.nodeCount(); ++p)
    if (!rigidEnd[p]) fixed[3 * p - 1] = true;
  std::vector<int> freeEq;
  for (int i = 0; i < n; ++i)
    if (!fixed[i]) freeEq.push_back(i);
  const int cols = static_cast<int>(freeEq.size());
  if (static_cast<int>(rows.size()) < cols) return 0;
  Eigen::MatrixXd c(static_cast<Eigen::Index>(rows.size()), cols);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int j = 0; j < cols; ++j) c(static_cast<Eigen::Index>(r), j) = rows[r](freeEq[j]);
  for (Eigen::Index r = 0; r < c.rows(); ++r)
    if (c.row(r).norm() > 0) c.row(r).normalize();
  for (Eigen::Index j = 0; j < c.cols(); ++j)
    if (c.col(j).norm() > 0) c.col(j).normalize();
  const Eigen::VectorXd sv = Eigen::JacobiSVD<Eigen::MatrixXd>(c).singularValues();
  return sv.size() > 0 ? sv(sv.size() - 1) / sv(0) : 1;
}

TEST_F(TrustTest, KinematicTestAgreesWithTheCompatibilityOfRandomFrames) {
  // Frames as users draw them: decimal coordinates that floats do not hold,
  // bars closing loops, random hinges, stiffnesses four orders apart, two to
  // six support records, loads also at supports. A frame is a mechanism
  // exactly when the compatibility of its bars has a null motion; where the
  // two verdicts would hang on a threshold the frame is left out.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(0, 800), load(-1000, 1000);
  auto pick = [&rng](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)); };
  const std::array<float, 4> areas = {10, 100, 2000, 1e5f}, inertias = {100, 1000, 4e6f, 1e8f};
  int mechanisms = 0, solved = 0;
  for (int k = 0; k < 300; ++k) {
    Scheme s = frames::fresh();
    s.materials = {72000, 210000};
    const int nodes = 3 + pick(10);
    for (int p = 1; p <= nodes; ++p)
      addNode(s, std::round(coord(rng) * 10) / 10, std::round(coord(rng) * 10) / 10);
    auto end = [&](int p) { return pick(7) == 0 ? -p : p; };
    auto bar = [&](int a, int b) {
      if (a == b || (s.node(a).x == s.node(b).x && s.node(a).y == s.node(b).y)) return;
      if (addElement(s, end(a), end(b), areas[pick(4)], inertias[pick(4)])) s.elements.back().material = 1 + pick(2);
    };
    for (int p = 2; p <= nodes; ++p) bar(1 + pick(p - 1), p);  // a tree over the nodes
    for (int extra = pick(nodes + 1); extra > 0; --extra) bar(1 + pick(nodes), 1 + pick(nodes));
    for (int left = 2 + pick(5); left > 0; --left) {
      const int dof = supportDofOf(1 + pick(nodes), 1 + pick(3));
      bool known = false;
      for (int t = 1; t <= s.supportCount(); ++t) known = known || supportDof(s.support(t)) == dof;
      if (!known) addSupport(s, supportNode(dof), supportDirection(dof));
    }
    for (int l = 1 + pick(4); l > 0; --l)
      loadAt(s, equationNumber(1 + pick(nodes), 1 + pick(3))) = std::round(load(rng) * 10) / 10;
    const std::string name = "random frame " + std::to_string(k);
    const double margin = referenceCompatibilityMargin(s);
    if (margin > 1e-10 && margin < 1e-7) continue;
    const Analysis a = analysed(s);
    if (margin <= 1e-10) {
      ++mechanisms;
      EXPECT_EQ(outcomeOf(a), AnalysisOutcome::singular) << name;
      EXPECT_EQ(a.results.state, ResultsState::mechanism) << name;
    } else {
      ++solved;
      ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << name;
      expectAsReference(s, a, solveReference(s), name);
      // A moment on a held rotation has nothing to act on (a warning then).
      // Otherwise far below the warning, though not at the level of the
      // frames above: bars 1e7 times stiffer than others, and the refinement
      // stops once the printed digits settle.
      bool idleMoment = false;
      for (int32_t p : a.results.diagnostics.heldRotations) idleMoment = idleMoment || nodalLoadOf(s, 1, p, 3) != 0;
      if (!idleMoment) {
        EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-7) << name;
      }
    }
  }
  EXPECT_GT(mechanisms, 50);  // both kinds were met
  EXPECT_GT(solved, 50);
}

}  // namespace
