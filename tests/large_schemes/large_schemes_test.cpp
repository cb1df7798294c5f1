// Schemes beyond the original tables: generated frames of 1,000 to 10,000
// nodes against a reference assembled here from the textbook plane-frame
// element (hinges by static condensation, member loads by their fixed-end
// forces) and solved by another sparse solver (LU, refined in long double);
// a large mechanism named node by node; the capacity limits.
#include <gtest/gtest.h>

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "tests/large_schemes/generated_frame.h"

namespace {

using Matrix6 = std::array<std::array<double, 6>, 6>;

// The global stiffness of bar e: EA/L and the Bernoulli beam in local axes,
// hinged ends condensed out, turned to X and Y.
Matrix6 barStiffness(const Scheme& s, const Element& el, double& c, double& sn, double& L) {
  const Node a = s.node(refNode(el.start)), b = s.node(refNode(el.end));
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  L = std::hypot(dx, dy);
  c = dx / L;
  sn = dy / L;
  const double E = s.materials[static_cast<std::size_t>(materialOf(el) - 1)];
  const double ea = E * el.area / L, ei = E * el.inertia;
  Matrix6 k{};
  k[0][0] = k[3][3] = ea;
  k[0][3] = k[3][0] = -ea;
  const double a1 = 12 * ei / (L * L * L), a2 = 6 * ei / (L * L), a3 = 4 * ei / L, a4 = 2 * ei / L;
  const int v1 = 1, t1 = 2, v2 = 4, t2 = 5;
  k[v1][v1] = k[v2][v2] = a1;
  k[v1][v2] = k[v2][v1] = -a1;
  k[v1][t1] = k[t1][v1] = k[v1][t2] = k[t2][v1] = a2;
  k[v2][t1] = k[t1][v2] = k[v2][t2] = k[t2][v2] = -a2;
  k[t1][t1] = k[t2][t2] = a3;
  k[t1][t2] = k[t2][t1] = a4;
  for (int h : {refHinged(el.start) ? t1 : -1, refHinged(el.end) ? t2 : -1}) {
    if (h < 0 || k[h][h] == 0) continue;
    const Matrix6 before = k;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) k[i][j] = before[i][j] - before[i][h] * before[h][j] / before[h][h];
    for (int i = 0; i < 6; ++i) k[i][h] = k[h][i] = 0;
  }
  const double t[6][6] = {{c, sn, 0, 0, 0, 0}, {-sn, c, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                          {0, 0, 0, c, sn, 0}, {0, 0, 0, -sn, c, 0}, {0, 0, 0, 0, 0, 1}};
  Matrix6 g{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double sum = 0;
      for (int p = 0; p < 6; ++p)
        for (int q = 0; q < 6; ++q) sum += t[p][i] * k[p][q] * t[q][j];
      g[i][j] = sum;
    }
  return g;
}

struct Reference {
  std::vector<double> u;         // by equation - 1
  std::vector<double> reaction;  // by support record
};

// The reference solution of load case `lc` (bars with member loads must be
// rigid at both ends).
Reference referenceSolution(const Scheme& s, int lc) {
  const int n = 3 * s.nodeCount();
  std::vector<long double> f(static_cast<std::size_t>(n), 0);
  for (int p = 1; p <= s.nodeCount(); ++p)
    for (int d = 1; d <= 3; ++d) f[static_cast<std::size_t>(equationNumber(p, d) - 1)] = nodalLoadOf(s, lc, p, d);
  std::vector<Matrix6> bars;
  std::vector<std::array<int, 6>> eqs;
  for (int e = 1; e <= s.elementCount(); ++e) {
    const Element& el = s.element(e);
    double c, sn, L;
    bars.push_back(barStiffness(s, el, c, sn, L));
    const int i = refNode(el.start), j = refNode(el.end);
    eqs.push_back({3 * i - 3, 3 * i - 2, 3 * i - 1, 3 * j - 3, 3 * j - 2, 3 * j - 1});
    const MemberLoad q = memberLoadOf(s, lc, e);
    if (!loaded(q)) continue;
    // Fixed-end forces of a linearly varying load, in local axes.
    const double local[6] = {L * (2.0 * q.qx1 + q.qx2) / 6,
                             L * (7.0 * q.qy1 + 3.0 * q.qy2) / 20,
                             L * L * (q.qy1 / 20.0 + q.qy2 / 30.0),
                             L * (q.qx1 + 2.0 * q.qx2) / 6,
                             L * (3.0 * q.qy1 + 7.0 * q.qy2) / 20,
                             -L * L * (q.qy1 / 30.0 + q.qy2 / 20.0)};
    const auto& g = eqs.back();
    for (int end = 0; end < 2; ++end) {
      f[static_cast<std::size_t>(g[3 * end])] += c * local[3 * end] - sn * local[3 * end + 1];
      f[static_cast<std::size_t>(g[3 * end + 1])] += sn * local[3 * end] + c * local[3 * end + 1];
      f[static_cast<std::size_t>(g[3 * end + 2])] += local[3 * end + 2];
    }
  }
  std::vector<char> held(static_cast<std::size_t>(n), 0);
  std::vector<long double> value(static_cast<std::size_t>(n), 0);
  for (int k = 1; k <= s.supportCount(); ++k) {
    const int d = supportDof(s.support(k)) - 1;
    held[static_cast<std::size_t>(d)] = 1;
    value[static_cast<std::size_t>(d)] = supportDisplacementOf(s, lc, k);
  }
  // K·u in long double, bar by bar.
  auto times = [&](const std::vector<long double>& u) {
    std::vector<long double> ku(static_cast<std::size_t>(n), 0);
    for (std::size_t b = 0; b < bars.size(); ++b)
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
          ku[static_cast<std::size_t>(eqs[b][i])] += bars[b][i][j] * u[static_cast<std::size_t>(eqs[b][j])];
    return ku;
  };
  std::vector<Eigen::Triplet<double>> t;
  for (std::size_t b = 0; b < bars.size(); ++b)
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j)
        if (!held[static_cast<std::size_t>(eqs[b][i])] && !held[static_cast<std::size_t>(eqs[b][j])])
          t.emplace_back(eqs[b][i], eqs[b][j], bars[b][i][j]);
  // A rotation that no bar resists (every end at its node hinged) is held.
  std::vector<double> diagonal(static_cast<std::size_t>(n), 0);
  for (std::size_t b = 0; b < bars.size(); ++b)
    for (int i = 0; i < 6; ++i) diagonal[static_cast<std::size_t>(eqs[b][i])] += std::fabs(bars[b][i][i]);
  for (int i = 2; i < n; i += 3)
    if (diagonal[static_cast<std::size_t>(i)] == 0 && !held[static_cast<std::size_t>(i)]) {
      held[static_cast<std::size_t>(i)] = 1;
      value[static_cast<std::size_t>(i)] = 0;
      for (std::size_t b = 0; b < t.size();)
        if (t[b].row() == i || t[b].col() == i) {
          t[b] = t.back();
          t.pop_back();
        } else {
          ++b;
        }
    }
  for (int i = 0; i < n; ++i)
    if (held[static_cast<std::size_t>(i)]) t.emplace_back(i, i, 1.0);
  Eigen::SparseMatrix<double> k(n, n);
  k.setFromTriplets(t.begin(), t.end());
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu(k);
  EXPECT_EQ(lu.info(), Eigen::Success);
  std::vector<long double> u = value;
  for (int step = 0; step < 4; ++step) {
    const std::vector<long double> ku = times(u);
    Eigen::VectorXd r(n);
    for (int i = 0; i < n; ++i)
      r(i) = held[static_cast<std::size_t>(i)] ? 0.0 : static_cast<double>(f[static_cast<std::size_t>(i)] - ku[static_cast<std::size_t>(i)]);
    const Eigen::VectorXd du = lu.solve(r);
    for (int i = 0; i < n; ++i) u[static_cast<std::size_t>(i)] += du(i);
  }
  Reference out;
  for (long double v : u) out.u.push_back(static_cast<double>(v));
  const std::vector<long double> ku = times(u);
  for (int k = 1; k <= s.supportCount(); ++k) {
    const int d = supportDof(s.support(k)) - 1;
    out.reaction.push_back(static_cast<double>(ku[static_cast<std::size_t>(d)] - f[static_cast<std::size_t>(d)]));
  }
  return out;
}

