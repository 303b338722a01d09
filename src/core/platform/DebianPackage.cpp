#include "platform/DebianPackage.h"

#include "common/Text.h"
#include "platform/DesktopEntry.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brn::platform::deb {

const char kOpenedLibraryDepends[] = BRENNIMAR_OPENED_LIBRARY_DEPENDS;

namespace {

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// One line of text: control characters (line breaks included) become
// blanks, runs of blanks one, none at either end.
std::string oneLine(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (isControl(c) || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else
      out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text's lines with control characters and trailing blanks gone
// (a tab is a blank); blank lines at either end dropped.
std::vector<std::string> cleanLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else if (c == '\t')
      lines.back() += ' ';
    else if (!isControl(c))
      lines.back() += c;
  }
  for (auto& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

// At most `limit` bytes of UTF-8 text, cut at the last blank before the
// limit when there is one, never inside a character.
std::string cutAt(std::string s, size_t limit) {
  if (s.size() <= limit) return s;
  size_t cut = s.rfind(' ', limit);
  if (cut == std::string::npos || cut == 0) {
    cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  }
  s.resize(cut);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A part of an application id: [A-Za-z0-9_], not starting with a digit.
std::string idPart(std::string_view s) {
  std::string out;
  for (char c : s) out += (isLowerAlnum(c) || (c >= 'A' && c <= 'Z')) ? c : '_';
  if (out.empty() || isDigit(out.front())) out.insert(0, "_");
  return out;
}

// The host of an http(s) address, lower case; empty for anything else.
std::string webHost(std::string_view website) {
  const std::string url = text::toLower(text::trim(website));
  std::string_view rest;
  for (std::string_view scheme : {"https://", "http://"})
    if (std::string_view(url).starts_with(scheme)) rest = std::string_view(url).substr(scheme.size());
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return std::string(rest);
}

// The host's labels reversed ("www.example.com" -> "com.example"); empty
// when it is no name of two or more labels of letters, digits and "-".
std::string reversedHost(const std::string& host) {
  std::vector<std::string> labels;
  size_t start = 0;
  for (;;) {
    const size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (!labels.empty() && labels.front() == "www") labels.erase(labels.begin());
  if (labels.size() < 2) return {};
  for (const auto& label : labels) {
    if (label.empty() || isDigit(label.front())) return {};
    for (char c : label)
      if (!isLowerAlnum(c) && c != '-') return {};
  }
  std::string out;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) out += (out.empty() ? "" : ".") + idPart(*it);
  return out;
}

uint32_t bigEndian32(std::string_view b, size_t at) {
  return uint32_t(static_cast<unsigned char>(b[at])) << 24 | uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
         uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | uint32_t(static_cast<unsigned char>(b[at + 3]));
}
uint32_t littleEndian(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + size_t(i)]);
  return v;
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Width and height of a PNG, or nullopt when the bytes are no PNG.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(std::string_view b) {
  if (b.size() < 33 || !b.starts_with(kPngSignature) || b.substr(12, 4) != "IHDR") return std::nullopt;
  const uint32_t w = bigEndian32(b, 16), h = bigEndian32(b, 20);
  if (w == 0 || h == 0) return std::nullopt;
  return std::pair{w, h};
}

} // namespace

bool isValidPackageName(std::string_view name) {
  if (name.size() < 2 || !isLowerAlnum(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return isLowerAlnum(c) || c == '+' || c == '.' || c == '-'; });
}

std::string packageNameFrom(std::string_view title) {
  std::string out;
  std::string run; // the separators since the last letter or digit
  const auto endRun = [&] {
    if (run.empty()) return;
    if (std::all_of(run.begin(), run.end(), [](char c) { return c == '.'; })) out += '.';
    else if (std::all_of(run.begin(), run.end(), [](char c) { return c == '+'; })) out += run;
    else out += run.substr(0, run.find_first_not_of('+')) + "-";
    run.clear();
  };
  for (char c : title) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (isLowerAlnum(c)) {
      if (!out.empty()) endRun();
      run.clear();
      out += c;
    } else
      run += (c == '+' || c == '.') ? c : '-';
  }
  if (out.size() > 60) out.resize(60);
  while (!out.empty() && !isLowerAlnum(out.back())) out.pop_back();
  return isValidPackageName(out) ? out : std::string();
}

bool isValidVersion(std::string_view version) {
  if (version.empty() || !isDigit(version.front()) || version.back() == '-') return false;
  return std::all_of(version.begin(), version.end(), [](char c) {
    return isLowerAlnum(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '~' || c == '-';
  });
}

std::optional<std::string> debianVersionFrom(std::string_view setting) {
  std::string v = text::trim(setting);
  if (v.size() > 1 && (v[0] == 'v' || v[0] == 'V') && isDigit(v[1])) v.erase(0, 1);
  if (!isValidVersion(v)) return std::nullopt;
  return v;
}

std::string applicationId(std::string_view website, std::string_view packageName) {
  std::string domain = reversedHost(webHost(website));
  if (domain.empty()) domain = "com.example";
  return domain + "." + idPart(packageName);
}

std::string homepageOf(std::string_view website) {
  const std::string url = text::trim(website);
  const bool web = text::istartsWith(url, "https://") ? url.size() > 8 : text::istartsWith(url, "http://") && url.size() > 7;
  if (!web || std::any_of(url.begin(), url.end(), [](char c) { return isControl(c) || c == ' '; })) return {};
  return url;
}

std::string summaryOf(std::string_view description, std::string_view title) {
  std::string summary;
  for (const auto& line : cleanLines(description)) {
    summary = oneLine(line);
    if (!summary.empty()) break;
  }
  while (!summary.empty() && summary.back() == '.') summary.pop_back();
  summary = oneLine(summary);
  if (summary.empty()) summary = oneLine(title);
  return cutAt(summary, 79);
}

std::string maintainerOf(std::string_view author, std::string_view company, std::string_view email,
                         std::string_view title) {
  const auto clean = [](std::string_view s) {
    std::string kept;
    for (char c : s)
      if (c != '<' && c != '>' && c != ',') kept += c;
    return oneLine(kept);
  };
  std::string name;
  for (std::string_view candidate : {author, company, title})
    if (name = clean(candidate); !name.empty()) break;
  if (name.empty()) name = "unknown";
  const std::string address = text::trim(email);
  const size_t at = address.find('@');
  const bool usable = at != std::string::npos && at > 0 && address.find('@', at + 1) == std::string::npos &&
                      address.find('.', at) != std::string::npos && address.back() != '.' &&
                      std::none_of(address.begin(), address.end(), [](char c) {
                        return isControl(c) || std::string_view(" <>,;:\"()[]\\").find(c) != std::string_view::npos;
                      });
  return usable ? name + " <" + address + ">" : name;
}

std::string programFolder(const PackageFacts& facts) { return "/opt/" + facts.name; }
std::string launcherPath(const PackageFacts& facts) { return "/usr/bin/" + facts.name; }

bool isValidDependsLine(std::string_view depends) {
  return !depends.empty() && std::all_of(depends.begin(), depends.end(), [](char c) {
    return isLowerAlnum(c) || (c >= 'A' && c <= 'Z') || std::string_view(".+~:_ ()<>=,|-").find(c) != std::string_view::npos;
  });
}

namespace {

// The parts of `text` between the separator, trimmed.
std::vector<std::string> splitTrimmed(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text::trim(text.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The package an alternative names ("libzip4 (>= 1.7)" -> "libzip4").
std::string packageOf(std::string_view alternative) {
  const std::string name = text::trim(alternative.substr(0, alternative.find_first_of(" (")));
  return name.substr(0, name.find(':'));
}

} // namespace

std::vector<std::string> dependsPackageNames(std::string_view depends) {
  std::vector<std::string> names;
  for (const auto& relation : splitTrimmed(depends, ','))
    for (const auto& alternative : splitTrimmed(relation, '|'))
      if (std::string name = packageOf(alternative);
          !name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
  return names;
}

std::string preferInstalled(std::string_view depends, const std::function<bool(const std::string&)>& installed) {
  std::string out;
  for (const auto& relation : splitTrimmed(depends, ',')) {
    if (relation.empty()) continue;
    std::vector<std::string> alternatives;
    for (auto& alternative : splitTrimmed(relation, '|'))
      if (!alternative.empty()) alternatives.push_back(std::move(alternative));
    std::stable_partition(alternatives.begin(), alternatives.end(),
                          [&](const std::string& a) { return installed(packageOf(a)); });
    std::string joined;
    for (const auto& a : alternatives) joined += (joined.empty() ? "" : " | ") + a;
    if (!joined.empty()) out += (out.empty() ? "" : ", ") + joined;
  }
  return out;
}

std::string controlText(const PackageFacts& facts) {
  const std::string title = oneLine(facts.title).empty() ? facts.name : oneLine(facts.title);
  const std::string summary = summaryOf(facts.description, title);
  std::string t;
  t += "Package: " + oneLine(facts.name) + "\n";
  t += "Version: " + oneLine(facts.version) + "\n";
  t += "Architecture: " + oneLine(facts.architecture) + "\n";
  t += "Maintainer: " + maintainerOf(facts.author, facts.company, facts.email, title) + "\n";
  if (facts.installedSizeKiB > 0) t += "Installed-Size: " + std::to_string(facts.installedSizeKiB) + "\n";
  if (isValidDependsLine(facts.depends)) t += "Depends: " + facts.depends + "\n";
  // Links and files open through xdg-open when it is there.
  t += "Recommends: xdg-utils\n";
  t += "Section: misc\n";
  t += "Priority: optional\n";
  if (const std::string home = homepageOf(facts.website); !home.empty()) t += "Homepage: " + home + "\n";
  t += "Description: " + summary + "\n";
  // The extended description: the author's lines after the one the summary
  // is (when it is one whole line), every line after a blank, so no line of
  // the author's text can start a field of its own; one " ." per run of
  // empty lines.
  std::vector<std::string> lines = cleanLines(facts.description);
  if (!lines.empty()) {
    std::string first = oneLine(lines[0]);
    while (!first.empty() && first.back() == '.') first.pop_back();
    if (oneLine(first) == summary) {
      lines.erase(lines.begin());
      while (!lines.empty() && lines.front().find_first_not_of(' ') == std::string::npos) lines.erase(lines.begin());
    }
  }
  {
    bool lastEmpty = false;
    for (const auto& line : lines) {
      const bool empty = line.find_first_not_of(' ') == std::string::npos;
      if (empty && lastEmpty) continue;
      t += empty ? " .\n" : " " + line + "\n";
      lastEmpty = empty;
    }
  }
  return t;
}

std::string desktopEntryText(const PackageFacts& facts) {
  const std::string title = oneLine(facts.title).empty() ? facts.name : oneLine(facts.title);
  std::string t = "[Desktop Entry]\n";
  t += "Type=Application\n";
  t += "Version=1.0\n";
  t += "Name=" + desktopEntryString(title) + "\n";
  t += "Comment=" + desktopEntryString(summaryOf(facts.description, title)) + "\n";
  t += "Exec=" + desktopEntryString(desktopExecArgument(launcherPath(facts))) + "\n";
  if (!facts.iconName.empty()) t += "Icon=" + desktopEntryString(facts.iconName) + "\n";
  t += "Terminal=false\n";
  t += "Categories=Utility;\n";
  return t;
}

std::string xmlText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // U+FFFE and U+FFFF are no XML characters either.
    if (c == '\xEF' && i + 2 < s.size() && s[i + 1] == '\xBF' && (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
      i += 2;
      continue;
    }
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default:
      if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

std::string metainfoText(const PackageFacts& facts, std::string_view date) {
  const std::string title = oneLine(facts.title).empty() ? facts.name : oneLine(facts.title);
  const std::string summary = summaryOf(facts.description, title);
  // Paragraphs are the runs of lines between empty ones.
  std::vector<std::string> paragraphs;
  bool open = false;
  for (const auto& line : cleanLines(facts.description)) {
    const std::string words = oneLine(line);
    if (words.empty()) {
      open = false;
      continue;
    }
    if (open) paragraphs.back() += " " + words;
    else paragraphs.push_back(words);
    open = true;
  }
  if (paragraphs.empty()) paragraphs.push_back(summary);
  std::string developer = oneLine(facts.company);
  if (developer.empty()) developer = oneLine(facts.author);

  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  t += "<component type=\"desktop-application\">\n";
  t += "  <id>" + xmlText(facts.appId) + "</id>\n";
  t += "  <metadata_license>FSFAP</metadata_license>\n";
  t += "  <project_license>LicenseRef-proprietary</project_license>\n";
  t += "  <name>" + xmlText(title) + "</name>\n";
  t += "  <summary>" + xmlText(summary) + "</summary>\n";
  t += "  <description>\n";
  for (const auto& p : paragraphs) t += "    <p>" + xmlText(p) + "</p>\n";
  t += "  </description>\n";
  t += "  <launchable type=\"desktop-id\">" + xmlText(facts.appId) + ".desktop</launchable>\n";
  if (!developer.empty()) t += "  <developer_name>" + xmlText(developer) + "</developer_name>\n";
  if (const std::string home = homepageOf(facts.website); !home.empty())
    t += "  <url type=\"homepage\">" + xmlText(home) + "</url>\n";
  t += "  <provides>\n    <binary>" + xmlText(facts.name) + "</binary>\n  </provides>\n";
  t += "  <releases>\n    <release version=\"" + xmlText(facts.version) + "\" date=\"" + xmlText(date) +
       "\"/>\n  </releases>\n";
  t += "  <content_rating type=\"oars-1.1\"/>\n";
  t += "</component>\n";
  return t;
}

std::optional<InstallableIcon> installableIcon(std::string_view b) {
  std::string_view png;
  if (pngSize(b)) png = b;
  else if (b.size() >= 6 && littleEndian(b, 0, 2) == 0 && littleEndian(b, 2, 2) == 1) {
    // An ICO file: the largest of the pictures it stores as PNG.
    const uint32_t count = littleEndian(b, 4, 2);
    uint64_t best = 0;
    for (uint32_t i = 0; i < count && 6 + 16 * (size_t(i) + 1) <= b.size(); ++i) {
      const size_t entry = 6 + 16 * size_t(i);
      const uint64_t size = littleEndian(b, entry + 8, 4), offset = littleEndian(b, entry + 12, 4);
      if (offset >= b.size() || size > b.size() - offset) continue;
      const std::string_view picture = b.substr(size_t(offset), size_t(size));
      if (const auto s = pngSize(picture); s && uint64_t(s->first) * s->second > best) {
        best = uint64_t(s->first) * s->second;
        png = picture;
      }
    }
  }
  const auto size = pngSize(png);
  if (!size) return std::nullopt;
  static constexpr std::array<uint32_t, 13> kThemeSizes{16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512};
  const auto [w, h] = *size;
  const bool themed = w == h && std::find(kThemeSizes.begin(), kThemeSizes.end(), w) != kThemeSizes.end();
  const std::string side = std::to_string(w);
  return InstallableIcon{std::string(png),
                         themed ? "usr/share/icons/hicolor/" + side + "x" + side + "/apps" : "usr/share/pixmaps"};
}

} // namespace brn::platform::deb
