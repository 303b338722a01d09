// Wires the file, folder, variables and registry commands into the main
// window's dispatcher.
#include "bridge/ServiceRegistry.h"
#include "bridge/commands/DirectoryCommands.h"
#include "bridge/commands/FileCommands.h"
#include "bridge/commands/RegistryCommands.h"
#include "bridge/commands/VariableCommands.h"
#include "services/UserHive.h"
#include "window/MainWindow.h"

#include <memory>

namespace brn::host {

namespace {

bridge::CommandEnv EnvFor(TfrmMain& w) {
  bridge::CommandEnv env;
  TfrmMain* window = &w; // the dispatcher holding these handlers is the window's own
  env.runScript = [window](const std::string& script) { window->RunScript(QString::fromStdString(script)); };
  env.appFolder = Globals().AppFolder.toStdString();
  env.store = &w.MemoryFiles();
  return env;
}

ServiceRegistrar storageCommands([](TfrmMain& w) {
  const bridge::CommandEnv env = EnvFor(w);
  bridge::registerFileCommands(w.Dispatcher(), env);
  bridge::registerDirectoryCommands(w.Dispatcher(), env,
                                    bridge::FolderSources::fromEnvironment(Globals().AppDataFolder.toStdString()));
  // The page's variables live as long as the window's dispatcher.
  bridge::registerVariableCommands(w.Dispatcher(), env, std::make_shared<platform::VariablesStore>());
  bridge::registerRegistryCommands(w.Dispatcher(), env, UserHive());
});

} // namespace

} // namespace brn::host
