// The analysis against a reference solved here at quadruple precision from
// the same float inputs (local bar matrices with their end releases
// condensed out, rotated into X and Y; the equations factored in long
// double by Eigen and refined with residuals in __float128): every frame
// the analysis reports solved must agree with it to a small part of its
// scale, and frames whose results the float inputs do not determine must
// be refused with the nodes that move named.
#include <gtest/gtest.h>
#include <quadmath.h>
#include <unistd.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/model/scheme.h"

namespace {

using Q = __float128;

Q qabs(Q v) { return v < 0 ? -v : v; }

// ------------------------------------------------------------ reference

struct Reference {
  bool ok = false;
  std::vector<Q> u;                                // by equation - 1
  std::vector<std::array<Q, 5>> forces;            // N, Q, M1, M2, M by element
  std::vector<Q> reactions;                        // by support record
};

struct Bar {
  int n1 = 0, n2 = 0;
  Q L = 0, c = 0, s = 0;
  Q k[6][6] = {};  // local, releases condensed out
};

Bar barOf(const Scheme& S, int e) {
  const Element& el = S.element(e);
  Bar b;
  b.n1 = refNode(el.start);
  b.n2 = refNode(el.end);
  const Q dx = static_cast<Q>(S.node(b.n2).x) - static_cast<Q>(S.node(b.n1).x);
  const Q dy = static_cast<Q>(S.node(b.n2).y) - static_cast<Q>(S.node(b.n1).y);
  b.L = sqrtq(dx * dx + dy * dy);
  b.c = dx / b.L;
  b.s = dy / b.L;
  const Q E = static_cast<Q>(modulusOf(S, el)), A = el.area, I = el.inertia, L = b.L;
  const Q a = E * A / L, t = E * I / (L * L * L);
  auto set = [&b](int i, int j, Q v) { b.k[i][j] = b.k[j][i] = v; };
  set(0, 0, a), set(3, 3, a), set(0, 3, -a);
  set(1, 1, 12 * t), set(4, 4, 12 * t), set(1, 4, -12 * t);
  set(1, 2, 6 * t * L), set(1, 5, 6 * t * L), set(4, 2, -6 * t * L), set(4, 5, -6 * t * L);
  set(2, 2, 4 * t * L * L), set(5, 5, 4 * t * L * L), set(2, 5, 2 * t * L * L);
  // A released end moment: its rotation condensed out of the bar.
  for (int h : {refHinged(el.start) ? 2 : -1, refHinged(el.end) ? 5 : -1}) {
    if (h < 0) continue;
    const Q p = b.k[h][h];
    if (p != 0)
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
          if (i != h && j != h) b.k[i][j] -= b.k[i][h] * b.k[h][j] / p;
    for (int i = 0; i < 6; ++i) b.k[i][h] = b.k[h][i] = 0;
  }
  return b;
}

// Global equation of the bar's local direction d (0..5).
int dofOf(const Bar& b, int d) { return 3 * ((d < 3 ? b.n1 : b.n2) - 1) + d % 3; }

// The global bar matrix, T' k T.
void globalMatrix(const Bar& b, Q g[6][6]) {
  Q T[6][6] = {};
  for (int k = 0; k < 2; ++k) {
    T[3 * k][3 * k] = b.c, T[3 * k][3 * k + 1] = b.s;
    T[3 * k + 1][3 * k] = -b.s, T[3 * k + 1][3 * k + 1] = b.c;
    T[3 * k + 2][3 * k + 2] = 1;
  }
  Q kt[6][6] = {};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int m = 0; m < 6; ++m) kt[i][j] += b.k[i][m] * T[m][j];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      g[i][j] = 0;
      for (int m = 0; m < 6; ++m) g[i][j] += T[m][i] * kt[m][j];
    }
}

