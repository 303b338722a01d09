/*
 * Answers the page's requests about folders on disk. The getters are bare messages, each answered
 * through its fixed callback; the other commands carry a `dirPath`, which goes through
 * ResolvePagePath before the disk is touched, and they reply through runCommand. Deleting and
 * listing first check that the folder exists, creating that it does not. The handlers keep copies
 * of what they use, so neither `env` nor `folders` has to outlive the registration.
 */
#include "bridge/commands/DirectoryCommands.h"

#include "bridge/BuiltinMessages.h"
#include "bridge/PagePath.h"
#include "bridge/Replies.h"
#include "platform/DirectoryListing.h"
#include "platform/FileMasks.h"
#include "platform/FileOps.h"
#include "platform/UserFolders.h"

namespace brn::bridge {

namespace fs = brn::platform;

namespace {

// A getter answers its fixed callback with the path, or with null when
// finding the folder failed.
void getter(Dispatcher& d, std::string_view message, const char* callback, const ScriptRunner& run,
            std::function<std::string()> folder) {
  // `callback` is kept as a pointer, not copied, so it must name a string that lives as long as
  // the handler, as the header's constants do.
  d.onBare(std::string(message), [run, callback, folder = std::move(folder)] {
    std::string arg;
    try {
      arg = reply::text(folder());
    } catch (...) {
      arg = std::string(reply::null);
    }
    // Stands outside the try, so an error while running the script does not lead to a second
    // answer.
    if (run) run(reply::call(callback, arg));
  });
}

} // namespace

FolderSources FolderSources::fromEnvironment(std::string appDataFolder) {
  FolderSources f;
  f.userDesktop = [] { return fs::userDesktopFolder(fs::UserEnvironment::current()); };
  // Fixed at registration, while the other three sources read the environment afresh at each
  // request.
  f.appData = [folder = std::move(appDataFolder)] { return folder; };
  f.userDocuments = [] { return fs::userDocumentsFolder(fs::UserEnvironment::current()); };
  f.temp = [] { return fs::temporaryFolder(fs::UserEnvironment::current()); };
  return f;
}

// Builds the text of a script array, not a quoted JSON string: the paths a and b give ["a","b"],
// and an empty list gives [].
std::string pathArrayLiteral(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) out += ',';
    // Escaped as any reply text: a quote or line break in a file name must
    // not end the string early.
    out += reply::text(paths[i]);
  }
  out += ']';
  return out;
}

void registerDirectoryCommands(Dispatcher& d, const CommandEnv& env, FolderSources folders) {
  // Wraps a source so that its path ends with a slash. An unset source counts as an empty path
  // here, where calling it would throw.
  const auto added = [](std::function<std::string()> f) {
    return [f = std::move(f)] { return fs::withTrailingSlash(f ? f() : std::string()); };
  };
  getter(d, kGetUserDesktopDirMessage, kUserDesktopDirCallback, env.runScript, added(folders.userDesktop));
  getter(d, kGetAppExeDirMessage, kAppExeDirCallback, env.runScript,
         [folder = env.appFolder] { return fs::withTrailingSlash(folder); });
  getter(d, kGetAppDataDirMessage, kAppDataDirCallback, env.runScript, added(folders.appData));
  getter(d, kGetUserDocumentsDirMessage, kUserDocumentsDirCallback, env.runScript, added(folders.userDocuments));
  // Not wrapped, since this source ends with a slash already; an unset one throws, which the
  // getter turns into null.
  getter(d, kGetTempDirMessage, kTempDirCallback, env.runScript, [f = folders.temp] {
    if (!f) throw std::runtime_error("no temporary folder");
    return f();
  });

  d.onCommand("web.directory.dirExists", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("dirPath");
      if (!c.require({given})) return;
      c.reply(reply::boolean(fs::dirExists(ResolvePagePath(given, env.appFolder))));
    });
  });

  d.onCommand("web.directory.deleteDir", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("dirPath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::dirExists(path)) return c.fail("Directory does not exist");
      fs::FolderContents contents;
      try {
        // Looked at before anything is removed, so a folder that cannot be read is left alone and
        // gets its own error text.
        contents = fs::examineFolder(path);
      } catch (const std::exception& e) {
        return c.fail(std::string("Cannot verify directory contents: ") + e.what());
      }
      // Files are tested first, so a folder holding both files and subfolders is reported as
      // containing files.
      if (contents.hasFiles) return c.fail("Directory is not empty - contains files");
      if (contents.hasFolders) return c.fail("Directory is not empty - contains subdirectories");
      c.reply(reply::boolean(fs::removeEmptyFolder(path)));
    });
  });

  d.onCommand("web.directory.deleteDirRecursively", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("dirPath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::dirExists(path)) return c.fail("Directory does not exist");
      fs::deleteTree(path);
      // Reached only when deleteTree did not throw; its errors take the failure reply instead.
      c.reply(reply::boolean(true));
    });
  });

  d.onCommand("web.directory.createDir", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("dirPath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (fs::dirExists(path)) return c.fail("Directory already exists");
      fs::createFolders(path);
      // The reply comes from a fresh look at the disk after the creation, not from the call having
      // returned.
      c.reply(reply::boolean(fs::dirExists(path)));
    });
  });

  d.onCommand("web.directory.listFiles", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("[]"), [&](CommandContext& c) {
      const std::string given = c.text("dirPath");
      if (!c.require({given})) return;
      // An absent mask is told apart from an empty one: only the absent one becomes "*.*" below.
      const auto mask = readText(c.message(), "fileMask");
      const bool allDirs = typedBool(c.message(), "allDirs", false);
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::dirExists(path)) return c.fail("Directory does not exist");
      const fs::FileMask fileMask(mask ? *mask : std::string("*.*"));
      c.reply(pathArrayLiteral(fs::listFiles(path, fileMask, allDirs)));
    });
  });
}

} // namespace brn::bridge
