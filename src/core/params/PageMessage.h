#pragma once
// A page message parsed from its JSON text: the value, and the text each
// top-level number was written as, which the parsed value alone loses.
#include "common/JsonValues.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brn::params {

using Json = jsonvalues::Json;

class PageMessage {
public:
  // Wraps an already parsed value; numbers then read in their canonical form.
  explicit PageMessage(Json value = Json::object());

  // Arrays and objects nested deeper than this make the text unreadable:
  // every later walk of the value (dump, copy) recurses once per level.
  static constexpr std::size_t kMaxDepth = 256;

  // Parses message text. nullopt when the text is not JSON or nests deeper
  // than kMaxDepth. The written text of each number among the top-level
  // members is kept, since the parsed value alone loses it (1.50 would read
  // back as 1.5).
  static std::optional<PageMessage> parse(std::string_view text);

  const Json& json() const noexcept { return value_; }
  // Lets handlers written against the plain JSON value take a PageMessage.
  operator const Json&() const noexcept { return value_; }

  // The top-level member, or nullptr when absent or the message is no object.
  const Json* find(std::string_view name) const;
  // The text a top-level number member was written as, when known.
  const std::string* writtenNumber(std::string_view name) const;

private:
  friend class MessageBuilder;
  Json value_;
  std::map<std::string, std::string, std::less<>> numberTexts_;
};

} // namespace brn::params
