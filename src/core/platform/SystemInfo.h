#pragma once
// The system information object the page asks for with
// "web.system.getSysInfo": fourteen text members in a fixed order, read from
// /proc, /sys/class/dmi/id, uname, /etc/os-release and the machine id, then
// `engine`, the browser engine the page runs in.
// A value without a source reads "Not Available"; a source that exists but
// cannot be read gives "Error: " and the reason.
#include "platform/EngineAbilities.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace brn::platform {

inline constexpr const char* kNotAvailable = "Not Available";

// The fixed text mixed into the machine identifier before hashing, so the
// page gets a stable identifier that is not the raw machine id. It is not a
// secret.
inline constexpr const char* kSystemIdSalt = "Quillacre-Brennimar-HostSalt1";

// Where the values come from; tests point these at a fixture.
struct SystemInfoSources {
  std::string procDir = "/proc";
  std::string dmiDir = "/sys/class/dmi/id";
  std::vector<std::string> osReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};
  std::vector<std::string> machineIdFiles = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
  // Environment look-up; empty means the process environment.
  std::function<std::string(const std::string& name)> environment;
  // Host name, kernel release and machine name; taken from uname(2) unless
  // useUname is false.
  bool useUname = true;
  std::string nodename, release, machine;
  // The engine the host runs on; the host asks Qt WebEngine for it.
  EngineVersion engine;
};

// The members, in order:
//   uniqueSystemId          MD5 (lower-case hex) of machine id + kSystemIdSalt
//   computerName            the host name
//   userName                $USER, else $LOGNAME
//   osName                  PRETTY_NAME of os-release (else NAME)
//   osVersion               the kernel release
//   processorName           "model name" of /proc/cpuinfo
//   processorArchitecture   the numeric code (0 x86, 5 ARM, 9 x64, 12 ARM64, ...)
//   baseBoardManufacturer   DMI board_vendor
//   biosVersion             DMI bios_version
//   totalPhysicalMemory     bytes
//   availablePhysicalMemory kilobytes (MemAvailable)
//   systemType              "x64-based PC", "ARM64-based PC", ...
//   systemDirectory         Not Available (no such folder here)
//   windowsDirectory        Not Available
//   engine                  { qtWebEngine: "6.4.2", chromium: "102.0.5005.177" }
nlohmann::ordered_json GetSystemInfoJSON(const SystemInfoSources& sources = {});

// The MD5 digest of the bytes, as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);

// The architecture code for a uname machine name, or "" when unknown.
std::string architectureCode(const std::string& machine);
// "x64-based PC" and the like for a uname machine name.
std::string systemTypeFor(const std::string& machine);

} // namespace brn::platform
