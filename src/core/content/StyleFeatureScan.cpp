#include "content/StyleFeatureScan.h"

#include "common/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace brn::content {

using platform::Ability;

namespace {

bool identChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// Whether `word` (lower case) is at `at`, in any case.
bool startsWithAt(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  return true;
}

class Finds {
public:
  void add(Ability a, size_t line) {
    auto& slot = lines_[size_t(a)];
    if (!slot) slot = line;
  }
  std::vector<StyleUse> list() const {
    std::vector<StyleUse> out;
    for (const auto& info : platform::abilities())
      if (const auto& line = lines_[size_t(info.ability)]) out.push_back({info.ability, *line});
    return out;
  }
  void merge(const std::vector<StyleUse>& uses) {
    for (const StyleUse& u : uses) add(u.ability, u.line);
  }

private:
  std::array<std::optional<size_t>, 16> lines_{};
};

// Where a block came from: a style rule holds declarations (and, nested,
// more rules); an at-rule (@media, @supports, ...) holds rules.
enum class Block { Rule, AtRule };

} // namespace

std::vector<StyleUse> styleSheetUses(std::string_view css, size_t line) {
  Finds finds;
  std::vector<Block> blocks;
  bool preludeStarted = false, preludeIsAt = false;
  const auto insideRule = [&] { return !blocks.empty() && blocks.back() == Block::Rule; };
  for (size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t end = css.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? css.size() : end + 2;
      line += size_t(std::count(css.begin() + i, css.begin() + stop, '\n'));
      i = stop - 1;
      continue;
    }
    if (c == '"' || c == '\'') {
      // A string ends at its quote, or (unterminated) at the line's end.
      size_t j = i + 1;
      while (j < css.size() && css[j] != c && css[j] != '\n') j += css[j] == '\\' && j + 1 < css.size() ? 2 : 1;
      line += size_t(std::count(css.begin() + i + 1, css.begin() + std::min(j, css.size()), '\n'));
      i = j < css.size() && css[j] == c ? j : j - 1;
      preludeStarted = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!preludeStarted) {
      preludeStarted = true;
      preludeIsAt = c == '@';
    }
    const bool wordStart = i == 0 || !identChar(css[i - 1]);
    switch (c) {
      case '\\':
        // An escaped character is part of a name, never syntax (\@container).
        if (i + 1 < css.size() && css[i + 1] == '\n') ++line;
        ++i;
        continue;
      case '{':
        // A rule or an at-rule inside a style rule is nesting.
        if (insideRule()) finds.add(Ability::CssNesting, line);
        blocks.push_back(preludeIsAt ? Block::AtRule : Block::Rule);
        preludeStarted = false;
        continue;
      case '}':
        if (!blocks.empty()) blocks.pop_back();
        preludeStarted = false;
        continue;
      case ';': preludeStarted = false; continue;
      case '&':
        if (insideRule()) finds.add(Ability::CssNesting, line);
        continue;
      case ':':
        if (startsWithAt(css, i + 1, "has(")) finds.add(Ability::HasSelector, line);
        continue;
      case '@':
        if (startsWithAt(css, i + 1, "container") && (i + 10 >= css.size() || !identChar(css[i + 10])))
          finds.add(Ability::ContainerQueries, line);
        continue;
      default: break;
    }
    if (!wordStart) continue;
    if (startsWithAt(css, i, "oklch(")) finds.add(Ability::OklchColors, line);
    else if (startsWithAt(css, i, "color-mix(")) finds.add(Ability::ColorMix, line);
    else if (startsWithAt(css, i, "url(")) {
      // An unquoted address may hold anything but ")"; a quoted one is a string.
      size_t j = i + 4;
      while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
      if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
        i = j - 1;
        continue;
      }
      const size_t end = css.find(')', j);
      const size_t stop = end == std::string_view::npos ? css.size() : end;
      line += size_t(std::count(css.begin() + i, css.begin() + stop, '\n'));
      i = stop;
    }
  }
  return finds.list();
}

std::vector<StyleUse> pageStyleUses(std::string_view html) {
  Finds finds;
  size_t line = 1, i = 0;
  // Moves to `to`, counting the lines passed.
  const auto advance = [&](size_t to) {
    to = std::min(to, html.size());
    line += size_t(std::count(html.begin() + i, html.begin() + to, '\n'));
    i = to;
  };
  // The element's content up to its end tag ("</style", "</script").
  const auto endTag = [&](size_t from, std::string_view tag) {
    for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2))
      if (startsWithAt(html, at + 2, tag)) return at;
    return html.size();
  };
  while (i < html.size()) {
    const size_t open = html.find('<', i);
    if (open == std::string_view::npos) break;
    advance(open);
    if (startsWithAt(html, i, "<!--")) {
      const size_t end = html.find("-->", i + 4);
      advance(end == std::string_view::npos ? html.size() : end + 3);
      continue;
    }
    const auto isTag = [&](std::string_view name) {
      const size_t after = i + 1 + name.size();
      return startsWithAt(html, i + 1, name) &&
             (after >= html.size() || std::isspace(static_cast<unsigned char>(html[after])) || html[after] == '>' ||
              html[after] == '/');
    };
    const bool style = isTag("style");
    if (!style && !isTag("script")) {
      advance(i + 1);
      continue;
    }
    const size_t tagEnd = html.find('>', i);
    if (tagEnd == std::string_view::npos) break;
    advance(tagEnd + 1);
    const size_t close = endTag(i, style ? "style" : "script");
    if (style) finds.merge(styleSheetUses(html.substr(i, close - i), line));
    advance(close);
  }
  return finds.list();
}

std::vector<StyleUse> styleUsesOfFile(std::string_view name, std::string_view bytes) {
  // A file of another kind that was given a style sheet's name.
  if (bytes.find('\0') != std::string_view::npos) return {};
  const std::string lower = text::toLower(name);
  const auto endsWith = [&](std::string_view tail) {
    return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".css")) return styleSheetUses(bytes);
  if (endsWith(".html") || endsWith(".htm")) return pageStyleUses(bytes);
  return {};
}

std::vector<std::string> styleWarnings(std::string_view name, std::string_view bytes,
                                       const platform::EngineVersion& engine) {
  const int chrome = platform::chromiumMajorOf(engine);
  std::vector<std::string> out;
  if (chrome <= 0) return out;
  for (const StyleUse& use : styleUsesOfFile(name, bytes)) {
    if (platform::engineHas(chrome, use.ability)) continue;
    const auto& info = platform::abilityInfo(use.ability);
    std::string line = std::string(name) + ":" + std::to_string(use.line) + ": uses " + std::string(info.name) +
                       ", which needs Chrome " + std::to_string(info.sinceChromium) + "+, this engine is Chrome " +
                       std::to_string(chrome);
    if (!engine.qtWebEngine.empty()) line += " (Qt WebEngine " + engine.qtWebEngine + ")";
    out.push_back(std::move(line));
  }
  return out;
}

} // namespace brn::content
