#pragma once
// A page message parsed from its JSON text, and the two ways handlers read
// its members: the text read (every value as text, numbers exactly as the
// page wrote them) and the typed read with a default.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn::bridge {

using Json = nlohmann::ordered_json;

// A member that must be present is absent. Handlers let it escape so that
// no reply is sent (the dispatcher drops it).
class MissingFieldError : public std::runtime_error {
public:
  explicit MissingFieldError(std::string_view name);
};

// A member's JSON type does not convert to the type the handler reads.
class FieldTypeError : public std::runtime_error {
public:
  FieldTypeError(std::string_view name, std::string_view expected);
};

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

// Text read of a present member: a string's contents, a number as written,
// "true"/"false", "null"; arrays and objects give their compact JSON text.
// nullopt when the member is absent. Names match exactly.
std::optional<std::string> readText(const PageMessage& message, std::string_view name);
// Text read; an absent member gives the empty text.
std::string textParam(const PageMessage& message, std::string_view name);
// Text read of a member that must be present; absent throws MissingFieldError.
std::string requiredTextParam(const PageMessage& message, std::string_view name);

// Typed reads: an absent member or JSON null gives the default; a value of
// another JSON type throws FieldTypeError.
// Text accepts strings, numbers (as written) and Booleans.
std::string typedText(const PageMessage& message, std::string_view name, std::string_view def = {});
// Boolean accepts only true and false.
bool typedBool(const PageMessage& message, std::string_view name, bool def);
// Integer accepts whole numbers in the 32-bit range.
int typedInt(const PageMessage& message, std::string_view name, int def);

// The missing-parameter rule: true when any of the values is empty.
bool anyEmpty(std::initializer_list<std::string_view> values);

} // namespace brn::bridge
