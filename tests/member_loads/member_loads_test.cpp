// Bars under distributed loads against the closed forms of the textbooks,
// undivided and divided into 2 and 5 bars; the file layout of member loads
// and the round trip of a scheme in metres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"

namespace {

constexpr double kE = 2e8, kA = 0.005, kI = 8e-5;  // kN, m

struct StoreEnv {
  StoreEnv() { createStoreWithFileOnDemand(); }
  ~StoreEnv() { destroyStore(); }
};

// A frame as the textbook draws it; each bar may be divided into equal parts.
struct Bar {
  int i, j;
  bool hingeStart = false, hingeEnd = false;
  float qx1 = 0, qy1 = 0, qx2 = 0, qy2 = 0;
};
struct Frame {
  std::vector<std::pair<float, float>> nodes;
  std::vector<Bar> bars;
  std::vector<std::pair<int, int>> supports;  // node, direction
};

// The scheme with every bar in `parts` equal bars (the frame's nodes keep
// their numbers; the new ones follow), the load shared out linearly.
Scheme build(const Frame& f, int parts) {
  Scheme s;
  s.cases.resize(1);
  s.materials = {static_cast<float>(kE)};
  for (auto [x, y] : f.nodes) addNode(s, x, y);
  for (std::size_t b = 0; b < f.bars.size(); ++b) {
    const Bar& bar = f.bars[b];
    int from = bar.i;
    for (int k = 0; k < parts; ++k) {
      int to = bar.j;
      if (k + 1 < parts) {
        const double t = static_cast<double>(k + 1) / parts;
        const auto [xi, yi] = f.nodes[static_cast<std::size_t>(bar.i - 1)];
        const auto [xj, yj] = f.nodes[static_cast<std::size_t>(bar.j - 1)];
        addNode(s, static_cast<float>(xi + t * (xj - xi)), static_cast<float>(yi + t * (yj - yi)));
        to = s.nodeCount();
      }
      const int a = k == 0 && bar.hingeStart ? -from : from;
      const int z = k + 1 == parts && bar.hingeEnd ? -to : to;
      addElement(s, a, z, static_cast<float>(kA), static_cast<float>(kI));
      auto at = [parts](float q1, float q2, int m) { return static_cast<float>(q1 + (q2 - q1) * m / static_cast<double>(parts)); };
      if (bar.qx1 != 0 || bar.qy1 != 0 || bar.qx2 != 0 || bar.qy2 != 0)
        addMemberLoad(s, 1, s.elementCount(), at(bar.qx1, bar.qx2, k), at(bar.qy1, bar.qy2, k),
                      at(bar.qx1, bar.qx2, k + 1), at(bar.qy1, bar.qy2, k + 1));
      from = to;
    }
  }
  for (auto [p, d] : f.supports) addSupport(s, p, d);
  return s;
}

CaseResults solve(const Scheme& s) {
  StoreEnv env;
  const Analysis a = analyse(s, AnalysisOptions{}, Progress{});
  EXPECT_EQ(a.results.state, ResultsState::solved);
  EXPECT_LT(a.results.diagnostics.equilibriumResidual, 1e-10);
  return a.results.cases.empty() ? CaseResults{} : a.results.cases[0];
}

// What the textbook gives: a name, the value the analysis found and the closed form.
struct Check {
  const char* what;
  std::function<double(const CaseResults&)> found;
  double want;
};
struct Case {
  const char* name;
  Frame frame;
  std::vector<Check> checks;
};

double M1(const CaseResults& r, int e) { return r.elements[static_cast<std::size_t>(e - 1)].m1; }
double M2(const CaseResults& r, int e) { return r.elements[static_cast<std::size_t>(e - 1)].m2; }
double R(const CaseResults& r, int k) { return r.reactions[static_cast<std::size_t>(k - 1)]; }
double U(const CaseResults& r, int p, int d) { return r.displacements[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)]; }
const ElementForces& F(const CaseResults& r, int e) { return r.elements[static_cast<std::size_t>(e - 1)]; }

constexpr float w = 10, L = 6, h = 4;
const double EI = kE * static_cast<double>(static_cast<float>(kI));
const double EA = kE * static_cast<double>(static_cast<float>(kA));

