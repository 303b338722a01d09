// The page's file commands through the dispatcher: exact reply texts,
// encodings, and the writes that must not lose data.
#include "SvcCommandHarness.h"
#include "bridge/commands/FileCommands.h"
#include "bridge/commands/PageLimits.h"
#include "common/Text.h"
#include "content/MemoryFileStore.h"
#include "platform/FileOps.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace brn::test {
namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::ordered_json;

// Fixture for the file commands, with an application folder on disk for relative paths and an
// in-memory store as the source for extractFile.
class FileCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { bridge::registerFileCommands(h.dispatcher, h.env); }
  std::string app(const std::string& rel) const { return dir.file("app/" + rel); }
  // Parameters given as {} arrive as a JSON null, which the assignment by key turns into an
  // object.
  std::string call(const std::string& type, Json params) {
    params["type"] = type;
    return h.send(std::move(params));
  }

  TempDir dir;
  MemoryFileStore store;
  // Takes the folder and the address of the store, so both are declared before it; they are then
  // also destroyed after it.
  CommandHarness h{dir.file("app") + "/", &store};
};

TEST_F(FileCommandsTest, MissingParametersAndCallback) {
  struct Case {
    const char* type;
    Json params;
    const char* reply;
  };
  // Each command keeps the type of its result when it fails: false, an empty string, -1, null or
  // an object. An empty string counts as missing, and fileErase does not accept filePath because
  // it reads fileName.
  const Case cases[] = {
      {"web.files.fileExists", {}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.deleteFile", {{"filePath", ""}}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.fileErase", {{"filePath", "x"}}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.writeTextFile", {{"contents", "x"}}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.readTextFile", {}, R"(window.cb("", "Missing required parameters");)"},
      {"web.files.fileCopy", {{"sourceFile", "a"}}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.fileSize", {}, R"(window.cb(-1, "Missing required parameters");)"},
      {"web.files.fileRename", {{"newFileName", "a"}}, R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.readFileAsBase64", {}, R"(window.cb(null, "Missing required parameters");)"},
      // An empty file cannot be written this way.
      {"web.files.writeFileAsBase64", {{"filePath", "e.bin"}, {"data", ""}},
       R"(window.cb(false, "Missing required parameters");)"},
      {"web.files.extractFile", {{"sourceFile", "a"}},
       R"(window.cb({success: false, error: "Missing required parameters"});)"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.type, c.params), c.reply) << c.type;

  // Without a callback identifier nothing is sent at all.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.files.fileExists","filePath":"a"})").empty());
  // An empty identifier is treated like an absent one, so not even the missing file is reported.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.files.readFileAsBase64","callbackId":"","filePath":"a"})").empty());
}

TEST_F(FileCommandsTest, WriteTextFileWritesBomAndCreatesFolders) {
  // Leaving out the contents is allowed, unlike leaving out the path, and gives a file with just
  // the three bytes of the byte order mark.
  EXPECT_EQ(call("web.files.writeTextFile", {{"filePath", "data/new/empty.txt"}}), "window.cb(true);");
  EXPECT_EQ(readFile(app("data/new/empty.txt")), "\xEF\xBB\xBF");

  EXPECT_EQ(call("web.files.writeTextFile", {{"filePath", "data/t.txt"}, {"contents", "h\xC3\xA9\r\nx"}}),
            "window.cb(true);");
  // The CR LF pair is stored as it was sent, without conversion.
  EXPECT_EQ(readFile(app("data/t.txt")), "\xEF\xBB\xBFh\xC3\xA9\r\nx");
  // Rewriting replaces the content and leaves no temporary file behind.
  EXPECT_EQ(call("web.files.writeTextFile", {{"filePath", "data/t.txt"}, {"contents", "2"}}), "window.cb(true);");
  // The literal is split because "\xBF2" would be read as one longer hexadecimal escape.
  EXPECT_EQ(readFile(app("data/t.txt")), "\xEF\xBB\xBF" "2");
  // The two entries are the folder "new" and t.txt; a leftover temporary file would be a third.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(app("data")), stdfs::directory_iterator()), 2);
}

TEST_F(FileCommandsTest, ReadTextFileEncodings) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The UTF-16 rows give an explicit length, since a string built from the bare literal would stop
  // at its first zero byte. In the big-endian row, 00 68 is "h" and the surrogates D83D DE00 join
  // to U+1F600, which is F0 9F 98 80 in UTF-8. The byte FF is not valid UTF-8 and becomes the
  // replacement character U+FFFD.
  const Case cases[] = {
      {"utf8bom", "\xEF\xBB\xBFna\xC3\xAFve", "na\xC3\xAFve"},
      {"plain", "na\xC3\xAFve", "na\xC3\xAFve"},
      {"utf16le", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"utf16be", std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), "h\xF0\x9F\x98\x80"},
      {"badutf8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  // Characters beyond ASCII reach the page as plain UTF-8 inside the string, not as numeric
  // escapes, and the byte order mark is gone.
  for (const Case& c : cases) {
    writeFile(app(c.name), c.bytes);
    EXPECT_EQ(call("web.files.readTextFile", {{"filePath", c.name}}), "window.cb(\"" + c.text + "\");") << c.name;
  }
  // Quotes, backslashes and line breaks arrive escaped.
  writeFile(app("q.txt"), "a\"b\\c\r\nd\ne");
  EXPECT_EQ(call("web.files.readTextFile", {{"filePath", "q.txt"}}), R"(window.cb("a\"b\\c\r\nd\ne");)");
  // A missing file is named as the page gave it.
  EXPECT_EQ(call("web.files.readTextFile", {{"filePath", "data/../no.txt"}}),
            R"(window.cb("", "File not found: data/../no.txt");)");
}

TEST_F(FileCommandsTest, ExistsSizeAndDelete) {
  stdfs::create_directories(app("folder"));
  writeFile(app("empty"), "");
  writeFile(app("five"), "12345");
  // A folder is not a file, so the reply is false although the path exists.
  EXPECT_EQ(call("web.files.fileExists", {{"filePath", "folder"}}), "window.cb(false);");
  // An absolute path is used as it stands and is not placed below the application folder.
  EXPECT_EQ(call("web.files.fileExists", {{"filePath", app("five")}}), "window.cb(true);");
  // Size 0 is a valid answer, which is why a failure is reported as -1.
  EXPECT_EQ(call("web.files.fileSize", {{"filePath", "empty"}}), "window.cb(0);");
  EXPECT_EQ(call("web.files.fileSize", {{"filePath", "five"}}), "window.cb(5);");
  // The error shows the resolved path, whereas readTextFile repeats the path as the page wrote it.
  EXPECT_EQ(call("web.files.fileSize", {{"filePath", "none"}}), "window.cb(-1, \"File not found: " + app("none") + "\");");

  EXPECT_EQ(call("web.files.deleteFile", {{"filePath", "five"}}), "window.cb(true);");
  EXPECT_FALSE(stdfs::exists(app("five")));
  EXPECT_EQ(call("web.files.fileErase", {{"fileName", "five"}}),
            "window.cb(false, \"File not found: " + app("five") + "\");");
  // A path with a quote and a backslash reaches the page intact.
  EXPECT_EQ(call("web.files.deleteFile", {{"filePath", "a\"b\\c.txt"}}),
            "window.cb(false, \"File not found: " + app("a\\\"b\\\\c.txt") + "\");");
}

TEST_F(FileCommandsTest, CopyReplacesAndNeverTruncatesItself) {
  writeFile(app("src.txt"), "source");
  // The old content is longer than the new one, so a copy that wrote over it without cutting the
  // file would leave a visible tail.
  writeFile(app("dst.txt"), "old destination that is longer");
  EXPECT_EQ(call("web.files.fileCopy", {{"sourceFile", "src.txt"}, {"destinationFile", "dst.txt"}}),
            "window.cb(true);");
  EXPECT_EQ(readFile(app("dst.txt")), "source");
  // Neither "new" nor "new/dir" exists beforehand; the copy creates them.
  EXPECT_EQ(call("web.files.fileCopy", {{"sourceFile", "src.txt"}, {"destinationFile", "new/dir/c.txt"}}),
            "window.cb(true);");
  EXPECT_EQ(readFile(app("new/dir/c.txt")), "source");
  // Copying a file onto itself keeps its content.
  EXPECT_EQ(call("web.files.fileCopy", {{"sourceFile", "src.txt"}, {"destinationFile", "./src.txt"}}),
            "window.cb(true);");
  // "./src.txt" is another spelling of the same file, so comparing the two texts would not reveal
  // it. Opening the destination for writing would then empty the source before it was read.
  EXPECT_EQ(readFile(app("src.txt")), "source");
  EXPECT_EQ(call("web.files.fileCopy", {{"sourceFile", "gone"}, {"destinationFile", "x"}}),
            "window.cb(false, \"Source file not found: " + app("gone") + "\");");
}

// A plain POSIX rename silently replaces an existing destination, so the refusal has to come from
// the command. Both files are read back to show that neither was touched.
TEST_F(FileCommandsTest, RenameNeverReplaces) {
  writeFile(app("a.txt"), "A");
  writeFile(app("b.txt"), "B");
  EXPECT_EQ(call("web.files.fileRename", {{"oldFileName", "a.txt"}, {"newFileName", "b.txt"}}),
            R"(window.cb(false, "File exists");)");
  EXPECT_EQ(readFile(app("a.txt")), "A");
  EXPECT_EQ(readFile(app("b.txt")), "B");

  EXPECT_EQ(call("web.files.fileRename", {{"oldFileName", "a.txt"}, {"newFileName", "sub/dir/a2.txt"}}),
            "window.cb(true);");
  EXPECT_EQ(readFile(app("sub/dir/a2.txt")), "A");
  EXPECT_FALSE(stdfs::exists(app("a.txt")));
  // The earlier rename moved a.txt away, so the same source is now reported as missing.
  EXPECT_EQ(call("web.files.fileRename", {{"oldFileName", "a.txt"}, {"newFileName", "c.txt"}}),
            "window.cb(false, \"Source file not found: " + app("a.txt") + "\");");
}

TEST_F(FileCommandsTest, Base64RoundTrip) {
  std::string bytes;
  // The cast keeps the low eight bits of i * 7. As 7 is odd, the first 256 steps give every byte
  // value once, including zero, quotes and line breaks.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  writeFile(app("bin.dat"), bytes);
  const std::string encoded = text::base64Encode(bytes);
  ASSERT_NE(encoded.find("\r\n"), std::string::npos); // long enough to have line breaks
  // The encoder breaks its output into lines, but the reply must carry the text as a single line,
  // so the expected text is stripped of CR and LF.
  std::string oneLine;
  for (char ch : encoded)
    if (ch != '\r' && ch != '\n') oneLine += ch;
  EXPECT_EQ(call("web.files.readFileAsBase64", {{"filePath", "bin.dat"}}),
            "if (window.cb) {   window.cb(\"" + oneLine + "\", null); }");
  EXPECT_EQ(call("web.files.readFileAsBase64", {{"filePath", "nope"}}),
            "window.cb(null, \"File not found: " + app("nope") + "\");");

  // The same single-line text is accepted for writing, which closes the round trip.
  EXPECT_EQ(call("web.files.writeFileAsBase64", {{"filePath", "out/copy.dat"}, {"data", oneLine}}),
            "window.cb(true, null);");
  EXPECT_EQ(readFile(app("out/copy.dat")), bytes);
  // Data that does not decode fails and leaves the file as it was.
  const std::string reply = call("web.files.writeFileAsBase64", {{"filePath", "out/copy.dat"}, {"data", "@@@"}});
  EXPECT_EQ(reply.rfind("window.cb(false, \"", 0), 0u) << reply;
  // The copy still holds the earlier bytes, so decoding must succeed before the existing file is
  // replaced.
  EXPECT_EQ(readFile(app("out/copy.dat")), bytes);
  // The typed read refuses a parameter of another type.
  EXPECT_EQ(call("web.files.writeFileAsBase64", {{"filePath", Json::array()}, {"data", "AA=="}}).rfind(
                "window.cb(false, ", 0),
            0u);
}

TEST_F(FileCommandsTest, ReadsIntoThePageAreBounded) {
  // Taken from the shared constant, so the test follows when the limit changes.
  const std::uint64_t limit = bridge::kMaxPageTransferBytes;
  // A sparse file just over the limit: refused from its size, nothing read.
  stdfs::create_directories(app(""));
  { std::ofstream(app("huge.bin")); }
  // One byte above the limit is the smallest size that must be refused.
  stdfs::resize_file(app("huge.bin"), limit + 1);
  const std::string error = "File is too large to read into the page (" + std::to_string(limit + 1) +
                            " bytes, limit " + std::to_string(limit) + ")";
  // Both reads give the same error text, but each keeps its own empty result: null for Base64 and
  // an empty string for text.
  EXPECT_EQ(call("web.files.readFileAsBase64", {{"filePath", "huge.bin"}}), "window.cb(null, \"" + error + "\");");
  EXPECT_EQ(call("web.files.readTextFile", {{"filePath", "huge.bin"}}), "window.cb(\"\", \"" + error + "\");");
}

TEST(FileOps, ReadStopsAtItsLimit) {
  TempDir dir;
  writeFile(dir.file("ten"), "0123456789");
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9 in the table below.
  EXPECT_EQ(platform::readFileBytes(dir.file("ten"), 10), "0123456789");
  struct Case {
    std::string path;
    std::uint64_t limit;
    const char* error;
  } cases[] = {
      {dir.file("ten"), 9, "File is too large to read into the page (10 bytes, limit 9)"},
      // Without a size to go by, reading stops once the limit is passed.
      {"/dev/zero", 100000, "File is too large to read into the page (more than 100000 bytes)"},
  };
  // A read that returns normally is recorded as a failure. The handler takes just
  // FileTooLargeError, so an exception of another type escapes it and fails the test as well.
  for (const Case& c : cases) {
    try {
      platform::readFileBytes(c.path, c.limit);
      ADD_FAILURE() << c.path << ": read whole";
    } catch (const platform::FileTooLargeError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST_F(FileCommandsTest, ExtractFileFromStore) {
  // The length 13 is given because the data contains a zero byte, after which a string built from
  // the bare literal would end.
  store.add("img\\logo.png", std::string("\x89PNG\r\n\x1A\n\0data", 13));
  store.add("readme.txt", "text entry");
  EXPECT_EQ(call("web.files.extractFile", {{"sourceFile", "img\\logo.png"}, {"targetFile", "out/a.png"}}),
            "window.cb({success: true});");
  // Comparing all 13 bytes shows that the extraction neither stops at the zero byte nor changes
  // the line breaks.
  EXPECT_EQ(readFile(app("out/a.png")), std::string("\x89PNG\r\n\x1A\n\0data", 13));
  // Backslashes in the target separate folders; a rooted target is used as it is.
  EXPECT_EQ(call("web.files.extractFile", {{"sourceFile", "readme.txt"}, {"targetFile", dir.file("abs\\r.txt")}}),
            "window.cb({success: true});");
  // "abs\\r.txt" ends up as r.txt in a folder "abs" that the command had to create.
  EXPECT_EQ(readFile(dir.file("abs/r.txt")), "text entry");
  EXPECT_EQ(call("web.files.extractFile", {{"sourceFile", "missing.js"}, {"targetFile", "x"}}),
            R"(window.cb({success: false, error: "File not found in VFS: missing.js"});)");
}

// Renaming a finished temporary file over link.txt would replace the link by a regular file and
// leave real.txt with its old text, so the write has to reach the target of the link.
TEST_F(FileCommandsTest, SavingThroughALinkKeepsTheLink) {
  writeFile(dir.file("real.txt"), "old");
  stdfs::create_directories(app(""));
  stdfs::create_symlink(dir.file("real.txt"), app("link.txt"));
  EXPECT_EQ(call("web.files.writeTextFile", {{"filePath", "link.txt"}, {"contents", "new"}}), "window.cb(true);");
  // is_symlink examines the entry itself, so it would notice if a regular file had taken the
  // link's place.
  EXPECT_TRUE(stdfs::is_symlink(app("link.txt")));
  EXPECT_EQ(readFile(dir.file("real.txt")), "\xEF\xBB\xBFnew");
}

} // namespace
} // namespace brn::test
