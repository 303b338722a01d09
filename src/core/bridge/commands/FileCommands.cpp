/*
 * Lets the page work on disk files: each handler takes a message, reads its texts, stops when a
 * required one is missing, resolves the path, acts and replies. All bodies run through runCommand,
 * which is given the failure value of the command. The handlers that change a file mostly look at
 * the disk again afterwards, so the reply rests on what is there rather than on the call having
 * returned. Extraction takes another path: its source is a name in the memory store, and its
 * target goes through extractTarget instead of ResolvePagePath.
 */
#include "bridge/commands/FileCommands.h"

#include "bridge/PagePath.h"
#include "bridge/Replies.h"
#include "bridge/commands/PageLimits.h"
#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/MemoryFileStore.h"
#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "platform/TextDecoding.h"

#include <stdexcept>

namespace brn::bridge {

namespace fs = brn::platform;

namespace {

constexpr std::size_t kExtractPiece = 1 << 20; // extraction writes in pieces of 1 MiB

// "web.files.deleteFile" and "web.files.fileErase" differ only in the
// parameter's name and the text of the second failure.
void deleteCommand(Dispatcher& d, const CommandEnv& env, const char* type, const char* param,
                   const char* stillThere) {
  // The closure keeps `param` and `stillThere` as bare pointers, so both must live as long as the
  // handler; string literals do. `env` is copied.
  d.onCommand(type, [env, param, stillThere](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text(param);
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::fileExists(path)) return c.fail("File not found: " + path);
      // No result is taken from the removal itself. The second existence test decides, and a file
      // that is still there gets the command's own failure text.
      fs::removeFile(path);
      if (fs::fileExists(path)) return c.fail(stillThere);
      c.reply(reply::boolean(true));
    });
  });
}

// Where "web.files.extractFile" writes: "\" read as a folder separator,
// relative targets below the executable's folder.
std::string extractTarget(std::string target, const std::string& appFolder) {
  // Separators are unified first, so the test for a leading '/' below also catches "\data\a.txt".
  // With the folder "/opt/app", the target "data\a.txt" becomes "/opt/app/data/a.txt".
  for (char& ch : target)
    if (ch == '\\') ch = '/';
  // A path handed to the system as a C string ends at its first NUL, so the file written would not
  // be the one named. The exception reaches the inner handler of ExtractFileFromVFS and becomes
  // the failure reply.
  if (target.find('\0') != std::string::npos) throw std::invalid_argument("Invalid characters in path");
  // front() needs at least one character, which is why the caller passes the target through
  // require before calling this.
  if (target.front() == '/') return target;
  std::string folder = appFolder;
  // The empty test has to come first, since back() is undefined on an empty string.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + target;
}

// Copies one packaged file from the memory store to disk. The inner try turns errors of the lookup
// and the writing into a failure reply; the outer one catches what is thrown while the parameters
// are read, or by the inner handler itself, and also logs it.
void ExtractFileFromVFS(const PageMessage& m, const CommandEnv& env) {
  runCommand(m, env.runScript, failWithObject(), [&](CommandContext& c) {
    try {
      const std::string source = c.text("sourceFile");
      const std::string targetGiven = c.text("targetFile");
      if (!c.require({source, targetGiven})) return;
      try {
        std::optional<std::string> bytes;
        // Without a store `bytes` stays unset, so the request ends in the same "not found" reply
        // as an unknown name. A packaged file of zero bytes is answered that way too.
        if (env.store) bytes = env.store->GetMemoryFileStream(source);
        if (!bytes || bytes->empty()) return c.fail("File not found in VFS: " + source);

        // The target is worked out only after the source was found, so a wrong source name creates
        // no folders.
        const std::string target = extractTarget(targetGiven, env.appFolder);
        fs::createParentFolders(target);
        fs::AtomicFileWriter out(target);
        const std::string_view all(*bytes);
        // substr clips the last piece to what is left: 2.5 MiB goes out from positions 0, 1 MiB
        // and 2 MiB as pieces of 1, 1 and 0.5 MiB.
        for (std::size_t pos = 0; pos < all.size(); pos += kExtractPiece)
          out.write(all.substr(pos, kExtractPiece));
        // Reached only when every piece was written; a write that throws goes to the inner handler
        // without a commit.
        out.commit();

        if (!fs::fileExists(target)) return c.fail("File extraction verification failed");
        c.reply(reply::success());
      } catch (const std::exception& e) {
        c.fail(e.what());
      }
    } catch (const std::exception& e) {
      debuglog::console(std::string("  OUTER EXCEPTION in ExtractFileFromVFS: ") + e.what());
      c.fail(e.what());
    }
  });
}

} // namespace

