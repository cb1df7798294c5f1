// Several load cases in one scheme: the file's case blocks and the
// sections after its closing line, one elimination for every case,
// combinations as factored sums (the curves along loaded bars included),
// the envelope, and the JSON of them all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../analysis/frames.h"
#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/combinations.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "frameplan/report/notice_text.h"
#include "frameplan/report/report_json.h"

namespace {

struct StoreEnv {
  StoreEnv() { createStoreWithFileOnDemand(); }
  ~StoreEnv() { destroyStore(); }
};

std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

// A portal frame in three cases: dead load (a uniform load on the beam),
// live load (a linear load on the beam and a load at a corner) and wind
// (a load on the left column and at the corner, with the right support
// settling by 0.5).
Scheme portal() {
  Scheme s = startingScheme();
  s.title = " Рама в трёх нагружениях "_cp;
  s.materials[0] = 210000;
  addNode(s, 0, 0);
  addNode(s, 0, 400);
  addNode(s, 600, 400);
  addNode(s, 600, 0);
  addElement(s, 1, 2, 60, 8000);
  addElement(s, 2, 3, 50, 12000);
  addElement(s, 3, 4, 60, 8000);
  frames::fix(s, 1);
  frames::fix(s, 4);
  s.cases.resize(3);
  fitLoadCases(s);
  addMemberLoad(s, 1, 2, 0, -2, 0, -2);
  addMemberLoad(s, 2, 2, 0, -1, 0, -3);
  s.loadCase(2).nodalLoads[at(2)][1] = -40;
  addMemberLoad(s, 3, 1, 0, -0.5f, 0, -0.8f);
  s.loadCase(3).nodalLoads[at(2)][0] = 25;
  s.loadCase(3).supportDisplacements[at(5)] = -0.5f;  // node 4, Y
  s.loadCase(1).name = "Постоянная"_cp;
  s.loadCase(3).name = "Ветер слева"_cp;
  s.combinations = {Combination{{1.35f, 1.5f, 0}}, Combination{{1, 0, 1.5f}}, Combination{{1, 1.05f, 0.9f}}};
  return s;
}

// The 100-node tower with its loads as case 1, and two more cases: its
// loads turned round, and a settlement of its first support record.
Scheme tower() {
  Scheme s = frames::tower();
  s.cases.resize(3);
  fitLoadCases(s);
  for (int p = 1; p <= s.nodeCount(); ++p)
    for (int d = 0; d < 3; ++d) s.loadCase(2).nodalLoads[at(p)][static_cast<std::size_t>(d)] = -0.5f * s.loadCase(1).nodalLoads[at(p)][static_cast<std::size_t>(d)];
  s.loadCase(3).supportDisplacements[0] = 0.25f;
  return s;
}

// The portal with bars far stiffer along than across: its condition takes
// the refinement beyond the element matrices in double.
Scheme stiffPortal() {
  Scheme s = portal();
  s.title = " Жёсткая рама "_cp;
  for (Element& e : s.elements) {
    e.area = 4e6f;
    e.inertia = 0.02f;
  }
  return s;
}

// Case c of `s` as a scheme of its own.
Scheme alone(const Scheme& s, int c) {
  Scheme one = s;
  one.cases = {s.loadCase(c)};
  one.combinations.clear();
  return one;
}

// ------------------------------------------------------------------ files

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t nl; (nl = text.find("\r\n", from)) != std::string::npos; from = nl + 2)
    lines.push_back(text.substr(from, nl - from));
  return lines;
}
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST(LoadCaseFile, SchemesOfSeveralCasesReadBackAndWriteTheSameBytes) {
  StoreEnv env;
  const Scheme p = portal();
  Scheme noNames = p;
  for (LoadCase& c : noNames.cases) c.name.clear();
  Scheme namesOnly = p;
  namesOnly.combinations.clear();
  Scheme many = alone(p, 1);
  many.cases.assign(100, p.loadCase(2));
  many.loadCase(100).name = "Последний"_cp;
  many.combinations.assign(2, Combination{std::vector<float>(100, 0.25f)});
  many.combinations[1].factors[99] = -1.125f;
  const struct {
    const char* name;
    Scheme scheme;
  } table[] = {{"names and combinations", p}, {"combinations", noNames}, {"names", namesOnly}, {"100 cases", many}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    // With results of every case, so that each block carries its own values.
    Analysis a = analyse(t.scheme, AnalysisOptions{1, true}, Progress{});
    ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
    const std::string text = schemeText(t.scheme.title, t.scheme, a.results);
    const SchemeRead back = readSchemeText(text);
    ASSERT_TRUE(back.ok) << back.line << ": " << cp866::toUtf8(back.message);
    EXPECT_TRUE(back.note.empty());
    EXPECT_EQ(back.scheme, t.scheme);
    ASSERT_EQ(back.results.cases.size(), t.scheme.cases.size());
    for (int c = 1; c <= t.scheme.caseCount(); ++c)
      EXPECT_EQ(back.results.cases[at(c)].displacements[1][0],
                static_cast<double>(static_cast<float>(a.results.cases[at(c)].displacements[1][0])));
    EXPECT_EQ(schemeText(back.scheme.title, back.scheme, back.results), text);
    // The original's reader stops at the first closing line: every case
    // block and the materials lie before it.
    const std::size_t closing = text.find("===============================================");
    EXPECT_EQ(text.find(" Материал  Модуль"_cp), text.rfind(" Материал  Модуль"_cp));
    EXPECT_LT(text.find(" Материал  Модуль"_cp), closing);
  }
  // One case without names and combinations: nothing after the closing line.
  Scheme plain = alone(p, 1);
  plain.cases[0].name.clear();
  const std::string one = schemeText(" Рама "_cp, plain, Results{});
  EXPECT_EQ(one.substr(one.size() - 49), "===============================================\r\n");
  EXPECT_EQ(one.find("==="), one.size() - 49);
}

