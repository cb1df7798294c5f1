// The bundled example schemes are written by our own writer from the frames
// below, analysed. This test rebuilds them and compares byte for byte;
// UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/internal_forces.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "tests/analysis/frames.h"

namespace {

void cantileverExample() {
  frames::cantilever(800, -500, 72000, 1000, 1000000);
  model.nodeX[1] = 100;
  model.nodeX[2] = 900;
  model.nodeY[1] = model.nodeY[2] = 500;
  model.title = std::string(" Консоль "_cp);
}

// Portal frame, fixed at the left foot, pinned at the right one, with a
// hinge where the beam meets the right column.
void portalExample() {
  frames::reset();
  addNode(model, 200, 100);
  addNode(model, 200, 700);
  addNode(model, 500, 700);
  addNode(model, 800, 700);
  addNode(model, 800, 100);
  addElement(model, 1, 2, 2000, 4000000);
  addElement(model, 2, 3, 2000, 4000000);
  addElement(model, 3, -4, 2000, 4000000);
  addElement(model, 5, 4, 2000, 4000000);
  frames::fix(1);
  addSupport(model, 5, 1);
  addSupport(model, 5, 2);
  model.nodalLoad[equationNumber(2, 1)] = 200;
  model.nodalLoad[equationNumber(3, 2)] = -1000;
  model.title = std::string(" Рама с шарниром "_cp);
}

// Warren truss: every bar hinged at both ends, so every node is also held in
// rotation (a truss node has no rotational stiffness).
void trussExample() {
  frames::reset();
  const float bottom[4] = {100, 350, 600, 850}, top[3] = {225, 475, 725};
  for (float x : bottom) addNode(model, x, 300);
  for (float x : top) addNode(model, x, 550);
  const int bars[][2] = {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {1, 5},
                         {5, 2}, {2, 6}, {6, 3}, {3, 7}, {7, 4}};
  for (auto [a, b] : bars) addElement(model, -a, -b, 500, 0);
  addSupport(model, 1, 1);
  addSupport(model, 1, 2);
  addSupport(model, 4, 2);
  for (int p = 1; p <= 7; ++p) addSupport(model, p, 3);
  for (int p = 5; p <= 7; ++p) model.nodalLoad[equationNumber(p, 2)] = -1000;
  model.title = std::string(" Ферма "_cp);
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Examples, AreAnalysedAndUpToDate) {
  frames::ScratchDir dir;
  ASSERT_TRUE(createStoreWithBlocks(380));
  const struct {
    const char* file;
    void (*build)();
  } cases[] = {{"cantilever.RMA", cantileverExample},
               {"portal_hinge.RMA", portalExample},
               {"truss.RMA", trussExample}};
  const bool update = std::getenv("UPDATE_GOLDENS") && std::string(std::getenv("UPDATE_GOLDENS")) == "1";
  for (const auto& c : cases) {
    c.build();
    ASSERT_EQ(runAnalysis(), AnalysisOutcome::solved) << c.file;
    std::ostringstream out;
    ASSERT_TRUE(writeScheme(out, model.title));
    const std::string path = std::string(KALVORA_SOURCE_DIR) + "/examples/" + c.file;
    if (update) {
      std::ofstream(path, std::ios::binary) << out.str();
      continue;
    }
    EXPECT_EQ(readFile(path), out.str()) << c.file << " is stale: run with UPDATE_GOLDENS=1";
  }
  // The results are what the schemes promise: the cantilever tip moves by
  // PL³/3EI, the portal's hinge carries no moment, the truss is symmetric.
  cantileverExample();
  runAnalysis();
  EXPECT_NEAR(model.nodalDisplacement[5], -500.0 * 800 * 800 * 800 / (3 * 72000.0 * 1e6), 1e-5);
  portalExample();
  runAnalysis();
  float m1, m2;
  elementEndMoments(3, m1, m2);
  EXPECT_GT(std::abs(m1), 1e5);
  EXPECT_NEAR(m2, 0, 1e-6 * std::abs(m1));  // zero up to float rounding
  trussExample();
  runAnalysis();
  EXPECT_NEAR(model.elementAxialForce[1], model.elementAxialForce[3], 1e-2);
  EXPECT_LT(model.elementAxialForce[4], 0);  // top chord in compression
  EXPECT_GT(model.elementAxialForce[2], 0);  // bottom chord in tension
  destroyStore();
}

}  // namespace
