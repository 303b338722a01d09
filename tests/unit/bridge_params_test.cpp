// Reading page message members, and the frame command handlers run in.
#include "bridge/CommandContext.h"
#include "bridge/PageParams.h"
#include "bridge/Replies.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brn::bridge {
namespace {

// Throws when the text does not parse, so a mistyped test message fails with a clear reason
// instead of reading an empty optional.
PageMessage parsed(std::string_view text) {
  auto m = PageMessage::parse(text);
  if (!m) throw std::runtime_error("test message is not JSON");
  return *m;
}

TEST(BridgeParams, TextReadGivesEveryValueAsText) {
  // Only direct members keep the page's spelling of a number: "f" stays 1.50, but the 2.50 inside
  // "obj" is written out anew as 2.5.
  const auto m = parsed(R"({"s":"a\"b","i":42,"neg":-7,"f":1.50,"e":1E-7,"big":123456789012345678901234,
    "t":true,"fa":false,"n":null,"arr":["x",1],"obj":{"k":2.50},"empty":"","Case":"upper"})");
  struct Case {
    const char* name;
    // nullopt means the member is absent, which is not the same as an empty text.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"s", "a\"b"},
      {"i", "42"},
      {"neg", "-7"},
      // Numbers read back exactly as the page wrote them.
      {"f", "1.50"},
      {"e", "1E-7"},
      {"big", "123456789012345678901234"},
      {"t", "true"},
      {"fa", "false"},
      {"n", "null"},
      {"arr", R"(["x",1])"},
      {"obj", R"({"k":2.5})"},
      {"empty", ""},
      {"absent", std::nullopt},
      // Names match with regard to case.
      {"case", std::nullopt},
      {"Case", "upper"},
  };
  for (const auto& c : cases) {
    // readText tells an absent member from an empty one; textParam gives "" for both. A null
    // member is present and reads as the text null.
    EXPECT_EQ(readText(m, c.name), c.text) << c.name;
    EXPECT_EQ(textParam(m, c.name), c.text.value_or("")) << c.name;
  }
  // Being required means being present: an absent member throws, an empty one is accepted.
  EXPECT_THROW(requiredTextParam(m, "absent"), MissingFieldError);
  EXPECT_EQ(requiredTextParam(m, "empty"), "");
}

TEST(BridgeParams, RepeatedKeyKeepsTheLastValueAndItsText) {
  // The repeats change kind in both directions. The text 1.50 kept for the first "v" must not
  // outlive the string that replaces it, and the second "w" must bring its own text, 2.0.
  const auto m = parsed(R"({"v":1.50,"v":"text","w":"x","w":2.0})");
  EXPECT_EQ(textParam(m, "v"), "text");
  EXPECT_EQ(textParam(m, "w"), "2.0");
}

TEST(BridgeParams, WrappedValueFallsBackToCanonicalNumbers) {
  // Built from a value that is already parsed, the message has no source text to quote, so 1.50
  // comes back as 1.5.
  const PageMessage m(Json::parse(R"({"f":1.50,"i":3})"));
  EXPECT_EQ(textParam(m, "f"), "1.5");
  EXPECT_EQ(textParam(m, "i"), "3");
}

TEST(BridgeParams, ParseRejectsNonJsonButKeepsOtherJsonValues) {
  EXPECT_FALSE(PageMessage::parse("web.app.close"));
  EXPECT_FALSE(PageMessage::parse(""));
  EXPECT_FALSE(PageMessage::parse("{\"a\":1} trailing"));
  EXPECT_FALSE(PageMessage::parse("{\"a\":"));
  // A quoted string is valid JSON and parses, although the same words without quotes do not.
  ASSERT_TRUE(PageMessage::parse("\"web.app.close\""));
  EXPECT_TRUE(PageMessage::parse("\"web.app.close\"")->json().is_string());
  // Looking up a name in something other than an object finds nothing and does not throw.
  EXPECT_EQ(PageMessage::parse("[1,2]")->find("x"), nullptr);
  const auto nested = parsed(R"({"a":{"b":[1,{"c":"d"}]},"z":0})");
  EXPECT_EQ(nested.json()["a"]["b"][1]["c"], "d");
  EXPECT_EQ(textParam(nested, "z"), "0");
}