Reference reference(const Scheme& S) {
  Reference r;
  const int n = 3 * S.nodeCount();
  std::vector<Q> K(static_cast<std::size_t>(n * n), 0);
  auto at = [&](int i, int j) -> Q& { return K[static_cast<std::size_t>(i * n + j)]; };
  std::vector<Bar> bars;
  for (int e = 1; e <= S.elementCount(); ++e) {
    bars.push_back(barOf(S, e));
    Q g[6][6];
    globalMatrix(bars.back(), g);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) at(dofOf(bars.back(), i), dofOf(bars.back(), j)) += g[i][j];
  }
  std::vector<Q> load(static_cast<std::size_t>(n)), value(static_cast<std::size_t>(n), 0);
  std::vector<bool> held(static_cast<std::size_t>(n));
  for (int p = 1; p <= S.nodeCount(); ++p)
    for (int d = 1; d <= 3; ++d) load[static_cast<std::size_t>(equationNumber(p, d) - 1)] = nodalLoadOf(S, 1, p, d);
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int i = supportDof(S.support(s)) - 1;
    held[static_cast<std::size_t>(i)] = true;
    value[static_cast<std::size_t>(i)] = supportDisplacementOf(S, 1, s);
  }
  // A rotation nothing resists is held at zero.
  for (int i = 0; i < n; ++i) {
    bool empty = true;
    for (int j = 0; j < n; ++j) empty = empty && at(i, j) == 0;
    if (empty && !held[static_cast<std::size_t>(i)]) held[static_cast<std::size_t>(i)] = true;
  }
  std::vector<Q> A(K), b(load);
  for (int i = 0; i < n; ++i)
    if (held[static_cast<std::size_t>(i)]) {
      for (int j = 0; j < n; ++j) A[static_cast<std::size_t>(i * n + j)] = i == j ? 1 : 0;
      b[static_cast<std::size_t>(i)] = value[static_cast<std::size_t>(i)];
    }
  Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic> a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = static_cast<long double>(A[static_cast<std::size_t>(i * n + j)]);
  Eigen::FullPivLU<Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>> lu(a);
  // No rank test: the solve would drop every pivot below a threshold
  // relative to the largest, and the identity rows of the supports lie far
  // from the stiffness of a flexible frame (its pivots of 1e-14 and less
  // count as zero, and the refinement settles on a wrong answer). Every
  // pivot that is not exactly zero is kept; a singular matrix shows as a
  // refinement that does not converge.
  lu.setThreshold(0);
  std::vector<Q> x(static_cast<std::size_t>(n), 0);
  for (int step = 0; step < 60 && !r.ok; ++step) {
    Eigen::Matrix<long double, Eigen::Dynamic, 1> res(n);
    for (int i = 0; i < n; ++i) {
      Q v = b[static_cast<std::size_t>(i)];
      for (int j = 0; j < n; ++j) v -= A[static_cast<std::size_t>(i * n + j)] * x[static_cast<std::size_t>(j)];
      res(i) = static_cast<long double>(v);
    }
    const Eigen::Matrix<long double, Eigen::Dynamic, 1> d = lu.solve(res);
    Q dn = 0, xn = 0;
    for (int i = 0; i < n; ++i) {
      x[static_cast<std::size_t>(i)] += d(i);
      dn = std::max(dn, qabs(d(i)));
      xn = std::max(xn, qabs(x[static_cast<std::size_t>(i)]));
    }
    if (!(dn == dn)) return r;
    // The last correction is about the error left: far below what is checked.
    r.ok = dn <= 1e-22 * xn;
  }
  if (!r.ok) return r;
  r.u = x;
  for (const Bar& bar : bars) {
    Q ue[6];
    for (int k = 0; k < 2; ++k) {
      const int p = k == 0 ? bar.n1 : bar.n2;
      const Q gx = x[static_cast<std::size_t>(3 * p - 3)], gy = x[static_cast<std::size_t>(3 * p - 2)];
      ue[3 * k] = bar.c * gx + bar.s * gy;
      ue[3 * k + 1] = -bar.s * gx + bar.c * gy;
      ue[3 * k + 2] = x[static_cast<std::size_t>(3 * p - 1)];
    }
    Q f[6] = {};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) f[i] += bar.k[i][j] * ue[j];
    const Q m1 = -f[2], m2 = f[5];
    r.forces.push_back({f[3], (m2 - m1) / bar.L, m1, m2, (m1 + m2) / 2});
  }
  for (int s = 1; s <= S.supportCount(); ++s) {
    const int i = supportDof(S.support(s)) - 1;
    Q v = -load[static_cast<std::size_t>(i)];
    for (int j = 0; j < n; ++j) v += at(i, j) * x[static_cast<std::size_t>(j)];
    r.reactions.push_back(v);
  }
  return r;
}

