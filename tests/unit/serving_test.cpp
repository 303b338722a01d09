#include "content/ArchiveWriter.h"
#include "content/MemoryFileStore.h"
#include "content/MimeTypes.h"
#include "content/ResourceServer.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>

using namespace brn;
using brn::test::TempDir;
using brn::test::writeFile;

namespace {
MemoryFileStore sampleStore() {
  MemoryFileStore s;
  s.loadZipFromBuffer(buildZipArchive({
      {"index.html", "<html>home</html>", 6},
      {"app.js", "console.log(1)", 6},
      {"components\\App.js", "export default 2", 6},
      {"styles\\app.css", "body{}", 6},
      {"fonts\\f.woff2", std::string("wOF2\0\x01\xFF", 7), 0},
      {"data.unknownext", "plain", 6},
  }));
  return s;
}
} // namespace

TEST(Serving, AnswersFromTheStore) {
  const MemoryFileStore store = sampleStore();
  struct Case {
    const char* uri;
    int status;
    const char* mediaType;
    std::string body;
  } cases[] = {
      {"file:///index.html", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"file:///components/App.js?v=3", 200, "application/javascript; charset=utf-8", "export default 2"},
      {"file:///index.html/app.js", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      // Trailing "/" dropped, then the partial step finds the first name containing it.
      {"file:///styles/", 200, "application/octet-stream", "body{}"},
      {"file:///fonts/f.woff2", 200, "font/woff2", std::string("wOF2\0\x01\xFF", 7)},
      {"file:///data.unknownext", 200, "application/octet-stream", "plain"},
      {"file:///no/such/file-anywhere.js", 404, "", ""},
      // An empty request name matches no entry (not the first one it is part of).
      {"file:///", 404, "", ""},
      {"file:///?v=1", 404, "", ""},
  };
  for (const auto& c : cases) {
    ResourceAnswer a = answerResourceRequest(c.uri, &store);
    EXPECT_EQ(a.status, c.status) << c.uri;
    EXPECT_EQ(a.mediaType, c.mediaType) << c.uri;
    EXPECT_EQ(a.body, c.body) << c.uri;
    if (c.status == 200) EXPECT_EQ(a.header, std::string("Content-Type: ") + c.mediaType);
  }
  EXPECT_EQ(answerResourceRequest("FILE:///index.html", &store).status, 0) << "prefix compared with case";
  EXPECT_EQ(answerResourceRequest("https://example.com/", &store).status, 0);
  EXPECT_EQ(answerResourceRequest("file:///index.html", nullptr, true).status, 500);
}

TEST(Serving, FallsBackToDiskWithDecodedPath) {
  TempDir dir;
  writeFile(dir.file("my notes.txt"), "\xEF\xBB\xBFhello");
  writeFile(dir.file("pic.png"), "PNGDATA");
  const MemoryFileStore store = sampleStore();
  const std::string base = "file://" + dir.path().string() + "/";

  ResourceAnswer text = answerResourceRequest(base + "my%20notes.txt", &store);
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, "hello") << "byte-order mark dropped";
  EXPECT_EQ(text.mediaType, "text/plain; charset=utf-8");

  ResourceAnswer bin = answerResourceRequest(base + "pic.png", &store);
  EXPECT_EQ(bin.status, 200);
  EXPECT_EQ(bin.diskPath, dir.file("pic.png"));
  EXPECT_TRUE(bin.body.empty()) << "streamed from disk";

  // A text file too large to hold whole is streamed (sparse: nothing is written).
  { std::ofstream(dir.file("huge.txt")); }
  std::filesystem::resize_file(dir.file("huge.txt"), (std::uintmax_t(64) << 20) + 1);
  ResourceAnswer huge = answerResourceRequest(base + "huge.txt", &store);
  EXPECT_EQ(huge.status, 200);
  EXPECT_EQ(huge.diskPath, dir.file("huge.txt"));
  EXPECT_TRUE(huge.body.empty());

  EXPECT_EQ(answerResourceRequest(base + "pic.png", &store, true).status, 404) << "pop-ups never read the disk";
  EXPECT_EQ(answerResourceRequest(base + "missing.txt", &store).status, 404);
}

TEST(Serving, RequestNamesAndLocalPaths) {
  EXPECT_EQ(requestNameFor("file:///a/b/?x=1", false), "a/b/");
  EXPECT_EQ(requestNameFor("file:///a%20b", false), "a%20b") << "escapes stay in the name";
  EXPECT_EQ(requestNameFor("file:///", false), "");
  EXPECT_FALSE(requestNameFor("file://host/x", false));
  EXPECT_EQ(localPathForFileUri("file:///tmp/a%20b+c%2Fd"), "/tmp/a b c/d");
  EXPECT_EQ(localPathForFileUri("FILE:///tmp/x"), "/tmp/x");
  // A disk page's address may carry a query or fragment for the page itself.
  EXPECT_EQ(localPathForFileUri("file:///tmp/page.html?v=2#top"), "/tmp/page.html");
  EXPECT_EQ(localPathForFileUri("file:///tmp/page.html#a?b"), "/tmp/page.html");
  EXPECT_EQ(localPathForFileUri("file:///tmp/a%23b.html"), "/tmp/a#b.html") << "an escaped # is part of the name";
}

TEST(MediaTypes, TableByExtension) {
  EXPECT_EQ(knownExtensionCount(), 85u);
  struct {
    const char* name;
    const char* header;
    bool textual;
  } cases[] = {
      {"a.HTML", "Content-Type: text/html; charset=utf-8", true},
      {"x.svg", "Content-Type: image/svg+xml", true},
      {"x.json", "Content-Type: application/json; charset=utf-8", true},
      {"x.wasm", "Content-Type: application/wasm", false},
      {"x.tar.gz", "Content-Type: application/gzip", false},
      {"dir.v2\\file", "Content-Type: application/octet-stream", false},
      {"noext", "Content-Type: application/octet-stream", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentTypeHeaderFor(c.name), c.header) << c.name;
    EXPECT_EQ(IsTextContentType(c.name), c.textual) << c.name;
  }
}
