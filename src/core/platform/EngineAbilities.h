#pragma once
// What each browser engine the host can be built on is able to do: the
// Chromium major version of each Qt WebEngine release, and the web features
// an application may rely on from which Chromium version on. The one place
// that knows this; the packer's warnings and the documents read it.
#include <span>
#include <string>
#include <string_view>

namespace brn::platform {

// The engine a host runs on, or was built against: "6.4.2" and
// "102.0.5005.177". Either may be empty when it is not known.
struct EngineVersion {
  std::string qtWebEngine;
  std::string chromium;
};

// "Qt WebEngine 6.4.2, Chrome 102.0.5005.177"; the parts that are not known
// are left out ("Qt WebEngine 6.4.2, Chrome 102" when only the major is
// known, "unknown engine" when nothing is).
std::string engineText(const EngineVersion& engine);

// The leading number of a dotted version ("102.0.5005.177" -> 102); 0 when
// the text does not start with a digit or the number is absurdly large.
int majorOf(std::string_view version);

// The Chromium major version a Qt WebEngine release is based on
// ("6.4.2" -> 102, "6.8" -> 122); 0 for a release this table does not know.
int chromiumMajorForQtWebEngine(std::string_view qtWebEngineVersion);

// The Chromium major of an engine: from its Chromium version when known,
// else from its Qt WebEngine release; 0 when neither says.
int chromiumMajorOf(const EngineVersion& engine);

enum class Ability {
  // Style sheets
  OklchColors,      // oklch(), the colour space of Tailwind CSS v4's palette
  ColorMix,         // color-mix()
  HasSelector,      // :has()
  CssNesting,       // a rule inside a rule, joined with &
  ContainerQueries, // @container
  // Scripts and the page
  ArrayToSorted,        // Array.prototype.toSorted and its kin
  ObjectGroupBy,        // Object.groupBy
  PromiseWithResolvers, // Promise.withResolvers
  PopoverApi,           // the popover attribute and showPopover()
};

struct AbilityInfo {
  Ability ability;
  std::string_view name; // how a person names it: "oklch() colours"
  int sinceChromium;     // the first Chromium major that has it
};

// Every ability, in the order of the enumeration.
std::span<const AbilityInfo> abilities();
const AbilityInfo& abilityInfo(Ability ability);

// Whether an engine of this Chromium major has the ability. An unknown
// engine (0) is taken to have it: nothing is claimed about it.
bool engineHas(int chromiumMajor, Ability ability);

} // namespace brn::platform