// Displacements (translations and rotations each against their largest)
// and reactions against the reference, to 1e-9 of the scale.
void expectMatchesReference(const Scheme& s, const Results& r) {
  ASSERT_EQ(r.cases.size(), static_cast<std::size_t>(s.caseCount()));
  for (int lc = 1; lc <= s.caseCount(); ++lc) {
    const Reference ref = referenceSolution(s, lc);
    const CaseResults& got = r.cases[static_cast<std::size_t>(lc - 1)];
    double scale[2] = {0, 0}, worst[2] = {0, 0}, force = 0, forceWorst = 0;
    for (int i = 0; i < 3 * s.nodeCount(); ++i) scale[i % 3 == 2] = std::max(scale[i % 3 == 2], std::fabs(ref.u[i]));
    for (int p = 1; p <= s.nodeCount(); ++p)
      for (int d = 0; d < 3; ++d)
        worst[d == 2] = std::max(worst[d == 2], std::fabs(got.displacements[static_cast<std::size_t>(p - 1)][d] -
                                                          ref.u[static_cast<std::size_t>(3 * (p - 1) + d)]));
    for (double v : ref.reaction) force = std::max(force, std::fabs(v));
    for (std::size_t k = 0; k < ref.reaction.size(); ++k)
      forceWorst = std::max(forceWorst, std::fabs(got.reactions[k] - ref.reaction[k]));
    ASSERT_GT(scale[0], 0);
    ASSERT_GT(force, 0);
    EXPECT_LE(worst[0], 1e-9 * scale[0]) << "translations, case " << lc;
    EXPECT_LE(worst[1], 1e-9 * scale[1]) << "rotations, case " << lc;
    EXPECT_LE(forceWorst, 1e-9 * force) << "reactions, case " << lc;
  }
}

