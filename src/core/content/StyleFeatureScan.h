#pragma once
// Which of the engine abilities (platform/EngineAbilities.h) a page's style
// sheets rely on: oklch(), color-mix(), :has(), nesting and @container, in a
// .css file or in the <style> elements of an .html/.htm page. Comments,
// strings and url() are not read as style; a file holding NUL bytes is not
// text and uses nothing. One pass over the bytes, so a huge file costs its
// reading only.
#include "platform/EngineAbilities.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brn::content {

struct StyleUse {
  platform::Ability ability;
  size_t line; // 1-based, of its first use in the file
  bool operator==(const StyleUse&) const = default;
};

// The abilities a style sheet uses, each once, in the order of
// platform::Ability. `firstLine` is the line the text starts on.
std::vector<StyleUse> styleSheetUses(std::string_view css, size_t firstLine = 1);

// The same for the <style> elements of a page (not its scripts, not inside
// its comments).
std::vector<StyleUse> pageStyleUses(std::string_view html);

// By the file's name: a style sheet (.css), a page (.html, .htm) or neither.
std::vector<StyleUse> styleUsesOfFile(std::string_view name, std::string_view bytes);

// One warning per ability the engine lacks: "NAME:LINE: uses oklch() colours,
// which needs Chrome 111+, this engine is Chrome 102 (Qt WebEngine 6.4.2)".
// None when the engine is not known.
std::vector<std::string> styleWarnings(std::string_view name, std::string_view bytes,
                                       const platform::EngineVersion& engine);

} // namespace brn::content
