#pragma once
// libzip, opened when first used rather than linked. Debian ships its
// interface under two sonames (libzip.so.4 in Debian 12, libzip.so.5 in
// Debian 13) although every function this project calls is the same in
// both; a linked soname would tie a packed program to the release it was
// packed on. ZipLibrary.cpp defines libzip's functions this project calls,
// each passing the call on to the library opened here, so the code that
// reads and writes archives calls libzip as usual.
#include <span>
#include <stdexcept>
#include <string>

namespace brn::platform {

// The sonames tried, newest first.
std::span<const char* const> zipSonames();

// The Debian packages that provide one of them, for a person to install.
extern const char kZipPackages[];

struct ZipLibraryMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the first of `sonames` the loader finds, or throws ZipLibraryMissing
// naming the packages to install and each soname's reason.
void* openFirstLibrary(std::span<const char* const> sonames, const std::string& packages);

// Opens libzip once for the process (a later call after a failure tries
// again) and returns the soname opened. Throws ZipLibraryMissing.
const std::string& requireZipLibrary();

} // namespace brn::platform
