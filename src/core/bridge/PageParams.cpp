/*
 * Turns members of a page message into C++ values, by two routes that differ on null and on
 * unsuitable types. The text route rests on readText, which converts whatever is present; the
 * typed route returns the default for an absent or null member and throws FieldTypeError on a
 * mismatch. typedText checks the type first and then borrows readText for the conversion.
 */
#include "bridge/PageParams.h"

#include "common/JsonValues.h"

#include <utility>

namespace brn::bridge {

MissingFieldError::MissingFieldError(std::string_view name)
    : std::runtime_error("Missing member: " + std::string(name)) {}

FieldTypeError::FieldTypeError(std::string_view name, std::string_view expected)
    : std::runtime_error("Member " + std::string(name) + " is not " + std::string(expected)) {}

namespace {

std::string numberText(const PageMessage& message, std::string_view name, const Json& v) {
  // Prefers the page's own spelling, since a parsed number loses it: `1e3` would be dumped as
  // `1000.0`.
  if (const std::string* written = message.writtenNumber(name)) return *written;
  return v.dump();
}

} // namespace

std::optional<std::string> readText(const PageMessage& message, std::string_view name) {
  const Json* v = message.find(name);
  if (!v) return std::nullopt;
  switch (v->type()) {
  case Json::value_t::string: return v->get_ref<const std::string&>();
  case Json::value_t::boolean: return v->get<bool>() ? "true" : "false";
  case Json::value_t::null: return "null";
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned:
  case Json::value_t::number_float: return numberText(message, name, *v);
  default: return v->dump();
  }
}

// A null member gives the four letters `null`, so anyEmpty does not count it as missing.
std::string textParam(const PageMessage& message, std::string_view name) {
  return readText(message, name).value_or(std::string());
}

std::string requiredTextParam(const PageMessage& message, std::string_view name) {
  auto text = readText(message, name);
  if (!text) throw MissingFieldError(name);
  // `*text` is not a plain local name, so without the move the string would be copied.
  return std::move(*text);
}

std::string typedText(const PageMessage& message, std::string_view name, std::string_view def) {
  const Json* v = message.find(name);
  if (!v || v->is_null()) return std::string(def);
  // The dereference holds because readText returns a value for every member that find() locates.
  if (v->is_string() || v->is_boolean() || v->is_number()) return *readText(message, name);
  throw FieldTypeError(name, "a text");
}

bool typedBool(const PageMessage& message, std::string_view name, bool def) {
  const Json* v = message.find(name);
  if (!v || v->is_null()) return def;
  if (v->is_boolean()) return v->get<bool>();
  throw FieldTypeError(name, "a Boolean");
}

int typedInt(const PageMessage& message, std::string_view name, int def) {
  // Tests whether a value came back, not the number, so 0 is accepted.
  if (auto i = jsonvalues::readInt(message.find(name), def)) return *i;
  throw FieldTypeError(name, "an integer");
}

bool anyEmpty(std::initializer_list<std::string_view> values) {
  for (std::string_view v : values)
    if (v.empty()) return true;
  return false;
}

} // namespace brn::bridge
