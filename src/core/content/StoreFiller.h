#pragma once
// The store's background filling: one thread inflates, decrypts and stores
// the archive's entries in archive order, followed by the external files.
// Look-ups may come at any time: one waits only for the entries that decide
// its answer (a needed entry the thread has not reached yet is read by the
// look-up itself), so every answer is the one the filled store gives.
#include "content/DecryptionCheck.h"
#include "content/StoreArchive.h"
#include "content/StoreCollection.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace brn {

class StoreFiller {
public:
  explicit StoreFiller(StoreContents& contents);
  ~StoreFiller();
  StoreFiller(const StoreFiller&) = delete;
  StoreFiller& operator=(const StoreFiller&) = delete;

  // The archive the entries are read from; open it, then start().
  StoreArchive& archive() { return archive_; }
  // Fills the contents with the archive's entries of `plan` (not empty), in
  // the background.
  void start(std::vector<FillPosition> plan, std::string password);
  // Adds external files after the archive's entries; false (and nothing
  // added) when the filling has already failed.
  bool addExternal(std::vector<FillPosition> files, std::string password);

  // A program's start: the filling of the next start() waits until
  // release(), or `atMost` after holdIfDeferred(), so that it does not take
  // the processor from the window and the browser starting beside it. When
  // the time runs out first, the start is still going on: the filling runs
  // at a lower priority until released.
  void deferNext(std::chrono::milliseconds atMost);
  void holdIfDeferred();
  void release();

  // Waits until everything is stored (or the filling failed); releases a
  // held filling.
  void waitUntilFilled() const;
  std::optional<std::string> failure() const;
  void whenFilled(std::function<void(const std::string& failure)> done);
  // Entries are still to be stored.
  bool filling() const;

  // While filling: the answer for `key` (a lower-case name) of the entry
  // that decides it, read now if the thread has not reached it. A hit with
  // `held` set is that answer (no `entry` when the name ends up absent); an
  // empty one means the stored collections decide. An entry found damaged
  // throws std::runtime_error.
  StoreHit decide(const std::string& key) const;

  // Stops a running filling; the filler is as new afterwards (the contents
  // are left as they are).
  void reset();

private:
  void ensureWorker();
  void run();
  // Stores one position (read early by a look-up when `early` is set);
  // throws what ends the filling with a failure.
  void storePosition(const FillPosition& pos, const std::shared_ptr<const StoreCollection::Entry>& early,
                     const std::string& password, bool lastOfPlan, bool lastOfArchive);
  bool fillingLocked() const { return done_ < plan_.size() && !failure_; }

  StoreContents& contents_;
  mutable StoreArchive archive_; // look-ups read entries early

  // Guards the members below, down to the filling thread's own state.
  mutable std::mutex m_;
  mutable std::condition_variable progress_;
  std::vector<FillPosition> plan_;
  size_t archivePositions_ = 0;                          // the archive's entries come first
  std::unordered_map<std::string, size_t> lastPosition_; // lower-case store name → last position naming it
  mutable std::map<size_t, std::shared_ptr<const StoreCollection::Entry>> prepared_; // read early by a look-up
  size_t done_ = 0;                                      // positions stored, in order
  mutable size_t positionWaiters_ = 0;                   // look-ups waiting for one position
  std::string password_;
  bool running_ = false;
  bool stop_ = false;
  std::chrono::milliseconds deferral_{0}; // for the next start
  mutable bool held_ = false;             // the filling waits until heldUntil_
  mutable bool released_ = false;         // the program's start is over, or someone needs everything
  std::chrono::steady_clock::time_point heldUntil_;
  std::optional<std::string> failure_;
  std::vector<std::function<void(const std::string&)>> whenDone_;
  std::thread worker_;
  // The filling thread's own state.
  DecryptionCheck decryption_;
  size_t externalLoaded_ = 0;
};

} // namespace brn