// Each handler holds its own copy of `env`, so the object passed in need not outlive this call.
void registerFileCommands(Dispatcher& d, const CommandEnv& env) {
  d.onCommand("web.files.fileExists", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("filePath");
      if (!c.require({given})) return;
      // A file that is not there is a normal answer of false here, not a failure with a message.
      c.reply(reply::boolean(fs::fileExists(ResolvePagePath(given, env.appFolder))));
    });
  });

  deleteCommand(d, env, "web.files.deleteFile", "filePath", "File could not be deleted");
  deleteCommand(d, env, "web.files.fileErase", "fileName", "File could not be erased");

  d.onCommand("web.files.writeTextFile", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string given = c.text("filePath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      fs::createParentFolders(path);
      // "contents" is not among the required texts, so an empty one is accepted and gives a file
      // holding only the byte-order mark.
      fs::writeFileAtomically(path, std::string(fs::kUtf8Bom) + c.text("contents"));
      c.reply(reply::boolean(true));
    });
  });

  d.onCommand("web.files.readTextFile", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("\"\""), [&](CommandContext& c) {
      const std::string given = c.text("filePath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      // The message repeats the path as the page gave it, while the other commands here name the
      // resolved one.
      if (!fs::fileExists(path)) return c.fail("File not found: " + given);
      // The limit, 256 << 20 or 268,435,456, is handed to the raw read; decoding and escaping come
      // after it and can change the size.
      c.reply(reply::text(fs::decodeText(fs::readFileBytes(path, kMaxPageTransferBytes))));
    });
  });

  d.onCommand("web.files.fileCopy", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string sourceGiven = c.text("sourceFile");
      const std::string destinationGiven = c.text("destinationFile");
      if (!c.require({sourceGiven, destinationGiven})) return;
      const std::string source = ResolvePagePath(sourceGiven, env.appFolder);
      const std::string destination = ResolvePagePath(destinationGiven, env.appFolder);
      // Tested before the destination's folders are made, so a missing source leaves no new
      // folders behind.
      if (!fs::fileExists(source)) return c.fail("Source file not found: " + source);
      fs::createParentFolders(destination);
      fs::copyFileReplacing(source, destination);
      if (!fs::fileExists(destination)) return c.fail("File copy verification failed");
      c.reply(reply::boolean(true));
    });
  });

  d.onCommand("web.files.fileSize", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("-1"), [&](CommandContext& c) {
      const std::string given = c.text("filePath");
      if (!c.require({given})) return;
      const std::string path = ResolvePagePath(given, env.appFolder);
      if (!fs::fileExists(path)) return c.fail("File not found: " + path);
      // The test above keeps a missing file, which fails with -1, apart from an empty one, whose
      // size is 0.
      c.reply(reply::number(fs::fileSizeOrZero(path)));
    });
  });

  d.onCommand("web.files.fileRename", [env](const PageMessage& m) {
    runCommand(m, env.runScript, failWith("false"), [&](CommandContext& c) {
      const std::string oldGiven = c.text("oldFileName");
      const std::string newGiven = c.text("newFileName");
      if (!c.require({oldGiven, newGiven})) return;
      const std::string from = ResolvePagePath(oldGiven, env.appFolder);
      const std::string to = ResolvePagePath(newGiven, env.appFolder);
      if (!fs::fileExists(from)) return c.fail("Source file not found: " + from);
      fs::createParentFolders(to);
      fs::moveFileNoReplace(from, to);
      // Both halves matter: the new name must exist and the old one must be gone, otherwise the
      // file was at best copied.
      if (!fs::fileExists(to) || fs::fileExists(from)) return c.fail("File rename verification failed");
      c.reply(reply::boolean(true));
    });
  });

  d.onCommand("web.files.readFileAsBase64", [env](const PageMessage& m) {
    runCommand(
        m, env.runScript, failWith("null"),
        [&](CommandContext& c) {
          const std::string given = typedText(c.message(), "filePath");
          if (!c.require({given})) return;
          const std::string path = ResolvePagePath(given, env.appFolder);
          if (!fs::fileExists(path)) return c.fail("File not found: " + path);
          // Base64 makes 4 characters of every 3 bytes, so a file at the limit grows to about 341
          // MiB of text, held in memory together with the reply built from it.
          c.replyGuarded(reply::base64(text::base64Encode(fs::readFileBytes(path, kMaxPageTransferBytes))));
        },
        CallbackRead::Typed);
  });

  d.onCommand("web.files.writeFileAsBase64", [env](const PageMessage& m) {
    runCommand(
        m, env.runScript, failWith("false"),
        [&](CommandContext& c) {
          const std::string given = typedText(c.message(), "filePath");
          const std::string data = typedText(c.message(), "data");
          if (!c.require({given, data})) return;
          const std::string path = ResolvePagePath(given, env.appFolder);
          fs::createParentFolders(path);
          // Decoded before anything is written, so bad data leaves the file alone.
          const std::string bytes = text::base64Decode(data);
          fs::writeFileAtomically(path, bytes);
          if (!fs::fileExists(path)) return c.fail("File write verification failed");
          // The callback gets two arguments here, true and null, where writeTextFile passes only
          // true.
          c.reply(reply::boolean(true) + ", null");
        },
        CallbackRead::Typed);
  });

  d.onCommand("web.files.extractFile", [env](const PageMessage& m) { ExtractFileFromVFS(m, env); });
}

} // namespace brn::bridge