std::vector<Case> textbook() {
  std::vector<Case> c;
  c.push_back({"fixed-fixed, uniform",
               {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, -w, 0, -w}}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
               {{"M1", [](auto& r) { return M1(r, 1); }, -w * L * L / 12},
                {"M2", [](auto& r) { return M2(r, 1); }, -w * L * L / 12},
                {"M mid", [](auto& r) { return F(r, 1).m; }, w * L * L / 24},
                {"M max", [](auto& r) { return F(r, 1).mMax.value; }, w * L * L / 24},
                {"R1y", [](auto& r) { return R(r, 2); }, w * L / 2}}});
  c.push_back({"propped cantilever, uniform",
               {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, -w, 0, -w}}, {{1, 1}, {1, 2}, {1, 3}, {2, 2}}},
               {{"R2y", [](auto& r) { return R(r, 4); }, 3 * w * L / 8},
                {"R1y", [](auto& r) { return R(r, 2); }, 5 * w * L / 8},
                {"M1", [](auto& r) { return M1(r, 1); }, -w * L * L / 8},
                {"M max", [](auto& r) { return F(r, 1).mMax.value; }, 9 * w * L * L / 128},
                {"x of M max", [](auto& r) { return F(r, 1).mMax.x; }, 5 * L / 8}}});
  c.push_back({"cantilever, uniform",
               {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, -w, 0, -w}}, {{1, 1}, {1, 2}, {1, 3}}},
               {{"M1", [](auto& r) { return M1(r, 1); }, -w * L * L / 2},
                {"R1y", [](auto& r) { return R(r, 2); }, w * L},
                {"tip deflection", [](auto& r) { return U(r, 2, 2); }, -w * std::pow(L, 4) / (8 * EI)},
                {"tip rotation", [](auto& r) { return U(r, 2, 3); }, -w * std::pow(L, 3) / (6 * EI)}}});
  c.push_back({"simply supported, uniform",
               {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, -w, 0, -w}}, {{1, 1}, {1, 2}, {2, 2}}},
               {{"M mid", [](auto& r) { return F(r, 1).m; }, w * L * L / 8},
                {"M2", [](auto& r) { return M2(r, 1); }, 0},
                {"end rotation", [](auto& r) { return U(r, 1, 3); }, -w * std::pow(L, 3) / (24 * EI)},
                {"R2y", [](auto& r) { return R(r, 3); }, w * L / 2}}});
  c.push_back({"three equal spans, uniform",
               {{{0, 0}, {L, 0}, {2 * L, 0}, {3 * L, 0}},
                {{1, 2, false, false, 0, -w, 0, -w}, {2, 3, false, false, 0, -w, 0, -w}, {3, 4, false, false, 0, -w, 0, -w}},
                {{1, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
               {{"support moment", [](auto& r) { return M2(r, 1); }, -w * L * L / 10},
                {"end reaction", [](auto& r) { return R(r, 2); }, 0.4 * w * L},
                {"inner reaction", [](auto& r) { return R(r, 3); }, 1.1 * w * L}}});
  c.push_back({"three-hinged portal, uniform on the beam",
               {{{0, 0}, {0, h}, {L / 2, h}, {L, h}, {L, 0}},
                {{1, 2}, {2, 3, false, true, 0, -w, 0, -w}, {3, 4, false, false, 0, -w, 0, -w}, {5, 4}},
                {{1, 1}, {1, 2}, {5, 1}, {5, 2}}},
               {{"thrust", [](auto& r) { return R(r, 1); }, w * L * L / (8 * h)},
                {"R1y", [](auto& r) { return R(r, 2); }, w * L / 2},
                {"corner moment", [](auto& r) { return M1(r, 2); }, -w * L * L / 8},
                {"moment at the crown", [](auto& r) { return M2(r, 2); }, 0},
                {"M at a quarter span", [](auto& r) { return F(r, 2).m; }, -w * L * L / 32}}});
  {
    // Gravity w per horizontal length on a rafter spanning a horizontally,
    // rising b: along the bar w·a/ℓ, turned into its axes.
    const double a = L, b = 3, l = std::hypot(a, b), cs = a / l, sn = b / l, g = w * a / l;
    const float qx = static_cast<float>(-g * sn), qy = static_cast<float>(-g * cs);
    c.push_back({"sloped rafter, gravity",
                 {{{0, 0}, {static_cast<float>(a), static_cast<float>(b)}}, {{1, 2, false, false, qx, qy, qx, qy}}, {{1, 1}, {1, 2}, {2, 2}}},
                 {{"M mid", [](auto& r) { return F(r, 1).m; }, w * a * a / 8},
                  {"R1x", [](auto& r) { return R(r, 1); }, 0},
                  {"R1y", [](auto& r) { return R(r, 2); }, w * a / 2},
                  {"R2y", [](auto& r) { return R(r, 3); }, w * a / 2},
                  {"N at the top", [](auto& r) { return F(r, 1).n2; }, w * a / 2 * sn},
                  {"N at the foot", [](auto& r) { return F(r, 1).n1; }, -w * a / 2 * sn}}});
  }
  {
    const double p1 = 4, p2 = 16;  // downward, start and end
    const double r1 = L * (2 * p1 + p2) / 6;
    // Q = r1 - p1 x - (p2 - p1) x²/2L = 0
    const double qa = (p2 - p1) / (2 * L), xm = (-p1 + std::sqrt(p1 * p1 + 4 * qa * r1)) / (2 * qa);
    const double mm = r1 * xm - p1 * xm * xm / 2 - (p2 - p1) * xm * xm * xm / (6 * L);
    const float q1 = static_cast<float>(-p1), q2 = static_cast<float>(-p2);
    c.push_back({"simply supported, trapezoidal",
                 {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, q1, 0, q2}}, {{1, 1}, {1, 2}, {2, 2}}},
                 {{"R1y", [](auto& r) { return R(r, 2); }, r1},
                  {"R2y", [](auto& r) { return R(r, 3); }, L * (p1 + 2 * p2) / 6},
                  {"x of M max", [](auto& r) { return F(r, 1).mMax.x; }, xm},
                  {"M max", [](auto& r) { return F(r, 1).mMax.value; }, mm},
                  {"M mid", [](auto& r) { return F(r, 1).m; }, r1 * L / 2 - p1 * L * L / 8 - (p2 - p1) * L * L / 48}}});
    c.push_back({"fixed-fixed, trapezoidal",
                 {{{0, 0}, {L, 0}}, {{1, 2, false, false, 0, q1, 0, q2}}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
                 {{"M1", [](auto& r) { return M1(r, 1); }, -L * L * (3 * p1 + 2 * p2) / 60},
                  {"M2", [](auto& r) { return M2(r, 1); }, -L * L * (2 * p1 + 3 * p2) / 60},
                  {"R1y", [](auto& r) { return R(r, 2); }, L * (7 * p1 + 3 * p2) / 20}}});
  }
  c.push_back({"axial, uniform on a cantilever",
               {{{0, 0}, {L, 0}}, {{1, 2, false, false, w, 0, w, 0}}, {{1, 1}, {1, 2}, {1, 3}}},
               {{"N1", [](auto& r) { return F(r, 1).n1; }, w * L},
                {"N2", [](auto& r) { return F(r, 1).n2; }, 0},
                {"N mid", [](auto& r) { return F(r, 1).n; }, w * L / 2},
                {"R1x", [](auto& r) { return R(r, 1); }, -w * L},
                {"tip displacement", [](auto& r) { return U(r, 2, 1); }, w * L * L / (2 * EA)}}});
  return c;
}

// The largest magnitude among the values of one kind, for relative errors.
double scaleOf(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m > 0 ? m : 1;
}

TEST(MemberLoads, TextbookCasesUndivided) {
  for (const Case& c : textbook()) {
    const CaseResults r = solve(build(c.frame, 1));
    if (r.elements.empty()) continue;
    for (const Check& k : c.checks) {
      const double got = k.found(r);
      EXPECT_NEAR(got, k.want, 1e-9 * std::max(1.0, std::fabs(k.want))) << c.name << ": " << k.what;
    }
  }
}

// Divided into 2 and 5 bars, the frame's own nodes move and the supports
// react as undivided; the moments at the frame's joints are the same.
TEST(MemberLoads, DividedBarsGiveTheSameResultsAtTheCommonNodes) {
  for (const Case& c : textbook()) {
    const Scheme one = build(c.frame, 1);
    const CaseResults base = solve(one);
    if (base.elements.empty()) continue;
    for (int parts : {2, 5}) {
      const Scheme many = build(c.frame, parts);
      const CaseResults r = solve(many);
      if (r.elements.empty()) continue;
      std::vector<double> u, rr;
      for (const auto& d : base.displacements) u.insert(u.end(), d.begin(), d.end());
      const double us = scaleOf(u), rs = scaleOf(base.reactions);
      for (int p = 1; p <= one.nodeCount(); ++p)
        for (int d = 1; d <= 3; ++d)
          EXPECT_NEAR(U(r, p, d), U(base, p, d), 1e-9 * us) << c.name << ", " << parts << " bars, node " << p << " dir " << d;
      for (int k = 1; k <= one.supportCount(); ++k)
        EXPECT_NEAR(R(r, k), R(base, k), 1e-9 * rs) << c.name << ", " << parts << " bars, support " << k;
      std::vector<double> ms;
      for (const ElementForces& f : base.elements) ms.insert(ms.end(), {f.m1, f.m2, f.mMax.value, f.mMin.value});
      const double mscale = scaleOf(ms);
      // Bar b of the frame: its first part is element (b-1)·parts + 1, its last b·parts.
      for (int b = 1; b <= one.elementCount(); ++b) {
        EXPECT_NEAR(M1(r, (b - 1) * parts + 1), M1(base, b), 1e-9 * mscale) << c.name << ", " << parts << " bars, bar " << b;
        EXPECT_NEAR(M2(r, b * parts), M2(base, b), 1e-9 * mscale) << c.name << ", " << parts << " bars, bar " << b;
      }
    }
  }
}

// Along a loaded bar: stations at the ends, mid-length, the extreme and at
// least 10 more, in order, on the exact curve; M parabolic under a uniform load.
TEST(MemberLoads, StationsFollowTheExactCurve) {
  const Case c = textbook()[0];  // fixed-fixed
  const CaseResults r = solve(build(c.frame, 1));
  ASSERT_FALSE(r.elements.empty());
  const ElementForces& f = r.elements[0];
  ASSERT_GE(f.stations.size(), 13u);
  EXPECT_TRUE(std::is_sorted(f.stations.begin(), f.stations.end(), [](auto& a, auto& b) { return a.x < b.x; }));
  EXPECT_EQ(f.stations.front().x, 0);
  EXPECT_NEAR(f.stations.back().x, L, 1e-12);
  for (const Station& s : f.stations) {
    const double m = w * L * s.x / 2 - w * s.x * s.x / 2 - w * L * L / 12;
    EXPECT_NEAR(s.m, m, 1e-9 * w * L * L) << "x = " << s.x;
    EXPECT_NEAR(s.q, w * L / 2 - w * s.x, 1e-9 * w * L) << "x = " << s.x;
  }
  EXPECT_NEAR(f.mMin.value, -w * L * L / 12, 1e-9 * w * L * L);
}

// Before: a distributed load was only ever its shares at the bar ends; the
// same frame with those shares as nodal loads has no end moment at all.
TEST(MemberLoads, SharesAloneMissTheFixedEndMoment) {
  Scheme s = build(textbook()[0].frame, 1);
  const CaseResults loaded = solve(s);
  s.loadCase(1).memberLoads.clear();
  s.loadCase(1).nodalLoads[0][1] = s.loadCase(1).nodalLoads[1][1] = -w * L / 2;
  const CaseResults shares = solve(s);
  ASSERT_FALSE(loaded.elements.empty());
  ASSERT_FALSE(shares.elements.empty());
  EXPECT_NEAR(loaded.elements[0].m1, -w * L * L / 12, 1e-9);
  EXPECT_NEAR(shares.elements[0].m1, 0, 1e-9);
}

// ------------------------------------------------------------------ files

std::string lineOf(const std::string& text, int k) {
  std::size_t at = 0;
  for (int i = 1; i < k; ++i) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\r', at) - at);
}

// A loaded bar's line ends in its four intensities; the node table holds
// the nodal loads plus the simple-beam shares, turned to X and Y.
TEST(MemberLoads, FileLayout) {
  Scheme s = build(textbook()[6].frame, 1);  // the sloped rafter
  s.loadCase(1).nodalLoads[1][0] = 2.5f;
  const Results none;
  const std::string text = schemeText("t", s, none);
  const MemberLoad q = memberLoadOf(s, 1, 1);
  const std::string bar = lineOf(text, 8);
  const std::string plain = schemeText("t", [&] { Scheme t = s; t.loadCase(1).memberLoads.clear(); return t; }(), none);
  // The unloaded line, then the four intensities, each after a blank in
  // 10 columns (wider for the decimals that keep it).
  ASSERT_EQ(bar.substr(0, lineOf(plain, 8).size()), lineOf(plain, 8));
  std::string rest = bar.substr(lineOf(plain, 8).size());
  for (float v : {q.qx1, q.qy1, q.qx2, q.qy2}) {
    ASSERT_EQ(rest[0], ' ') << bar;
    std::size_t end = rest.find_first_not_of(' ', 1);
    end = rest.find(' ', end);
    const std::string field = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    EXPECT_GE(field.size(), 10u) << bar;
    EXPECT_EQ(std::stof(field), v) << field;
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  EXPECT_TRUE(rest.empty()) << bar;
  // PX, PY: the nodal load plus the shares, turned to X and Y.
  const double l = std::hypot(6.0, 3.0), cs = 6 / l, sn = 3 / l;
  const double ax = l * q.qx1 / 2, ay = l * q.qy1 / 2;  // uniform: half at each end
  for (int p = 1; p <= 2; ++p) {
    double x = 0, y = 0;
    const std::string node = lineOf(text, 4 + p);
    std::sscanf(node.c_str(), "%*d %*f %*f %lf %lf", &x, &y);
    EXPECT_NEAR(x, s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)][0] + cs * ax - sn * ay, 1e-4) << node;
    EXPECT_NEAR(y, sn * ax + cs * ay, 1e-4) << node;
  }
  // Read back: the load, the nodal loads without the shares, the same text.
  const SchemeRead back = readSchemeText(text);
  ASSERT_TRUE(back.ok) << cp866::toUtf8(back.message);
  EXPECT_EQ(memberLoadOf(back.scheme, 1, 1).qx1, q.qx1);
  EXPECT_EQ(memberLoadOf(back.scheme, 1, 1).qy2, q.qy2);
  EXPECT_EQ(back.scheme.loadCase(1).nodalLoads, s.loadCase(1).nodalLoads);
  EXPECT_EQ(schemeText("t", back.scheme, none), text);
}