Analysis analyseAll(const Scheme& s) {
  AnalysisOptions options;
  options.allCases = true;
  return analyse(s, options, Progress{});
}

class LargeSchemes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(createStoreWithBlocks(380)); }
  void TearDown() override { destroyStore(); }
};

// storeys × bays: about 1,000, 5,000 and 10,000 nodes.
class GeneratedFrame : public LargeSchemes, public ::testing::WithParamInterface<std::array<int, 2>> {};

TEST_P(GeneratedFrame, MatchesTheReferenceInEveryCase) {
  const Scheme s = generatedFrame(GetParam()[0], GetParam()[1]);
  ASSERT_EQ(capacityFault(s), CapacityFault::none);
  ASSERT_FALSE(withinOriginalCapacity(s));
  const Analysis a = analyseAll(s);
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  EXPECT_TRUE(a.results.diagnostics.heldRotations.empty());
  EXPECT_LE(a.results.diagnostics.equilibriumResidual, 1e-9);
  expectMatchesReference(s, a.results);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedFrame,
                         ::testing::Values(std::array<int, 2>{40, 24}, std::array<int, 2>{100, 49},
                                           std::array<int, 2>{99, 99}));

// A column a billion times stiffer than the rest: the condition passes
// 1e9, so the refinement goes on in quadruple precision and the inputs are
// shaken in their last digits; the results still match the reference.
TEST_F(LargeSchemes, AnIllConditionedFrameIsRefinedToTheReference) {
  Scheme s = generatedFrame(40, 24);
  s.elements[5].area *= 1e9f;
  s.elements[5].inertia *= 1e9f;
  const Analysis a = analyseAll(s);
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  EXPECT_GT(a.results.diagnostics.condition, kNearMechanismCondition);
  expectMatchesReference(s, a.results);
}

