#pragma once
// The in-memory file store: every packaged file, decrypted, held in memory
// for the whole run. Text files (valid UTF-8) and binary files live in two
// ordered collections whose names compare without regard to case. Content
// is kept as raw bytes; the Base64 form of a binary file is produced only
// for callers that ask for content as text.
#include "content/ExternalContentFiles.h"
#include "content/StoreArchive.h"
#include "content/StoreCollection.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brn {

class StoreFiller;

// Filling: the archive is read where it lies in the executable (never
// copied whole). LoadZipFromExe reads the archive's directory, checks every
// entry's recorded sizes and returns; a background thread then inflates,
// decrypts and stores the entries in archive order, followed by the external
// files. Look-ups may come at any time: one waits only for the entries that
// decide its answer (a needed entry the thread has not reached yet is read
// by the look-up itself), so every answer is the one the filled store gives.
//
// The jobs live in their own classes: StoreCollection / StoreContents (the
// name collections), StoreArchive and ExternalContentFiles (reading and
// checking what is stored), StoreFiller (the filling thread), StoreLookup
// (the look-up rules); this class puts them together.
class MemoryFileStore {
public:
  MemoryFileStore();
  ~MemoryFileStore();
  // A store moves only once its filling has ended (the move waits for it).
  MemoryFileStore(MemoryFileStore&& other) noexcept;
  MemoryFileStore& operator=(MemoryFileStore&& other) noexcept;

  // Starts filling the store from the archive appended to the executable.
  // Problems the user must see are handed to `showMessage`; returns false
  // when the store stays empty for such a reason. An archive that cannot be
  // opened, or whose recorded sizes are damaged, is thrown to the caller;
  // damage found while the entries are read ends the filling with a failure
  // (see fillFailure and whenFilled).
  bool LoadZipFromExe(const std::string& exePath, const std::function<void(const std::string&)>& showMessage);
  // Fills the store from an archive held in memory, and waits for it. Throws
  // std::runtime_error for an archive that cannot be opened or read, and for
  // one that is damaged: an entry whose recorded sizes do not fit the
  // archive or the limits above, or whose data differs from them. The
  // message names the entry and ends with "the archive is damaged".
  void loadZipFromBuffer(std::string archive);
  // Adds the external encrypted files (*.mdvn) found under the folder, after
  // the archive's entries. A file that cannot be read (not a regular file,
  // larger than kMaxExternalFileBytes) or decrypted is skipped with an error
  // line.
  void LoadExternalEncryptedFiles(const std::string& folder);

  // Waits until everything the store was asked to load is in it (or the
  // filling failed).
  void waitUntilFilled() const;
  // Why the filling failed; none while it runs or when it succeeded.
  std::optional<std::string> fillFailure() const;
  // Calls `done` once with the failure ("" on success) when the filling
  // ends: on the filling thread, or at once when it is not running.
  void whenFilled(std::function<void(const std::string& failure)> done);
  // A program's start: the filling of the next LoadZipFromExe waits until
  // releaseFilling, or `atMost` after its start, so that it does not take
  // the processor from the window and the browser starting beside it.
  // Look-ups read what they need themselves meanwhile; anything that must
  // wait for the whole store releases the filling at once.
  void deferFilling(std::chrono::milliseconds atMost);
  void releaseFilling();
  // Entries in each collection now (the filling may still add some).
  size_t textCount() const;
  size_t binaryCount() const;

  // The four look-up steps: direct text, direct binary, normalized ("/" → "\")
  // text then binary, partial match among text names (case-sensitive). The
  // empty name finds nothing (every name would contain it). While the store
  // is filled, an entry found damaged throws std::runtime_error.
  StoreHit lookup(std::string_view name) const;
  // The stored content: text, or the Base64 form (76-character lines, CR LF)
  // of a binary entry; empty when nothing matches.
  std::string GetMemoryFileContent(std::string_view AFileName) const;
  // The file's bytes; none when nothing matches.
  std::optional<std::string> GetMemoryFileStream(std::string_view AFileName) const;
  // True when the binary collection holds the name or its "/"-to-"\" form.
  bool isBinaryName(std::string_view name) const;

  void setContentPassword(std::string password) { contentPassword_ = std::move(password); }
  const std::string& contentPassword() const { return contentPassword_; }

  // The collections, once the filling has ended (these wait for it).
  const StoreCollection& textFiles() const;
  const StoreCollection& binaryFiles() const;
  // Classifies and stores one file's bytes under `name`; returns true for text.
  bool add(std::string name, std::string bytes);
  // Stops a running filling and empties the store.
  void clear();

private:
  // Starts filling from the opened archive; closes it when there is nothing to store.
  void startFill();

  StoreContents contents_;
  std::string contentPassword_;
  std::unique_ptr<StoreFiller> filler_;
};

// The content password: the settings' ContentHash, or the GUID when the hash is blank.
std::string contentPasswordFor(const std::string& contentHash, const std::string& guid);

} // namespace brn
