#include "bridge/commands/RegistryCommands.h"

#include "bridge/Replies.h"

#include <functional>

namespace brn::bridge {

using platform::RegistryError;
using platform::RegistryStore;
using platform::RegistryTypeError;

namespace {

constexpr std::string_view kKeyRequired = "Registry key path is required";
constexpr std::string_view kNameRequired = "Registry value name is required";

// The arguments of a handled request: true, then the result.
std::string handled(bool result) { return "true, " + reply::boolean(result); }

using Operation = std::function<std::string(const PageMessage& m, const std::string& key, const std::string& name)>;

// The frame of every registry command: "key" (and "name" where used) are
// checked first, in that order; `operation` returns the reply's arguments.
// Any other error gives false and its message.
void registryCommand(Dispatcher& d, const CommandEnv& env, const char* type, bool usesName, Operation operation) {
  d.onCommand(type, [env, usesName, operation = std::move(operation)](const PageMessage& m) {
    runCommand(
        m, env.runScript, failWith("false"),
        [&](CommandContext& c) {
          // "name" is read only once the key is known to be there: a name of
          // the wrong type must not hide that the key is missing.
          const std::string key = typedText(m, "key");
          if (key.empty()) return c.reply("false, " + reply::text(kKeyRequired));
          const std::string name = usesName ? typedText(m, "name") : std::string();
          if (usesName && name.empty()) return c.reply("false, " + reply::text(kNameRequired));
          c.reply(operation(m, key, name));
        },
        CallbackRead::Typed);
  });
}

// Hive failures of these operations read as a plain false result.
template <typename F> std::string handledOrFalse(F&& f) {
  try {
    return handled(f());
  } catch (const RegistryError&) {
    return handled(false);
  }
}

} // namespace

void registerRegistryCommands(Dispatcher& d, const CommandEnv& env, RegistryStore& hive) {
  RegistryStore* h = &hive;

  registryCommand(d, env, "web.registry.readValue", true,
                  [h](const PageMessage&, const std::string& key, const std::string& name) {
                    try {
                      // A missing key or value reads as the empty text.
                      const std::string value = h->readString(key, name).value_or(std::string());
                      return "true, " + reply::textFoldingBreaks(value);
                    } catch (const RegistryTypeError& e) {
                      return "false, " + reply::text(std::string("Failed to read registry value: ") + e.what());
                    }
                  });

  // "rootKey" and "valueType" are not read: the root is always the current
  // user's hive and the value is always text.
  registryCommand(d, env, "web.registry.writeValue", true,
                  [h](const PageMessage& m, const std::string& key, const std::string& name) {
                    const std::string value = typedText(m, "value");
                    return handledOrFalse([&] {
                      h->writeString(key, name, value);
                      return true;
                    });
                  });

  registryCommand(d, env, "web.registry.deleteValue", true,
                  [h](const PageMessage&, const std::string& key, const std::string& name) {
                    return handledOrFalse([&] { return h->deleteValue(key, name); });
                  });

  registryCommand(d, env, "web.registry.keyExists", false,
                  [h](const PageMessage&, const std::string& key, const std::string&) {
                    return handledOrFalse([&] { return h->keyExists(key); });
                  });

  registryCommand(d, env, "web.registry.deleteKey", false,
                  [h](const PageMessage&, const std::string& key, const std::string&) {
                    return handledOrFalse([&] { return h->deleteKey(key); });
                  });

  registryCommand(d, env, "web.registry.valueExists", true,
                  [h](const PageMessage&, const std::string& key, const std::string& name) {
                    return handledOrFalse([&] { return h->valueExists(key, name); });
                  });
}

} // namespace brn::bridge