// The largest difference of the results from the reference, each kind
// against its own scale in the reference: translations against the largest
// translation or rotation times the size of the frame, rotations the other
// way round, forces (N, Q, force reactions) against the largest force or
// moment over the size, moments the other way round.
double errorOf(const Scheme& S, const CaseResults& c, const Reference& ref) {
  long double size = 0;
  for (const Node& p : S.nodes)
    for (const Node& q : S.nodes)
      size = std::max({size, std::fabs(static_cast<long double>(q.x) - p.x),
                       std::fabs(static_cast<long double>(q.y) - p.y)});
  struct Pair {
    int kind;  // 0 translation, 1 rotation, 2 force, 3 moment
    long double got, want;
  };
  std::vector<Pair> pairs;
  for (int p = 1; p <= S.nodeCount(); ++p)
    for (int d = 0; d < 3; ++d)
      pairs.push_back({d == 2 ? 1 : 0, c.displacements[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d)],
                       static_cast<long double>(ref.u[static_cast<std::size_t>(3 * p - 3 + d)])});
  for (int e = 0; e < S.elementCount(); ++e) {
    const ElementForces& f = c.elements[static_cast<std::size_t>(e)];
    const auto& w = ref.forces[static_cast<std::size_t>(e)];
    const double got[5] = {f.n, f.q, f.m1, f.m2, f.m};
    for (int k = 0; k < 5; ++k) pairs.push_back({k < 2 ? 2 : 3, got[k], static_cast<long double>(w[static_cast<std::size_t>(k)])});
  }
  for (int s = 1; s <= S.supportCount(); ++s)
    pairs.push_back({S.support(s).direction == 3 ? 3 : 2, c.reactions[static_cast<std::size_t>(s - 1)],
                     static_cast<long double>(ref.reactions[static_cast<std::size_t>(s - 1)])});
  long double top[4] = {};
  for (const Pair& p : pairs) top[p.kind] = std::max(top[p.kind], std::fabs(p.want));
  const long double scale[4] = {std::max(top[0], top[1] * size), size > 0 ? std::max(top[1], top[0] / size) : top[1],
                                size > 0 ? std::max(top[2], top[3] / size) : top[2], std::max(top[3], top[2] * size)};
  long double worst = 0;
  for (const Pair& p : pairs) {
    const long double d = std::fabs(p.got - p.want);
    if (!std::isfinite(d)) return INFINITY;
    if (d > 0) worst = std::max(worst, scale[p.kind] > 0 ? d / scale[p.kind] : static_cast<long double>(INFINITY));
  }
  return static_cast<double>(worst);
}

// ------------------------------------------------------------ frames

class Precision : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/kalvora-precision.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    scratch() = dir;
    ASSERT_EQ(chdir(dir), 0);  // MAT.TMP, should a frame spill, goes here
    ASSERT_TRUE(createStoreWithBlocks(kMaxBlocks, false));
  }
  static void TearDownTestSuite() {
    destroyStore();
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
  }
  static std::string& scratch() {
    static std::string s;
    return s;
  }
};

Scheme emptyScheme(float modulus) {
  Scheme s = startingScheme();
  s.materials[0] = modulus;
  return s;
}

void pin(Scheme& s, int node) {
  addSupport(s, node, 1);
  addSupport(s, node, 2);
}

