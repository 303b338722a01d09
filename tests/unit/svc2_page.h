#pragma once
// A dispatcher with the page's side captured: the scripts the handlers run,
// and node to evaluate them the way the page would.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brn::test {

struct PageSide {
  bridge::Dispatcher dispatcher;
  std::vector<std::string> scripts;
  bridge::CommandEnv env{[this](const std::string& s) { scripts.push_back(s); }, "/app/", nullptr};

  // Dispatches the message and returns every script run in answer.
  std::vector<std::string> send(const bridge::Json& message) {
    scripts.clear();
    dispatcher.dispatch(message.dump());
    return scripts;
  }
  // Dispatches and expects exactly one script.
  std::string one(const bridge::Json& message) {
    auto s = send(message);
    EXPECT_EQ(s.size(), 1u) << message.dump();
    return s.empty() ? std::string() : s.front();
  }
};

inline bool haveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

// Runs the scripts in node with `window.<callback>` recording its arguments
// (a first argument that is a string is also offered parsed as JSON, when
// it parses) and returns the recorded calls as JSON text.
inline std::string evaluateReplies(const std::vector<std::string>& scripts, const std::string& callback) {
  TempDir dir;
  std::string js = "const window = globalThis; const got = [];\n"
                   "window." + callback + " = (...a) => got.push(a);\n";
  for (const auto& s : scripts) js += s + "\n";
  js += "process.stdout.write(JSON.stringify(got));\n";
  writeFile(dir.file("r.js"), js);
  const std::string cmd = "node " + dir.file("r.js") + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

} // namespace brn::test