// A file as another program writes it: shares in PX, PY (-30 at each end
// of a 6 m bar under 10 kN/m), the load after the material number.
TEST(MemberLoads, ReaderTakesTheSharesOff) {
  const std::string text = cp866::fromUtf8(
      "Балка\r\n Узлов Элементов Опор Р.сл.  Материалов\r\n     2     1     3     1     1\r\n"
      " Узел      X      Y       PX       PY       MZ       UX       UY       AZ\r\n"
      "    1    0.0    0.0      0.0    -30.0      0.0   0.0000   0.0000  0.00000\r\n"
      "    2    6.0    0.0      1.0    -30.0      0.0   0.0000   0.0000  0.00000\r\n"
      " Элемент     Узлы        F          J         N         Q         M   Материал\r\n"
      "     1     1     2      0.01      0.00       0.00       0.00       0.00     1      0.000    -10.000      0.000    -10.000\r\n"
      " Опора  Узел  Направление  Смещение  Реакция \r\n"
      "     1     1     1        0.00         0.00\r\n     2     1     2        0.00         0.00\r\n"
      "     3     2     2        0.00         0.00\r\n"
      " Материал  Модуль упругости \r\n     1   200000000.00\r\n===============================================\r\n");
  const SchemeRead r = readSchemeText(text);
  ASSERT_TRUE(r.ok) << cp866::toUtf8(r.message);
  const auto& loads = r.scheme.loadCase(1).nodalLoads;
  EXPECT_EQ(loads[0], (NodalLoad{0, 0, 0}));
  EXPECT_EQ(loads[1], (NodalLoad{1, 0, 0}));
  EXPECT_EQ(memberLoadOf(r.scheme, 1, 1).qy1, -10);
  // The same file written again, byte for byte (but the section, now kept).
  const std::string again = schemeText("Балка"_cp, r.scheme, Results{});
  EXPECT_EQ(lineOf(again, 5), lineOf(text, 5));
  EXPECT_EQ(lineOf(again, 6), lineOf(text, 6));
  EXPECT_EQ(lineOf(again, 8).substr(lineOf(again, 8).size() - 40), lineOf(text, 8).substr(lineOf(text, 8).size() - 40));
}

