// Routing of page messages: JSON commands, bare strings and two-part strings,
// and the host's own bare messages.
#include "bridge/BuiltinMessages.h"
#include "bridge/Dispatcher.h"
#include "bridge/UrlDecode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brn::bridge {
namespace {

// A dispatcher wired like the host's, recording what each route received.
class DispatcherFixture : public ::testing::Test {
protected:
  void SetUp() override {
    d.onCommand("web.files.fileExists", [this](const PageMessage& m) {
      log.push_back("fileExists " + textParam(m, "filePath") + " " + textParam(m, "size"));
    });
    // A handler written against the plain JSON value registers as well.
    d.onCommand("web.plain", [this](const Json& j) { log.push_back("plain " + j.at("v").get<std::string>()); });
    d.onCommand("web.throws", [this](const PageMessage&) {
      log.push_back("throws");
      throw std::runtime_error("escaped");
    });
    d.onCommand("web.throwsOther", [](const PageMessage&) { throw 42; });
    d.onBare("web.directory.getTempDir", [this] { log.push_back("getTempDir"); });
    d.onBare("web.bareThrows", [] { throw std::logic_error("bare"); });
    RegisterBuiltinMessages(d, BuiltinActions{
                                   [this] { log.push_back("about"); },
                                   [this] { log.push_back("close"); },
                                   [this](const std::string& s) { log.push_back("script " + s); },
                                   [this](const std::string& u) { log.push_back("open " + u); },
                                   [this](const std::string& u) { log.push_back("newWindow " + u); },
                               });
  }

  std::vector<std::string> run(std::string_view message) {
    log.clear();
    d.dispatch(message);
    return log;
  }

  Dispatcher d;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(DispatcherFixture, JsonCommandsRouteOnExactType) {
  EXPECT_EQ(run(R"({"type":"web.files.fileExists","callbackId":"c","filePath":"a.txt","size":1.50})"),
            Log{"fileExists a.txt 1.50"});
  EXPECT_EQ(run(R"(  {"type":"web.plain","v":"x"}  )"), Log{"plain x"});
  EXPECT_TRUE(d.hasCommand("web.files.fileExists"));
  EXPECT_FALSE(d.hasCommand("web.files.FileExists"));
}

TEST_F(DispatcherFixture, IgnoredMessages) {
  const char* ignored[] = {
      R"({"type":"web.files.FileExists","filePath":"a"})", // case matters
      R"({"type":"web.unknown","callbackId":"c"})",
      R"({"callbackId":"c","filePath":"a"})", // no type
      R"({"type":null})",
      R"("web.app.close")",                   // a JSON string is not a bare message
      R"("web.directory.getTempDir")",
      R"(["web.app.close"])",
      "42",
      "null",
      R"({"type":"web.app.close"})",          // bare-only messages as JSON objects
      R"({"type":"web.directory.getTempDir","callbackId":"c"})",
      R"({"type":"web.events.triggerCloseQuery"})",
      "",
      "web.app.close ",                       // bare strings compare whole
      "Web.App.Close",
      "UserMain.OpenWithDefaultBrowser|a|b",  // three parts
      "UserMain.OpenWithDefaultBrowser",      // one part
      "UserMain.SharedBufferDataUpdated|x",
      "Unknown.Pair|example.com",
  };
  for (const char* message : ignored) EXPECT_EQ(run(message), Log{}) << message;
}

TEST_F(DispatcherFixture, DeeplyNestedMessageIsIgnoredLikeMalformedText) {
  // Copying or writing out a value recurses once per level: 60,000 nested
  // objects followed by another member (whose arrival moves, and so copies,
  // the earlier ones) exhausted the stack while the message was read.
  std::string deep;
  for (int i = 0; i < 60000; ++i) deep += R"({"a":)";
  deep += "1" + std::string(60000, '}');
  EXPECT_EQ(run(R"({"type":"web.files.fileExists","filePath":)" + deep + R"(,"callbackId":"c"})"), Log{});
  EXPECT_EQ(run(R"({"type":"web.files.fileExists","filePath":"a","callbackId":"c"})"), Log{"fileExists a "});
}

TEST_F(DispatcherFixture, BareStringsAndBuiltins) {
  EXPECT_EQ(run("web.directory.getTempDir"), Log{"getTempDir"});
  EXPECT_EQ(run("UserMain.DisplayAbout"), Log{"about"});
  EXPECT_EQ(run("web.app.close"), Log{"close"});
  EXPECT_EQ(run("web.events.triggerCloseQuery"), Log{"script " + std::string(kTriggerCloseQueryScript)});
  EXPECT_EQ(kTriggerCloseQueryScript,
            "if (typeof window.web !== \"undefined\" && typeof window.web.events !== \"undefined\" && "
            "typeof window.web.events.onCloseQuery === \"function\") { window.web.events.onCloseQuery(); }");
}

TEST_F(DispatcherFixture, TwoPartMessagesOpenDecodedAddresses) {
  EXPECT_EQ(run("UserMain.OpenWithDefaultBrowser|example.com%2Fdocs%3Fq%3Da%2Bb"),
            Log{"open https://example.com/docs?q=a+b"});
  EXPECT_EQ(run("UserMain.OpenUrlNewWindow|example.com%2fa+b"), Log{"newWindow https://example.com/a b"});
  // A malformed escape opens nothing.
  EXPECT_EQ(run("UserMain.OpenWithDefaultBrowser|example.com%2"), Log{});
}

TEST_F(DispatcherFixture, HandlerErrorsAreSwallowed) {
  EXPECT_EQ(run(R"({"type":"web.throws"})"), Log{"throws"});
  EXPECT_NO_THROW(run(R"({"type":"web.throwsOther"})"));
  EXPECT_NO_THROW(run("web.bareThrows"));
  // The dispatcher still works afterwards.
  EXPECT_EQ(run("web.directory.getTempDir"), Log{"getTempDir"});
}

TEST(BridgeBuiltins, MissingActionsDoNothing) {
  Dispatcher d;
  RegisterBuiltinMessages(d, BuiltinActions{});
  for (const char* m : {"UserMain.DisplayAbout", "web.app.close", "web.events.triggerCloseQuery",
                        "UserMain.OpenWithDefaultBrowser|x", "UserMain.OpenUrlNewWindow|x"})
    EXPECT_NO_THROW(d.dispatch(m)) << m;
}

TEST(BridgeUrlDecode, Cases) {
  EXPECT_EQ(UrlDecode(""), "");
  EXPECT_EQ(UrlDecode("a%20b+c%2Fd%2f"), "a b c/d/");
  EXPECT_EQ(UrlDecode("%C3%A9"), "\xC3\xA9");
  EXPECT_EQ(UrlDecode("100%25"), "100%");
  for (const char* bad : {"%", "%4", "%zz", "a%g1"}) EXPECT_THROW(UrlDecode(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace brn::bridge