// `levels` containers in all: the top-level object and arrays below it in "a".
std::string nestedMessage(std::size_t levels) {
  // levels must be at least 1, since levels - 1 is unsigned. With 3 the result is
  // {"type":"t","a":[[]]}: one object and two arrays.
  return R"({"type":"t","a":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(BridgeParams, NestingDeeperThanTheLimitIsNotAMessage) {
  const std::size_t limit = PageMessage::kMaxDepth;
  struct Case {
    std::size_t levels;
    bool readable;
  } cases[] = {{limit, true}, {limit + 1, false}, {60000, false}};
  // Tries the last accepted depth, the first refused one and one far beyond the limit, which must
  // be refused in the same way.
  for (const Case& c : cases) {
    const auto m = PageMessage::parse(nestedMessage(c.levels));
    ASSERT_EQ(m.has_value(), c.readable) << c.levels;
    // The deepest accepted message still reads back whole.
    if (m) EXPECT_EQ(textParam(*m, "a"), std::string(c.levels - 1, '[') + std::string(c.levels - 1, ']'));
  }
  // Objects count as arrays do.
  std::string objects;
  // The number at the bottom adds no level, so limit objects still parse. The line after the next
  // wraps them in one more object and so goes one over.
  for (std::size_t i = 0; i < limit; ++i) objects += R"({"k":)";
  EXPECT_TRUE(PageMessage::parse(objects + "1" + std::string(limit, '}')));
  EXPECT_FALSE(PageMessage::parse(R"({"k":)" + objects + "1" + std::string(limit + 1, '}')));
}

TEST(BridgeParams, TypedReads) {
  const auto m = parsed(R"({"s":"wide","i":640,"f":2.0,"frac":2.5,"huge":4294967296,"neg":-3,
    "t":true,"n":null,"num":1.25,"arr":[1]})");
  // Absent and null give the default.
  EXPECT_EQ(typedText(m, "absent", "def"), "def");
  // A null member gives the default here, whereas textParam reads it as the text null.
  EXPECT_EQ(typedText(m, "n", "def"), "def");
  EXPECT_FALSE(typedBool(m, "n", false));
  EXPECT_TRUE(typedBool(m, "absent", true));
  EXPECT_EQ(typedInt(m, "n", 7), 7);
  EXPECT_EQ(typedInt(m, "absent", 7), 7);
  // Convertible values.
  EXPECT_EQ(typedText(m, "s"), "wide");
  // Numbers and booleans convert to text; an array does not and throws, as the last check shows.
  EXPECT_EQ(typedText(m, "num"), "1.25");
  EXPECT_EQ(typedText(m, "t"), "true");
  EXPECT_TRUE(typedBool(m, "t", false));
  EXPECT_EQ(typedInt(m, "i", 0), 640);
  EXPECT_EQ(typedInt(m, "neg", 0), -3);
  // A fraction is accepted if its value is whole: 2.0 gives 2, while 2.5 below is an error and is
  // not rounded.
  EXPECT_EQ(typedInt(m, "f", 0), 2);
  // Values of the wrong JSON type are errors, not defaults.
  EXPECT_THROW(typedInt(m, "s", 0), FieldTypeError);
  EXPECT_THROW(typedInt(m, "frac", 0), FieldTypeError);
  // 4294967296 is 2^32, and cutting it to 32 bits would give 0, so it has to be refused instead.
  EXPECT_THROW(typedInt(m, "huge", 0), FieldTypeError);
  EXPECT_THROW(typedInt(m, "t", 0), FieldTypeError);
  EXPECT_THROW(typedBool(m, "s", false), FieldTypeError);
  // Numbers and booleans do not stand in for each other: 640 is no boolean, and true above is no
  // integer.
  EXPECT_THROW(typedBool(m, "i", false), FieldTypeError);
  EXPECT_THROW(typedText(m, "arr"), FieldTypeError);
}

TEST(BridgeParams, AnyEmpty) {
  // An empty list has no empty member, and a single space counts as text because nothing is
  // trimmed.
  EXPECT_FALSE(anyEmpty({}));
  EXPECT_FALSE(anyEmpty({"a", " "}));
  EXPECT_TRUE(anyEmpty({"a", ""}));
}