void loadAt(Scheme& s, int node, int direction, float value) {
  s.loadCase(1).nodalLoads[static_cast<std::size_t>(node - 1)][static_cast<std::size_t>(direction - 1)] = value;
}

// A flat three-hinged arch of span 1000 at (x0, y0) and rise `rise` times
// the span: `bars` rigid bars on each side along a parabola (`straight`: two
// straight halves, the beam pinned at both ends with a middle hinge),
// pinned at both ends with hinges there and at the crown, loaded down at
// the crown and across at the quarter points.
Scheme arch(double rise, int bars, bool straight, float x0, float y0) {
  Scheme s = emptyScheme(210000);
  const int nodes = 2 * bars + 1;
  const double span = 1000, h = rise * span;
  for (int k = 0; k < nodes; ++k) {
    const double t = static_cast<double>(k) / (nodes - 1);  // 0 .. 1
    const double y = straight ? h * (1 - std::fabs(2 * t - 1)) : 4 * h * t * (1 - t);
    addNode(s, static_cast<float>(x0 + span * t), static_cast<float>(y0 + y));
  }
  const int crown = bars + 1;
  for (int k = 1; k < nodes; ++k) {
    const int a = k == 1 || k == crown ? -k : k;
    const int b = k + 1 == crown || k + 1 == nodes ? -(k + 1) : k + 1;
    addElement(s, a, b, 100, 1e4f);
  }
  pin(s, 1);
  pin(s, nodes);
  loadAt(s, crown, 2, -10);
  if (bars > 1) loadAt(s, (crown + 1) / 2, 1, 3);
  return s;
}

// A two-bar truss (von Mises) of span 1000 and the given rise, loaded down
// at its apex, every bar end hinged.
Scheme twoBarTruss(double rise, float x0, float y0) {
  Scheme s = emptyScheme(72000);
  addNode(s, x0, y0);
  addNode(s, static_cast<float>(x0 + 500), static_cast<float>(y0 + rise * 1000));
  addNode(s, static_cast<float>(x0 + 1000), y0);
  addElement(s, -1, -2, 10, 0);
  addElement(s, -2, -3, 10, 0);
  pin(s, 1);
  pin(s, 3);
  loadAt(s, 2, 2, -1);
  return s;
}

struct Outcome {
  bool solved = false, refused = false, named = false;
  double error = INFINITY;  // against the reference, when solved
  bool referenceOk = false;
  double condition = 0;
  int outcome = 0;
};

Outcome check(const Scheme& s) {
  Outcome o;
  const Analysis a = analyse(s, AnalysisOptions{}, Progress{});
  const Diagnostics& d = a.results.diagnostics;
  o.condition = d.condition;
  o.outcome = static_cast<int>(d.outcome);
  o.solved = a.results.state == ResultsState::solved && d.outcome == AnalysisOutcome::solved;
  o.refused = a.results.state == ResultsState::mechanism &&
              (d.outcome == AnalysisOutcome::nearMechanism || d.outcome == AnalysisOutcome::singular);
  o.named = o.refused && !d.mechanism.empty();
  if (o.solved) {
    const Reference ref = reference(s);
    o.referenceOk = ref.ok;
    if (ref.ok) o.error = errorOf(s, a.results.cases[0], ref);
  }
  return o;
}

