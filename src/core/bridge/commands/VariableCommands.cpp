#include "bridge/commands/VariableCommands.h"

#include "bridge/PagePath.h"
#include "bridge/Replies.h"
#include "common/Text.h"
#include "platform/FileOps.h"
#include "platform/VariablesFile.h"

namespace brn::bridge {

namespace fs = brn::platform;

void registerVariableCommands(Dispatcher& d, const CommandEnv& env, std::shared_ptr<fs::VariablesStore> store) {
  d.onCommand("web.variables.setVar", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string name = c.text("varName");
      if (!c.require({name})) return;
      store->set(name, c.text("varValue"));
      c.reply(reply::boolean(true));
    });
  });

  d.onCommand("web.variables.getVar", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("null"), [&](CommandContext& c) {
      const std::string name = c.text("varName");
      if (!c.require({name})) return;
      const auto value = store->get(name);
      c.reply(value ? reply::text(*value) : std::string(reply::null));
    });
  });

  d.onCommand("web.variables.getAllVars", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("null"), [&](CommandContext& c) { c.reply(reply::text(store->toJson())); });
  });

  d.onCommand("web.variables.saveVariables", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("fileName");
      if (!c.require({given})) return;
      const std::size_t count = fs::saveVariablesFile(*store, ResolvePagePath(given, env.appFolder));
      c.reply("true, " + reply::text(std::to_string(count) + " variables saved"));
    });
  });

  d.onCommand("web.variables.loadVariables", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("fileName");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::fileExists(path)) return c.fail("Variable file not found: " + path);
      const std::size_t count = fs::loadVariablesFile(*store, path);
      c.reply("true, " + reply::text(std::to_string(count) + " variables loaded"));
    });
  });

  d.onCommand("web.variables.clearVariables", [env, store](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string names = c.text("variableNames");
      if (text::trim(names).empty()) {
        const std::size_t count = store->clear();
        return c.reply("true, " + reply::text("All " + std::to_string(count) + " variables cleared"));
      }
      const std::size_t count = store->removeListed(names);
      c.reply("true, " + reply::text(std::to_string(count) + " variables cleared"));
    });
  });
}

} // namespace brn::bridge
