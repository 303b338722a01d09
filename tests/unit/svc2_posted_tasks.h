#pragma once
// The owner's side of BackgroundJobs for tests: posted tasks wait here
// until the test runs them on its own thread, as the host's event loop
// would on the GUI thread.
#include "bridge/BackgroundJobs.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace brn::test {

class PostedTasks {
public:
  bridge::BackgroundJobs::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  // Runs the next posted task; false when none came within the wait.
  bool runNext(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_for(lock, wait, [this] { return !tasks_.empty(); })) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

} // namespace brn::test