// The near-mechanisms: each refused with its moving nodes named, or solved
// to 1e-9 of its scale; with a rise of 1e-3 of the span or more, solved.
TEST_F(Precision, NearMechanismsAreRefusedOrSolvedToFullPrecision) {
  const double rises[] = {1e-2, 3e-3, 1e-3, 3e-4, 1e-4, 3e-5, 1e-5, 1e-6, 1.5e-7, 1e-7, 1e-8, 1e-9};
  struct Family {
    const char* name;
    Scheme (*build)(double rise, float x0, float y0);
  };
  const Family families[] = {
      {"arch of 2 x 3 bars", [](double r, float x, float y) { return arch(r, 3, false, x, y); }},
      {"arch of 2 x 12 bars", [](double r, float x, float y) { return arch(r, 12, false, x, y); }},
      {"arch of 2 x 49 bars", [](double r, float x, float y) { return arch(r, 49, false, x, y); }},
      {"pinned beam with a middle hinge, 2 x 10 bars", [](double r, float x, float y) { return arch(r, 10, true, x, y); }},
      {"pinned beam with a middle hinge, 2 x 49 bars", [](double r, float x, float y) { return arch(r, 49, true, x, y); }},
      {"two-bar truss", twoBarTruss},
  };
  const float places[][2] = {{0, 0}, {250, 500}};
  int refused = 0, solved = 0;
  for (const Family& f : families)
    for (const auto& at : places)
      for (double rise : rises) {
        const Scheme s = f.build(rise, at[0], at[1]);
        const Outcome o = check(s);
        const std::string what = std::string(f.name) + ", rise " + std::to_string(rise) + " at (" +
                                 std::to_string(at[0]) + ", " + std::to_string(at[1]) + "), condition " +
                                 std::to_string(o.condition) + ", outcome " + std::to_string(o.outcome);
        ASSERT_TRUE(o.solved || o.refused) << what;
        if (rise >= 1e-3) {
          EXPECT_TRUE(o.solved) << what << ": refused";
        }
        if (o.refused) {
          ++refused;
          EXPECT_TRUE(o.named) << what << ": no node named";
        } else {
          ++solved;
          EXPECT_TRUE(o.referenceOk) << what << ": solved where the reference has no solution";
          EXPECT_LE(o.error, 1e-9) << what;
        }
      }
  // Both answers occur: the table holds frames on either side.
  EXPECT_GT(refused, 0);
  EXPECT_GT(solved, 0);
}

// Valid frames of large condition are solved to full precision, never
// refused: stiffness contrasts up to 1e6, nearly collinear bars that are no
// mechanism (a bent beam of rigid joints), a very flexible frame.
TEST_F(Precision, StiffValidFramesAreSolvedToFullPrecision) {
  struct Case {
    const char* name;
    Scheme scheme;
  };
  std::vector<Case> cases;
  for (float contrast : {1e3f, 1e5f, 1e6f}) {
    // A portal whose beam is `contrast` times stiffer than its columns,
    // on a long chain of short stiff bars.
    Scheme s = emptyScheme(210000);
    addNode(s, 0, 0);
    addNode(s, 0, 300);
    for (int k = 1; k <= 10; ++k) addNode(s, 60.0f * k, 300);
    addNode(s, 600, 0);
    addElement(s, 1, 2, 50, 400);
    for (int k = 2; k <= 11; ++k) addElement(s, k, k + 1, 50 * contrast, 400 * contrast);
    addElement(s, 12, 13, 50, 400);
    for (int d = 1; d <= 3; ++d) addSupport(s, 1, d), addSupport(s, 13, d);
    loadAt(s, 2, 1, 5);
    loadAt(s, 7, 2, -20);
    cases.push_back({"portal of contrast", s});
  }
  for (double rise : {1e-4, 1e-6}) {
    // Nearly collinear rigid bars, fixed at both ends: no mechanism at all.
    Scheme s = emptyScheme(72000);
    for (int k = 0; k <= 8; ++k) addNode(s, 100.0f * k, static_cast<float>(rise * 800 * (k % 2)));
    for (int k = 1; k <= 8; ++k) addElement(s, k, k + 1, 20, 300);
    for (int d = 1; d <= 3; ++d) addSupport(s, 1, d), addSupport(s, 9, d);
    loadAt(s, 5, 2, -1);
    cases.push_back({"nearly collinear fixed beam", s});
  }
  {
    // A cantilever of 40 slender bars with a moment at its tip.
    Scheme s = emptyScheme(1);
    for (int k = 0; k <= 40; ++k) addNode(s, 250.0f * k, 0);
    for (int k = 1; k <= 40; ++k) addElement(s, k, k + 1, 1e-2f, 1e-6f);
    for (int d = 1; d <= 3; ++d) addSupport(s, 1, d);
    loadAt(s, 41, 2, 1e-3f);
    loadAt(s, 41, 3, 1);
    cases.push_back({"very flexible cantilever", s});
  }
  for (const Case& c : cases) {
    const Outcome o = check(c.scheme);
    EXPECT_TRUE(o.solved) << c.name << ", condition " << o.condition;
    EXPECT_LE(o.error, 1e-9) << c.name << ", condition " << o.condition;
  }
}

