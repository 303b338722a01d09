#include "bridge/Dispatcher.h"

#include <algorithm>
#include <utility>

namespace brn::bridge {

void Dispatcher::onCommand(std::string type, CommandHandler handler) {
  commands_[std::move(type)] = std::move(handler);
}

void Dispatcher::onBare(std::string message, BareHandler handler) {
  bare_[std::move(message)] = std::move(handler);
}

void Dispatcher::onPair(std::string firstPart, PairHandler handler) {
  pairs_[std::move(firstPart)] = std::move(handler);
}

bool Dispatcher::hasCommand(std::string_view type) const {
  return commands_.count(std::string(type)) != 0;
}

void Dispatcher::dispatch(std::string_view message) const {
  try {
    auto parsed = PageMessage::parse(message);
    if (!parsed) {
      dispatchBare(message);
      return;
    }
    // A JSON string, number or array is not a command, even when its text
    // names one ("\"web.app.close\"" must not close the window).
    if (!parsed->json().is_object()) return;
    auto type = readText(*parsed, "type");
    if (!type) return;
    auto it = commands_.find(*type);
    if (it != commands_.end() && it->second) it->second(*parsed);
  } catch (...) {
    // Handlers report their own failures to the page; whatever escapes them
    // has nowhere to go.
  }
}

void Dispatcher::dispatchBare(std::string_view message) const {
  const std::string text(message);
  if (auto it = bare_.find(text); it != bare_.end() && it->second) it->second();

  if (std::count(text.begin(), text.end(), '|') != 1) return;
  const auto bar = text.find('|');
  if (auto it = pairs_.find(text.substr(0, bar)); it != pairs_.end() && it->second)
    it->second(text.substr(bar + 1));
}

} // namespace brn::bridge
