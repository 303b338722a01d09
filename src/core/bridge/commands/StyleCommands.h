#pragma once
// Window styles (window.web.styles): the active style's name, the styles
// built into the executable, and switching to one of them or to a style
// file. A switch restarts the program: a new instance is started with the
// style and the page's address as arguments, then this one ends.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"

#include <string>
#include <string_view>
#include <vector>

namespace brn::bridge {

class StyleService {
public:
  virtual ~StyleService() = default;
  virtual std::string activeStyle() const = 0;
  // The names of the built-in styles, in the executable's order.
  virtual std::vector<std::string> builtInStyles() const = 0;
  // Makes the built-in style (name in capitals) active; false when there is none.
  virtual bool applyBuiltIn(const std::string& name) = 0;
  // Loads and activates a style file; false when it is no style.
  virtual bool applyFile(const std::string& path) = 0;
  // The browser's address (empty before the first document).
  virtual std::string currentAddress() const = 0;
  // Starts the program anew with the arguments, then ends this instance.
  virtual void restart(const std::vector<std::string>& arguments) = 0;
};

// The arguments of a restart: "--STYLE" (or "--STYLE-FILE" for a file), the
// name or path, "--URL", the address.
std::vector<std::string> styleRestartArguments(bool fromFile, const std::string& style, const std::string& address);

// The style name as the built-in styles are named (ASCII capitals).
std::string styleResourceName(std::string_view name);

void registerStyleCommands(Dispatcher& dispatcher, const CommandEnv& env, StyleService& styles);

} // namespace brn::bridge
