#include "content/ArchiveWriter.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace brn {
namespace {

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

[[noreturn]] void fail(const std::string& what, zip_t* za) {
  std::string msg = what + ": " + (za ? zip_strerror(za) : "unknown error");
  if (za) zip_discard(za);
  throw std::runtime_error(msg);
}

} // namespace

std::string buildZipArchive(const std::vector<ArchiveEntry>& entries, const std::function<void(double)>& progress) {
  // libzip writes nothing at all for an empty archive: write its end record ourselves.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> target(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target) throw std::runtime_error("Cannot create archive buffer");
  zip_t* za = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error(std::string("Cannot create archive: ") + zip_error_strerror(&error));
  zip_source_keep(target.get()); // the archive frees its reference on close; we still read it
  if (progress)
    zip_register_progress_callback_with_state(
        za, 0.01, [](zip_t*, double done, void* ud) { (*static_cast<const std::function<void(double)>*>(ud))(done); },
        nullptr, const_cast<std::function<void(double)>*>(&progress));

  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
    if (!src) fail("Cannot add " + e.name, za);
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      fail("Cannot add " + e.name, za);
    }
    const zip_int32_t method = e.level <= 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(za, zip_uint64_t(idx), method, zip_uint32_t(e.level <= 0 ? 0 : e.level)) != 0)
      fail("Cannot set compression of " + e.name, za);
  }
  // Closing writes every entry into the buffer source (the entries' bytes must live until here).
  if (zip_close(za) != 0) fail("Cannot write archive", za);

  zip_source_t* s = target.get();
  if (zip_source_open(s) != 0) throw std::runtime_error("Cannot read archive buffer");
  zip_source_seek(s, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(s);
  zip_source_seek(s, 0, SEEK_SET);
  std::string out(size_t(std::max<zip_int64_t>(size, 0)), '\0');
  zip_int64_t got = out.empty() ? 0 : zip_source_read(s, out.data(), out.size());
  zip_source_close(s);
  if (got != size) throw std::runtime_error("Cannot read archive buffer");
  return out;
}

} // namespace brn
