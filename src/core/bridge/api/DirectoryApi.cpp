// The page API's table of web.directory: the well-known folders, listing, creating and deleting folders.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

#include <utility>

namespace brn::bridge::pageapi::table {

namespace {

// A well-known folder, answered through a fixed global callback.
Entry directoryGetter(std::string fn, std::string failure, std::string doc) {
  // Starts from a command without arguments and then changes its shape, so the writer prints the
  // getter form with its fixed callback. The failure text is put between single quotes in the
  // script and must therefore hold no apostrophe or backslash.
  Entry e = noArgs("directory", std::move(fn), "string", std::move(doc),
                   "the folder's path; rejects when it cannot be found.");
  e.shape = Shape::DirectoryGetter;
  e.failure = std::move(failure);
  return e;
}

} // namespace

// The getters come first and post bare strings such as "web.directory.getTempDir"; the commands
// after them post JSON with a callback identifier.
Section makeDirectorySection() {
  Section s{"Directory API Functions", {}};
  // The second argument is the error the page sees when the host answers null or undefined.
  s.entries.push_back(directoryGetter("getUserDesktopDir", "Failed to get desktop directory",
                                      "The user's desktop folder, ending in `/`."));
  s.entries.push_back(directoryGetter("getAppExeDir", "Failed to get application executable directory",
                                      "The program's folder, ending in `/`: where relative paths lead."));
  s.entries.push_back(directoryGetter("getAppDataDir", "Failed to get application data directory",
                                      "The application's own data folder, ending in `/`."));
  s.entries.push_back(directoryGetter("getUserDocumentsDir", "Failed to get user documents directory",
                                      "The user's documents folder, ending in `/`."));
  s.entries.push_back(
      directoryGetter("getTempDir", "Failed to get temporary directory", "The folder for temporary files."));

  // The five commands below share this field. The required mark does not change the message: a
  // missing dirPath is still posted with its default, so no check happens in the page.
  const Field dir = required(opt("dirPath", kEmpty, "string", "The folder." + kRelative));
  // The reply has two arguments, and a non-empty error rejects. A missing result resolves to [],
  // so the page can loop over it without a test. For allDirs the || form is enough, since its
  // default is false and a falsy option means the same.
  Entry list = command("directory", "listFiles", Args::Options,
                       {dir, opt("fileMask", "'*.*'", "string",
                                 "Names to list: `*` any characters, `?` one, `[a-z]` sets; letters match "
                                 "regardless of case."),
                        opt("allDirs", "false", "boolean", "Also list the files of every subfolder.")},
                       "string[]", "Lists the files of a folder.",
                       "their full paths; rejects when the folder is missing or cannot be read.",
                       {"result, error",
                        {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(result || []);",
                         "}"}});
  // The callback is deleted after these settle lines. They have no early return, which would skip
  // the deletion and leave the global behind.
  list.deleteAfterSettle = true;
  s.entries.push_back(list);
  s.entries.push_back(command("directory", "dirExists", Args::Options, {dir}, "boolean",
                              "Tells whether a folder exists.", "`true` when it exists, `false` otherwise."));
  // An existing folder gives false as well, so a page that needs to tell this from a failure asks
  // dirExists.
  s.entries.push_back(command("directory", "createDir", Args::Options, {dir}, "boolean",
                              "Creates a folder with its parents.",
                              "`true` once created; `false` when it already exists or on failure."));
  // Unlike deleteDirRecursively, this one refuses a folder that still has content.
  s.entries.push_back(command("directory", "deleteDir", Args::Options, {dir}, "boolean",
                              "Deletes an empty folder.", "`true` once deleted; `false` when missing or not empty."));
  s.entries.push_back(command("directory", "deleteDirRecursively", Args::Options, {dir}, "boolean",
                              "Deletes a folder with everything in it.", "`true` once deleted; `false` on failure."));
  return s;
}

} // namespace brn::bridge::pageapi::table