TEST(LoadCaseFile, TheSectionsAfterTheClosingLineAreLaidOutInColumns) {
  const Scheme p = portal();
  const std::vector<std::string> lines = linesOf(schemeText(p.title, p, Results{}));
  const auto names = std::find(lines.begin(), lines.end(), std::string(" Названия нагружений"_cp));
  ASSERT_NE(names, lines.end());
  EXPECT_EQ(cp866::toUtf8(names[1]), "     1 Постоянная");
  EXPECT_EQ(cp866::toUtf8(names[2]), "     3 Ветер слева");
  EXPECT_EQ(names[3], std::string(47, '='));
  const auto combinations = std::find(lines.begin(), lines.end(), std::string(" Сочетания нагрузок"_cp));
  ASSERT_NE(combinations, lines.end());
  EXPECT_EQ(combinations[1], "     3     3");
  EXPECT_EQ(combinations[2], "     1     1.350     1.500     0.000");
  EXPECT_EQ(combinations[3], "     2     1.000     0.000     1.500");
  EXPECT_EQ(combinations[4], "     3     1.000     1.050     0.900");
  EXPECT_EQ(combinations[5], std::string(47, '='));
  EXPECT_EQ(combinations + 6, lines.end());
}

// The names of the units: a section of their own after the others, the
// force's line and the length's, read back as written; one unit alone, a
// name too long (cut) and a section not closed (refused at its line).
TEST(LoadCaseFile, UnitNamesReadBackFromTheirSection) {
  Scheme p = portal();
  p.forceUnit = "кН"_cp;
  p.lengthUnit = "м"_cp;
  const std::string text = schemeText(p.title, p, Results{});
  std::vector<std::string> lines = linesOf(text);
  const auto units = std::find(lines.begin(), lines.end(), std::string(" Единицы измерения"_cp));
  ASSERT_NE(units, lines.end());
  EXPECT_EQ(cp866::toUtf8(units[1]), " кН");
  EXPECT_EQ(cp866::toUtf8(units[2]), " м");
  EXPECT_EQ(units[3], std::string(47, '='));
  EXPECT_EQ(units + 4, lines.end());
  EXPECT_LT(std::find(lines.begin(), lines.end(), std::string(" Сочетания нагрузок"_cp)), units);
  SchemeRead back = readSchemeText(text);
  ASSERT_TRUE(back.ok) << back.line << ": " << cp866::toUtf8(back.message);
  EXPECT_EQ(back.scheme, p);
  EXPECT_EQ(schemeText(p.title, back.scheme, back.results), text);

  Scheme lengthOnly = p;
  lengthOnly.forceUnit.clear();
  back = readSchemeText(schemeText(p.title, lengthOnly, Results{}));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.scheme.forceUnit, "");
  EXPECT_EQ(back.scheme.lengthUnit, "м"_cp);

  std::vector<std::string> longer = lines;
  const auto at = std::find(longer.begin(), longer.end(), std::string(" Единицы измерения"_cp));
  at[1] = "  килограмм-силы-на-метр ";
  back = readSchemeText(joined(longer));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.scheme.forceUnit, std::string("килограмм-силы-на-метр").substr(0, kMaxUnitLength));

  std::vector<std::string> open = lines;
  open.back() = " ещё одна строка"_cp.data();
  back = readSchemeText(joined(open));
  EXPECT_FALSE(back.ok);
  EXPECT_EQ(back.line, static_cast<int>(open.size()));
}

