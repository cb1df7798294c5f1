#include "frameplan/device/side_by_side.h"

#include <algorithm>
#include <thread>

#include "frameplan/common/helper_threads.h"

void runSideBySide(unsigned count, const std::function<void(unsigned)>& job) {
  if (count == 0) return;
  // Jobs 0 .. took run side by side; those no thread could be had for
  // follow on the calling thread.
  const int took = shareWork(static_cast<int>(count) - 1, [&](int k) { job(static_cast<unsigned>(k)); });
  for (unsigned k = static_cast<unsigned>(took) + 1; k < count; ++k) job(k);
}

unsigned sideBySideThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 16u); }
