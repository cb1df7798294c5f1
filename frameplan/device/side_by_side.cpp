#include "frameplan/device/side_by_side.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Every signal held back in this thread while it lives; a thread started
// meanwhile keeps them held back for good.
struct SignalsHeld {
  sigset_t before;
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void run(unsigned count, const std::function<void(unsigned)>& job) {
    std::lock_guard<std::mutex> one(calls_);
    if (count <= 1) {
      if (count == 1) job(0);
      return;
    }
    unsigned helpers = 0;  // jobs 1 .. helpers go to the threads, the rest stay here
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (workers_.size() + 1 < count) {
        // A drawing's thread takes no signal sent to the program: those go
        // to the threads that expect them (one that holds them back while
        // it registers a temporary file relies on no other taking them).
        const SignalsHeld held;
        try {
          const auto index = static_cast<unsigned>(workers_.size()) + 1;
          workers_.emplace_back([this, index] { work(index); });
        } catch (const std::system_error&) {
          break;  // no more threads to be had: the calling thread does the rest
        }
      }
      helpers = std::min(count - 1, static_cast<unsigned>(workers_.size()));
      job_ = &job;
      count_ = helpers + 1;
      left_ = helpers;
      ++round_;
    }
    wake_.notify_all();
    job(0);
    for (unsigned k = helpers + 1; k < count; ++k) job(k);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return left_ == 0; });
    job_ = nullptr;
  }

 private:
  void work(unsigned index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      if (index >= count_) continue;
      const std::function<void(unsigned)>* job = job_;
      lock.unlock();
      (*job)(index);
      lock.lock();
      if (--left_ == 0) done_.notify_one();
    }
  }

  std::mutex calls_, mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(unsigned)>* job_ = nullptr;
  unsigned count_ = 0, left_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void runSideBySide(unsigned count, const std::function<void(unsigned)>& job) { pool().run(count, job); }

unsigned sideBySideThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }
