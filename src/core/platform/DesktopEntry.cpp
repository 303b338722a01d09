#include "platform/DesktopEntry.h"

#include "common/PathParts.h"

#include <algorithm>
#include <array>

namespace brn::platform {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The general escapes of a string value; others (\" and \; say) are left
// for the key's own rules.
std::string unescapeValue(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[i + 1]) {
    case 's': out += ' '; break;
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case '\\': out += '\\'; break;
    default: out += v[i]; out += v[i + 1]; break;
    }
    ++i;
  }
  return out;
}

struct ExpandedExec {
  std::vector<std::string> args;
  std::size_t urlIndex = 0;
};

std::optional<ExpandedExec> expand(std::string_view exec, std::string_view url) {
  auto split = splitExecLine(exec);
  if (!split) return std::nullopt;
  ExpandedExec out;
  bool placed = false;
  for (const std::string& arg : *split) {
    // %i stands for two arguments (--icon and the entry's icon): both go.
    if (arg == "%i" || arg == "%c" || arg == "%k") continue;
    std::string expanded;
    bool dropped = false;
    bool hasUrl = false;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%') {
        expanded += arg[i];
        continue;
      }
      if (i + 1 == arg.size()) return std::nullopt;
      const char code = arg[++i];
      switch (code) {
      case '%': expanded += '%'; break;
      case 'u': case 'U': case 'f': case 'F':
        // One address for however many codes the line has.
        if (placed || hasUrl) {
          dropped = true;
          break;
        }
        expanded += url;
        hasUrl = true;
        break;
      case 'i': case 'c': case 'k': case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': dropped = true; break;
      default: return std::nullopt;
      }
    }
    if (dropped && expanded.empty()) continue;
    if (hasUrl) {
      placed = true;
      out.urlIndex = out.args.size();
    }
    out.args.push_back(std::move(expanded));
  }
  if (out.args.empty()) return std::nullopt;
  if (!placed) {
    out.urlIndex = out.args.size();
    out.args.emplace_back(url);
  }
  return out;
}

// The program a command line runs, looking through env and through
// "flatpak run" (whose application id names the program) and "snap run";
// empty when it cannot be told.
std::string_view runProgram(const std::vector<std::string>& args) {
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string_view name = pathparts::fileNamePart(args[i]);
    if (name == "env") {
      ++i;
      while (i < args.size()) {
        const std::string& a = args[i];
        if (a == "-u" || a == "--unset" || a == "-C" || a == "--chdir") {
          i += 2;
        } else if (a == "-S" || a.rfind("--split-string", 0) == 0 || (a.size() > 2 && a.rfind("-S", 0) == 0)) {
          return {}; // the rest is one more command line to split
        } else if ((!a.empty() && a[0] == '-') || a.find('=') != std::string::npos) {
          ++i;
        } else {
          break;
        }
      }
      continue;
    }
    if ((name == "flatpak" || name == "snap") && i + 1 < args.size() && args[i + 1] == "run") {
      i += 2;
      while (i < args.size() && !args[i].empty() && args[i][0] == '-') ++i;
      return i < args.size() ? std::string_view(args[i]) : std::string_view();
    }
    return args[i];
  }
  return {};
}

} // namespace

std::optional<std::string> desktopEntryValue(std::string_view text, std::string_view group, std::string_view key) {
  bool inGroup = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line.size() == group.size() + 2 && line.back() == ']' && line.substr(1, group.size()) == group;
      continue;
    }
    if (!inGroup) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != key) continue;
    return unescapeValue(trimmed(line.substr(eq + 1)));
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> splitExecLine(std::string_view exec) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
      continue;
    }
    inArg = true;
    if (c != '"') {
      current += c;
      continue;
    }
    bool closed = false;
    for (++i; i < exec.size(); ++i) {
      const char q = exec[i];
      if (q == '"') {
        closed = true;
        break;
      }
      if (q == '\\' && i + 1 < exec.size()) {
        const char next = exec[i + 1];
        if (next == '"' || next == '`' || next == '$' || next == '\\') {
          current += next;
          ++i;
          continue;
        }
      }
      current += q;
    }
    if (!closed) return std::nullopt;
  }
  if (inArg) args.push_back(std::move(current));
  if (args.empty()) return std::nullopt;
  return args;
}

std::optional<std::vector<std::string>> execArguments(std::string_view exec, std::string_view url) {
  auto expanded = expand(exec, url);
  if (!expanded) return std::nullopt;
  return std::move(expanded->args);
}

std::string desktopEntryString(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    else out += c;
  }
  return out;
}

std::string desktopExecArgument(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

bool takesNewWindowFlag(std::string_view program) {
  static constexpr std::array<std::string_view, 30> kBrowsers{
      "firefox", "firefox-esr", "firefox-bin", "librewolf", "waterfox", "chromium", "chromium-browser",
      "google-chrome", "google-chrome-stable", "google-chrome-beta", "google-chrome-unstable", "brave",
      "brave-browser", "brave-browser-stable", "microsoft-edge", "microsoft-edge-stable", "microsoft-edge-beta",
      "vivaldi", "vivaldi-stable", "opera", "epiphany",
      // Flatpak application ids.
      "org.mozilla.firefox", "org.chromium.Chromium", "com.google.Chrome", "com.brave.Browser",
      "com.microsoft.Edge", "com.vivaldi.Vivaldi", "io.gitlab.librewolf-community", "org.gnome.Epiphany",
      "com.opera.Opera"};
  const std::string_view name = pathparts::fileNamePart(program);
  return std::find(kBrowsers.begin(), kBrowsers.end(), name) != kBrowsers.end();
}

std::optional<std::vector<std::string>> newWindowCommand(std::string_view entryText, std::string_view url) {
  // An address that starts like an option would be read as one.
  if (url.empty() || url.front() == '-') return std::nullopt;
  std::optional<std::string> exec = desktopEntryValue(entryText, "Desktop Action new-window", "Exec");
  if (!exec || trimmed(*exec).empty()) exec = desktopEntryValue(entryText, "Desktop Entry", "Exec");
  if (!exec) return std::nullopt;
  auto expanded = expand(*exec, url);
  if (!expanded) return std::nullopt;
  std::vector<std::string>& args = expanded->args;
  const bool hasFlag = std::any_of(args.begin(), args.end(),
                                   [](const std::string& a) { return a == "--new-window" || a == "-new-window"; });
  if (!hasFlag && takesNewWindowFlag(runProgram(args))) {
    std::size_t at = expanded->urlIndex;
    // Flatpak forwards the arguments between @@u and @@ as files.
    if (at > 0 && (args[at - 1] == "@@u" || args[at - 1] == "@@")) --at;
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), "--new-window");
  }
  return std::move(args);
}

} // namespace brn::platform
