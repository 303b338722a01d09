#include "bridge/BackgroundJobs.h"

namespace brn::bridge {

BackgroundJobs::BackgroundJobs(Post post, std::size_t maxWorkers, CaptureScope captureScope)
    : post_(std::move(post)), maxWorkers_(maxWorkers == 0 ? 1 : maxWorkers), captureScope_(std::move(captureScope)) {}

BackgroundJobs::~BackgroundJobs() {
  // All stop at once, so the wait is for the slowest, not for their sum.
  for (auto& worker : workers_) worker.request_stop();
  for (auto& worker : workers_) worker.join();
}

void BackgroundJobs::run(Work work, Done done) {
  if (captureScope_) {
    done = [scope = captureScope_(), done = std::move(done)](std::string result) mutable {
      scope([&done, &result] { done(std::move(result)); });
    };
  }
  std::lock_guard lock(mutex_);
  queue_.emplace_back(std::move(work), std::move(done));
  // Idle workers take queued work first; a new one starts only for work
  // that none of them will pick up.
  if (queue_.size() > idle_ && workers_.size() < maxWorkers_)
    workers_.emplace_back([this](std::stop_token stop) { serve(stop); });
  else
    wake_.notify_one();
}

void BackgroundJobs::serve(const std::stop_token& stop) {
  for (;;) {
    std::pair<Work, Done> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      const bool got = wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      --idle_;
      if (!got || stop.stop_requested()) return; // queued work is dropped
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::string result;
    try {
      result = job.first(stop);
    } catch (...) {
      continue;
    }
    if (stop.stop_requested()) return;
    post_([done = std::move(job.second), result = std::move(result)]() mutable { done(std::move(result)); });
  }
}

} // namespace brn::bridge
