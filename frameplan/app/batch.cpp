#include "frameplan/app/batch.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: frameplan [OPTION]\n"
    "       frameplan --analyse IN.RMA [-o OUT.RMA]\n";

}  // namespace

bool batchDispatch(int argc, char** argv, int& exitCode) {
  if (argc < 2) return false;
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
    std::fputs(kUsage, stdout);
    exitCode = 0;
    return true;
  }
  if (std::strcmp(a, "--version") == 0) {
    std::fputs("frameplan 2.1\n", stdout);
    exitCode = 0;
    return true;
  }
  if (std::strcmp(a, "--analyse") == 0 || std::strcmp(a, "--analyze") == 0) {
    std::fputs("frameplan: batch analysis is being built; try again later\n", stderr);
    exitCode = 2;
    return true;
  }
  return false;
}