// The load cases of a large frame solved on three threads at once, each
// through the one sparse factorisation: the results of one thread, to the
// bit.
TEST_F(LargeSchemes, TheCasesOnSeveralThreadsAreThoseOnOne) {
  const Scheme s = generatedFrame(40, 24);
  ASSERT_EQ(s.caseCount(), 3);
  AnalysisOptions options;
  options.allCases = true;
  options.threads = 1;
  const Analysis one = analyse(s, options, Progress{});
  options.threads = 3;
  const Analysis three = analyse(s, options, Progress{});
  ASSERT_EQ(one.results.diagnostics.outcome, AnalysisOutcome::solved);
  ASSERT_EQ(three.results.diagnostics.outcome, AnalysisOutcome::solved);
  EXPECT_EQ(three.results.diagnostics.caseResiduals, one.results.diagnostics.caseResiduals);
  for (std::size_t c = 0; c < one.results.cases.size(); ++c) {
    const CaseResults &a = one.results.cases[c], &b = three.results.cases[c];
    EXPECT_EQ(b.displacements, a.displacements) << "case " << c + 1;
    EXPECT_EQ(b.reactions, a.reactions) << "case " << c + 1;
    for (std::size_t e = 0; e < a.elements.size(); ++e)
      ASSERT_TRUE(b.elements[e].n == a.elements[e].n && b.elements[e].q == a.elements[e].q &&
                  b.elements[e].m == a.elements[e].m)
          << "case " << c + 1 << ", element " << e + 1;
  }
  expectMatchesReference(s, three.results);
}

// A beam of negative modulus: the stiffness is no longer positive
// definite, which the LL' factorisation refuses; the LDLT it falls back
// on solves it, to the reference.
TEST_F(LargeSchemes, AStiffnessNotPositiveDefiniteIsSolvedToTheReference) {
  Scheme s = generatedFrame(40, 24);
  s.materials.push_back(-210000.0f);
  for (Element& e : s.elements)
    if (e.material == 1 && e.inertia == 1.6e-4f) {  // the first beam
      e.material = 3;
      break;
    }
  const Analysis a = analyseAll(s);
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  expectMatchesReference(s, a.results);
}

// A pin-jointed triangle on top of a large frame: the rotation of its apex,
// which no bar resists, is held and named; the rest is solved as usual.
TEST_F(LargeSchemes, ARotationNoBarResistsIsHeldAndNamed) {
  Scheme s = generatedFrame(40, 24);
  const int32_t left = generatedFrameNode(24, 40, 3), right = generatedFrameNode(24, 40, 4);
  s.nodes.push_back(Node{(s.node(left).x + s.node(right).x) / 2, s.node(left).y + 2.5f});
  const int32_t apex = s.nodeCount();
  s.elements.push_back(Element{left, -apex, 1, 0.004f, 1e-5f});
  s.elements.push_back(Element{-apex, right, 1, 0.004f, 1e-5f});
  fitLoadCases(s);
  s.cases[0].nodalLoads[static_cast<std::size_t>(apex - 1)] = {3.0f, -40.0f, 0.0f};
  const Analysis a = analyseAll(s);
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  EXPECT_EQ(a.results.diagnostics.heldRotations, std::vector<int32_t>{apex});
  expectMatchesReference(s, a.results);
}

// A scheme with more than 100 nodes, read from its file, solves; its file
// written and read again is the same scheme.
TEST_F(LargeSchemes, AFileOfMoreThanAHundredNodesReadsAndSolves) {
  const Scheme s = generatedFrame(10, 9);  // 110 nodes
  ASSERT_GT(s.nodeCount(), kOriginalCapacity.nodes);
  const std::string text = schemeText(s.title, s, Results{});
  const SchemeRead read = readSchemeText(text);
  ASSERT_TRUE(read.ok) << read.message;
  EXPECT_EQ(read.scheme.nodes, s.nodes);
  EXPECT_EQ(read.scheme.elements, s.elements);
  EXPECT_EQ(read.scheme.supports, s.supports);
  const Analysis a = analyseAll(read.scheme);
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  expectMatchesReference(read.scheme, a.results);
}

// Numbers of five digits fill their columns: the writer keeps them apart
// and the reader takes them back.
TEST_F(LargeSchemes, FiveDigitNumbersReadBack) {
  Scheme s = generatedFrame(99, 99);
  // Hinged references to the last nodes take six columns with the sign.
  s.elements.back().start = -s.nodeCount();
  s.materials.resize(20000, 72000.0f);
  s.elements.back().material = 20000;
  const std::string text = schemeText(s.title, s, Results{});
  const SchemeRead read = readSchemeText(text);
  ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
  EXPECT_EQ(read.scheme.nodes, s.nodes);
  EXPECT_EQ(read.scheme.elements, s.elements);
  EXPECT_EQ(read.scheme.supports, s.supports);
  EXPECT_EQ(read.scheme.materials, s.materials);
  EXPECT_EQ(read.scheme.cases, s.cases);
  EXPECT_EQ(schemeText(s.title, read.scheme, Results{}), text);
}