// A handler written the usual way, replying false with a message on failure.
struct Harness {
  std::vector<std::string> scripts;
  ScriptRunner runner() {
    // The runner holds a pointer to this harness, so the harness must stay alive while a command
    // can still reply.
    return [this](const std::string& s) { scripts.push_back(s); };
  }
  void run(std::string_view message, const CommandBody& body, CallbackRead read = CallbackRead::Text) {
    // failWith("false") makes false the first argument of a failure reply, with the message after
    // it.
    runCommand(parsed(message), runner(), failWith("false"), body, read);
  }
};

TEST(BridgeCommandContext, RepliesThroughTheCallback) {
  Harness h;
  h.run(R"({"type":"t","callbackId":"cb_1","filePath":"a"})", [](CommandContext& c) {
    // On an empty value, require sends the failure reply itself and returns false. The body has to
    // return then, or it would go on without its parameter and could reply twice.
    if (!c.require({c.text("filePath")})) return;
    c.reply(reply::boolean(true));
  });
  EXPECT_EQ(h.scripts, std::vector<std::string>{"window.cb_1(true);"});
}

TEST(BridgeCommandContext, MissingParameterGivesTheFailureReply) {
  Harness h;
  bool worked = false;
  h.run(R"({"type":"t","callbackId":"cb","filePath":""})", [&](CommandContext& c) {
    if (!c.require({c.text("filePath")})) return;
    worked = true;
  });
  EXPECT_FALSE(worked);
  EXPECT_EQ(h.scripts, std::vector<std::string>{R"(window.cb(false, "Missing required parameters");)"});
}

TEST(BridgeCommandContext, ErrorsBecomeFailureRepliesWithEscapedMessage) {
  Harness h;
  // The message has no type, which runCommand does not need. What the body throws becomes the
  // reply's text, with its backslashes doubled for the script.
  h.run(R"({"callbackId":"cb"})", [](CommandContext&) { throw std::runtime_error("Access denied: C:\\users\\x"); });
  EXPECT_EQ(h.scripts, std::vector<std::string>{R"(window.cb(false, "Access denied: C:\\users\\x");)"});

  // Errors from a typed read inside the body are reported the same way.
  Harness typed;
  typed.run(R"({"callbackId":"cb","width":"wide"})", [](CommandContext& c) { typedInt(c.message(), "width", 0); });
  // Stops the test here if there is no reply, because the next line reads the first one.
  ASSERT_EQ(typed.scripts.size(), 1u);
  // rfind from position 0 is a test for the prefix, which leaves the wording of the error open.
  EXPECT_EQ(typed.scripts[0].rfind("window.cb(false, \"", 0), 0u);
}

TEST(BridgeCommandContext, NoCallbackMeansNothingHappens) {
  // An absent callbackId and an empty one are treated alike, whichever way the name is read.
  for (const char* message : {R"({"type":"t"})", R"({"type":"t","callbackId":""})"}) {
    for (CallbackRead read : {CallbackRead::Text, CallbackRead::Typed}) {
      Harness h;
      bool ran = false;
      h.run(
          message,
          [&](CommandContext&) {
            ran = true;
            // If the body did run, this would lead to a failure reply, so the empty script list
            // also shows that no error was reported.
            throw std::runtime_error("boom");
          },
          read);
      EXPECT_FALSE(ran) << message;
      EXPECT_TRUE(h.scripts.empty()) << message;
    }
  }
}

TEST(BridgeCommandContext, DefaultCallbackNameAndObjectFailures) {
  std::vector<std::string> scripts;
  // With a default name given, a message without callbackId still runs and replies, here to
  // webShellCommandCallback.
  runCommand(
      parsed(R"({"type":"web.shell.command"})"), [&](const std::string& s) { scripts.push_back(s); },
      failWith("null"), [](CommandContext& c) { c.fail("no shell"); }, CallbackRead::Text, "webShellCommandCallback");
  // failWithObject changes only the shape of the failure: one object with success and error in
  // place of a value and a message.
  runCommand(
      parsed(R"({"callbackId":"cb"})"), [&](const std::string& s) { scripts.push_back(s); }, failWithObject(),
      [](CommandContext&) { throw std::runtime_error("disk \"full\""); });
  // The extra parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(scripts, (std::vector<std::string>{R"(window.webShellCommandCallback(null, "no shell");)",
                                               R"(window.cb({success: false, error: "disk \"full\""});)"}));
}

} // namespace
} // namespace brn::bridge