TEST(LoadCaseFile, UnknownSectionsArePassedOver) {
  const Scheme p = portal();
  std::vector<std::string> lines = linesOf(schemeText(p.title, p, Results{}));
  const auto names = std::find(lines.begin(), lines.end(), std::string(" Названия нагружений"_cp));
  ASSERT_NE(names, lines.end());
  lines.insert(names, {" Что-то новое"_cp.data(), "  1 2 3 ни о чём", std::string(47, '='), ""});
  const SchemeRead back = readSchemeText(joined(lines));
  ASSERT_TRUE(back.ok) << back.line << ": " << cp866::toUtf8(back.message);
  EXPECT_EQ(back.scheme, p);
}

// A line of the second case block taken from the file of a scheme whose
// geometry differs: the file is refused at that line, naming the case.
TEST(LoadCaseFile, BlocksThatDisagreeAreRefusedAtTheirLine) {
  const Scheme p = portal();
  const std::string text = schemeText(p.title, p, Results{});
  // Lines of a block: its node, element and support headers and rows.
  const int block = 3 + p.nodeCount() + p.elementCount() + p.supportCount();
  const int second = 3 + block;  // the line before the second block
  const struct {
    const char* name;
    std::function<void(Scheme&)> change;
    int line;  // within the second block, from 1
    const char* word;
  } table[] = {
      {"node coordinate", [](Scheme& s) { s.node(3).y = 401; }, 1 + 3, "узла 3"},
      {"section", [](Scheme& s) { s.element(2).inertia = 12001; }, 1 + 4 + 1 + 2, "элемента 2"},
      {"hinge", [](Scheme& s) { s.element(3).start = -3; }, 1 + 4 + 1 + 3, "элемента 3"},
      {"material", [](Scheme& s) { s.element(1).material = 2; s.materials.push_back(1); }, 1 + 4 + 1 + 1, "элемента 1"},
      {"support record", [](Scheme& s) { s.support(6).direction = 2; }, 1 + 4 + 1 + 3 + 1 + 6, "опоры 6"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    Scheme changed = p;
    t.change(changed);
    std::vector<std::string> lines = linesOf(text);
    const std::vector<std::string> other = linesOf(schemeText(p.title, changed, Results{}));
    const std::size_t k = static_cast<std::size_t>(second + t.line - 1);
    ASSERT_NE(lines[k], other[k]);
    lines[k] = other[k];
    const SchemeRead back = readSchemeText(joined(lines));
    EXPECT_FALSE(back.ok);
    EXPECT_EQ(back.line, second + t.line);
    EXPECT_NE(cp866::toUtf8(back.message).find("случай нагружения 2"), std::string::npos) << cp866::toUtf8(back.message);
    EXPECT_NE(cp866::toUtf8(back.message).find(t.word), std::string::npos) << cp866::toUtf8(back.message);
  }
}

TEST(LoadCaseFile, BrokenSectionsAreRefusedAtTheirLine) {
  const Scheme p = portal();
  const std::vector<std::string> lines = linesOf(schemeText(p.title, p, Results{}));
  const int header = static_cast<int>(std::find(lines.begin(), lines.end(), std::string(" Сочетания нагрузок"_cp)) - lines.begin()) + 1;
  const int names = static_cast<int>(std::find(lines.begin(), lines.end(), std::string(" Названия нагружений"_cp)) - lines.begin()) + 1;
  const struct {
    const char* name;
    int line;
    const char* text;
  } table[] = {
      {"case count of the combinations", header + 1, "     3     2"},
      {"a factor missing", header + 3, "     2     1.000     0.000"},
      {"a factor that is no number", header + 2, "     1     1.350     x.500     0.000"},
      {"combinations out of order", header + 2, "     2     1.350     1.500     0.000"},
      {"a name of a case beyond the scheme", names + 1, "     4 Снег"},
      {"no closing line", header + 5, "     4     1.000     1.000     1.000"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    std::vector<std::string> changed = lines;
    changed[static_cast<std::size_t>(t.line - 1)] = cp866::fromUtf8(t.text);
    const SchemeRead back = readSchemeText(joined(changed));
    EXPECT_FALSE(back.ok);
    EXPECT_EQ(back.line, t.line) << cp866::toUtf8(back.message);
  }
}

// --------------------------------------------------------------- analysis

TEST(LoadCaseAnalysis, OneEliminationGivesEveryCaseAsItsOwnAnalysisToTheBit) {
  StoreEnv env;
  for (const Scheme& s : {portal(), tower(), stiffPortal()}) {
    SCOPED_TRACE(cp866::toUtf8(s.title));
    // The forward pass reports every equation it eliminates: once.
    struct Count {
      int forward = 0;
    };
    auto counted = [](Count& c) {
      Progress p;
      p.context = &c;
      p.step = [](void* k, Phase phase, int32_t, int32_t) {
        if (phase == Phase::forward) ++static_cast<Count*>(k)->forward;
      };
      return p;
    };
    Count all, single;
    const Analysis a = analyse(s, AnalysisOptions{1, true}, counted(all));
    ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
    ASSERT_EQ(a.results.cases.size(), 3u);
    // The stiff portal goes through the wide and quadruple refinement and
    // the test of the last digits.
    if (s.title == stiffPortal().title) {
      EXPECT_GT(a.results.diagnostics.condition, kNearMechanismCondition);
    }
    analyse(s, AnalysisOptions{}, counted(single));
    EXPECT_EQ(all.forward, single.forward);
    EXPECT_GT(single.forward, 0);
    for (int c = 1; c <= 3; ++c) {
      SCOPED_TRACE(c);
      const Analysis own = analyse(alone(s, c), AnalysisOptions{}, Progress{});
      ASSERT_EQ(own.results.diagnostics.outcome, AnalysisOutcome::solved);
      EXPECT_EQ(a.results.cases[at(c)], own.results.cases[0]);
      EXPECT_EQ(a.results.diagnostics.caseResiduals[at(c)], own.results.diagnostics.equilibriumResidual);
      const Analysis chosen = analyse(s, AnalysisOptions{c, false}, Progress{});
      EXPECT_EQ(a.results.cases[at(c)], chosen.results.cases[at(c)]);
    }
    // The cases differ: each has its own loads.
    EXPECT_NE(a.results.cases[0].displacements, a.results.cases[1].displacements);
    EXPECT_NE(a.results.cases[0].displacements, a.results.cases[2].displacements);
  }
}

// `s` with `count` cases: case 1's loads scaled and turned round
// case by case, a settlement of one support record in every third case,
// member loads on a few bars in every fourth, a case of no load at all.
Scheme manyCases(Scheme s, int count) {
  s.cases.resize(static_cast<std::size_t>(count), s.loadCase(1));
  fitLoadCases(s);
  for (int c = 2; c <= count; ++c) {
    LoadCase& lc = s.loadCase(c);
    const float factor = (c % 2 == 0 ? -1.0f : 1.0f) * static_cast<float>(c) / 4;
    for (NodalLoad& p : lc.nodalLoads)
      for (float& v : p) v *= factor;
    for (MemberLoad& q : lc.memberLoads)
      for (float* v : {&q.qx1, &q.qy1, &q.qx2, &q.qy2}) *v *= factor;
    if (c % 3 == 0) lc.supportDisplacements[static_cast<std::size_t>(c % s.supportCount())] = 0.01f * static_cast<float>(c);
    if (c % 4 == 0)
      for (int e = 1; e <= s.elementCount(); e += 5) addMemberLoad(s, c, e, 0.1f, -0.2f * static_cast<float>(c), 0, -0.1f);
  }
  s.loadCase(count) = LoadCase{};
  fitLoadCases(s);
  return s;
}

void expectSameRun(const Analysis& a, const Analysis& b) {
  EXPECT_EQ(a.results.state, b.results.state);
  EXPECT_EQ(a.results.cases, b.results.cases);
  const Diagnostics &x = a.results.diagnostics, &y = b.results.diagnostics;
  EXPECT_EQ(x.outcome, y.outcome);
  EXPECT_EQ(x.equilibriumResidual, y.equilibriumResidual);
  EXPECT_EQ(x.caseResiduals, y.caseResiduals);
  EXPECT_EQ(x.condition, y.condition);
  EXPECT_EQ(x.heldRotations, y.heldRotations);
  ASSERT_EQ(x.mechanism.size(), y.mechanism.size());
  for (std::size_t k = 0; k < x.mechanism.size(); ++k) {
    EXPECT_EQ(x.mechanism[k].node, y.mechanism[k].node);
    EXPECT_EQ(x.mechanism[k].directions, y.mechanism[k].directions);
  }
  EXPECT_EQ(x.mechanismMode, y.mechanismMode);
  ASSERT_EQ(a.notices.size(), b.notices.size());
  for (std::size_t k = 0; k < a.notices.size(); ++k) {
    EXPECT_EQ(a.notices[k].kind, b.notices[k].kind);
    EXPECT_EQ(a.notices[k].item, b.notices[k].item);
    EXPECT_EQ(a.notices[k].value, b.notices[k].value);
  }
}

// The cases after the elimination shared out among several threads: every
// case as the case analysed alone, to the bit, and the whole analysis as
// on the calling thread alone. The stiff tower takes the long-double
// factorisation (made by whichever case first needs it), the quadruple
// refinement and the test of the last digits in every case.
TEST(LoadCaseAnalysis, CasesSolvedOnSeveralThreadsAreEachTheCaseAlone) {
  StoreEnv env;
  Scheme stiff = frames::tower();
  stiff.title = "stiff";
  stiff.elements[5].area *= 1e9f;  // a column a billion times stiffer than the rest
  stiff.elements[5].inertia *= 1e9f;
  for (const Scheme& s : {manyCases(frames::tower(), 13), manyCases(stiff, 9), manyCases(portal(), 7)}) {
    SCOPED_TRACE(s.title);
    AnalysisOptions shared{1, true, 4}, single{1, true, 1};
    // The window's hooks are called on the calling thread only.
    struct Calls {
      std::thread::id caller = std::this_thread::get_id();
      std::atomic<int> elsewhere{0};
      void note() {
        if (std::this_thread::get_id() != caller) ++elsewhere;
      }
    } calls;
    Progress hooks;
    hooks.context = &calls;
    hooks.poll = [](void* c) { static_cast<Calls*>(c)->note(); };
    hooks.step = [](void* c, Phase, int32_t, int32_t) { static_cast<Calls*>(c)->note(); };
    hooks.notice = [](void* c, const Notice&, const Diagnostics&) { static_cast<Calls*>(c)->note(); };
    const Analysis a = analyse(s, shared, hooks);
    EXPECT_EQ(calls.elsewhere, 0);
    ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
    ASSERT_EQ(a.results.cases.size(), static_cast<std::size_t>(s.caseCount()));
    if (s.title == "stiff") {
      EXPECT_GT(a.results.diagnostics.condition, kNearMechanismCondition);
    }
    expectSameRun(a, analyse(s, single, Progress{}));
    double largest = 0;
    for (int c = 1; c <= s.caseCount(); ++c) {
      SCOPED_TRACE(c);
      const Analysis own = analyse(alone(s, c), AnalysisOptions{}, Progress{});
      ASSERT_EQ(own.results.diagnostics.outcome, AnalysisOutcome::solved);
      EXPECT_EQ(a.results.cases[at(c)], own.results.cases[0]);
      EXPECT_EQ(a.results.diagnostics.caseResiduals[at(c)], own.results.diagnostics.equilibriumResidual);
      largest = std::max(largest, own.results.diagnostics.condition);
    }
    EXPECT_EQ(a.results.diagnostics.condition, largest);
    for (int c = 2; c <= s.caseCount(); ++c) EXPECT_NE(a.results.cases[at(c)], a.results.cases[0]);
  }
}

// With the matrix spilling into MAT.TMP the substitutions read the
// elimination's packed form only, and the cases are shared out as in
// memory: the same results to the bit.
TEST(LoadCaseAnalysis, CasesOfASpillingMatrixOnSeveralThreadsAreThoseInMemory) {
  const Scheme s = manyCases(frames::tower(), 9);
  createStoreWithBlocks(380);
  const Analysis inMemory = analyse(s, AnalysisOptions{1, true, 1}, Progress{});
  frames::ScratchDir dir;
  ASSERT_TRUE(createStoreWithBlocks(20));
  const Analysis spilling = analyse(s, AnalysisOptions{1, true, 4}, Progress{});
  EXPECT_EQ(store.fault, StoreFault::none);
  destroyStore();
  ASSERT_EQ(spilling.results.diagnostics.outcome, AnalysisOutcome::solved);
  expectSameRun(spilling, inMemory);
}

// The helper threads stay after the analysis, asleep; none of them takes
// the signals that end the program (SIGHUP, SIGINT, SIGTERM), which the
// program's own thread handles (and holds back where it must).
TEST(LoadCaseAnalysis, HelperThreadsTakeNoSignal) {
  StoreEnv env;
  const Analysis a = analyse(manyCases(frames::tower(), 6), AnalysisOptions{1, true, 4}, Progress{});
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  const std::string self = std::to_string(gettid());
  int helpers = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    unsigned long long held = 0;
    while (std::getline(status, line))
      if (line.rfind("SigBlk:", 0) == 0) held = std::stoull(line.substr(7), nullptr, 16);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) EXPECT_TRUE(held >> (sig - 1) & 1) << task.path() << " takes " << sig;
    ++helpers;
  }
  EXPECT_GE(helpers, 3);
}

