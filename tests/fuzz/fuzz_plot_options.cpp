// The batch's --diagrams letters: any text is taken exactly when it is a
// set of N, Q, M and D (either case, each once, at least one), and then sets
// those diagrams and no other; a refused text has a reason and changes
// nothing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frameplan/report/report_plot.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  PlotOptions o;
  o.axial = o.shear = o.deformed = true;
  o.moment = false;
  std::string error;
  const bool ok = parsePlotDiagrams(text, o, error);
  int seen[4] = {};
  bool letters = !text.empty();
  for (char c : text) {
    const char* at = nullptr;
    for (const char* k = "NQMD"; *k; ++k)
      if (std::toupper(static_cast<unsigned char>(c)) == *k && (c & 0x80) == 0) at = k;
    if (!at) letters = false;
    else ++seen[at - "NQMD"];
  }
  for (int s : seen) letters = letters && s <= 1;
  FUZZ_CHECK(ok == letters);
  if (ok) {
    FUZZ_CHECK(o.axial == (seen[0] == 1) && o.shear == (seen[1] == 1) && o.moment == (seen[2] == 1) &&
               o.deformed == (seen[3] == 1));
  } else {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(o.axial && o.shear && o.deformed && !o.moment);
  }
  return 0;
}