// A load on a bar of astronomic length: its shares are beyond the range of
// the numbers, so no nodal load can be taken from PX, PY. The file is
// refused at the node's line (it was read with an endless load, and saved
// as "-nan", which no reader takes back).
TEST(MemberLoads, SharesBeyondTheRangeAreRefusedAtTheNodesLine) {
  const std::string text = cp866::fromUtf8(
      "Балка\r\n Узлов Элементов Опор Р.сл.  Материалов\r\n     2     1     3     1     1\r\n"
      " Узел      X      Y       PX       PY       MZ       UX       UY       AZ\r\n"
      "    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000\r\n"
      "    2    0.0 30000000000000000000000000000000000000.0      0.0      0.0      0.0   0.0000   0.0000  0.00000\r\n"
      " Элемент     Узлы        F          J         N         Q         M   Материал\r\n"
      "     1     1     2      0.01      0.00       0.00       0.00       0.00     1    100.000      0.000    100.000      0.000\r\n"
      " Опора  Узел  Направление  Смещение  Реакция \r\n"
      "     1     1     1        0.00         0.00\r\n     2     1     2        0.00         0.00\r\n"
      "     3     2     2        0.00         0.00\r\n"
      " Материал  Модуль упругости \r\n     1   200000000.00\r\n===============================================\r\n");
  const SchemeRead r = readSchemeText(text);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.line, 5);  // node 1, whose share of the load along the bar overflows
  EXPECT_NE(cp866::toUtf8(r.message).find("узел 1: PY"), std::string::npos) << cp866::toUtf8(r.message);
}