// A frame whose results depend on the last digits of its input shows it in
// the first case with a load: that case is reported, as when the cases are
// solved one after another, though later ones may be solved first.
TEST(LoadCaseAnalysis, AnAnalysisEndedByOneCaseEndsAsOnOneThread) {
  StoreEnv env;
  // A flat three-hinged arch of 2 x 3 rigid bars (rise 1e-5 of the span),
  // pinned at both ends, unloaded in case 1, loaded down at the crown in
  // the even cases and across at node 2 in the odd ones.
  Scheme s = startingScheme();
  s.materials[0] = 210000;
  for (int k = 0; k <= 6; ++k) {
    const double t = k / 6.0;
    addNode(s, static_cast<float>(250 + 1000 * t), static_cast<float>(500 + 4e-2 * t * (1 - t)));
  }
  for (int k = 1; k <= 6; ++k)
    addElement(s, k == 1 || k == 4 ? -k : k, k + 1 == 4 || k + 1 == 7 ? -(k + 1) : k + 1, 100, 1e4f);
  for (int p : {1, 7})
    for (int d : {1, 2}) addSupport(s, p, d);
  s.cases.resize(8);
  fitLoadCases(s);
  for (int c = 2; c <= 8; ++c) {
    if (c % 2 == 0)
      s.loadCase(c).nodalLoads[3][1] = -static_cast<float>(c);
    else
      s.loadCase(c).nodalLoads[1][0] = static_cast<float>(c);
  }
  const Analysis a = analyse(s, AnalysisOptions{1, true, 4}, Progress{});
  const Diagnostics& d = a.results.diagnostics;
  EXPECT_EQ(d.outcome, AnalysisOutcome::nearMechanism);
  EXPECT_EQ(a.results.state, ResultsState::mechanism);
  EXPECT_FALSE(d.mechanism.empty());
  EXPECT_EQ(std::count_if(a.notices.begin(), a.notices.end(),
                          [](const Notice& n) { return n.kind == Notice::Kind::nearMechanism; }),
            1);
  expectSameRun(a, analyse(s, AnalysisOptions{1, true, 1}, Progress{}));
  // Case 1 was solved, case 2 refused, as each alone (and case 3 alone is
  // refused with another motion).
  const Analysis first = analyse(alone(s, 1), AnalysisOptions{}, Progress{});
  const Analysis second = analyse(alone(s, 2), AnalysisOptions{}, Progress{});
  const Analysis third = analyse(alone(s, 3), AnalysisOptions{}, Progress{});
  ASSERT_EQ(first.results.diagnostics.outcome, AnalysisOutcome::solved);
  ASSERT_EQ(second.results.diagnostics.outcome, AnalysisOutcome::nearMechanism);
  ASSERT_EQ(third.results.diagnostics.outcome, AnalysisOutcome::nearMechanism);
  ASSERT_NE(second.results.diagnostics.mechanismMode, third.results.diagnostics.mechanismMode);
  EXPECT_EQ(d.caseResiduals[0], first.results.diagnostics.equilibriumResidual);
  EXPECT_EQ(d.mechanismMode, second.results.diagnostics.mechanismMode);
  EXPECT_EQ(d.condition, second.results.diagnostics.condition);
}

