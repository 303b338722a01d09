#pragma once
// Drives page commands through a real Dispatcher and captures the scripts
// they run, so tests compare the exact reply texts the page would get.
#include "TestSupport.h"
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brn::test {

class CommandHarness {
public:
  explicit CommandHarness(std::string appFolder, const MemoryFileStore* store = nullptr) {
    env.runScript = [this](const std::string& s) { scripts.push_back(s); };
    env.appFolder = std::move(appFolder);
    env.store = store;
  }

  // Sends the message text; returns every script it caused.
  std::vector<std::string> sendAll(const std::string& message) {
    scripts.clear();
    dispatcher.dispatch(message);
    return scripts;
  }
  // Sends a JSON message with "callbackId":"cb" added unless present;
  // returns the one reply (empty when there was none, a failure otherwise).
  std::string send(nlohmann::ordered_json message) {
    if (!message.contains("callbackId")) message["callbackId"] = "cb";
    const auto out = sendAll(message.dump());
    EXPECT_LE(out.size(), 1u) << message.dump();
    return out.empty() ? std::string() : out.front();
  }

  bridge::Dispatcher dispatcher;
  bridge::CommandEnv env;
  std::vector<std::string> scripts;
};

} // namespace brn::test
