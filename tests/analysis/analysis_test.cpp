#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/analysis/real48_solver.h"
#include "frameplan/analysis/results.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/model/scheme.h"
#include "frameplan/report/notice_text.h"
#include "tests/analysis/frames.h"
#include "tests/analysis/results_of.h"

namespace {

// What the analysis showed: every status-line text (UTF-8, with its line)
// and the number of key waits.
struct Log {
  std::vector<std::pair<int, std::string>> lines;
  int keys = 0;
  int polls = 0;
  std::vector<std::string> events;  // "poll", "key" and "line: text" in order
  bool contains(const std::string& utf8) const {
    for (const auto& l : lines)
      if (l.second.find(utf8) != std::string::npos) return true;
    return false;
  }
};
Log logged;

// The status line, keyboard and key poll of the window, logged.
StatusHooks loggingHooks() {
  StatusHooks h;
  h.statusLine = [](int16_t line, const std::string& t) {
    logged.lines.emplace_back(line, cp866::toUtf8(t));
    logged.events.push_back(std::to_string(line) + ":" + cp866::toUtf8(t));
  };
  h.waitKey = []() -> uint8_t {
    ++logged.keys;
    logged.events.push_back("key");
    return 13;
  };
  h.pollKeys = [] {
    ++logged.polls;
    logged.events.push_back("poll");
  };
  return h;
}

// The analysis of load case 1 as the window starts it, its texts and key
// waits logged.
Analysis analysed(const Scheme& s) { return analyseWithStatus(s, AnalysisOptions{}, loggingHooks()); }

using namespace readout;

class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged = Log{};
    ASSERT_TRUE(createStoreWithBlocks(380));
  }
  void TearDown() override { destroyStore(); }
  frames::ScratchDir dir;
};

// ------------------------------------------------------------- elements

int idx(int i, int j) { return 6 * i + j; }
enum { U1, V1, T1, U2, V2, T2 };

TEST(ElementStiffness, EntriesOfTheFourKinds) {
  const struct {
    const char* name;
    float x2, y2;
    int start, end;
    std::vector<std::tuple<int, int, float>> entries;
  } cases[] = {
      {"rigid horizontal", 2, 0, 1, 2,
       {{V1, T1, 1.5f}, {T1, T1, 2}, {T1, T2, 1}, {U1, U1, 0.5f}, {V1, V1, 1.5f}, {U1, U2, -0.5f},
        {V2, T2, -1.5f}, {T2, T2, 2}, {U1, V1, 0}}},
      {"start hinged", 2, 0, -1, 2,
       {{T2, T2, 1.5f}, {V1, V1, 0.375f}, {T1, U1, 0}, {T1, V1, 0}, {T1, T1, 0}, {T1, T2, 0},
        {V1, T2, 0.75f}, {U1, U1, 0.5f}}},
      {"end hinged", 2, 0, 1, -2,
       {{T1, T1, 1.5f}, {V2, V2, 0.375f}, {T2, T2, 0}, {T2, V1, 0}, {V1, T1, 0.75f}, {V2, T1, -0.75f}}},
      {"truss", 2, 0, -1, -2,
       {{U1, U1, 0.5f}, {U1, U2, -0.5f}, {V1, V1, 0}, {T1, T1, 0}, {T2, T2, 0}, {V1, T1, 0}}},
      {"rigid vertical", 0, 3, 1, 2,
       {{U1, T1, -0.666666687f}, {V1, V1, 1.0f / 3}, {U1, U1, 0.444444448f}, {V2, V1, -1.0f / 3}}},
  };
  for (const auto& c : cases) {
    Scheme s = frames::fresh();
    s.materials[0] = 1;
    addNode(s, 0, 0);
    addNode(s, c.x2, c.y2);
    addElement(s, c.start, c.end, 1, 1);
    ElementMatrix k;
    ASSERT_TRUE(elementStiffness(s, 1, k)) << c.name;
    for (auto [i, j, v] : c.entries) EXPECT_FLOAT_EQ(k[idx(i, j)], v) << c.name << " (" << i << "," << j << ")";
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) EXPECT_EQ(k[idx(i, j)], k[idx(j, i)]) << c.name;
  }
}

