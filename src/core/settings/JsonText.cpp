#include "settings/JsonText.h"

#include <stdexcept>
#include <vector>

namespace brn::jsontext {
namespace {

using Json = nlohmann::ordered_json;

// Builds the document like nlohmann's own DOM parser, but receives numbers
// as their source text where the parser gives it.
class Builder : public nlohmann::json_sax<Json> {
public:
  Builder(Json& root, std::string_view onlyUnder) : root_(root), onlyUnder_(onlyUnder) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override {
    return convertHere() ? put(Json(std::to_string(v))) : put(Json(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    return convertHere() ? put(Json(std::to_string(v))) : put(Json(v));
  }
  bool number_float(number_float_t v, const string_t& s) override {
    return convertHere() ? put(Json(s)) : put(Json(v));
  }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    key_ = k;
    if (stack_.size() == 1) rootKey_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

private:
  bool convertHere() const {
    // Inside the named member of the root object (rootKey_ is the root
    // member currently being read).
    return onlyUnder_.empty() || (!stack_.empty() && root_.is_object() && rootKey_ == onlyUnder_);
  }

  // Places a value into the current container (or as the root) and returns
  // where it now lives.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }

  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  // Only the open container is ever modified, so the pointers to its
  // ancestors on the stack stay valid.
  bool open(Json&& container) {
    if (stack_.size() >= kMaxDepth) {
      error_ = "JSON nests deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::string_view onlyUnder_;
  std::vector<Json*> stack_;
  std::string key_;
  std::string rootKey_;
  std::string error_;
};

} // namespace

nlohmann::ordered_json parseKeepingNumberText(std::string_view text, std::string_view onlyUnderRootKey) {
  Json root;
  Builder builder(root, onlyUnderRootKey);
  if (!Json::sax_parse(text.begin(), text.end(), &builder))
    throw std::runtime_error(builder.error().empty() ? "JSON parse error" : builder.error());
  return root;
}

std::string scalarText(const nlohmann::ordered_json& value) {
  switch (value.type()) {
  case Json::value_t::null: return {};
  case Json::value_t::string: return value.get<std::string>();
  case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
  case Json::value_t::number_integer: return std::to_string(value.get<int64_t>());
  case Json::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
  case Json::value_t::number_float: return value.dump();
  default: throw std::runtime_error("a value of type " + std::string(value.type_name()) + " is not a scalar");
  }
}

std::string scalarTextOrDump(const nlohmann::ordered_json& value) {
  if (value.is_structured()) return value.dump();
  return scalarText(value);
}

} // namespace brn::jsontext