TEST(LoadCaseAnalysis, AMechanismIsReportedOnce) {
  StoreEnv env;
  Scheme s = portal();
  s.supports.resize(2);  // node 1 held in X and Y only: the frame turns about it
  fitLoadCases(s);
  const Analysis a = analyse(s, AnalysisOptions{1, true}, Progress{});
  EXPECT_EQ(a.results.state, ResultsState::mechanism);
  EXPECT_EQ(std::count_if(a.notices.begin(), a.notices.end(),
                          [](const Notice& n) { return n.kind == Notice::Kind::mechanism; }),
            1);
}

TEST(LoadCaseAnalysis, AnEquilibriumWarningNamesItsCase) {
  Diagnostics found;
  found.equilibriumResidual = 3e-5;
  found.caseResiduals = {1e-14, 3e-5};
  const NoticeLines named = noticeLines(Notice{Notice::Kind::equilibrium, 2}, found);
  ASSERT_EQ(named.count, 1);
  EXPECT_EQ(cp866::toUtf8(named.text[0]),
            " Равновесие узлов не выполнено (нагружение 2): невязка 3.0e-05 от наибольшей нагрузки");
  found.equilibriumResidual = 2e-6;
  const NoticeLines one = noticeLines(Notice{Notice::Kind::equilibrium}, found);
  EXPECT_EQ(cp866::toUtf8(one.text[0]), " Равновесие узлов не выполнено: невязка 2.0e-06 от наибольшей нагрузки");
}

