#include "platform/ZipLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using brn::platform::openFirstLibrary;
using brn::platform::ZipLibraryMissing;

struct OpenCase {
  const char* name;
  std::vector<const char*> sonames;
  bool opens;
};

TEST(ZipLibraryTest, OpensTheFirstSonameTheLoaderFindsElseNamesThePackages) {
  const std::string found = brn::platform::requireZipLibrary();
  const OpenCase cases[] = {
      {"the soname this system has", {found.c_str()}, true},
      {"a missing soname, then one that is there", {"libzip.so.99", found.c_str()}, true},
      {"no soname at all", {}, false},
      {"only missing sonames", {"libzip.so.99", "libzip.so.98"}, false},
      {"a file that is no library", {"/etc/passwd"}, false},
      {"a path leaving the library folders", {"../../../../tmp/libzip.so.5"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.opens) {
      void* handle = openFirstLibrary(c.sonames, "libzip-test");
      ASSERT_NE(handle, nullptr);
      EXPECT_NE(dlsym(handle, "zip_open_from_source"), nullptr);
      dlclose(handle);
      continue;
    }
    try {
      openFirstLibrary(c.sonames, "libzip-test-package");
      ADD_FAILURE() << "opened";
    } catch (const ZipLibraryMissing& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("install libzip-test-package"), std::string::npos) << what;
      for (const char* soname : c.sonames) EXPECT_NE(what.find(soname), std::string::npos) << what;
    }
  }
}

TEST(ZipLibraryTest, OpensOneOfDebiansSonamesAndNamesBothPackages) {
  const auto sonames = brn::platform::zipSonames();
  const std::string& opened = brn::platform::requireZipLibrary();
  EXPECT_TRUE(std::any_of(sonames.begin(), sonames.end(), [&](const char* s) { return opened == s; })) << opened;
  EXPECT_EQ(&brn::platform::requireZipLibrary(), &opened);
  const std::string packages = brn::platform::kZipPackages;
  EXPECT_NE(packages.find("libzip5"), std::string::npos);
  EXPECT_NE(packages.find("libzip4"), std::string::npos);
}

} // namespace
