#include "content/StoreFiller.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ExternalContentFiles.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace brn {
namespace {

// Base64 length of n bytes in 76-character lines separated by CR LF.
size_t base64Length(size_t n) {
  size_t chars = (n + 2) / 3 * 4;
  return chars + (chars ? (chars - 1) / 76 * 2 : 0);
}

// The calling thread's scheduling priority, lowered while the program
// starts. Raising it again needs a privilege most users lack; without it
// the thread stays low.
class ThreadPriority {
public:
  void lower() {
    if (lowered_) return;
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, id());
    if (errno != 0) return;
    if (::setpriority(PRIO_PROCESS, id(), std::min(now + 10, 19)) == 0) {
      original_ = now;
      lowered_ = true;
    }
  }
  void restore() {
    if (lowered_ && ::setpriority(PRIO_PROCESS, id(), original_) == 0) lowered_ = false;
    tried_ = true;
  }
  bool wantsRestore() const { return lowered_ && !tried_; }

private:
  static id_t id() { return id_t(::syscall(SYS_gettid)); }
  int original_ = 0;
  bool lowered_ = false;
  bool tried_ = false;
};

} // namespace

StoreFiller::StoreFiller(StoreContents& contents) : contents_(contents) {}

StoreFiller::~StoreFiller() { reset(); }

void StoreFiller::reset() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  progress_.notify_all();
  if (worker_.joinable()) worker_.join();
  archive_.close();
  std::lock_guard lock(m_);
  plan_.clear();
  archivePositions_ = 0;
  lastPosition_.clear();
  prepared_.clear();
  done_ = 0;
  positionWaiters_ = 0;
  password_.clear();
  running_ = stop_ = held_ = released_ = false;
  failure_.reset();
  whenDone_.clear();
  decryption_ = DecryptionCheck();
  externalLoaded_ = 0;
}

void StoreFiller::start(std::vector<FillPosition> plan, std::string password) {
  {
    std::lock_guard lock(m_);
    for (size_t i = 0; i < plan.size(); ++i) lastPosition_[text::toLower(plan[i].storeName)] = i;
    archivePositions_ = plan.size();
    plan_ = std::move(plan);
    password_ = std::move(password);
  }
  ensureWorker();
}

bool StoreFiller::addExternal(std::vector<FillPosition> files, std::string password) {
  {
    std::lock_guard lock(m_);
    if (failure_) return false;
    password_ = std::move(password);
    for (auto& pos : files) {
      lastPosition_[text::toLower(pos.storeName)] = plan_.size();
      plan_.push_back(std::move(pos));
    }
  }
  ensureWorker();
  return true;
}

void StoreFiller::deferNext(std::chrono::milliseconds atMost) {
  std::lock_guard lock(m_);
  deferral_ = atMost;
}

void StoreFiller::holdIfDeferred() {
  std::lock_guard lock(m_);
  if (deferral_.count() > 0) {
    held_ = true;
    released_ = false;
    heldUntil_ = std::chrono::steady_clock::now() + deferral_;
    deferral_ = std::chrono::milliseconds(0);
  }
}

void StoreFiller::release() {
  {
    std::lock_guard lock(m_);
    held_ = false;
    released_ = true;
  }
  progress_.notify_all();
}

bool StoreFiller::filling() const {
  std::lock_guard lock(m_);
  return fillingLocked();
}

std::optional<std::string> StoreFiller::failure() const {
  std::lock_guard lock(m_);
  return failure_;
}

void StoreFiller::waitUntilFilled() const {
  std::unique_lock lock(m_);
  if (worker_.joinable() && worker_.get_id() == std::this_thread::get_id()) return;
  released_ = true;
  if (held_) {
    held_ = false;
    progress_.notify_all();
  }
  progress_.wait(lock, [&] { return !running_ || !fillingLocked(); });
}

void StoreFiller::whenFilled(std::function<void(const std::string& failure)> done) {
  std::string failure;
  {
    std::lock_guard lock(m_);
    if (running_ || fillingLocked()) {
      whenDone_.push_back(std::move(done));
      return;
    }
    failure = failure_.value_or(std::string());
  }
  done(failure);
}

void StoreFiller::ensureWorker() {
  std::unique_lock lock(m_);
  if (running_ || !fillingLocked()) return;
  if (worker_.joinable()) {
    lock.unlock();
    worker_.join();
    lock.lock();
  }
  running_ = true;
  worker_ = std::thread([this] { run(); });
}

void StoreFiller::run() {
  // A pause before each entry, for the tests that ask for files while the
  // store is still being filled (BRENNIMAR_TEST_FILL_DELAY_MS).
  static const int delayMs = [] {
    const char* v = std::getenv("BRENNIMAR_TEST_FILL_DELAY_MS");
    return v ? std::clamp(std::atoi(v), 0, 10000) : 0;
  }();
  ThreadPriority priority;
  {
    std::unique_lock lock(m_);
    if (held_) {
      progress_.wait_until(lock, heldUntil_, [&] { return !held_ || stop_; });
      // Not released in time: the window and the browser are still
      // starting, and the filling gives way to them (a look-up reads what
      // it needs itself and does not wait for this thread).
      if (held_ && !stop_) priority.lower();
    }
    held_ = false;
  }
  std::vector<std::function<void(const std::string&)>> callbacks;
  std::string failure;
  for (;;) {
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    size_t p;
    bool lastOfPlan, lastOfArchive;
    FillPosition pos;
    std::shared_ptr<const StoreCollection::Entry> early;
    std::string password;
    {
      std::lock_guard lock(m_);
      if (stop_ || !fillingLocked()) {
        // Checked and given up under one lock, so that positions added
        // meanwhile find no worker and start one.
        running_ = false;
        prepared_.clear();
        if (!fillingLocked()) callbacks.swap(whenDone_);
        failure = failure_.value_or(std::string());
        break;
      }
      if (released_ && priority.wantsRestore()) priority.restore();
      p = done_;
      pos = plan_[p];
      lastOfPlan = p + 1 == plan_.size();
      lastOfArchive = p + 1 == archivePositions_;
      password = password_;
      if (auto it = prepared_.find(p); it != prepared_.end()) early = it->second;
    }
    try {
      storePosition(pos, early, password, lastOfPlan, lastOfArchive);
    } catch (const std::exception& e) {
      std::lock_guard lock(m_);
      failure_ = e.what();
      continue; // ends the loop above
    }
    bool notify;
    {
      std::lock_guard lock(m_);
      done_ = p + 1;
      prepared_.erase(p);
      // Waiting for the whole store is woken at the end only.
      notify = positionWaiters_ > 0;
    }
    if (notify) progress_.notify_all();
  }
  archive_.close();
  progress_.notify_all();
  for (auto& done : callbacks) done(failure);
}