TEST(ElementStiffness, InclinedBarMatchesTheRotatedLocalMatrix) {
  // Every entry of the four kinds against Tᵀ·k·T, k the textbook matrix of
  // the bar in its own axes (u along the bar, v across it, θ), for a bar
  // from (1, 2) to (4, 6): L = 5, c = 0.6, s = 0.8.
  const double E = 7, A = 3, I = 2, L = 5, c = 0.6, s = 0.8;
  const struct {
    const char* name;
    int start, end;
  } cases[] = {{"rigid", 1, 2}, {"start hinged", -1, 2}, {"end hinged", 1, -2}, {"truss", -1, -2}};
  for (const auto& kc : cases) {
    double k[6][6] = {};
    const double ax = E * A / L;
    k[0][0] = k[3][3] = ax;
    k[0][3] = k[3][0] = -ax;
    const bool h1 = kc.start < 0, h2 = kc.end < 0;
    auto bend = [&](int i, int j, double v) { k[i][j] = k[j][i] = v; };
    if (!h1 && !h2) {
      const double b = 12 * E * I / (L * L * L), q = 6 * E * I / (L * L);
      bend(V1, V1, b), bend(V2, V2, b), bend(V1, V2, -b);
      bend(V1, T1, q), bend(V1, T2, q), bend(V2, T1, -q), bend(V2, T2, -q);
      bend(T1, T1, 4 * E * I / L), bend(T2, T2, 4 * E * I / L), bend(T1, T2, 2 * E * I / L);
    } else if (h1 != h2) {
      const int t = h1 ? T2 : T1;  // the rotation that keeps its stiffness
      const double b = 3 * E * I / (L * L * L), q = 3 * E * I / (L * L);
      bend(V1, V1, b), bend(V2, V2, b), bend(V1, V2, -b);
      bend(V1, t, q), bend(V2, t, -q), bend(t, t, 3 * E * I / L);
    }
    double T[6][6] = {};
    for (int n = 0; n < 2; ++n) {
      T[3 * n][3 * n] = c, T[3 * n][3 * n + 1] = s;
      T[3 * n + 1][3 * n] = -s, T[3 * n + 1][3 * n + 1] = c;
      T[3 * n + 2][3 * n + 2] = 1;
    }
    Scheme sc = frames::fresh();
    sc.materials[0] = static_cast<float>(E);
    addNode(sc, 1, 2);
    addNode(sc, 4, 6);
    addElement(sc, kc.start, kc.end, static_cast<float>(A), static_cast<float>(I));
    ElementMatrix got;
    ASSERT_TRUE(elementStiffness(sc, 1, got)) << kc.name;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        double want = 0;
        for (int a = 0; a < 6; ++a)
          for (int b = 0; b < 6; ++b) want += T[a][i] * k[a][b] * T[b][j];
        EXPECT_NEAR(got[idx(i, j)], want, 1e-5) << kc.name << " (" << i << "," << j << ")";
      }
  }
}

