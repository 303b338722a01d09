#include "platform/ZipLibrary.h"

#include <dlfcn.h>
#include <zip.h>

#include <array>

namespace brn::platform {

namespace {

constexpr std::array<const char*, 2> kSonames{"libzip.so.5", "libzip.so.4"};

// Every libzip function the project calls: name, return type, parameters,
// arguments passed on. A function missing here fails the link, not a start.
#define BRN_ZIP_FUNCTIONS(X)                                                                                           \
  X(zip_close, int, (zip_t * a), (a))                                                                                  \
  X(zip_discard, void, (zip_t * a), (a))                                                                               \
  X(zip_error_fini, void, (zip_error_t * e), (e))                                                                      \
  X(zip_error_init, void, (zip_error_t * e), (e))                                                                      \
  X(zip_error_set, void, (zip_error_t * e, int z, int s), (e, z, s))                                                   \
  X(zip_error_strerror, const char*, (zip_error_t * e), (e))                                                           \
  X(zip_error_to_data, zip_int64_t, (const zip_error_t* e, void* d, zip_uint64_t n), (e, d, n))                        \
  X(zip_fclose, int, (zip_file_t * f), (f))                                                                            \
  X(zip_file_add, zip_int64_t, (zip_t * a, const char* n, zip_source_t* s, zip_flags_t f), (a, n, s, f))               \
  X(zip_file_strerror, const char*, (zip_file_t * f), (f))                                                             \
  X(zip_fopen_index, zip_file_t*, (zip_t * a, zip_uint64_t i, zip_flags_t f), (a, i, f))                               \
  X(zip_fread, zip_int64_t, (zip_file_t * f, void* b, zip_uint64_t n), (f, b, n))                                      \
  X(zip_get_num_entries, zip_int64_t, (zip_t * a, zip_flags_t f), (a, f))                                              \
  X(zip_open_from_source, zip_t*, (zip_source_t * s, int f, zip_error_t* e), (s, f, e))                                \
  X(zip_register_progress_callback_with_state, int,                                                                    \
    (zip_t * a, double p, zip_progress_callback c, void (*fr)(void*), void* u), (a, p, c, fr, u))                      \
  X(zip_set_file_compression, int, (zip_t * a, zip_uint64_t i, zip_int32_t m, zip_uint32_t l), (a, i, m, l))           \
  X(zip_source_buffer, zip_source_t*, (zip_t * a, const void* d, zip_uint64_t n, int f), (a, d, n, f))                 \
  X(zip_source_buffer_create, zip_source_t*, (const void* d, zip_uint64_t n, int f, zip_error_t* e), (d, n, f, e))     \
  X(zip_source_close, int, (zip_source_t * s), (s))                                                                    \
  X(zip_source_free, void, (zip_source_t * s), (s))                                                                    \
  X(zip_source_function_create, zip_source_t*, (zip_source_callback c, void* u, zip_error_t* e), (c, u, e))            \
  X(zip_source_keep, void, (zip_source_t * s), (s))                                                                    \
  X(zip_source_open, int, (zip_source_t * s), (s))                                                                     \
  X(zip_source_read, zip_int64_t, (zip_source_t * s, void* d, zip_uint64_t n), (s, d, n))                              \
  X(zip_source_seek, int, (zip_source_t * s, zip_int64_t o, int w), (s, o, w))                                         \
  X(zip_source_seek_compute_offset, zip_int64_t,                                                                       \
    (zip_uint64_t o, zip_uint64_t l, void* d, zip_uint64_t n, zip_error_t* e), (o, l, d, n, e))                        \
  X(zip_source_tell, zip_int64_t, (zip_source_t * s), (s))                                                             \
  X(zip_stat_index, int, (zip_t * a, zip_uint64_t i, zip_flags_t f, zip_stat_t* st), (a, i, f, st))                    \
  X(zip_stat_init, void, (zip_stat_t * st), (st))                                                                      \
  X(zip_strerror, const char*, (zip_t * a), (a))

struct ZipFunctions {
#define BRN_ZIP_POINTER(name, ret, params, args) ret(*name) params = nullptr;
  BRN_ZIP_FUNCTIONS(BRN_ZIP_POINTER)
#undef BRN_ZIP_POINTER
  std::string soname;
};

ZipFunctions load() {
  void* handle = openFirstLibrary(kSonames, kZipPackages);
  ZipFunctions z;
  Dl_info info{};
  const auto find = [&](auto& function, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
      dlclose(handle);
      throw ZipLibraryMissing(std::string("The archive library lacks ") + name + "; install " + kZipPackages);
    }
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
  };
#define BRN_ZIP_FIND(name, ret, params, args) find(z.name, #name);
  BRN_ZIP_FUNCTIONS(BRN_ZIP_FIND)
#undef BRN_ZIP_FIND
  z.soname = dladdr(reinterpret_cast<void*>(z.zip_close), &info) && info.dli_fname ? info.dli_fname : "libzip";
  if (const auto slash = z.soname.rfind('/'); slash != std::string::npos) z.soname.erase(0, slash + 1);
  return z;
}

const ZipFunctions& functions() {
  // Kept open for the life of the process; a static whose initialiser
  // throws is initialised again on the next call.
  static const ZipFunctions loaded = load();
  return loaded;
}

} // namespace

const char kZipPackages[] = "libzip5 (Debian 13) or libzip4 (Debian 12)";

std::span<const char* const> zipSonames() { return kSonames; }

void* openFirstLibrary(std::span<const char* const> sonames, const std::string& packages) {
  std::string reasons;
  for (const char* soname : sonames) {
    if (void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = dlerror();
    reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : soname);
  }
  std::string names;
  for (const char* soname : sonames) names += std::string(names.empty() ? "" : " or ") + soname;
  throw ZipLibraryMissing("The library " + names + " cannot be loaded (" + reasons + "): install " + packages);
}

const std::string& requireZipLibrary() { return functions().soname; }

} // namespace brn::platform

// libzip's functions as this project calls them, each passed on to the
// library opened above. A call before the library can be opened throws
// ZipLibraryMissing; every caller is C++ code of this project, which is
// ready for an exception where it calls libzip.
extern "C" {
#define BRN_ZIP_FORWARD(name, ret, params, args)                                                                       \
  ret name params { return brn::platform::functions().name args; }
BRN_ZIP_FUNCTIONS(BRN_ZIP_FORWARD)
#undef BRN_ZIP_FORWARD
}
