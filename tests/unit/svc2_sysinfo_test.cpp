// The system information object: members and their order, where each value
// comes from, and the "Not Available" / "Error: " rules.
#include "platform/SystemInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace brn::platform {
namespace {

using test::TempDir;
using test::writeFile;

class SysInfoFixture : public ::testing::Test {
protected:
  void SetUp() override {
    src.procDir = dir.file("proc");
    src.dmiDir = dir.file("dmi");
    src.osReleaseFiles = {dir.file("etc/os-release"), dir.file("usr/os-release")};
    src.machineIdFiles = {dir.file("etc/machine-id")};
    src.useUname = false;
    src.nodename = "workstation";
    src.release = "6.1.0-18-amd64";
    src.machine = "x86_64";
    src.environment = [this](const std::string& n) { return env.count(n) ? env[n] : std::string(); };
  }

  void writeFullFixture() {
    writeFile(dir.file("proc/cpuinfo"), "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) "
                                        "i7-8650U CPU @ 1.90GHz\n\nprocessor\t: 1\nmodel name\t: other\n");
    writeFile(dir.file("proc/meminfo"), "MemTotal:       16303732 kB\nMemFree:         1000 kB\n"
                                        "MemAvailable:   9876543 kB\n");
    writeFile(dir.file("dmi/board_vendor"), "LENOVO\n");
    writeFile(dir.file("dmi/bios_version"), "N14ET58W (1.56 )\n");
    writeFile(dir.file("etc/os-release"), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    writeFile(dir.file("etc/machine-id"), "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    env["USER"] = "ada";
  }

  TempDir dir;
  SystemInfoSources src;
  std::map<std::string, std::string> env;
};

TEST_F(SysInfoFixture, MembersInOrderFromTheirSources) {
  writeFullFixture();
  src.engine = {"6.4.2", "102.0.5005.177"};
  const auto info = GetSystemInfoJSON(src);
  const nlohmann::ordered_json expected = {
      {"uniqueSystemId", md5Hex(std::string("3d1219c7c4c5404aaa1f6d2a48adfda4") + kSystemIdSalt)},
      {"computerName", "workstation"},
      {"userName", "ada"},
      {"osName", "Debian GNU/Linux 12 (bookworm)"},
      {"osVersion", "6.1.0-18-amd64"},
      {"processorName", "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz"},
      {"processorArchitecture", "9"},
      {"baseBoardManufacturer", "LENOVO"},
      {"biosVersion", "N14ET58W (1.56 )"},
      {"totalPhysicalMemory", std::to_string(16303732ULL * 1024)},
      {"availablePhysicalMemory", "9876543"},
      {"systemType", "x64-based PC"},
      {"systemDirectory", "Not Available"},
      {"windowsDirectory", "Not Available"},
      {"engine", {{"qtWebEngine", "6.4.2"}, {"chromium", "102.0.5005.177"}}},
  };
  EXPECT_EQ(info.dump(), expected.dump());
}


TEST_F(SysInfoFixture, IdentifierIsStableMd5WithTheSalt) {
  EXPECT_EQ(std::string(kSystemIdSalt).size(), 29u);
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  writeFullFixture();
  const std::string first = GetSystemInfoJSON(src)["uniqueSystemId"];
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(GetSystemInfoJSON(src)["uniqueSystemId"], first);
  // Without a machine id the host name stands in.
  std::filesystem::remove(dir.file("etc/machine-id"));
  EXPECT_EQ(GetSystemInfoJSON(src)["uniqueSystemId"], md5Hex(std::string("workstation") + kSystemIdSalt));
}

TEST_F(SysInfoFixture, MissingSourcesReadNotAvailable) {
  // Nothing at all: no files, no environment, no uname values.
  src.nodename = src.release = src.machine = "";
  const auto info = GetSystemInfoJSON(src);
  ASSERT_EQ(info.size(), 15u);
  for (const auto& [key, value] : info.items())
    if (key != "engine") EXPECT_EQ(value, "Not Available") << key;
  // An engine not told of.
  EXPECT_EQ(info["engine"].dump(), R"({"qtWebEngine":"Not Available","chromium":"Not Available"})");
}

TEST_F(SysInfoFixture, EmptyOrBlankValuesReadNotAvailable) {
  writeFullFixture();
  writeFile(dir.file("dmi/board_vendor"), "  \n");
  env["USER"] = "";
  env["LOGNAME"] = "";
  const auto info = GetSystemInfoJSON(src);
  EXPECT_EQ(info["baseBoardManufacturer"], "Not Available");
  EXPECT_EQ(info["userName"], "Not Available");
  env["LOGNAME"] = "bob";
  EXPECT_EQ(GetSystemInfoJSON(src)["userName"], "bob");
}

TEST_F(SysInfoFixture, UnreadableSourcesReadError) {
  writeFullFixture();
  // A folder where a file is expected cannot be read.
  std::filesystem::remove(dir.file("dmi/bios_version"));
  std::filesystem::create_directories(dir.file("dmi/bios_version"));
  std::filesystem::remove(dir.file("proc/meminfo"));
  std::filesystem::create_directories(dir.file("proc/meminfo"));
  const auto info = GetSystemInfoJSON(src);
  EXPECT_EQ(info["biosVersion"], "Error: Is a directory");
  EXPECT_EQ(info["totalPhysicalMemory"], "Error: Is a directory");
  EXPECT_EQ(info["availablePhysicalMemory"], "Error: Is a directory");
  EXPECT_EQ(info["processorName"], "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
}

TEST_F(SysInfoFixture, OsReleaseFallbacks) {
  // NAME when there is no PRETTY_NAME, and the second file when the first is missing.
  writeFile(dir.file("usr/os-release"), "ID=x\nNAME='Plain Linux'\n");
  EXPECT_EQ(GetSystemInfoJSON(src)["osName"], "Plain Linux");
  // MemFree stands in for MemAvailable on old kernels.
  writeFile(dir.file("proc/meminfo"), "MemTotal: 2 kB\nMemFree: 1 kB\n");
  EXPECT_EQ(GetSystemInfoJSON(src)["availablePhysicalMemory"], "1");
}

TEST(SysInfoMapping, ArchitectureCodesAndSystemTypes) {
  struct Case {
    const char *machine, *code, *type;
  };
  const Case cases[] = {
      {"x86_64", "9", "x64-based PC"},     {"aarch64", "12", "ARM64-based PC"}, {"armv7l", "5", "armv7l-based PC"},
      {"i686", "0", "X86-based PC"},       {"ppc64le", "3", "ppc64le-based PC"}, {"riscv64", "", "riscv64-based PC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(architectureCode(c.machine), c.code) << c.machine;
    EXPECT_EQ(systemTypeFor(c.machine), c.type) << c.machine;
  }
}

TEST(SysInfoLive, ThisMachineGivesAllMembersAsText) {
  const auto info = GetSystemInfoJSON();
  ASSERT_EQ(info.size(), 15u);
  for (const auto& [key, value] : info.items()) {
    if (key == "engine") continue; // told by the host
    ASSERT_TRUE(value.is_string()) << key;
    EXPECT_FALSE(value.get<std::string>().empty()) << key;
  }
  EXPECT_NE(info["uniqueSystemId"], "Not Available");
}

} // namespace
} // namespace brn::platform
