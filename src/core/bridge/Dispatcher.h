#pragma once
// Routes the page's messages to command handlers. A message is either the
// text of a JSON object with `type` and `callbackId`, or a bare string.
// The dispatcher has no knowledge of windows: the host registers a handler
// per command type and per bare string.
#include "bridge/PageParams.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brn::bridge {

// Handlers get the parsed message. PageMessage converts to `const Json&`, so
// a handler taking the plain JSON value can be registered as well.
using CommandHandler = std::function<void(const PageMessage& message)>;
using BareHandler = std::function<void()>;
// For the two-part bare strings ("UserMain.OpenWithDefaultBrowser|<encoded>").
using PairHandler = std::function<void(const std::string& secondPart)>;

class Dispatcher {
public:
  // JSON-form commands, routed on the exact, case-sensitive `type`.
  void onCommand(std::string type, CommandHandler handler);
  // Bare strings compared whole and case-sensitively.
  void onBare(std::string message, BareHandler handler);
  // Bare strings that split at "|" into exactly two parts, by first part.
  void onPair(std::string firstPart, PairHandler handler);

  // Reads one message and runs at most one handler. Errors escaping a
  // handler are dropped; an unknown type or malformed message is ignored.
  void dispatch(std::string_view message) const;

  bool hasCommand(std::string_view type) const;

private:
  void dispatchBare(std::string_view message) const;

  std::unordered_map<std::string, CommandHandler> commands_;
  std::unordered_map<std::string, BareHandler> bare_;
  std::unordered_map<std::string, PairHandler> pairs_;
};

} // namespace brn::bridge
