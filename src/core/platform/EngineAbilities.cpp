#include "platform/EngineAbilities.h"

#include <array>
#include <charconv>

namespace brn::platform {

namespace {

// From the Qt WebEngine release notes: each minor release follows one
// Chromium. Patch releases only take security fixes, not a new Chromium.
struct QtRelease {
  int minor;
  int chromium;
};
constexpr std::array kQt6Releases{QtRelease{2, 90},  QtRelease{3, 94},  QtRelease{4, 102}, QtRelease{5, 108},
                                  QtRelease{6, 112}, QtRelease{7, 118}, QtRelease{8, 122}, QtRelease{9, 130},
                                  QtRelease{10, 134}};

constexpr std::array kAbilities{
    AbilityInfo{Ability::OklchColors, "oklch() colours", 111},
    AbilityInfo{Ability::ColorMix, "color-mix()", 111},
    AbilityInfo{Ability::HasSelector, ":has()", 105},
    AbilityInfo{Ability::CssNesting, "CSS nesting", 112},
    AbilityInfo{Ability::ContainerQueries, "container queries (@container)", 105},
    AbilityInfo{Ability::ArrayToSorted, "Array.prototype.toSorted", 110},
    AbilityInfo{Ability::ObjectGroupBy, "Object.groupBy", 117},
    AbilityInfo{Ability::PromiseWithResolvers, "Promise.withResolvers", 119},
    AbilityInfo{Ability::PopoverApi, "the Popover API", 114},
};

// The numbers of "a.b.c" up to the first that is missing; false when the
// text does not start with one.
bool leadingNumber(std::string_view& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() || value < 0 || value > 100000) return false;
  text.remove_prefix(size_t(end - text.data()));
  return true;
}

} // namespace

int majorOf(std::string_view version) {
  int major = 0;
  return leadingNumber(version, major) ? major : 0;
}

int chromiumMajorForQtWebEngine(std::string_view version) {
  int major = 0, minor = 0;
  if (!leadingNumber(version, major) || major != 6 || version.empty() || version.front() != '.') return 0;
  version.remove_prefix(1);
  if (!leadingNumber(version, minor)) return 0;
  for (const QtRelease& r : kQt6Releases)
    if (r.minor == minor) return r.chromium;
  return 0;
}

int chromiumMajorOf(const EngineVersion& engine) {
  if (const int major = majorOf(engine.chromium)) return major;
  return chromiumMajorForQtWebEngine(engine.qtWebEngine);
}

std::string engineText(const EngineVersion& engine) {
  std::string chrome = engine.chromium;
  if (majorOf(chrome) == 0) {
    const int major = chromiumMajorForQtWebEngine(engine.qtWebEngine);
    chrome = major ? std::to_string(major) : std::string();
  }
  std::string out;
  if (!engine.qtWebEngine.empty()) out = "Qt WebEngine " + engine.qtWebEngine;
  if (!chrome.empty()) out += (out.empty() ? "Chrome " : ", Chrome ") + chrome;
  return out.empty() ? "unknown engine" : out;
}

std::span<const AbilityInfo> abilities() { return kAbilities; }

const AbilityInfo& abilityInfo(Ability ability) { return kAbilities[size_t(ability)]; }

bool engineHas(int chromiumMajor, Ability ability) {
  return chromiumMajor <= 0 || chromiumMajor >= abilityInfo(ability).sinceChromium;
}

} // namespace brn::platform
