// frameplan: the batch analysis when asked for on the command line,
// otherwise the window program.
#include <cstdio>

#include "frameplan/app/batch.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (batchDispatch(argc, argv, exitCode)) return exitCode;
  std::fputs("frameplan: the window program is not built yet; use --analyse FILE.RMA\n", stderr);
  return 2;
}
