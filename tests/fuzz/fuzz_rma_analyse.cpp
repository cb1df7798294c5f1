// A scheme file as read, analysed: whatever the file holds (hinges, nodes
// beyond the count, coinciding nodes, huge or tiny values), the analysis
// ends without a crash, and a scheme it calls solved has finite results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/report/notice_text.h"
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
    started = true;
  }
  if (size > 65536) return 0;
  const SchemeRead read = readSchemeText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.ok) return 0;
  // Through the status texts, as the window and the batch run it: every
  // notice is worded too.
  StatusHooks hooks;
  hooks.statusLine = noStatus;
  hooks.waitKey = enterKey;
  hooks.pollKeys = noPoll;
  const Analysis a = analyseWithStatus(read.scheme, AnalysisOptions{}, hooks);
  if (a.results.diagnostics.outcome != AnalysisOutcome::solved) return 0;
  const Scheme& s = read.scheme;
  FUZZ_CHECK(a.results.state == ResultsState::solved && a.results.cases.size() == s.cases.size());
  const CaseResults& c = a.results.cases[0];
  FUZZ_CHECK(c.displacements.size() == s.nodes.size() && c.elements.size() == s.elements.size() &&
             c.reactions.size() == s.supports.size());
  for (const auto& u : c.displacements)
    for (double v : u) FUZZ_CHECK(std::isfinite(static_cast<float>(v)));
  for (const ElementForces& f : c.elements)
    FUZZ_CHECK(std::isfinite(static_cast<float>(f.n)) && std::isfinite(static_cast<float>(f.q)) &&
               std::isfinite(static_cast<float>(f.m)));
  for (double r : c.reactions) FUZZ_CHECK(std::isfinite(static_cast<float>(r)));
  return 0;
}
