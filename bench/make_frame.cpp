// Writes the generated frame of `storeys` × `bays` (the one of the large
// scheme tests) as a .RMA file, for the benchmarks of large schemes:
//   bench_make_frame STOREYS BAYS OUT.RMA
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frameplan/analysis/results.h"
#include "frameplan/files/scheme_file.h"
#include "tests/large_schemes/generated_frame.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s STOREYS BAYS OUT.RMA\n", argv[0]);
    return 2;
  }
  const int storeys = std::atoi(argv[1]), bays = std::atoi(argv[2]);
  if (storeys < 1 || bays < 1) {
    std::fprintf(stderr, "%s: storeys and bays must be at least 1\n", argv[0]);
    return 2;
  }
  const Scheme s = generatedFrame(storeys, bays);
  if (capacityFault(s) != CapacityFault::none) {
    std::fprintf(stderr, "%s: %d nodes, %d elements: beyond the capacity\n", argv[0], s.nodeCount(), s.elementCount());
    return 2;
  }
  std::ofstream out(argv[3], std::ios::binary);
  if (!writeScheme(out, s.title, s, Results{})) {
    std::fprintf(stderr, "%s: %s not written\n", argv[0], argv[3]);
    return 4;
  }
  return 0;
}