TEST_F(AnalysisTest, AssemblyAddsSharedNodeContributions) {
  Scheme s = frames::fresh();
  s.materials[0] = 1;
  addNode(s, 0, 0);
  addNode(s, 2, 0);
  addNode(s, 4, 0);
  addElement(s, 1, 2, 1, 1);
  addElement(s, 2, 3, 1, 1);
  setRowLength(9);
  clearMatrix(9);
  ElementMatrix k1, k2;
  ASSERT_TRUE(elementStiffness(s, 1, k1));
  ASSERT_TRUE(elementStiffness(s, 2, k2));
  assembleElement(s, 1, k1);
  assembleElement(s, 2, k2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(entryValue(4 + i, 4 + j), static_cast<long double>(k1[idx(3 + i, 3 + j)]) + k2[idx(i, j)]);
  EXPECT_EQ(entryValue(1, 7), 0);  // nodes 1 and 3 are not joined
}

// ------------------------------------------------------------- analysis

TEST_F(AnalysisTest, CantileverMatchesTheTextbook) {
  // Fixed at node 1, tip load P across the bar (to its left): tip deflection
  // PL³/3EI across the bar, rotation PL²/2EI, N = 0, Q = -P, M = PL/2, so
  // M1 = PL and M2 = 0; reactions -P across the bar and -PL in rotation.
  const float L = 200, P = -3, E = 72000, A = 10, I = 500;
  const struct {
    const char* name;
    float c, s;  // direction of the bar
  } cases[] = {{"along +X", 1, 0}, {"inclined 3:4", 0.6f, 0.8f}};
  for (const auto& k : cases) {
    Scheme s = frames::cantilever(L, P, E, A, I);
    s.node(2).x = L * k.c;
    s.node(2).y = L * k.s;
    frames::load(s, 2, 1) = -k.s * P;
    frames::load(s, 2, 2) = k.c * P;
    logged = Log{};
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << k.name;
    const CaseResults r = caseOne(a, s);
    const double EI = static_cast<double>(E) * I, tip = P * std::pow(L, 3) / (3 * EI);
    EXPECT_NEAR(ux(r, 2), -k.s * tip, 1e-5 * std::abs(tip)) << k.name;
    EXPECT_NEAR(uy(r, 2), k.c * tip, 1e-5 * std::abs(tip)) << k.name;
    EXPECT_NEAR(rz(r, 2), P * L * L / (2 * EI), 1e-5 * std::abs(P * L * L / (2 * EI))) << k.name;
    EXPECT_NEAR(axial(r, 1), 0, 1e-4) << k.name;
    EXPECT_NEAR(shear(r, 1), -P, 1e-4) << k.name;
    const double moment = 1e-5 * std::abs(P * L);  // rounding of the 32-bit results
    EXPECT_NEAR(midMoment(r, 1), P * L / 2, moment) << k.name;
    EXPECT_NEAR(startMoment(r, 1), P * L, moment) << k.name;
    EXPECT_NEAR(endMoment(r, 1), 0, moment) << k.name;
    EXPECT_NEAR(reaction(r, 1), k.s * P, 1e-4) << k.name;
    EXPECT_NEAR(reaction(r, 2), -k.c * P, 1e-4) << k.name;
    EXPECT_NEAR(reaction(r, 3), -P * L, 1e-2) << k.name;
    // Six equations: three per node, as the elimination counts them.
    EXPECT_EQ(3 * r.displacements.size(), 6u) << k.name;
    EXPECT_TRUE(logged.contains("Уравнений    6")) << k.name;
    EXPECT_EQ(logged.keys, 0);
    EXPECT_GT(logged.polls, 0);
  }
}

TEST_F(AnalysisTest, ProgressTextsForSixEquations) {
  const Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
  ASSERT_EQ(outcomeOf(analysed(s)), AnalysisOutcome::solved);
  // A poll before the element, each support, each step of both passes, each
  // reaction and each element force; a text after each pass step's poll.
  std::vector<std::string> want = {"poll", "poll", "poll", "poll"};
  for (int r = 1; r <= 5; ++r) {
    want.push_back("poll");
    want.push_back("0: Прямой ход. Уравнений    6 Уравнение    " + std::to_string(r));
  }
  for (int i = 6; i >= 2; --i) {
    want.push_back("poll");
    want.push_back("0: Обратный ход. Уравнение    " + std::to_string(i));
  }
  for (int k = 0; k < 4; ++k) want.push_back("poll");
  EXPECT_EQ(logged.events, want);
}

TEST_F(AnalysisTest, HingedTipUnderAMomentHasNoMomentAtTheHinge) {
  // Node 1 fixed, bar 1 from node 1 to node 2, bar 2 from node 2 to node 3
  // with a roller in Y at node 3 and the counter-clockwise moment 50 there.
  // The hinge at node 2 (at the end of bar 1 or at the start of bar 2) makes
  // bar 2 a simple beam: the reactions at its ends are +0.5 and -0.5, its
  // moment grows linearly from 0 to 50 with the lower fibres stretched
  // (positive). Without a roller at node 2 the beam rests on the tip of the
  // cantilever bar 1, which sinks and carries the moment -50 at node 1.
  const struct {
    const char* name;
    int ref1[2], ref2[2];
    bool rollerAt2;
    int left, right;  // support records in Y at the beam's ends
    float bar1Start;  // moment of bar 1 at node 1
  } cases[] = {
      {"hinge at the end of bar 1, roller at node 2", {1, -2}, {2, 3}, true, 4, 5, 0},
      {"hinge at the end of bar 1", {1, -2}, {2, 3}, false, 2, 4, -50},
      {"hinge at the start of bar 2", {1, 2}, {-2, 3}, false, 2, 4, -50},
  };
  for (const auto& c : cases) {
    Scheme s = frames::fresh();
    addNode(s, 0, 0);
    addNode(s, 100, 0);
    addNode(s, 200, 0);
    addElement(s, c.ref1[0], c.ref1[1], 10, 100);
    addElement(s, c.ref2[0], c.ref2[1], 10, 100);
    frames::fix(s, 1);
    if (c.rollerAt2) addSupport(s, 2, 2);
    addSupport(s, 3, 2);
    frames::load(s, 3, 3) = 50;
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << c.name;
    const CaseResults r = caseOne(a, s);
    if (!c.rollerAt2) {
      ASSERT_LT(uy(r, 2), -1e-3) << c.name;  // the tip sinks
    }
    EXPECT_NEAR(endMoment(r, 1), 0, 1e-3) << c.name;
    EXPECT_NEAR(startMoment(r, 1), c.bar1Start, 1e-3) << c.name;
    EXPECT_NEAR(startMoment(r, 2), 0, 1e-3) << c.name;
    EXPECT_NEAR(endMoment(r, 2), 50, 1e-3) << c.name;
    EXPECT_NEAR(shear(r, 2), 0.5, 1e-5) << c.name;
    EXPECT_NEAR(reaction(r, c.left), 0.5, 1e-5) << c.name;
    EXPECT_NEAR(reaction(r, c.right), -0.5, 1e-5) << c.name;
  }
}

TEST_F(AnalysisTest, TrussBarInTension) {
  // Node 2 is held across the bar and in rotation (a truss node has no
  // rotational stiffness) and pulled along it.
  Scheme s = frames::fresh();
  s.materials[0] = 1000;
  addNode(s, 0, 0);
  addNode(s, 50, 0);
  addElement(s, -1, -2, 2, 7);
  frames::fix(s, 1);
  addSupport(s, 2, 2);
  addSupport(s, 2, 3);
  frames::load(s, 2, 1) = 20;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, s);
  EXPECT_NEAR(axial(r, 1), 20, 1e-4);
  EXPECT_EQ(shear(r, 1), 0);
  EXPECT_EQ(midMoment(r, 1), 0);
  EXPECT_NEAR(ux(r, 2), 20.0 * 50 / (1000 * 2), 1e-6);
}

