#include "params/PageMessage.h"

#include <utility>
#include <vector>

namespace brn::params {

// Builds the JSON value from parser events (as nlohmann's own DOM builder
// does) and records the written text of the numbers among the top-level
// members. Integers arrive only as values; their text is the canonical
// decimal form, which is also the only form JSON allows for them, except
// that "-0" reads back as "0".
class MessageBuilder {
public:
  explicit MessageBuilder(PageMessage& target) : msg_(target) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return putNumber(Json(v), std::to_string(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return putNumber(Json(v), std::to_string(v)); }
  bool number_float(Json::number_float_t v, const std::string& written) { return putNumber(Json(v), written); }
  bool string(std::string& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

private:
  bool atTopLevelMember() const { return stack_.size() == 1 && stack_.front()->is_object(); }

  Json* place(Json&& v) {
    if (stack_.empty()) {
      msg_.value_ = std::move(v);
      return &msg_.value_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // A repeated key replaces the earlier value, as JSON.parse does.
    if (atTopLevelMember()) msg_.numberTexts_.erase(key_);
    Json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }

  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }

  bool putNumber(Json&& v, const std::string& written) {
    const bool topLevel = atTopLevelMember();
    place(std::move(v));
    if (topLevel) msg_.numberTexts_[key_] = written;
    return true;
  }

  bool open(Json&& container) {
    if (stack_.size() >= PageMessage::kMaxDepth) return false;
    // Containers above the new one keep their storage while it fills, so
    // the pointers on the stack stay valid.
    stack_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  PageMessage& msg_;
  std::vector<Json*> stack_;
  std::string key_;
};

PageMessage::PageMessage(Json value) : value_(std::move(value)) {}

std::optional<PageMessage> PageMessage::parse(std::string_view text) {
  PageMessage message;
  message.value_ = nullptr;
  MessageBuilder builder(message);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  return message;
}

const Json* PageMessage::find(std::string_view name) const {
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(std::string(name));
  return it == value_.end() ? nullptr : &*it;
}

const std::string* PageMessage::writtenNumber(std::string_view name) const {
  auto it = numberTexts_.find(name);
  return it == numberTexts_.end() ? nullptr : &it->second;
}

} // namespace brn::params
