// frameplan: the batch analysis when asked for on the command line,
// otherwise the window program.
#include "frameplan/batch/batch.h"
#include "frameplan/app/main_program.h"
#include "frameplan/device/backend.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (batchDispatch(argc, argv, exitCode)) return exitCode;
#ifdef KALVORA_WINDOW_PROGRAM
  // Linked statically for the start-up of a batch run: a window is opened
  // by the same program linked dynamically, which can load the window module.
  WND_WINDOWPROGRAM = KALVORA_WINDOW_PROGRAM;
#else
  WND_MODULELOADER = WND_LOADMODULE;
#endif
  return frameplanMain(argc, argv);
}