TEST_F(AnalysisTest, InclinedTrussSharesTheLoad) {
  // Two bars meeting at the apex (0, 30) from (-40, 0) and (40, 0); load -24
  // downwards at the apex: each bar carries N = -24 / (2 * 30/50) = -20.
  Scheme s = frames::fresh();
  s.materials[0] = 1000;
  addNode(s, -40, 0);
  addNode(s, 40, 0);
  addNode(s, 0, 30);
  addElement(s, -1, -3, 1, 1);
  addElement(s, -2, -3, 1, 1);
  for (int p = 1; p <= 3; ++p) addSupport(s, p, 3);
  for (int p = 1; p <= 2; ++p) {
    addSupport(s, p, 1);
    addSupport(s, p, 2);
  }
  frames::load(s, 3, 2) = -24;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, s);
  EXPECT_NEAR(axial(r, 1), -20, 1e-4);
  EXPECT_NEAR(axial(r, 2), -20, 1e-4);
}

TEST_F(AnalysisTest, ReactionIsTheSupportForceWithALoadAtTheSupportedNode) {
  // Tip pull 4 along the bar, and PX = 10 straight into the fixed node: the
  // support pushes back with -14 (the load at the node is not part of it),
  // so the reactions balance the loads.
  Scheme s = frames::cantilever(100, -2, 72000, 10, 100);
  frames::load(s, 2, 1) = 4;
  frames::load(s, 1, 1) = 10;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, s);
  EXPECT_NEAR(reaction(r, 1), -14, 1e-4);
  EXPECT_NEAR(reaction(r, 2), 2, 1e-4);
}

TEST_F(AnalysisTest, PrescribedSupportDisplacement) {
  const struct {
    const char* name;
    int direction;
    float prescribed, tipMoment;
    float axialForce;  // expected N
  } cases[] = {
      {"pulled 0.5 along the bar", 1, 0.5f, 0, 72000.0f * 10 / 100 * 0.5f},
      // The back substitution takes -0 - 0·θ2 with θ2 < 0, which is +0: the
      // report shows 0.0000, not -0.0000.
      {"held at -0 across the bar, tip turned", 2, -0.0f, -50, 0},
  };
  for (const auto& c : cases) {
    Scheme s = frames::cantilever(100, 0, 72000, 10, 100);
    addSupport(s, 2, c.direction);
    frames::prescribed(s, 4) = c.prescribed;
    frames::load(s, 2, 3) = c.tipMoment;
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << c.name;
    const CaseResults r = caseOne(a, s);
    const float u = static_cast<float>(r.displacements[1][static_cast<std::size_t>(c.direction - 1)]);
    EXPECT_EQ(u, c.prescribed) << c.name;
    EXPECT_FALSE(std::signbit(u)) << c.name;
    EXPECT_NEAR(axial(r, 1), c.axialForce, 1e-2) << c.name;
    if (c.direction == 1) {
      EXPECT_NEAR(reaction(r, 4), axial(r, 1), 1e-2) << c.name;
    }
    if (c.tipMoment != 0) {
      EXPECT_LT(rz(r, 2), 0) << c.name;
    }
  }
}

