/*
 * Runs a page command and turns its outcome into script calls on the page's callback. runCommand
 * builds the context, which settles the callback id first, then calls the body. Replies, failures
 * and failed parameter checks all go out through reply(), so one test for an empty id silences
 * them together.
 */
#include "bridge/CommandContext.h"

#include "bridge/Replies.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace brn::bridge {

FailureArgs failWith(std::string_view failureValue) {
  return [value = std::string(failureValue)](std::string_view message) {
    return value + ", " + reply::text(message);
  };
}

FailureArgs failWithObject() {
  return [](std::string_view message) { return reply::failure(message); };
}

FailureArgs failAs(std::string value) {
  return [value = std::move(value)](std::string_view) { return value; };
}

namespace {

// The default steps in only when readText finds no value; a callbackId that is present but empty
// stays empty, and the command then does not run.
std::string readCallbackId(const PageMessage& message, CallbackRead read, std::string_view defaultCallback) {
  if (auto id = readText(message, "callbackId")) return std::move(*id);
  if (!defaultCallback.empty()) return std::string(defaultCallback);
  if (read == CallbackRead::Text) throw MissingFieldError("callbackId");
  return {};
}

} // namespace

// The message is kept by reference, so it must outlive the context; the runner and the failure
// builder are held by value.
CommandContext::CommandContext(const PageMessage& message, ScriptRunner runScript, FailureArgs failure,
                               CallbackRead read, std::string_view defaultCallback)
    : message_(message), runScript_(std::move(runScript)), failure_(std::move(failure)),
      callbackId_(readCallbackId(message, read, defaultCallback)) {}

void CommandContext::reply(std::string_view args) const {
  if (hasCallback()) runScript(reply::call(callbackId_, args));
}

void CommandContext::replyGuarded(std::string_view firstArg) const {
  if (hasCallback()) runScript(reply::guardedCall(callbackId_, firstArg));
}

void CommandContext::fail(std::string_view message) const { reply(failure_(message)); }

// The failure reply has already gone out when this returns false, so the body must return at once
// or the page gets a second call.
bool CommandContext::require(std::initializer_list<std::string_view> values) const {
  if (!anyEmpty(values)) return true;
  fail(kMissingParameters);
  return false;
}

void CommandContext::runScript(const std::string& script) const {
  if (runScript_) runScript_(script);
}

void runCommand(const PageMessage& message, const ScriptRunner& runScript, const FailureArgs& failure,
                const CommandBody& body, CallbackRead read, std::string_view defaultCallback) {
  // Declared outside the try so the handlers below can reach it. It is still empty when the
  // constructor threw, as for a missing callbackId, and then no reply is possible.
  std::optional<CommandContext> context;
  try {
    context.emplace(message, runScript, failure, read, defaultCallback);
    if (!context->hasCallback()) return;
    body(*context);
  } catch (const std::exception& e) {
    // Without a callback there is nobody to tell; the error is dropped.
    if (context && context->hasCallback()) context->fail(e.what());
  } catch (...) {
    if (context && context->hasCallback()) context->fail("Unknown error");
  }
}

} // namespace brn::bridge