// A portal in metres (A 0.00538, I 8.356e-05, E 2.1e8) under member and
// nodal loads: saved, reopened and analysed, it gives the same results.
TEST(MemberLoads, SchemeInMetresSurvivesSaving) {
  Scheme s;
  s.cases.resize(1);
  s.materials = {2.1e8f};
  for (auto [x, y] : {std::pair{0.f, 0.f}, {0.f, 3.75f}, {7.2f, 4.35f}, {7.2f, 0.f}}) addNode(s, x, y);
  addElement(s, 1, 2, 0.00538f, 8.356e-05f);
  addElement(s, 2, -3, 0.00538f, 8.356e-05f);
  addElement(s, 3, 4, 0.00538f, 8.356e-05f);
  for (auto [p, d] : {std::pair{1, 1}, {1, 2}, {1, 3}, {4, 1}, {4, 2}, {4, 3}}) addSupport(s, p, d);
  s.loadCase(1).nodalLoads[1][0] = 12.35f;
  s.loadCase(1).supportDisplacements[4] = -0.0025f;
  addMemberLoad(s, 1, 2, -0.41f, -7.85f, -0.41f, -11.3f);
  addMemberLoad(s, 1, 2, 0, -1.05f, 0, -1.05f);  // loads on one bar add up
  addMemberLoad(s, 1, 1, 0, 2.2f, 0, 0);
  const CaseResults before = solve(s);
  const SchemeRead back = readSchemeText(schemeText("t", s, Results{}));
  ASSERT_TRUE(back.ok);
  const CaseResults after = solve(back.scheme);
  ASSERT_FALSE(before.elements.empty());
  ASSERT_FALSE(after.elements.empty());
  EXPECT_EQ(after.displacements, before.displacements);
  EXPECT_EQ(after.reactions, before.reactions);
  for (std::size_t e = 0; e < before.elements.size(); ++e) {
    EXPECT_EQ(after.elements[e].m1, before.elements[e].m1);
    EXPECT_EQ(after.elements[e].m2, before.elements[e].m2);
    EXPECT_EQ(after.elements[e].mMax.value, before.elements[e].mMax.value);
  }
  EXPECT_EQ(memberLoadOf(back.scheme, 1, 2).qy1, -7.85f - 1.05f);
}

}  // namespace