TEST_F(AnalysisTest, SolverScalesByTheReciprocalRoundedToReal48) {
  // diag(1, 1, 1) with the pivot p at equation k and b on its right-hand
  // side: the solution is b·f with f = 1/p rounded to Real48, in the pass
  // (k = 1) and in the last row (k = 3) alike. For this p and b the
  // unrounded reciprocal gives another float.
  const float p = 1.37336504f, b = 1.86400008f;
  bool overflow = false;
  const long double f = real48ToDouble(toReal48(1 / static_cast<long double>(p), overflow));
  const float want = static_cast<float>(f * b);
  ASSERT_NE(want, static_cast<float>(b / static_cast<long double>(p)));
  for (int k : {1, 3}) {
    setRowLength(3);
    clearMatrix(3);
    for (int i = 1; i <= 3; ++i) putValue(i, i, i == k ? p : 1.0f);
    WideVector x{};
    for (int i = 1; i <= 3; ++i) x[i] = i == k ? b : 0;
    int32_t zeroPivot = -1;
    ASSERT_TRUE(solveEquations(3, x, nullptr, SolverSteps{}, zeroPivot)) << k;
    EXPECT_EQ(zeroPivot, 0) << k;
    EXPECT_EQ(static_cast<float>(x[k]), want) << k;
  }
}

