// The bundled example schemes are written by our own writer from the frames
// below, analysed. This test rebuilds them and compares byte for byte;
// UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/results.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "tests/analysis/frames.h"

namespace {

Scheme cantileverExample() {
  Scheme s = frames::cantilever(800, -500, 72000, 1000, 1000000);
  s.node(1) = Node{100, 500};
  s.node(2) = Node{900, 500};
  s.title = std::string(" Консоль "_cp);
  return s;
}

// Portal frame, fixed at the left foot, pinned at the right one, with a
// hinge where the beam meets the right column.
Scheme portalExample() {
  Scheme s = frames::fresh();
  addNode(s, 200, 100);
  addNode(s, 200, 700);
  addNode(s, 500, 700);
  addNode(s, 800, 700);
  addNode(s, 800, 100);
  addElement(s, 1, 2, 2000, 4000000);
  addElement(s, 2, 3, 2000, 4000000);
  addElement(s, 3, -4, 2000, 4000000);
  addElement(s, 5, 4, 2000, 4000000);
  frames::fix(s, 1);
  addSupport(s, 5, 1);
  addSupport(s, 5, 2);
  frames::load(s, 2, 1) = 200;
  frames::load(s, 3, 2) = -1000;
  s.title = std::string(" Рама с шарниром "_cp);
  return s;
}

// Warren truss: every bar hinged at both ends, so every node is also held in
// rotation (a truss node has no rotational stiffness).
Scheme trussExample() {
  Scheme s = frames::fresh();
  const float bottom[4] = {100, 350, 600, 850}, top[3] = {225, 475, 725};
  for (float x : bottom) addNode(s, x, 300);
  for (float x : top) addNode(s, x, 550);
  const int bars[][2] = {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {1, 5},
                         {5, 2}, {2, 6}, {6, 3}, {3, 7}, {7, 4}};
  for (auto [a, b] : bars) addElement(s, -a, -b, 500, 0);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 4, 2);
  for (int p = 1; p <= 7; ++p) addSupport(s, p, 3);
  for (int p = 5; p <= 7; ++p) frames::load(s, p, 2) = -1000;
  s.title = std::string(" Ферма "_cp);
  return s;
}

// The analysis as the batch runs it, without status texts.
Analysis analysed(const Scheme& s) { return analyse(s, AnalysisOptions{}, Progress{}); }

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Examples, AreAnalysedAndUpToDate) {
  frames::ScratchDir dir;
  ASSERT_TRUE(createStoreWithBlocks(380));
  const struct {
    const char* file;
    Scheme (*build)();
  } cases[] = {{"cantilever.RMA", cantileverExample},
               {"portal_hinge.RMA", portalExample},
               {"truss.RMA", trussExample}};
  const bool update = std::getenv("UPDATE_GOLDENS") && std::string(std::getenv("UPDATE_GOLDENS")) == "1";
  for (const auto& c : cases) {
    Scheme s = c.build();
    Analysis a = analysed(s);
    ASSERT_EQ(a.results.diagnostics.outcome, AnalysisOutcome::solved) << c.file;
    // As the analysis command leaves the scheme before it is saved.
    settleMaterials(s);
    std::ostringstream out;
    ASSERT_TRUE(writeScheme(out, s.title, s, a.results));
    const std::string path = std::string(KALVORA_SOURCE_DIR) + "/examples/" + c.file;
    if (update) {
      std::ofstream(path, std::ios::binary) << out.str();
      continue;
    }
    EXPECT_EQ(readFile(path), out.str()) << c.file << " is stale: run with UPDATE_GOLDENS=1";
  }
  // The results are what the schemes promise: the cantilever tip moves by
  // PL³/3EI, the portal's hinge carries no moment, the truss is symmetric.
  const Scheme cantilever = cantileverExample();
  const CaseResults tip = caseResultsFor(analysed(cantilever).results, cantilever, 1);
  EXPECT_NEAR(static_cast<float>(tip.displacements[1][1]), -500.0 * 800 * 800 * 800 / (3 * 72000.0 * 1e6), 1e-5);
  const Scheme portal = portalExample();
  const CaseResults hinge = caseResultsFor(analysed(portal).results, portal, 1);
  const float m1 = static_cast<float>(hinge.elements[2].m1), m2 = static_cast<float>(hinge.elements[2].m2);
  EXPECT_GT(std::abs(m1), 1e5);
  EXPECT_NEAR(m2, 0, 1e-6 * std::abs(m1));  // zero up to float rounding
  const Scheme truss = trussExample();
  const CaseResults bars = caseResultsFor(analysed(truss).results, truss, 1);
  auto axial = [&bars](int e) { return static_cast<float>(bars.elements[static_cast<std::size_t>(e - 1)].n); };
  EXPECT_NEAR(axial(1), axial(3), 1e-2);
  EXPECT_LT(axial(4), 0);  // top chord in compression
  EXPECT_GT(axial(2), 0);  // bottom chord in tension
  destroyStore();
}

}  // namespace
