#include "frameplan/common/helper_threads.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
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

class HelperThreads {
 public:
  int share(int helpers, const std::function<void(int)>& task) {
    const std::lock_guard<std::mutex> oneAtATime(sharing_);
    std::unique_lock<std::mutex> lock(mutex_);
    while (static_cast<int>(threads_.size()) < helpers) {
      // A helper takes no signal sent to the program: those go to the
      // threads that expect them (a thread that holds them back while it
      // registers a temporary file relies on no other taking them).
      const SignalsHeld held;
      try {
        const int index = static_cast<int>(threads_.size()) + 1;
        threads_.emplace_back([this, index] { serve(index); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those there are do the rest
      }
    }
    taking_ = std::min(helpers, static_cast<int>(threads_.size()));
    running_ = taking_;
    task_ = &task;
    thrown_ = nullptr;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    std::exception_ptr own;
    try {
      task(0);
    } catch (...) {
      own = std::current_exception();
    }
    lock.lock();
    finished_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
    if (!own) own = thrown_;
    thrown_ = nullptr;
    const int took = taking_;
    lock.unlock();
    if (own) std::rethrow_exception(own);
    return took;
  }

 private:
  // Helper `index` (from 1): takes part in every share that wants as many.
  void serve(int index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (index > taking_) continue;
      const std::function<void(int)>* task = task_;
      lock.unlock();
      std::exception_ptr thrown;
      try {
        (*task)(index);
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown && !thrown_) thrown_ = thrown;
      if (--running_ == 0) finished_.notify_one();
    }
  }

  std::mutex sharing_;  // one share at a time
  std::mutex mutex_;    // the fields below
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  uint64_t generation_ = 0;  // one more for every share
  int taking_ = 0;           // the helpers that take part in the current share
  int running_ = 0;          // of those, the ones not yet returned
  const std::function<void(int)>* task_ = nullptr;
  std::exception_ptr thrown_;
};

}  // namespace

int shareWork(int helpers, const std::function<void(int)>& task) {
  if (helpers <= 0) {
    task(0);
    return 0;
  }
  // Never destroyed: its threads sleep until the program ends.
  static HelperThreads* const threads = new HelperThreads;
  return threads->share(helpers, task);
}
