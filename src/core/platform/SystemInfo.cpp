#include "platform/SystemInfo.h"

#include "common/Text.h"

#include <openssl/evp.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace brn::platform {

namespace {

// A value or the reason it is missing; rendered by valueText().
struct Source {
  std::optional<std::string> value; // nullopt: no such source
  std::string error;                // non-empty: the source failed
};

Source readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return {};
    return {std::nullopt, std::strerror(e)};
  }
  std::string data;
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int e = errno;
  std::fclose(f);
  if (failed) return {std::nullopt, std::strerror(e)};
  return {data, {}};
}

std::string valueText(const Source& s) {
  if (!s.error.empty()) return "Error: " + s.error;
  if (!s.value) return kNotAvailable;
  std::string v = text::trim(*s.value);
  return v.empty() ? kNotAvailable : v;
}

std::string orNotAvailable(const std::string& v) { return v.empty() ? kNotAvailable : v; }

// The value of "key : value" lines (cpuinfo) or "Key: value kB" (meminfo).
Source fieldOf(const Source& file, const std::string& key) {
  if (!file.value) return file;
  std::istringstream in(*file.value);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (text::trim(line.substr(0, colon)) == key) return {text::trim(line.substr(colon + 1)), {}};
  }
  return {};
}

// "MemTotal: 16303732 kB" → 16303732 (kilobytes).
Source kilobytesOf(const Source& meminfo, const std::string& key) {
  Source f = fieldOf(meminfo, key);
  if (!f.value) return f;
  std::string digits;
  for (char c : *f.value) {
    if (c < '0' || c > '9') break;
    digits += c;
  }
  if (digits.empty()) return {};
  return {digits, {}};
}

// os-release values may be quoted shell-style: "Debian GNU/Linux 12 (bookworm)".
std::string unquote(const std::string& raw) {
  std::string v = text::trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char q = v.front();
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      if (q == '"' && v[i] == '\\' && i + 2 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return v;
}

Source osReleaseValue(const SystemInfoSources& src, const std::string& key) {
  for (const auto& path : src.osReleaseFiles) {
    Source file = readWholeFile(path);
    if (!file.error.empty()) return file;
    if (!file.value) continue;
    std::istringstream in(*file.value);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(key + "=", 0) == 0) return {unquote(line.substr(key.size() + 1)), {}};
    }
    return {};
  }
  return {};
}

std::string environmentValue(const SystemInfoSources& src, const std::string& name) {
  if (src.environment) return src.environment(name);
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

std::string machineIdentifier(const SystemInfoSources& src, const std::string& nodename) {
  for (const auto& path : src.machineIdFiles) {
    Source s = readWholeFile(path);
    if (s.value) {
      std::string id = text::trim(*s.value);
      if (!id.empty()) return id;
    }
  }
  // Without a machine id the host name is the most stable thing left.
  return nodename;
}

} // namespace

std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string architectureCode(const std::string& m) {
  if (m == "x86_64" || m == "amd64") return "9";
  if (m == "aarch64" || m == "arm64") return "12";
  if (m.rfind("arm", 0) == 0) return "5";
  if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86") return "0";
  if (m == "ia64") return "6";
  if (m.rfind("ppc", 0) == 0 || m.rfind("powerpc", 0) == 0) return "3";
  if (m.rfind("mips", 0) == 0) return "1";
  if (m == "alpha") return "2";
  return {};
}

std::string systemTypeFor(const std::string& m) {
  if (m.empty()) return {};
  if (m == "x86_64" || m == "amd64") return "x64-based PC";
  if (m == "aarch64" || m == "arm64") return "ARM64-based PC";
  if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86") return "X86-based PC";
  return m + "-based PC";
}

nlohmann::ordered_json GetSystemInfoJSON(const SystemInfoSources& src) {
  std::string nodename = src.nodename, release = src.release, machine = src.machine;
  if (src.useUname) {
    utsname u{};
    if (::uname(&u) == 0) {
      nodename = u.nodename;
      release = u.release;
      machine = u.machine;
    }
  }

  const Source cpuinfo = readWholeFile(src.procDir + "/cpuinfo");
  const Source meminfo = readWholeFile(src.procDir + "/meminfo");

  std::string total = valueText(kilobytesOf(meminfo, "MemTotal"));
  if (total.rfind("Error: ", 0) != 0 && total != kNotAvailable) {
    try {
      total = std::to_string(std::stoull(total) * 1024ULL); // bytes, as the page expects
    } catch (const std::exception& e) {
      total = std::string("Error: ") + e.what();
    }
  }

  Source available = kilobytesOf(meminfo, "MemAvailable");
  if (!available.value && available.error.empty()) available = kilobytesOf(meminfo, "MemFree");

  Source osName = osReleaseValue(src, "PRETTY_NAME");
  if (!osName.value && osName.error.empty()) osName = osReleaseValue(src, "NAME");

  std::string user = environmentValue(src, "USER");
  if (user.empty()) user = environmentValue(src, "LOGNAME");

  const std::string id = machineIdentifier(src, nodename);

  nlohmann::ordered_json info = nlohmann::ordered_json::object();
  info["uniqueSystemId"] = id.empty() ? std::string(kNotAvailable) : md5Hex(id + kSystemIdSalt);
  info["computerName"] = orNotAvailable(nodename);
  info["userName"] = orNotAvailable(user);
  info["osName"] = valueText(osName);
  info["osVersion"] = orNotAvailable(release);
  info["processorName"] = valueText(fieldOf(cpuinfo, "model name"));
  info["processorArchitecture"] = orNotAvailable(architectureCode(machine));
  info["baseBoardManufacturer"] = valueText(readWholeFile(src.dmiDir + "/board_vendor"));
  info["biosVersion"] = valueText(readWholeFile(src.dmiDir + "/bios_version"));
  info["totalPhysicalMemory"] = total;
  info["availablePhysicalMemory"] = valueText(available);
  info["systemType"] = orNotAvailable(systemTypeFor(machine));
  info["systemDirectory"] = kNotAvailable;
  info["windowsDirectory"] = kNotAvailable;
  info["engine"] = {{"qtWebEngine", orNotAvailable(src.engine.qtWebEngine)},
                    {"chromium", orNotAvailable(src.engine.chromium)}};
  return info;
}

} // namespace brn::platform
