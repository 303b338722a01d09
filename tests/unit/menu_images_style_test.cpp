// Menu pictures (look-up order, one decode per picture) and the style
// commands (replies and the restart's arguments).
#include "SvcCommandHarness.h"
#include "bridge/commands/StyleCommands.h"
#include "common/Text.h"
#include "content/BuiltInStyles.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "menus/MenuImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brn::test {
namespace {

// Binary bytes (a NUL keeps them out of the text files).
std::string picture(const std::string& tag) { return std::string("\x89PNG\0", 5) + tag; }

// The path as written comes first, then with backslashes, then both forms again without the
// leading slash. A path with no leading slash gives just two candidates, without repeats.
TEST(MenuImages, StoreCandidatesInOrder) {
  EXPECT_EQ(menus::storeCandidates("/icons/open.png"),
            (std::vector<std::string>{"/icons/open.png", "\\icons\\open.png", "icons/open.png", "icons\\open.png"}));
  EXPECT_EQ(menus::storeCandidates("a/b.png"), (std::vector<std::string>{"a/b.png", "a\\b.png"}));
}

class MenuImagesTest : public ::testing::Test {
protected:
  MenuImagesTest()
      : images(&store, dir.path().string() + "/", [this](const std::string& bytes) {
          // Noted before the check, so failed attempts count too and use up an index.
          decoded.push_back(bytes);
          if (bytes.rfind(std::string("\x89PNG", 4), 0) != 0) throw std::runtime_error("no picture");
          return int(decoded.size() - 1);
        }) {
    store.add("icons\\open.png", picture("store"));
    store.add("Icons\\Text.png", "plain text is no binary file");
    writeFile(dir.file("beside.png"), picture("beside"));
    writeFile(dir.file("broken.png"), "not a picture\0", 14);
    writeFile(elsewhere.file("abs.png"), picture("abs"));
  }
  // Takes the length, so that the NUL at the end of "not a picture" is written: 13 letters and
  // blanks plus one. These two members hide the function of the same name in brn::test, which is
  // why they call it with its namespace.
  static void writeFile(const std::string& path, const char* bytes, size_t n) {
    test::writeFile(path, std::string(bytes, n));
  }
  static void writeFile(const std::string& path, const std::string& bytes) { test::writeFile(path, bytes); }

  // The order matters: images is built from the store's address and the folder's path, and its
  // decoder writes to decoded, so it must be declared after them. It is also destroyed first.
  TempDir dir, elsewhere;
  MemoryFileStore store;
  std::vector<std::string> decoded;
  menus::MenuImages images;
};

TEST_F(MenuImagesTest, LooksInStoreThenBesideTheProgramThenOnDisk) {
  const struct {
    std::string path;
    menus::ImageSource::Kind kind;
    // The place where the picture was found, not the text asked for: "/icons/open.png" and
    // "ICONS/OPEN.PNG" both give the store's own spelling. Such a common name lets different texts
    // share one picture.
    std::string name;
  } cases[] = {
      {"/icons/open.png", menus::ImageSource::Store, "icons\\open.png"},
      {"ICONS/OPEN.PNG", menus::ImageSource::Store, "icons\\open.png"},
      {"beside.png", menus::ImageSource::Disk, dir.file("beside.png")},
      {elsewhere.file("abs.png"), menus::ImageSource::Disk, elsewhere.file("abs.png")},
      // Only binary store files are pictures.
      {"icons/text.png", menus::ImageSource::None, ""},
      {"missing.png", menus::ImageSource::None, ""},
      {"", menus::ImageSource::None, ""},
  };
  for (const auto& c : cases) {
    const auto found = menus::resolveImage(&store, dir.path().string() + "/", c.path);
    EXPECT_EQ(found.kind, c.kind) << c.path;
    EXPECT_EQ(found.name, c.name) << c.path;
  }
}

TEST_F(MenuImagesTest, EachPictureIsDecodedOnce) {
  const auto first = images.load("/icons/open.png");
  EXPECT_EQ(first.index, 0);
  EXPECT_FALSE(first.failed);
  // The same text, and another text naming the same store file: no new decode.
  EXPECT_EQ(images.load("/icons/open.png").index, 0);
  EXPECT_EQ(images.load("icons\\OPEN.png").index, 0);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], picture("store"));
  EXPECT_EQ(images.load("beside.png").index, 1);
  // The relative and the absolute path lead to the same file and so to the same index.
  EXPECT_EQ(images.load(dir.file("beside.png")).index, 1);
  EXPECT_EQ(images.decodedCount(), 2u);
}

TEST_F(MenuImagesTest, MissingIsSilentAndBrokenIsReportedAndTriedAgain) {
  const auto missing = images.load("nowhere.png");
  EXPECT_EQ(missing.index, -1);
  // A missing picture and a broken one both have index -1; only failed tells them apart.
  EXPECT_FALSE(missing.failed);
  const auto broken = images.load("broken.png");
  EXPECT_EQ(broken.index, -1);
  EXPECT_TRUE(broken.failed);
  // The failure isn't remembered: the second try decodes again and brings the count to 2, so a
  // repaired file is picked up without a restart.
  images.load("broken.png");
  EXPECT_EQ(decoded.size(), 2u);
  // Folders, pipes and devices are no pictures: not even opened.
  ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  // Opening a pipe for reading would block until someone writes to it, and /dev/zero has no end,
  // so the kind of file has to be checked before it is opened. The unchanged count afterwards
  // shows that the decoder wasn't reached.
  for (const std::string& path : {elsewhere.path().string(), std::string("pipe.png"), std::string("/dev/zero"),
                                  std::string("")}) {
    const auto r = images.load(path);
    EXPECT_EQ(r.index, -1) << path;
    EXPECT_FALSE(r.failed) << path;
  }
  EXPECT_EQ(decoded.size(), 2u);
}