void StoreFiller::storePosition(const FillPosition& pos, const std::shared_ptr<const StoreCollection::Entry>& early,
                                const std::string& password, bool lastOfPlan, bool lastOfArchive) {
  if (pos.external) {
    debuglog::write("Loading external encrypted file: " + pos.entryName + " -> " + pos.storeName);
    try {
      std::string bytes = readExternalFile(pos, password);
      const size_t n = bytes.size();
      if (contents_.add(pos.storeName, std::move(bytes)))
        debuglog::write("Loaded external text file: " + pos.storeName + " (" + std::to_string(n) + " bytes)");
      else
        debuglog::write("Loaded external binary file: " + pos.storeName + " (" + std::to_string(n) + " bytes)");
      ++externalLoaded_;
    } catch (const std::exception& e) {
      debuglog::write("ERROR: Failed to decrypt external file " + pos.entryName + ": " + e.what());
    }
    if (lastOfPlan) {
      debuglog::write("Loaded " + std::to_string(externalLoaded_) + " external encrypted files");
      externalLoaded_ = 0;
    }
    return;
  }
  if (pos.encrypted) debuglog::write("Processing encrypted file: " + pos.entryName + " -> " + pos.storeName);
  std::string bytes;
  if (early) bytes = early->bytes;
  else if (auto read = archive_.read(pos, password)) bytes = std::move(*read);
  else throw std::runtime_error("The archive was closed while it was read");
  if (pos.encrypted) decryption_.add(pos.storeName, bytes);
  const size_t n = bytes.size();
  const bool isText = contents_.add(pos.storeName, std::move(bytes));
  if (pos.encrypted)
    debuglog::write((isText ? "Decrypted text file: " : "Decrypted binary file: ") + pos.entryName + " -> " +
                    pos.storeName + " (" + std::to_string(n) +
                    (isText ? " bytes)" : " bytes, Base64: " + std::to_string(base64Length(n)) + " chars)"));
  else
    debuglog::write((isText ? "Loaded text file: " : "Loaded binary file: ") + pos.storeName + " (" +
                    std::to_string(n) +
                    (isText ? " bytes)" : " bytes,  Base64: " + std::to_string(base64Length(n)) + " chars)"));
  if (lastOfArchive) {
    archive_.close();
    if (decryption_.contentPasswordWrong()) {
      contents_.clear();
      throw std::runtime_error("The packaged content cannot be decrypted: the content password of the settings "
                               "does not fit the archive (wrong password, or the settings or the archive are "
                               "damaged)");
    }
    debuglog::write("Successfully loaded " + std::to_string(contents_.textCount()) + " text files and " +
                    std::to_string(contents_.binaryCount()) + " binary files to memory VFS");
  }
}

StoreHit StoreFiller::decide(const std::string& key) const {
  size_t p;
  FillPosition pos;
  std::string password;
  std::shared_ptr<const StoreCollection::Entry> early;
  {
    std::unique_lock lock(m_);
    auto last = lastPosition_.find(key);
    if (last == lastPosition_.end() || !fillingLocked() || done_ > last->second) return {};
    p = last->second;
    pos = plan_[p];
    if (pos.external) {
      // External files are few and read in their turn.
      held_ = false;
      ++positionWaiters_;
      progress_.notify_all();
      progress_.wait(lock, [&] { return done_ > p || !fillingLocked() || !running_; });
      --positionWaiters_;
      return {};
    }
    password = password_;
    if (auto it = prepared_.find(p); it != prepared_.end()) early = it->second;
  }
  if (!early) {
    // The entry that decides this name is read now, ahead of the filling.
    std::optional<std::string> bytes;
    try {
      bytes = archive_.read(pos, password);
    } catch (const std::exception&) {
      std::unique_lock lock(m_);
      if (done_ > p) return {}; // the filling stored it meanwhile
      throw;
    }
    if (!bytes) return {}; // the filling has ended meanwhile
    auto entry = std::make_shared<StoreCollection::Entry>(StoreCollection::Entry{pos.storeName, std::move(*bytes)});
    std::lock_guard lock(m_);
    if (done_ > p) return {};
    early = prepared_.emplace(p, std::move(entry)).first->second;
  }
  StoreHit hit;
  hit.held = early;
  // Stored empty, the name is absent; otherwise it lies where its bytes put it.
  if (!early->bytes.empty()) {
    hit.entry = early.get();
    hit.binary = !text::isStoredAsText(early->bytes);
  }
  return hit;
}

} // namespace brn
