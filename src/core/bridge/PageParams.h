#pragma once
// The two ways handlers read the members of a page message: the text read
// (every value as text, numbers exactly as the page wrote them) and the
// typed read with a default.
#include "params/PageMessage.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn::bridge {

using params::Json;
using params::PageMessage;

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
