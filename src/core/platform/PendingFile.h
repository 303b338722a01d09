#pragma once
// Writing a file so that it appears whole or not at all: the data goes to
// a hidden temporary file beside the target, which is renamed onto the
// target only when everything was written. Until then an existing target
// keeps its old contents, and a failed or abandoned write leaves nothing
// behind. The temporary file is named and locked as SiblingTemp.h
// describes, so one left by a killed process goes with the next write of
// the same target.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn::platform {

// The target exists and replacing it was not allowed.
class TargetExistsError : public std::runtime_error {
public:
  TargetExistsError() : std::runtime_error("File already exists") {}
};

class PendingFile {
public:
  // Creates the temporary file in the target's folder, which must exist.
  // Throws std::system_error.
  explicit PendingFile(std::string target);
  ~PendingFile(); // removes the temporary file unless committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Throws std::system_error (disk full, ...).
  void write(std::string_view bytes);
  std::uint64_t size() const noexcept { return size_; }

  // Moves the data into place. With replace false an existing target is
  // kept and TargetExistsError is thrown. Throws std::system_error.
  void commit(bool replace);

  const std::string& tempPath() const noexcept { return temp_; }

private:
  void discard() noexcept;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool committed_ = false;
};

} // namespace brn::platform