// The elimination passes over the rows that cannot have an entry in the
// pivot column and reads each pivot row once; the solution must stay the
// one of the plain method, bit for bit: for every row r, every row i below
// it with t = entry(i, r) not zero, every column j > r. Sparse rows of
// irregular reach (rows beginning after later ones, an identity row, fill-in
// left of a row's band), in memory and with rows in the file.
TEST_F(AnalysisTest, EliminationMatchesThePlainMethodBitForBit) {
  constexpr int n = 48;
  std::mt19937 random(14);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<long double> a((n + 1) * (n + 1), 0.0L);
  std::vector<long double> b(n + 1, 0.0L);
  RowBounds bounds;  // where the entries of each row were put
  bool overflow = false;
  auto r48 = [&overflow](long double v) { return static_cast<long double>(real48ToDouble(toReal48(v, overflow))); };
  for (int i = 1; i <= n; ++i) {
    // Entries from a column that jumps about, plus a few far to the left.
    const int first = std::max(1, i - static_cast<int>(random() % 9) - (i % 7 == 0 ? 20 : 0));
    const int last = std::min(n, i + static_cast<int>(random() % 6));
    for (int j = first; j <= last; ++j)
      if (random() % 3 != 0) a[i * (n + 1) + j] = r48(value(random) * 3);
    a[i * (n + 1) + i] = r48(12 + value(random));
    bounds.first[i] = static_cast<int16_t>(first);
    bounds.last[i] = static_cast<int16_t>(last);
    if (i == 20) {
      for (int j = 1; j <= n; ++j) a[i * (n + 1) + j] = j == i ? 1.0L : 0.0L;
      bounds.first[i] = bounds.last[i] = static_cast<int16_t>(i);
    }
    b[i] = static_cast<float>(value(random) * 100);
  }
  // The plain method on the same entries.
  std::vector<long double> k = a, x = b;
  for (int r = 1; r <= n; ++r) {
    const long double f = r48(1 / k[r * (n + 1) + r]);
    for (int j = r + 1; j <= n; ++j) k[r * (n + 1) + j] = r48(k[r * (n + 1) + j] * f);
    x[r] = f * x[r];
    for (int i = r + 1; i <= n; ++i) {
      const long double t = k[i * (n + 1) + r];
      if (t == 0) continue;
      for (int j = r + 1; j <= n; ++j)
        if (k[r * (n + 1) + j] != 0) k[i * (n + 1) + j] = r48(k[i * (n + 1) + j] - t * k[r * (n + 1) + j]);
      x[i] = x[i] - t * x[r];
    }
  }
  for (int i = n - 1; i >= 1; --i)
    for (int j = i + 1; j <= n; ++j) x[i] -= k[i * (n + 1) + j] * x[j];
  ASSERT_FALSE(overflow);

  // Without bounds, with the bounds of the entries and with wider ones.
  RowBounds wider = bounds;
  for (int i = 1; i <= n; ++i) {
    wider.first[i] = static_cast<int16_t>(std::max(1, wider.first[i] - 3));
    wider.last[i] = static_cast<int16_t>(std::min(n, wider.last[i] + 3));
  }
  for (const RowBounds* given : std::array<const RowBounds*, 3>{nullptr, &bounds, &wider})
    for (int16_t blocks : {380, 4}) {  // 4 blocks: rows from 43 on lie in the file
      const std::string run = std::to_string(blocks) + (given == nullptr ? "" : given == &bounds ? ", bounds" : ", wider");
      ASSERT_TRUE(createStoreWithBlocks(blocks));
      setRowLength(n);
      clearMatrix(n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          if (a[i * (n + 1) + j] != 0) putValue(i, j, a[i * (n + 1) + j]);
      // The right-hand side as the analysis gives it: the 32-bit loads.
      WideVector solution{};
      for (int i = 1; i <= n; ++i) solution[i] = static_cast<float>(b[i]);
      int32_t zeroPivot = -1;
      ASSERT_TRUE(solveEquations(n, solution, given, SolverSteps{}, zeroPivot)) << run;
      EXPECT_EQ(store.fault, StoreFault::none);
      for (int i = 1; i <= n; ++i) EXPECT_EQ(solution[i], x[i]) << "equation " << i << ", " << run;
    }
}

TEST_F(AnalysisTest, SchemeErrorsAreShownAndChangeNoResult) {
  const struct {
    const char* name;
    Scheme (*build)();
    std::vector<std::string> messages;
  } cases[] = {
      {"unused node",
       [] {
         Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
         addNode(s, 300, 0);
         return s;
       },
       {" Узел    3 не связан с элементами"}},
      {"node beyond the count",
       [] {
         Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
         addElement(s, 2, -7, 1, 1);
         return s;
       },
       {" Элемент    2  Узел    7  Номер узла выходит за границы"}},
      {"node 0 and unused node",
       [] {
         Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
         addNode(s, 300, 0);
         addElement(s, 0, 2, 1, 1);
         return s;
       },
       {" Элемент    2  Узел    0  Номер узла выходит за границы", " Узел    3 не связан с элементами"}},
  };
  for (const auto& c : cases) {
    const Scheme s = c.build();
    // The values shown from before, which the window keeps (takeResults).
    Results shown = shownBefore(s, 7, 8, 9);
    logged = Log{};
    Analysis a = analysed(s);
    EXPECT_EQ(outcomeOf(a), AnalysisOutcome::schemeError) << c.name;
    std::vector<std::string> got;
    for (const auto& l : logged.lines) got.push_back(l.second);
    EXPECT_EQ(got, c.messages) << c.name;
    EXPECT_EQ(logged.keys, static_cast<int>(c.messages.size())) << c.name;
    EXPECT_EQ(a.notices.size(), c.messages.size()) << c.name;
    takeResults(shown, std::move(a.results));
    const CaseResults r = caseOne(shown, s);
    EXPECT_EQ(uy(r, 2), 7) << c.name;
    EXPECT_EQ(reaction(r, 1), 8) << c.name;
    EXPECT_EQ(axial(r, 1), 9) << c.name;
  }
}

TEST_F(AnalysisTest, MechanismStopsAndClearsResults) {
  const struct {
    const char* name;
    float e, length;
    int start, end;
    int supports;  // 1: X at node 1 only; 3: node 1 fixed
  } cases[] = {
      {"one support, E 1", 1, 2, 1, 2, 1},
      // Rounding blurs this zero pivot to about 1e-12 of its diagonal.
      {"one support, E 72000", 72000, 100, 1, 2, 1},
      {"one support, E 210000", 210000, 100, 1, 2, 1},
      {"truss bar across", 72000, 100, -1, -2, 3},
  };
  for (const auto& c : cases) {
    Scheme s = frames::fresh();
    s.materials[0] = c.e;
    addNode(s, 0, 0);
    addNode(s, c.length, 0);
    addElement(s, c.start, c.end, 1, 1);
    if (c.supports == 1)
      addSupport(s, 1, 1);
    else
      frames::fix(s, 1);
    frames::load(s, 2, 2) = 1;
    Results shown = shownBefore(s, 5, 5, 5);
    logged = Log{};
    Analysis a = analysed(s);
    EXPECT_EQ(outcomeOf(a), AnalysisOutcome::singular) << c.name;
    ASSERT_FALSE(logged.lines.empty());
    EXPECT_EQ(logged.lines.back(), std::make_pair(1, std::string(" Система не имеет решения"))) << c.name;
    EXPECT_EQ(logged.keys, 1) << c.name;
    takeResults(shown, std::move(a.results));
    const CaseResults r = caseOne(shown, s);
    for (int p = 1; p <= 2; ++p) {
      EXPECT_EQ(ux(r, p), 0) << c.name << " " << p;
      EXPECT_EQ(uy(r, p), 0) << c.name << " " << p;
      EXPECT_EQ(rz(r, p), 0) << c.name << " " << p;
    }
    EXPECT_EQ(reaction(r, 1), 0) << c.name;
    EXPECT_EQ(midMoment(r, 1), 0) << c.name;
  }
}

TEST_F(AnalysisTest, StiffLinkBesideASoftBarIsStillSolved) {
  // Ground - soft bar - node 2 - link up to 1e10 times stiffer - node 3, pulled at
  // node 3: the last pivot shrinks to 1e-10 of its diagonal, which is not
  // rounding noise.
  for (float stiff : {1e6f, 1e10f}) {
    Scheme s = frames::fresh();
    s.materials[0] = 100;
    addNode(s, 0, 0);
    addNode(s, 100, 0);
    addNode(s, 200, 0);
    addElement(s, -1, -2, 1, 0);
    addElement(s, -2, -3, stiff, 0);
    frames::fix(s, 1);
    for (int p = 2; p <= 3; ++p) {
      addSupport(s, p, 2);
      addSupport(s, p, 3);
    }
    frames::load(s, 3, 1) = 10;
    logged = Log{};
    const Analysis a = analysed(s);
    ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved) << stiff;
    const CaseResults r = caseOne(a, s);
    // About 1 % off at 1e10, as the 40-bit entries allow. The link's own
    // force comes from the difference of two nearly equal 32-bit
    // displacements and is not checked.
    EXPECT_NEAR(axial(r, 1), 10, 0.2) << stiff;
    EXPECT_NEAR(ux(r, 3), 10.0 * 100 / 100, 0.2) << stiff;
  }
}

