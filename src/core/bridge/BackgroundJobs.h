#pragma once
// Page commands whose work can take long (a command line that runs until
// its time limit) do it here rather than on the thread that dispatches the
// page's messages, so the window keeps answering meanwhile. The work runs on
// a worker thread; its result goes to `done` through the owner's post
// function, which on the host queues it to the GUI thread: replies to the
// page are still sent from that thread only.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brn::bridge {

class BackgroundJobs {
public:
  // Hands a task to the owner's thread; called from worker threads.
  using Post = std::function<void(std::function<void()> task)>;
  // The work; it should end soon once `stop` is requested.
  using Work = std::function<std::string(std::stop_token stop)>;
  // Gets the work's result on the owner's thread.
  using Done = std::function<void(std::string result)>;

  // Runs `done` in the context the work was queued in (on the host: the
  // page document that asked, so a result never reaches another page).
  using Scope = std::function<void(std::function<void()> done)>;
  // Called when work is queued; returns the scope its result will run in.
  using CaptureScope = std::function<Scope()>;

  static constexpr std::size_t kDefaultWorkers = 8;

  explicit BackgroundJobs(Post post, std::size_t maxWorkers = kDefaultWorkers, CaptureScope captureScope = {});
  // Requests every running work to stop, drops work not yet started and
  // waits for the workers. A result is posted only when its work ended
  // before the stop request.
  ~BackgroundJobs();

  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // Queues the work; it starts at once while fewer than maxWorkers works
  // are running, else when one of them ends. A work that throws posts
  // nothing: it is expected to turn its own errors into its result.
  void run(Work work, Done done);

private:
  void serve(const std::stop_token& stop);

  Post post_;
  std::size_t maxWorkers_;
  CaptureScope captureScope_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::pair<Work, Done>> queue_;
  std::size_t idle_ = 0;
  std::vector<std::jthread> workers_;
};

} // namespace brn::bridge
