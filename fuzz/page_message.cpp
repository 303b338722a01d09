// The page-message parser and the ways handlers read members. The parser
// must accept exactly the texts nlohmann's own parser accepts and build the
// same value; every read of every top-level member must either give a value
// consistent with that member or throw one of the documented errors.
#include "FuzzSupport.h"
#include "bridge/PageParams.h"

#include <cstdint>
#include <string>

using brn::bridge::FieldTypeError;
using brn::bridge::Json;
using brn::bridge::PageMessage;

namespace {

void checkMember(const PageMessage& message, const std::string& name, const Json& value) {
  const auto text = brn::bridge::readText(message, name);
  FUZZ_CHECK(text.has_value());
  FUZZ_CHECK(brn::bridge::textParam(message, name) == *text);
  FUZZ_CHECK(brn::bridge::requiredTextParam(message, name) == *text);

  if (value.is_string()) {
    FUZZ_CHECK(*text == value.get_ref<const std::string&>());
  } else if (value.is_number()) {
    // The written text reads back as the same number.
    const std::string* written = message.writtenNumber(name);
    FUZZ_CHECK(written != nullptr && *written == *text);
    FUZZ_CHECK(Json::parse(*written) == value);
  } else if (value.is_structured()) {
    FUZZ_CHECK(Json::parse(*text) == value);
  }

  try {
    const std::string typed = brn::bridge::typedText(message, name, "default");
    FUZZ_CHECK(value.is_null() ? typed == "default" : typed == *text);
  } catch (const FieldTypeError&) {
    FUZZ_CHECK(value.is_structured());
  }
  try {
    const bool b = brn::bridge::typedBool(message, name, true);
    FUZZ_CHECK(value.is_null() ? b : value.is_boolean() && b == value.get<bool>());
  } catch (const FieldTypeError&) {
    FUZZ_CHECK(!value.is_boolean() && !value.is_null());
  }
  try {
    const int i = brn::bridge::typedInt(message, name, 7);
    if (value.is_null()) FUZZ_CHECK(i == 7);
    else FUZZ_CHECK(value.is_number() && double(i) == value.get<double>());
  } catch (const FieldTypeError&) {
    FUZZ_CHECK(!value.is_null());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = brn::fuzz::asText(data, size);
  const auto message = PageMessage::parse(text);
  // Accepted by nlohmann's parser and nested no deeper than allowed.
  const bool readable = Json::accept(text) && brn::fuzz::jsonDepth(Json::parse(text)) <= PageMessage::kMaxDepth;
  FUZZ_CHECK(message.has_value() == readable);
  if (!message) return 0;

  FUZZ_CHECK(message->json() == Json::parse(text));
  const Json& root = message->json();
  if (!root.is_object()) {
    FUZZ_CHECK(message->find("type") == nullptr);
    FUZZ_CHECK(!brn::bridge::readText(*message, "type").has_value());
    return 0;
  }
  for (const auto& [name, value] : root.items()) {
    FUZZ_CHECK(message->find(name) == &value);
    checkMember(*message, name, value);
  }
  // Members that are not there.
  FUZZ_CHECK(brn::bridge::textParam(*message, "\x01missing").empty());
  try {
    brn::bridge::requiredTextParam(*message, "\x01missing");
    FUZZ_CHECK(false);
  } catch (const brn::bridge::MissingFieldError&) {
  }
  return 0;
}
