#pragma once
// The frame every page command handler runs in: it reads `callbackId`
// (no callback, no reply), applies the missing-parameter rule and turns any
// error of the handler into the command's failure reply.
//
//   runCommand(msg, runScript, failWith("false"), [&](CommandContext& c) {
//     const std::string path = c.text("filePath");
//     if (!c.require({path})) return;
//     c.reply(reply::boolean(exists(path)));
//   });
#include "bridge/PageParams.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brn::bridge {

// Runs a script in the main browser (the result is ignored).
using ScriptRunner = std::function<void(const std::string& script)>;

// Builds the argument list of a failure reply from an error message.
using FailureArgs = std::function<std::string(std::string_view message)>;

inline constexpr std::string_view kMissingParameters = "Missing required parameters";

// `<value>, "<escaped message>"`, for example failWith("false").
FailureArgs failWith(std::string_view failureValue);
// `{success: false, error: "<escaped message>"}` for the object replies.
FailureArgs failWithObject();
// A fixed value, for example failAs("null"); the error's text never reaches the page.
FailureArgs failAs(std::string value);

enum class CallbackRead {
  Text,  // an absent callbackId is an error: the message gets no reply at all
  Typed, // an absent callbackId reads as the empty text
};

class CommandContext {
public:
  // Reads callbackId; with CallbackRead::Text an absent one throws
  // MissingFieldError. A non-empty defaultCallback replaces an absent one.
  CommandContext(const PageMessage& message, ScriptRunner runScript, FailureArgs failure,
                 CallbackRead read = CallbackRead::Text, std::string_view defaultCallback = {});

  const PageMessage& message() const noexcept { return message_; }
  const std::string& callbackId() const noexcept { return callbackId_; }
  bool hasCallback() const noexcept { return !callbackId_.empty(); }

  // Text read of a member (absent → empty text).
  std::string text(std::string_view name) const { return textParam(message_, name); }

  // "window.<callbackId>(<args>);". Nothing is sent without a callback.
  void reply(std::string_view args) const;
  // The guarded form for callbacks the page may already have removed.
  void replyGuarded(std::string_view firstArg) const;
  // The failure reply with the given message.
  void fail(std::string_view message) const;
  // Sends the failure reply with "Missing required parameters" and returns
  // false when any value is empty.
  bool require(std::initializer_list<std::string_view> values) const;
  // Any other script (progress calls and the like).
  void runScript(const std::string& script) const;

private:
  const PageMessage& message_;
  ScriptRunner runScript_;
  FailureArgs failure_;
  std::string callbackId_;
};

using CommandBody = std::function<void(CommandContext&)>;

// Runs a handler's body in its frame: nothing at all happens when the
// callbackId is empty (or absent); an error from reading parameters or from
// the body becomes the failure reply with the error's message.
void runCommand(const PageMessage& message, const ScriptRunner& runScript, const FailureArgs& failure,
                const CommandBody& body, CallbackRead read = CallbackRead::Text,
                std::string_view defaultCallback = {});

} // namespace brn::bridge
