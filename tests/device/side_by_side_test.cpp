// The threads a drawing shares its work with: every job done once, the
// first on the calling thread, the others on threads that take no signal.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "frameplan/device/side_by_side.h"

namespace {

TEST(SideBySide, EveryJobOnceTheFirstOnTheCallingThread) {
  for (unsigned count : {1u, 2u, 5u, 8u, 3u, 12u}) {
    std::vector<std::atomic<int>> done(count);
    std::mutex m;
    std::set<std::thread::id> threads;
    std::thread::id first;
    runSideBySide(count, [&](unsigned k) {
      ++done[k];
      const std::lock_guard<std::mutex> lock(m);
      threads.insert(std::this_thread::get_id());
      if (k == 0) first = std::this_thread::get_id();
    });
    for (unsigned k = 0; k < count; ++k) EXPECT_EQ(done[k], 1) << "count " << count << " job " << k;
    EXPECT_EQ(first, std::this_thread::get_id()) << "count " << count;
    EXPECT_LE(threads.size(), count);
    if (count > 1) {
      EXPECT_GT(threads.size(), 1u) << "count " << count;
    }
  }
  EXPECT_GE(sideBySideThreads(), 1u);
  EXPECT_LE(sideBySideThreads(), 16u);
}

TEST(SideBySide, TheThreadsTakeNoSignal) {
  std::atomic<int> open{0}, checked{0};
  runSideBySide(4, [&](unsigned k) {
    if (k == 0) return;
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) open += sigismember(&now, sig) ? 0 : 1;
    ++checked;
  });
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(open, 0);
  // The calling thread's own mask is left as it was.
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGTERM));
}

}  // namespace
