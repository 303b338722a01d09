// The page API's table of web.files: files on disk, the packaged files, and downloads.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

#include <utility>

namespace brn::bridge::pageapi::table {

// Fills the section in the order of the `push_back` calls, one entry per function. An entry that
// names no `Settle` takes the `resolveFirst()` default, so its failure arrives as an ordinary
// value such as `false`, `""` or `-1`; the others pass one and can reject. Entries that need more
// than `command` takes are built in a local first, because `push_back` stores a copy and a later
// change to the local would not reach the section.
Section makeFilesSection() {
  Section s{"File API Functions", {}};
  // Makes a required path option and adds the `kRelative` sentence to its description. That
  // sentence starts with a space, so `doc` has to end as a full sentence: "The file." becomes "The
  // file. A relative path is taken below the program's folder." Use it just for paths that follow
  // this rule.
  auto path = [](std::string key, std::string doc) {
    return required(opt(std::move(key), kEmpty, "string", std::move(doc) + kRelative));
  };
  const std::string boolOrFalse = "`true` once done; `false` when it failed.";

  // `sourceFile` is a name inside the archive, not a path on disk, so it is built without `path`
  // and does not carry the `kRelative` sentence.
  s.entries.push_back(command(
      "files", "extractFile", Args::Options,
      {required(opt("sourceFile", kEmpty, "string", "The file's name in the packaged archive, e.g. `data/a.db`.")),
       required(opt("targetFile", kEmpty, "string",
                    "Where to write it; `\\` counts as a folder separator." + kRelative))},
      "SuccessResult", "Writes a file of the packaged application to disk, its folders created.",
      "`{success: true}`; rejects with the reason.", successObject()));
  // A check that fails and a file that is missing look the same to the page, as both resolve to
  // `false`.
  s.entries.push_back(command("files", "fileExists", Args::Options, {path("filePath", "The file.")}, "boolean",
                              "Tells whether a file exists.",
                              "`true` when it exists; `false` when it does not or the check failed."));
  // `contents` is not marked required: left out, it is sent as `''`, which makes an empty text a
  // valid thing to write.
  s.entries.push_back(command(
      "files", "writeTextFile", Args::Options,
      {path("filePath", "The file; its folders are created."), opt("contents", kEmpty, "string", "The text.")},
      "boolean", "Writes text as UTF-8 with a byte-order mark, replacing the file whole.", boolOrFalse));

  Entry read = command("files", "readTextFile", Args::Options, {path("filePath", "The file.")}, "string",
                       "Reads a text file (UTF-8, or UTF-16 with a byte-order mark), up to 256 MiB.",
                       "the text; `\"\"` when the file is missing or cannot be read.");
  // Script lines for this entry alone. The `return` matters: `reject` does not end a script
  // function, so without it the lines after the check would still run with no
  // `window.chrome.webview` to use.
  read.prologue = {"if (!window.chrome || !window.chrome.webview) {", "  reject(new Error('WebView2 not available'));",
                   "  return;", "}"};
  s.entries.push_back(read);

  s.entries.push_back(command("files", "deleteFile", Args::Options, {path("filePath", "The file.")}, "boolean",
                              "Deletes a file.", "`true` once deleted; `false` when it is missing or stays."));
  s.entries.push_back(command("files", "fileCopy", Args::Options,
                              {path("sourceFile", "The file to copy."),
                               path("destinationFile", "The copy, replaced when it exists; its folders are created.")},
                              "boolean", "Copies a file.", boolOrFalse));
  // The option and the sent member are called `fileName` here but `filePath` in `deleteFile`, so
  // the two calls do not accept each other's options.
  s.entries.push_back(command("files", "fileErase", Args::Options, {path("fileName", "The file.")}, "boolean",
                              "Deletes a file, as `deleteFile` does.",
                              "`true` once deleted; `false` when it is missing or stays."));
  // `-1` keeps a missing file apart from an empty one, whose size is 0.
  s.entries.push_back(command("files", "fileSize", Args::Options, {path("filePath", "The file.")}, "number",
                              "Tells a file's size.", "the size in bytes; `-1` when the file is missing."));
  s.entries.push_back(command("files", "fileRename", Args::Options,
                              {path("oldFileName", "The file."),
                               path("newFileName", "Its new path, which must not exist yet.")},
                              "boolean", "Renames or moves a file; never replaces one.", boolOrFalse));
  // Defaults are script source, so a text default carries its own quotes: `'download.bin'` is a
  // string, while the bare word would be read as a property access. With `||` an empty `filename`
  // also becomes `download.bin`. An empty `path` stays empty, which is the value that asks the
  // user for a folder.
  s.entries.push_back(command(
      "files", "download", Args::Options,
      {required(opt("data", kEmpty, "string", "The file's bytes in Base64.")),
       opt("filename", "'download.bin'", "string", "The file's name."),
       opt("path", kEmpty, "string", "The folder; when empty the user chooses one."),
       ifDefined("overwrite", "false", "boolean", "Replace an existing file without asking the user.")},
      "DownloadResult", "Saves data the page holds as a file.",
      "`{success: true, path}`; rejects when cancelled or not written.", successObject()));
  // `filePath` is not built with `path`, because it is relative to the working folder and the
  // `kRelative` sentence would be untrue. `timeout` is read with `||`, so a passed 0 turns into
  // 30000 and cannot mean "no limit"; 5000 is sent as 5000.
  s.entries.push_back(command(
      "files", "downloadFromUrl", Args::Options,
      {required(opt("url", kEmpty, "string", "The address to GET.")),
       required(opt("filePath", kEmpty, "string",
                    "The file, used as given (relative to the working folder); its folders are created.")),
       ifDefined("overwrite", "false", "boolean", "Replace an existing file."),
       opt("timeout", "30000", "number", "Milliseconds before the request is given up."),
       opt("headers", "{}", "Record<string, string>", "Sent with the message; this host does not use them.")},
      "DownloadFromUrlResult",
      "Downloads an address into a file. A failed download leaves no partial file and keeps the file that "
      "was there.",
      "`{success: true, filePath, size, contentType}`; rejects with the reason (`File already exists`, "
      "`HTTP 404: Not Found`, ...).",
      successObject()));

  // The `url` expression accepts both call forms: for a string it sends the string itself, for an
  // object its `url`. The two `opt` fields need no such test, since reading `timeout` or `headers`
  // from a string gives undefined in script and the defaults 30000 and `{}` apply.
  Entry fetch = command(
      "files", "fetchToBase64", Args::TextOrOptions,
      {expression("url", "(typeof options === 'string' ? options : options.url) || ''", "url", "string",
                  "The address to GET."),
       opt("timeout", "30000", "number", "Milliseconds before the request is given up."),
       opt("headers", "{}", "Record<string, string>", "Sent with the message; this host does not use them.")},
      "string", "Downloads an address into memory, up to 256 MiB; the address alone may be passed instead of the "
                "options.",
      "the body in Base64; rejects with the reason.", valueOrError());
  // The index refers to `url`, so that field has to stay first in the list above; a field put
  // before it would be marked required in its place.
  fetch.fields[0].required = true;
  s.entries.push_back(fetch);

  // Rejection depends on the error text and not on the value. An empty file therefore resolves to
  // `""`, whereas `readTextFile` answers `""` for an empty file and for an unreadable one.
  s.entries.push_back(command("files", "readFileAsBase64", Args::Options, {path("filePath", "The file.")}, "string",
                              "Reads a file's bytes, up to 256 MiB.", "the bytes in Base64; rejects with the reason.",
                              valueOrError()));
  // The argument `"success"` names the first reply argument in the script; the error text still
  // decides whether the promise rejects.
  s.entries.push_back(command("files", "writeFileAsBase64", Args::Options,
                              {path("filePath", "The file; its folders are created."),
                               required(opt("data", kEmpty, "string", "The bytes in Base64."))},
                              "boolean",
                              "Writes bytes given in Base64, replacing the file whole; bad Base64 leaves the file "
                              "alone.",
                              "`true`; rejects with the reason.", valueOrError("success")));

  // A function cannot travel in a message, so `onProgress` is documented with `notSent` and the
  // message carries `progressCallbackId` in its place. That field has no option name or
  // description because the author does not pass it. When the reply comes, the `window` property
  // of that name is deleted before the promise resolves. The name has to be the same in the field
  // and in the delete line.
  Entry batch = command(
      "files", "downloadBatch", Args::Options,
      {expression("progressCallbackId", "progressCallbackId"),
       required(opt("downloads", "[]", "DownloadBatchItem[]", "The files to fetch.")),
       ifDefined("overwrite", "false", "boolean", "Replace existing files."),
       opt("parallel", "3", "number", "Accepted; this host fetches one file at a time."),
       opt("timeout", "30000", "number", "Milliseconds before one request is given up."),
       ifDefined("stopOnError", "false", "boolean", "End the batch at the first failed download."),
       notSent("onProgress", "(completed: number, total: number, current: DownloadBatchProgress) => void",
               "Called after each file.")},
      "DownloadBatchResult[]", "Downloads several addresses into files, one after another.",
      "one result per file processed; a batch that cannot start resolves to one failed result.",
      {"results", {"delete window[progressCallbackId];", "resolve(results);"}});
  // The one entry of this table that sets `shape`; it has to happen before the copy on the next
  // line.
  batch.shape = Shape::DownloadBatch;
  s.entries.push_back(batch);
  return s;
}

} // namespace brn::bridge::pageapi::table
