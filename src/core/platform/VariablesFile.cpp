#include "platform/VariablesFile.h"

#include "common/Text.h"
#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "platform/TextDecoding.h"

namespace brn::platform {

std::string localDateTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[128];
  // %x and %X follow LC_TIME, which the host takes from the user's environment.
  const size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, n);
}

std::string formatVariablesFile(const VariablesStore& store, std::string_view generated) {
  std::string out(kUtf8Bom);
  out += "# MordavineBuilder Variables File\r\n";
  out += "# Generated: ";
  out += generated;
  out += "\r\n";
  out += "# Variable Count: " + std::to_string(store.size()) + "\r\n";
  out += "\r\n";
  for (const auto& [name, value] : store.all()) {
    out += name;
    out += '=';
    out += value;
    out += "\r\n";
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseVariablesFile(std::string_view bytes) {
  const std::string content = decodeText(bytes);
  std::vector<std::pair<std::string, std::string>> vars;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = content.size();
    const std::string line = text::trim(std::string_view(content).substr(pos, end - pos));
    // CR LF is one break; a lone CR or LF is one too.
    pos = end + ((end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n') ? 2 : 1);

    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = text::trim(std::string_view(line).substr(0, eq));
    if (name.empty()) continue;
    vars.emplace_back(std::move(name), line.substr(eq + 1));
  }
  return vars;
}

std::size_t saveVariablesFile(const VariablesStore& store, const std::string& path) {
  createParentFolders(path);
  // The page's variables may hold secrets: only the user reads the file.
  writeFileAtomically(path, formatVariablesFile(store, localDateTimeText(std::time(nullptr))), FileAccess::OwnerOnly);
  return store.size();
}

std::size_t loadVariablesFile(VariablesStore& store, const std::string& path) {
  const auto vars = parseVariablesFile(readFileBytes(path));
  for (const auto& [name, value] : vars) store.set(name, value);
  return vars.size();
}

} // namespace brn::platform