// ----------------------------------------------------- combinations, envelope

bool near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The station of `f` at x, or null.
const Station* stationAt(const ElementForces& f, double x) {
  for (const Station& s : f.stations)
    if (s.x == x) return &s;
  return nullptr;
}

TEST(Combinations, AreTheFactoredSumsOfTheCasesAlongEveryBar) {
  StoreEnv env;
  const Scheme s = portal();
  const Analysis a = analyse(s, AnalysisOptions{1, true}, Progress{});
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  for (int k = 1; k <= s.combinationCount(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<float>& f = s.combinations[at(k)].factors;
    const CaseResults r = combinationResults(s, a.results, k);
    auto sum = [&](const std::function<double(const CaseResults&)>& of) {
      double v = 0;
      for (int c = 1; c <= 3; ++c) v += static_cast<double>(f[at(c)]) * of(a.results.cases[at(c)]);
      return v;
    };
    for (std::size_t p = 0; p < r.displacements.size(); ++p)
      for (std::size_t d = 0; d < 3; ++d)
        EXPECT_TRUE(near(r.displacements[p][d], sum([&](const CaseResults& c) { return c.displacements[p][d]; })));
    for (std::size_t q = 0; q < r.reactions.size(); ++q)
      EXPECT_TRUE(near(r.reactions[q], sum([&](const CaseResults& c) { return c.reactions[q]; })));
    for (std::size_t e = 0; e < r.elements.size(); ++e) {
      const ElementForces& g = r.elements[e];
      EXPECT_TRUE(near(g.m1, sum([&](const CaseResults& c) { return c.elements[e].m1; })));
      EXPECT_TRUE(near(g.m2, sum([&](const CaseResults& c) { return c.elements[e].m2; })));
      EXPECT_TRUE(near(g.m, sum([&](const CaseResults& c) { return c.elements[e].m; })));
      // Wherever every case has a station the combination has the sum of them.
      int compared = 0;
      for (const Station& st : g.stations) {
        bool everywhere = true;
        for (int c = 1; c <= 3; ++c) everywhere = everywhere && stationAt(a.results.cases[at(c)].elements[e], st.x);
        if (!everywhere) continue;
        ++compared;
        EXPECT_TRUE(near(st.n, sum([&](const CaseResults& c) { return stationAt(c.elements[e], st.x)->n; })));
        EXPECT_TRUE(near(st.q, sum([&](const CaseResults& c) { return stationAt(c.elements[e], st.x)->q; })));
        EXPECT_TRUE(near(st.m, sum([&](const CaseResults& c) { return stationAt(c.elements[e], st.x)->m; })))
            << "element " << e + 1 << " x " << st.x;
      }
      EXPECT_GE(compared, 3);
    }
    // The beam is loaded in every case: its combined M is a curve.
    const ElementForces& beam = r.elements[1];
    EXPECT_GE(beam.stations.size(), 21u);
    const Station& quarter = beam.stations[5];
    const double L = beam.stations.back().x;
    EXPECT_GT(std::fabs(quarter.m - (beam.m1 + (beam.m2 - beam.m1) * quarter.x / L)), 1.0);
  }
}

TEST(Envelope, IsTheLeastAndLargestOverTheCombinationsAtEveryStation) {
  StoreEnv env;
  const Scheme withCombinations = portal();
  Scheme withoutCombinations = portal();
  withoutCombinations.combinations.clear();
  for (const Scheme* s : std::vector<const Scheme*>{&withCombinations, &withoutCombinations}) {
    const Analysis a = analyse(*s, AnalysisOptions{1, true}, Progress{});
    ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
    std::vector<CaseResults> all;
    if (s->combinations.empty())
      all = a.results.cases;
    else
      for (int k = 1; k <= s->combinationCount(); ++k) all.push_back(combinationResults(*s, a.results, k));
    const Envelope e = envelopeOf(*s, a.results);
    for (std::size_t p = 0; p < e.min.displacements.size(); ++p)
      for (std::size_t d = 0; d < 3; ++d) {
        double lo = INFINITY, hi = -INFINITY;
        for (const CaseResults& c : all) {
          lo = std::min(lo, c.displacements[p][d]);
          hi = std::max(hi, c.displacements[p][d]);
        }
        EXPECT_EQ(e.min.displacements[p][d], lo);
        EXPECT_EQ(e.max.displacements[p][d], hi);
      }
    for (std::size_t q = 0; q < e.min.reactions.size(); ++q) {
      double lo = INFINITY, hi = -INFINITY;
      for (const CaseResults& c : all) {
        lo = std::min(lo, c.reactions[q]);
        hi = std::max(hi, c.reactions[q]);
      }
      EXPECT_TRUE(near(e.min.reactions[q], lo));
      EXPECT_TRUE(near(e.max.reactions[q], hi));
    }
    for (std::size_t b = 0; b < e.min.elements.size(); ++b) {
      const auto& lo = e.min.elements[b].stations;
      const auto& hi = e.max.elements[b].stations;
      ASSERT_EQ(lo.size(), hi.size());
      // Every station of every combination lies within the envelope, and
      // where all of them have a station the envelope is their extreme.
      for (const CaseResults& c : all)
        for (const Station& st : c.elements[b].stations) {
          const Station *l = stationAt(e.min.elements[b], st.x), *h = stationAt(e.max.elements[b], st.x);
          ASSERT_TRUE(l && h) << st.x;
          EXPECT_LE(l->m, st.m);
          EXPECT_GE(h->m, st.m);
          EXPECT_LE(l->q, st.q);
          EXPECT_GE(h->q, st.q);
          EXPECT_LE(l->n, st.n);
          EXPECT_GE(h->n, st.n);
        }
      for (std::size_t j = 0; j < lo.size(); ++j) {
        double mlo = INFINITY, mhi = -INFINITY;
        bool everywhere = true;
        for (const CaseResults& c : all) {
          const Station* st = stationAt(c.elements[b], lo[j].x);
          if (!st) {
            everywhere = false;
            break;
          }
          mlo = std::min(mlo, st->m);
          mhi = std::max(mhi, st->m);
        }
        if (!everywhere) continue;
        EXPECT_EQ(lo[j].m, mlo);
        EXPECT_EQ(hi[j].m, mhi);
      }
      EXPECT_LT(e.min.elements[b].mMin.value, e.max.elements[b].mMax.value);
    }
  }
}

// The envelope of one case is that case (its stations once at each
// place): the same bounds, to the bit, as over two copies of the case.
TEST(Envelope, OfOneCaseIsThatCaseAsOverTwoCopiesOfIt) {
  StoreEnv env;
  Scheme one = portal();
  one.combinations.clear();
  one.cases.resize(1);
  Scheme twice = one;
  twice.cases.push_back(twice.cases[0]);
  const Analysis a = analyse(one, AnalysisOptions{1, true}, Progress{});
  const Analysis b = analyse(twice, AnalysisOptions{1, true}, Progress{});
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  ASSERT_EQ(b.results.diagnostics.outcome, AnalysisOutcome::solved);
  const Envelope e = envelopeOf(one, a.results);
  const Envelope f = envelopeOf(twice, b.results);
  auto bits = [](const CaseResults& c) {
    std::vector<double> v;
    for (const auto& u : c.displacements) v.insert(v.end(), u.begin(), u.end());
    v.insert(v.end(), c.reactions.begin(), c.reactions.end());
    for (const ElementForces& g : c.elements) {
      v.insert(v.end(), {g.n, g.q, g.m1, g.m2, g.m, g.n1, g.n2, g.q1, g.q2, g.mMax.x, g.mMax.value, g.mMin.x, g.mMin.value});
      for (const Station& st : g.stations) v.insert(v.end(), {st.x, st.n, st.q, st.m});
    }
    std::vector<uint64_t> out(v.size());
    std::memcpy(out.data(), v.data(), v.size() * sizeof(double));
    return out;
  };
  EXPECT_EQ(bits(e.min), bits(f.min));
  EXPECT_EQ(bits(e.max), bits(f.max));
  EXPECT_EQ(bits(e.min), bits(e.max));
  ASSERT_FALSE(e.min.elements[1].stations.empty());  // the loaded beam has its curve
}

// ------------------------------------------------------------------- JSON

TEST(LoadCaseJson, CarriesEveryCaseCombinationAndTheEnvelope) {
  StoreEnv env;
  const Scheme s = portal();
  const Analysis a = analyse(s, AnalysisOptions{1, true}, Progress{});
  ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved);
  const auto doc = nlohmann::ordered_json::parse(resultsJson(s, a.results, "solved"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "nodes", "elements", "supports", "analysis", "cases",
                                            "combinations", "envelope"}));
  ASSERT_EQ(doc["cases"].size(), 3u);
  for (const char* key : {"nodes", "elements", "supports"}) EXPECT_EQ(doc[key], doc["cases"][0][key]) << key;
  EXPECT_EQ(doc["analysis"], doc["cases"][0]["analysis"]);
  EXPECT_EQ(doc["cases"][2]["name"], "Ветер слева");
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(doc["cases"][at(c)]["nodes"][1]["ux"].get<double>(), a.results.cases[at(c)].displacements[1][0]);
    EXPECT_EQ(doc["cases"][at(c)]["analysis"]["equilibrium_residual"].get<double>(),
              a.results.diagnostics.caseResiduals[at(c)]);
  }
  EXPECT_EQ(doc["cases"][2]["supports"][4]["prescribed"].get<double>(), -0.5);
  ASSERT_EQ(doc["combinations"].size(), 3u);
  const CaseResults second = combinationResults(s, a.results, 2);
  EXPECT_EQ(doc["combinations"][1]["factors"], nlohmann::ordered_json::parse("[1.0, 0.0, 1.5]"));
  EXPECT_EQ(doc["combinations"][1]["elements"][1]["M"].get<double>(), second.elements[1].m);
  EXPECT_EQ(doc["combinations"][1]["elements"][1]["stations"].size(), second.elements[1].stations.size());
  const Envelope e = envelopeOf(s, a.results);
  EXPECT_EQ(doc["envelope"]["min"]["elements"][1]["stations"].size(), e.min.elements[1].stations.size());
  EXPECT_EQ(doc["envelope"]["max"]["nodes"][2]["uy"].get<double>(), e.max.displacements[2][1]);
  EXPECT_TRUE(doc["envelope"]["max"]["nodes"][2]["py"].is_null());
}

}  // namespace