// A storey of a large frame hung from hinged bars: the kinematic test of
// the sparse path names exactly the nodes of the chain.
TEST_F(LargeSchemes, AMechanismNamesItsMovingNodes) {
  Scheme s = generatedFrame(40, 24);
  // A chain of three bars, hinged at every end, out from the top right
  // corner: its three nodes are free to move across it.
  const int32_t corner = s.nodeCount();
  const Node c = s.node(corner);
  for (int k = 1; k <= 3; ++k) {
    s.nodes.push_back(Node{c.x + 2.0f * k, c.y});
    s.elements.push_back(Element{-(k == 1 ? corner : s.nodeCount() - 1), -s.nodeCount(), 1, 0.01f, 1e-4f});
  }
  fitLoadCases(s);
  const Analysis a = analyseAll(s);
  EXPECT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::singular);
  EXPECT_EQ(a.results.state, ResultsState::mechanism);
  const auto& moving = a.results.diagnostics.mechanism;
  ASSERT_EQ(moving.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(moving[static_cast<std::size_t>(k)].node, corner + 1 + k);
    EXPECT_EQ(moving[static_cast<std::size_t>(k)].directions, kMovesY);
  }
}

// Every bar of a generated frame hinged at both ends: each panel sways, so
// every node moves in X but the base nodes held in X, and nothing else
// moves (the columns hold Y, the rotations are held). Named alike whether
// the motions come one by one from the QR (1,025 nodes) or from inverse
// iteration (10,000 nodes, one free motion per panel).
class HingedFrame : public LargeSchemes, public ::testing::WithParamInterface<std::array<int, 2>> {};

TEST_P(HingedFrame, EveryNodeThatCanSwayIsNamed) {
  const int storeys = GetParam()[0], bays = GetParam()[1];
  Scheme s = generatedFrame(storeys, bays);
  for (Element& e : s.elements) {
    e.start = -refNode(e.start);
    e.end = -refNode(e.end);
  }
  for (LoadCase& c : s.cases) c.memberLoads.clear();
  const Analysis a = analyseAll(s);
  EXPECT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::singular);
  std::vector<int32_t> want;
  for (int level = 0; level <= storeys; ++level)
    for (int c = 0; c <= bays; ++c) {
      const int32_t p = generatedFrameNode(bays, level, c);
      bool heldX = false;
      for (const Support& r : s.supports) heldX = heldX || (r.node == p && r.direction == 1);
      if (!heldX) want.push_back(p);
    }
  std::vector<int32_t> got;
  for (const MovingNode& m : a.results.diagnostics.mechanism) {
    got.push_back(m.node);
    EXPECT_EQ(m.directions, kMovesX) << "node " << m.node;
  }
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HingedFrame, ::testing::Values(std::array<int, 2>{40, 24}, std::array<int, 2>{99, 99}));

// The first table beyond its capacity is refused, naming it and its limit.
TEST_F(LargeSchemes, TheCapacityIsTheLimit) {
  Scheme s = startingScheme();
  for (int p = 1; p <= kCapacity.nodes; ++p) ASSERT_TRUE(addNode(s, float(p), 0));
  EXPECT_EQ(capacityFault(s), CapacityFault::none);
  EXPECT_FALSE(addNode(s, 0, 1));
  s.nodes.push_back(Node{0, 1});
  fitLoadCases(s);
  ASSERT_EQ(capacityFault(s), CapacityFault::nodes);
  EXPECT_EQ(capacityLimit(CapacityFault::nodes), 10000);
  const Analysis a = analyseAll(s);
  EXPECT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::schemeError);
  ASSERT_EQ(a.notices.size(), 1u);
  EXPECT_EQ(a.notices[0].kind, Notice::Kind::tooLarge);
  EXPECT_EQ(a.notices[0].value, 10000);
  // The file of it is refused at its counts line, naming the limit.
  const SchemeRead read = readSchemeText(schemeText(s.title, s, Results{}));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.line, 3);
  EXPECT_NE(read.message.find("0..10000"), std::string::npos) << read.message;
}

}  // namespace