TEST_F(AnalysisTest, MaterialBeyondTheTableHasNoStiffness) {
  Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
  s.element(1).material = 200;
  EXPECT_EQ(outcomeOf(analysed(s)), AnalysisOutcome::singular);
}

TEST_F(AnalysisTest, InvalidSupportRecordIsReportedAndSkipped) {
  Scheme s = frames::cantilever(100, -2, 72000, 10, 100);
  // As read from a hand-edited file: node 0, rotation (equation 0).
  s.supports.push_back(Support{0, 3});
  fitLoadCases(s);
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  EXPECT_TRUE(logged.contains(" Ошибка в граничных условиях. Опора   4 Направление    0"));
  EXPECT_EQ(logged.keys, 1);
  const CaseResults r = caseOne(a, s);
  EXPECT_EQ(reaction(r, 4), 0);
  EXPECT_NEAR(reaction(r, 2), 2, 1e-4);
}

TEST_F(AnalysisTest, RepeatedSupportRecordFindsTheIdentityRow) {
  // Records 1 and 4 both hold node 1 in X: the later prescribed value wins,
  // and the later record's reaction row is the identity row, so its
  // "reaction" is that value itself.
  Scheme s = frames::cantilever(100, 0, 72000, 10, 100);
  frames::prescribed(s, 1) = 0.1f;
  addSupport(s, 1, 1);
  frames::prescribed(s, 4) = 0.2f;
  frames::load(s, 2, 1) = 30;
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, s);
  EXPECT_EQ(ux(r, 1), 0.2f);
  EXPECT_NEAR(ux(r, 2), 0.2 + 30.0 * 100 / (72000.0 * 10), 1e-6);
  EXPECT_NEAR(reaction(r, 1), -30, 1e-3);
  EXPECT_EQ(reaction(r, 4), 0.2f);
  EXPECT_EQ(logged.keys, 0);
}

TEST_F(AnalysisTest, HighNodeSupportConstrainsItsOwnEquation) {
  // Equation numbers above 255 (node 86 and up) must not wrap around.
  Scheme s = frames::fresh();
  for (int p = 1; p <= 90; ++p) addNode(s, 10.0f * p, 0);
  for (int p = 1; p < 90; ++p) addElement(s, p, p + 1, 10, 100);
  frames::fix(s, 90);
  frames::load(s, 1, 2) = -1;
  EXPECT_EQ(supportDof(s.support(1)), 268);
  const Analysis a = analysed(s);
  ASSERT_EQ(outcomeOf(a), AnalysisOutcome::solved);
  const CaseResults r = caseOne(a, s);
  EXPECT_EQ(uy(r, 90), 0);
  EXPECT_LT(uy(r, 1), 0);
  EXPECT_NEAR(reaction(r, 2), 1, 1e-3);
}

