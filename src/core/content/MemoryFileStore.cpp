/*
 * Joins the archive reader, the filling thread and the look-up rules around one pair of
 * collections. A load empties the store, opens the archive on the filler, turns its directory into
 * a plan and hands plan and password over; reads then go through StoreLookup or wait for the
 * filling to end. The password is handed over when a fill starts, so it has to be set before the
 * load. External files have to be added after the load, because a load clears the store first.
 */
#include "content/MemoryFileStore.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/OverlayLocator.h"
#include "content/StoreFiller.h"
#include "content/StoreLookup.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brn {

std::string contentPasswordFor(const std::string& contentHash, const std::string& guid) {
  // Only the test trims: " ab " is returned with its blanks, while "   " gives the GUID.
  return text::trim(contentHash).empty() ? guid : contentHash;
}

MemoryFileStore::MemoryFileStore() : filler_(std::make_unique<StoreFiller>(contents_)) {}

// Ends the filling while the collections it writes to still exist.
MemoryFileStore::~MemoryFileStore() { filler_->reset(); }

// The new store builds its own filler, because a filler is tied to the collections it was made
// with and cannot be handed over.
MemoryFileStore::MemoryFileStore(MemoryFileStore&& other) noexcept
    : filler_(std::make_unique<StoreFiller>(contents_)) {
  *this = std::move(other);
}

MemoryFileStore& MemoryFileStore::operator=(MemoryFileStore&& other) noexcept {
  if (this == &other) return *this;
  // Both fillers must be at rest before the collections change hands, or a thread could write to
  // them during the move. Only contents and password move; each store keeps its own filler, so a
  // failure held by the other one does not come along.
  other.waitUntilFilled();
  other.filler_->reset();
  filler_->reset();
  contents_.takeFrom(other.contents_);
  contentPassword_ = std::move(other.contentPassword_);
  return *this;
}

void MemoryFileStore::clear() {
  // The filling stops first; a thread still running could add entries after the clearing.
  filler_->reset();
  contents_.clear();
}

bool MemoryFileStore::add(std::string name, std::string bytes) { return contents_.add(std::move(name), std::move(bytes)); }

bool MemoryFileStore::LoadZipFromExe(const std::string& exePath,
                                     const std::function<void(const std::string&)>& showMessage) {
  // Cleared before any check, so a refused load leaves an empty store and not the previous
  // contents.
  clear();
  debuglog::console("Loading zip from exe file: " + exePath);
  std::error_code ec;
  if (!fs::exists(exePath, ec)) {
    const std::string cwd = fs::current_path(ec).string();
    debuglog::write("ERROR: Exe file not found: " + exePath);
    debuglog::write("Current directory: " + cwd);
    if (showMessage) showMessage("Exe file not found: " + exePath + "\r\nCurrent dir: " + cwd);
    return false;
  }
  OverlayRange overlay;
  if (!FindAppendedZip(exePath, overlay)) {
    debuglog::write("ERROR: Failed to extract appended zip from: " + exePath);
    if (showMessage) showMessage("Failed to extract appended zip from: " + exePath);
    return false;
  }
  // The archive is read where it lies: a window of the executable file,
  // read entry by entry.
  filler_->archive().openFileWindow(exePath, overlay.offset, overlay.size);
  // Has to come before startFill, so that a delay asked for through deferFilling is in place when
  // the thread starts.
  filler_->holdIfDeferred();
  startFill();
  return true;
}

void MemoryFileStore::loadZipFromBuffer(std::string archive) {
  clear();
  filler_->archive().openBuffer(std::move(archive));
  startFill();
  // Filling takes the same path as for an executable, but the wait lets a failure be thrown here
  // on the caller's thread.
  waitUntilFilled();
  if (auto failure = fillFailure()) throw std::runtime_error(*failure);
}

void MemoryFileStore::startFill() {
  std::vector<FillPosition> plan;
  try {
    plan = filler_->archive().plan();
  } catch (...) {
    // The archive is closed before the error goes on, so a refused one is not kept open.
    filler_->archive().close();
    throw;
  }
  if (plan.empty()) {
    filler_->archive().close();
    debuglog::write("Successfully loaded 0 text files and 0 binary files to memory VFS");
    return;
  }
  filler_->start(std::move(plan), contentPassword_);
}

void MemoryFileStore::LoadExternalEncryptedFiles(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    debuglog::write("LoadExternalEncryptedFiles: Directory not found: " + folder);
    return;
  }
  debuglog::write("Scanning for external encrypted (.mdvn) files in: " + folder);
  // The names are found now; the files are read after the archive's entries.
  std::vector<FillPosition> found = findExternalFiles(folder);
  // Noted now because the next line moves the list away.
  const bool none = found.empty();
  if (!filler_->addExternal(std::move(found), contentPassword_)) return;
  if (none) debuglog::write("Loaded 0 external encrypted files");
}

void MemoryFileStore::deferFilling(std::chrono::milliseconds atMost) { filler_->deferNext(atMost); }

void MemoryFileStore::releaseFilling() { filler_->release(); }

void MemoryFileStore::waitUntilFilled() const { filler_->waitUntilFilled(); }

std::optional<std::string> MemoryFileStore::fillFailure() const { return filler_->failure(); }

void MemoryFileStore::whenFilled(std::function<void(const std::string& failure)> done) {
  filler_->whenFilled(std::move(done));
}

size_t MemoryFileStore::textCount() const { return contents_.textCount(); }

size_t MemoryFileStore::binaryCount() const { return contents_.binaryCount(); }

// The reference points into this store, so do not keep it across a clear, a load or a move.
const StoreCollection& MemoryFileStore::textFiles() const {
  waitUntilFilled();
  return contents_.text();
}

const StoreCollection& MemoryFileStore::binaryFiles() const {
  waitUntilFilled();
  return contents_.binary();
}

StoreHit MemoryFileStore::lookup(std::string_view name) const { return StoreLookup(contents_, *filler_).find(name); }

std::string MemoryFileStore::GetMemoryFileContent(std::string_view AFileName) const {
  debuglog::console("GetMemoryFileContent: Looking for \"" + std::string(AFileName) + "\" (Text: " +
                    std::to_string(textCount()) + " files, Binary: " + std::to_string(binaryCount()) + " files)");
  // An empty result can mean no match or an empty text file; GetMemoryFileStream tells them apart
  // and leaves binary bytes unencoded.
  StoreHit hit = lookup(AFileName);
  if (!hit) return {};
  return hit.binary ? text::base64Encode(hit.entry->bytes) : hit.entry->bytes;
}

std::optional<std::string> MemoryFileStore::GetMemoryFileStream(std::string_view AFileName) const {
  StoreHit hit = lookup(AFileName);
  if (!hit) return std::nullopt;
  return hit.entry->bytes;
}

bool MemoryFileStore::isBinaryName(std::string_view name) const {
  // Waits for the whole store, since a half-filled collection could deny a name that is still to
  // come.
  waitUntilFilled();
  return StoreLookup(contents_, *filler_).isBinaryName(name);
}

} // namespace brn