// Stands in for the program's styles: a successful call changes only the active name, and a
// restart is noted with its arguments instead of being carried out.
class FakeStyles : public bridge::StyleService {
public:
  std::string activeStyle() const override { return active; }
  // The second name contains a quotation mark, to show that the reply escapes it.
  std::vector<std::string> builtInStyles() const override { return {"GLOW", "NAME\"Q"}; }
  bool applyBuiltIn(const std::string& name) override {
    // Compares exactly. As the page sends "glow" below and still succeeds, the command has to find
    // the listed spelling before it calls this.
    if (name != "GLOW") return false;
    active = name;
    return true;
  }
  bool applyFile(const std::string& path) override {
    if (path.find("bad") != std::string::npos) return false;
    active = "file";
    return true;
  }
  std::string currentAddress() const override { return "app://content/page.html?a=1"; }
  void restart(const std::vector<std::string>& args) override { restarts.push_back(args); }

  std::string active = "fusion";
  std::vector<std::vector<std::string>> restarts;
};

TEST(StyleCommands, RepliesAndRestarts) {
  TempDir dir;
  writeFile(dir.file("my.qss"), "QWidget { color: red; }");
  writeFile(dir.file("bad.qss"), "x");
  CommandHarness h("/app/");
  FakeStyles styles;
  bridge::registerStyleCommands(h.dispatcher, h.env, styles);
  using J = nlohmann::ordered_json;
  // setStyle answers with the name as the page wrote it, while the restart gets the listed
  // spelling, GLOW. An unknown or empty name gives an empty string. The current address goes into
  // the arguments so that the new start opens the same page. A missing file, a rejected sheet and
  // a folder all answer false and restart nothing.
  const struct {
    J message;
    std::string reply;
    std::vector<std::string> restart; // empty: none
  } cases[] = {
      {J{{"type", "web.styles.getStyle"}}, R"(window.cb("fusion");)", {}},
      {J{{"type", "web.styles.listStyles"}}, R"(window.cb(["GLOW","NAME\"Q"]);)", {}},
      {J{{"type", "web.styles.setStyle"}, {"styleName", "glow"}}, R"(window.cb("glow");)",
       {"--STYLE", "GLOW", "--URL", "app://content/page.html?a=1"}},
      {J{{"type", "web.styles.setStyle"}, {"styleName", "nosuch"}}, R"(window.cb("");)", {}},
      {J{{"type", "web.styles.setStyle"}, {"styleName", ""}}, R"(window.cb("");)", {}},
      // Without the name or the path there is no reply at all.
      {J{{"type", "web.styles.setStyle"}}, "", {}},
      {J{{"type", "web.styles.loadStyleFromFile"}}, "", {}},
      {J{{"type", "web.styles.loadStyleFromFile"}, {"filePath", dir.file("none.qss")}}, "window.cb(false);", {}},
      {J{{"type", "web.styles.loadStyleFromFile"}, {"filePath", dir.file("bad.qss")}}, "window.cb(false);", {}},
      {J{{"type", "web.styles.loadStyleFromFile"}, {"filePath", dir.path().string()}}, "window.cb(false);", {}},
      {J{{"type", "web.styles.loadStyleFromFile"}, {"filePath", dir.file("my.qss")}}, "window.cb(true);",
       {"--STYLE-FILE", dir.file("my.qss"), "--URL", "app://content/page.html?a=1"}},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so a restart is counted only for the message that caused it.
    styles.restarts.clear();
    EXPECT_EQ(h.send(c.message), c.reply) << c.message.dump();
    if (c.restart.empty())
      EXPECT_TRUE(styles.restarts.empty()) << c.message.dump();
    else
      EXPECT_EQ(styles.restarts, std::vector<std::vector<std::string>>{c.restart}) << c.message.dump();
  }
  // An empty callbackId: nothing happens.
  styles.restarts.clear();
  // The style name is a valid one, so the empty callbackId alone must be what stops the command.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.styles.setStyle","callbackId":"","styleName":"GLOW"})").empty());
  EXPECT_TRUE(styles.restarts.empty());
}

TEST(BuiltInStyles, PackedProgramCarriesThemAsStyleResources) {
  TempDir dir;
  writeFile(dir.file("app/index.html"), "<html></html>");
  // The arguments go into a shell command as they are, so callers quote their paths.
  const auto tool = [](const std::string& args) {
    return runCommandLine(std::string(BRENNIMAR_PACK_EXE) + " " + args);
  };
  ASSERT_EQ(tool("--init " + shellQuoted(dir.file("app"))).exitCode, 0);
  const std::string out = dir.file("out/app");
  // /proc/self/exe means the process that opens it: the pack tool takes its own program as the
  // host here, not this test.
  const ToolRun pack = tool(shellQuoted(dir.file("app/app.web")) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(styles::builtInStyles().empty());
  for (const auto& style : styles::builtInStyles()) {
    // Found whatever the letter case the page uses.
    const auto sheet = image::findResource(out, "VCLSTYLE", text::toLower(style.name));
    ASSERT_TRUE(sheet) << style.name;
    EXPECT_EQ(*sheet, style.sheet);
  }
  EXPECT_TRUE(image::findResource(out, "VCLSTYLE", "GLOW"));
  EXPECT_TRUE(image::findResource(out, "RCDATA", "SETTINGS"));
}

} // namespace
} // namespace brn::test
