#pragma once
// Saving a file so that readers only ever see the old or the new content:
// the bytes go to a temporary file beside the target, which is flushed and
// then renamed over it. A failure leaves the old file as it was. The
// temporary file is named and locked as SiblingTemp.h describes; one left
// behind by a killed save is removed by the next save of the same target.
#include <string>
#include <string_view>

namespace brn::platform {

// Who may read the saved file.
enum class FileAccess {
  AsCreated, // a new file as any created one (0666 less the umask); an existing one keeps its bits
  OwnerOnly, // a new file 0600; an existing one keeps its bits less those of the group and others
};

class AtomicFileWriter {
public:
  // Starts a new content for `path` (its folder must exist). A symbolic link
  // at `path` is followed, so the link stays and its target gets the bytes.
  // The permission bits follow `access`; the temporary file has them from
  // the start, so its bytes are never open to more readers than the final
  // file's. Throws std::runtime_error with the system's text.
  explicit AtomicFileWriter(const std::string& path, FileAccess access = FileAccess::AsCreated);
  // Drops the temporary file unless commit() succeeded.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);
  // Permission bits for the new content (for example those of a copied file).
  void setPermissions(unsigned mode);
  // Flushes the bytes to disk and puts the file in place.
  void commit();
  // As commit(), but fails with "File exists" when a file is at the target
  // by then; it is never replaced.
  void commitWithoutReplacing();

  // The file that commit() replaces (the link target for a symbolic link).
  const std::string& target() const { return target_; }

private:
  void flush();
  void close();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// Writes the whole content in one go.
void writeFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::AsCreated);

} // namespace brn::platform
