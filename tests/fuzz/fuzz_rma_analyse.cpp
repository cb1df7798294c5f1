// A scheme file as read, analysed: whatever the file holds (hinges, nodes
// beyond the count, coinciding nodes, huge or tiny values), the analysis
// ends without a crash, and a scheme it calls solved has finite results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/model/frame_model.h"
#include "frameplan/files/scheme_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void noStatus(int16_t, const std::string&) {}
uint8_t enterKey() { return 13; }
void noPoll() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    // Room for the largest scheme in memory (the overflow file is still
    // made in the current directory, as by the program).
    FUZZ_CHECK(createStoreWithBlocks(200));
    std::atexit(destroyStore);  // closes the overflow file
    analysisHooks.statusLine = noStatus;
    analysisHooks.waitKey = enterKey;
    analysisHooks.pollKeys = noPoll;
    started = true;
  }
  if (size > 65536) return 0;
  model = FrameModel{};
  setModelDefaults();
  model.maxNodes = kMaxNodes;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  if (!readScheme(in).ok) return 0;
  const AnalysisOutcome outcome = runAnalysis();
  if (outcome != AnalysisOutcome::solved) return 0;
  for (int i = 1; i <= model.equationCount; ++i) FUZZ_CHECK(std::isfinite(model.nodalDisplacement[i]));
  for (int e = 1; e <= model.elementCount; ++e)
    FUZZ_CHECK(std::isfinite(model.elementAxialForce[e]) && std::isfinite(model.elementShearForce[e]) &&
               std::isfinite(model.elementMidMoment[e]));
  for (int s = 1; s <= model.supportCount; ++s) FUZZ_CHECK(std::isfinite(model.supportReaction[s]));
  return 0;
}
