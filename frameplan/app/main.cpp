// frameplan: the batch analysis when asked for on the command line,
// otherwise the window program.
#include "frameplan/app/batch.h"
#include "frameplan/app/main_program.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (batchDispatch(argc, argv, exitCode)) return exitCode;
  return frameplanMain(argc, argv);
}
