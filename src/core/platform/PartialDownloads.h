#pragma once
// The partial files of a program's browser downloads, remembered so that a
// program that was killed does not leave them behind for good.
//
// Each running program keeps its own record "<folder>/<pid>.partial" in its
// private data folder: the paths of the files its downloads are writing
// (NUL-separated), rewritten in place as downloads start and end, and held
// under an exclusive flock() for as long as the program runs. The next
// program removes the files of every record whose lock it can take (its
// writer has gone), then the record. Only what a record names is removed,
// and only while it is a regular file of the calling user, reached without
// following a link: a person's files are never judged by their names.
#include <cstddef>
#include <set>
#include <string>

namespace brn::platform {

class PartialDownloadRecord {
public:
  // Opens (creates, mode 0600) and locks this process's record in `folder`
  // (made, mode 0700, when missing). A record that cannot be made leaves
  // the object working without one (valid() false).
  explicit PartialDownloadRecord(const std::string& folder);
  ~PartialDownloadRecord();
  PartialDownloadRecord(const PartialDownloadRecord&) = delete;
  PartialDownloadRecord& operator=(const PartialDownloadRecord&) = delete;

  bool valid() const noexcept { return fd_ >= 0; }
  const std::string& path() const noexcept { return path_; }

  void add(const std::string& file);
  void forget(const std::string& file);
  // Removes every file recorded (the program is ending) and empties the record.
  std::size_t removeAll();

private:
  void write();
  std::string path_;
  int fd_ = -1;
  std::set<std::string> files_;
};

// Removes the files named in the records in `folder` that no running
// process holds, and those records. Returns how many files were removed.
std::size_t removeAbandonedPartials(const std::string& folder);

// Removes `path` when it is a regular file owned by the calling user,
// without following a link on its last component. True when removed.
bool removeOwnFile(const std::string& path);

} // namespace brn::platform