TEST_F(AnalysisTest, ZeroLengthElementStopsWithoutResults) {
  Scheme s = frames::cantilever(100, 1, 72000, 1, 1);
  addNode(s, 100, 0);
  addElement(s, 2, 3, 1, 1);
  Results shown = shownBefore(s, 0, 0, 0);
  shown.cases[0].displacements[0][0] = 4;
  Analysis a = analysed(s);
  EXPECT_EQ(outcomeOf(a), AnalysisOutcome::zeroLength);
  EXPECT_TRUE(logged.contains(" ***   nulewaq dlina stervnq 2   ***"));
  EXPECT_EQ(logged.keys, 1);
  takeResults(shown, std::move(a.results));
  EXPECT_EQ(ux(caseOne(shown, s), 1), 4);
}

TEST_F(AnalysisTest, OverflowIsReportedAndClearsResults) {
  const Scheme s = frames::cantilever(100, 1, 3e38f, 3e38f, 1);
  Results shown = shownBefore(s, 0, 3, 0);
  Analysis a = analysed(s);
  EXPECT_EQ(outcomeOf(a), AnalysisOutcome::overflow);
  EXPECT_TRUE(logged.contains("Переполнение"));
  EXPECT_EQ(logged.keys, 1);
  takeResults(shown, std::move(a.results));
  EXPECT_EQ(reaction(caseOne(shown, s), 1), 0);
}

TEST_F(AnalysisTest, MissingOverflowFileIsReported) {
  destroyStore();
  // A current directory that is gone: no file can be made in it.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string gone = std::string(here) + "/gone_dir";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  const bool created = createStoreWithBlocks(1);
  ASSERT_EQ(chdir(here), 0);
  ASSERT_FALSE(created);
  const Scheme s = frames::tower();
  const Analysis a = analysed(s);
  EXPECT_EQ(outcomeOf(a), AnalysisOutcome::fileError);
  EXPECT_TRUE(logged.contains("MAT.TMP"));
  EXPECT_EQ(logged.keys, 1);
  EXPECT_EQ(uy(caseOne(a, s), 2), 0);
  destroyStore();
}

TEST_F(AnalysisTest, SpillingIntoTheFileGivesBitIdenticalResults) {
  const Scheme s = frames::tower();
  const Analysis inMemory = analysed(s);
  ASSERT_EQ(outcomeOf(inMemory), AnalysisOutcome::solved);
  destroyStore();
  ASSERT_TRUE(createStoreWithBlocks(20));
  const Analysis spilling = analysed(s);
  ASSERT_EQ(outcomeOf(spilling), AnalysisOutcome::solved);
  EXPECT_EQ(store.fault, StoreFault::none);
  EXPECT_EQ(allValues(caseOne(spilling, s)), allValues(caseOne(inMemory, s)));
  // The results are real: the tower sways under the wind.
  EXPECT_GT(ux(caseOne(spilling, s), 100), 0);
}

// Only a store whose memory nothing has written since it was obtained is
// taken as clear: whatever an earlier use left in its memory and in its
// file, the analysis clears what it reads first.
TEST_F(AnalysisTest, LeftoverStoreContentsChangeNothing) {
  const Scheme s = frames::tower();
  const Analysis clean = analysed(s);
  ASSERT_EQ(outcomeOf(clean), AnalysisOutcome::solved);
  for (int16_t blocks : {380, 20}) {
    ASSERT_TRUE(createStoreWithBlocks(blocks)) << blocks;
    // Every entry a nonzero Real48 of some size, in memory and in the file.
    setRowLength(1);  // entry k is (k + 1, 0)
    for (int32_t k = 0; k < store.capacity; ++k)
      putEntry(k + 1, 0, Real48{{static_cast<uint8_t>(0x5A + k % 7), 1, 2, 3, 4, static_cast<uint8_t>(k)}});
    const std::vector<uint8_t> junk(6 * 320 * 320, 0x77);
    ASSERT_EQ(pwrite(store.fileHandle, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
    const Analysis again = analysed(s);
    ASSERT_EQ(outcomeOf(again), AnalysisOutcome::solved) << blocks;
    EXPECT_EQ(store.fault, StoreFault::none) << blocks;
    EXPECT_EQ(allValues(caseOne(again, s)), allValues(caseOne(clean, s))) << blocks;
  }
}

}  // namespace