// Random small frames (fixed seeds): trusses, frames with random hinges and
// stiffness contrasts up to 1e6, shallow arches of short bars. None is
// reported solved with results off by more than 1e-7 of its scale.
TEST_F(Precision, RandomFramesSolvedAreRight) {
  std::mt19937 random(20240525);
  auto uniform = [&random](double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(random()) / 4294967296.0);
  };
  int solved = 0, refused = 0, worstFrame = -1;
  double worst = 0;
  constexpr int kFrames = 3000;
  for (int frame = 0; frame < kFrames; ++frame) {
    Scheme s = emptyScheme(static_cast<float>(uniform(1e3, 3e5)));
    const int kind = frame % 3;
    const int nodes = 3 + static_cast<int>(random() % 6);
    if (kind == 2) {
      // A shallow arch of short bars with random hinges.
      const double rise = std::pow(10.0, uniform(-6, -1));
      for (int k = 0; k < nodes; ++k) {
        const double t = static_cast<double>(k) / (nodes - 1);
        addNode(s, static_cast<float>(300 + 800 * t), static_cast<float>(200 + 4 * rise * 800 * t * (1 - t)));
      }
    } else {
      for (int k = 0; k < nodes; ++k)
        addNode(s, static_cast<float>(uniform(0, 1000)), static_cast<float>(uniform(0, 1000)));
    }
    auto bar = [&](int a, int b, bool truss) {
      const double contrast = std::pow(10.0, uniform(0, 6));
      const float area = static_cast<float>(uniform(1, 100) * (kind == 1 ? contrast : 1));
      const float inertia = truss ? 0 : static_cast<float>(uniform(10, 1e5) * (kind == 1 ? contrast : 1));
      const bool h1 = truss || (random() % 4 == 0), h2 = truss || (random() % 4 == 0);
      addElement(s, h1 ? -a : a, h2 ? -b : b, area, inertia);
    };
    if (kind == 0) {
      // A triangulated truss: each node braced to the two before it.
      for (int k = 2; k <= nodes; ++k) {
        bar(k - 1, k, true);
        if (k >= 3) bar(k - 2, k, true);
      }
    } else {
      for (int k = 2; k <= nodes; ++k) bar(k - 1, k, false);
      if (kind == 1 && nodes > 3) bar(1, nodes, false);
    }
    pin(s, 1);
    if (kind == 0) addSupport(s, 2, 2);
    else pin(s, nodes);
    if (kind == 1) addSupport(s, 1, 3);
    for (int p = 1; p <= nodes; ++p)
      for (int d = 1; d <= 3; ++d)
        if (random() % 3 == 0) loadAt(s, p, d, static_cast<float>(uniform(-10, 10) * (d == 3 ? 100 : 1)));
    const Outcome o = check(s);
    if (o.refused) ++refused;
    if (!o.solved) continue;
    ++solved;
    EXPECT_TRUE(o.referenceOk) << "frame " << frame << ": solved where the reference has no solution";
    EXPECT_LE(o.error, 1e-7) << "frame " << frame << ", condition " << o.condition;
    if (o.error > worst) worst = o.error, worstFrame = frame;
  }
  // The frames mostly have a solution: a test that refused them all would say nothing.
  EXPECT_GT(solved, kFrames / 2) << refused << " refused";
  std::printf("random frames: %d solved, %d refused; largest error %.1e (frame %d)\n", solved, refused, worst,
              worstFrame);
}

}  // namespace
