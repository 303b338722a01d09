// What each engine can do, and which of it a page's style sheets ask for.
#include "content/StyleFeatureScan.h"
#include "platform/EngineAbilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brn;
using platform::Ability;
using platform::EngineVersion;

TEST(EngineAbilities, ChromiumOfEachQtWebEngineRelease) {
  struct Case {
    const char* qt;
    int chromium;
  } cases[] = {
      {"6.4.2", 102}, {"6.4", 102}, {"6.5.3", 108}, {"6.6.0", 112}, {"6.7.2", 118}, {"6.8.2", 122},
      {"6.8", 122},   {"6.9.1", 130}, {"6.2.4", 90},
      // Not a release the table knows, or not a version at all.
      {"6.99.0", 0},  {"5.15.2", 0},  {"7.0.0", 0},  {"", 0},       {"6", 0},     {"6.", 0},
      {"x6.4", 0},    {"6.4x", 102},  {"-6.4", 0},   {"99999999999999999999.4", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::chromiumMajorForQtWebEngine(c.qt), c.chromium) << c.qt;
}

TEST(EngineAbilities, MajorAndTextOfAnEngine) {
  EXPECT_EQ(platform::majorOf("102.0.5005.177"), 102);
  EXPECT_EQ(platform::majorOf("122"), 122);
  EXPECT_EQ(platform::majorOf(""), 0);
  EXPECT_EQ(platform::majorOf("Chrome"), 0);
  struct Case {
    EngineVersion engine;
    int major;
    const char* text;
  } cases[] = {
      {{"6.4.2", "102.0.5005.177"}, 102, "Qt WebEngine 6.4.2, Chrome 102.0.5005.177"},
      {{"6.8.2", ""}, 122, "Qt WebEngine 6.8.2, Chrome 122"},
      // The engine's own word wins over the table.
      {{"6.8.2", "122.0.6261.171"}, 122, "Qt WebEngine 6.8.2, Chrome 122.0.6261.171"},
      {{"6.42.0", ""}, 0, "Qt WebEngine 6.42.0"},
      {{"", "130.1"}, 130, "Chrome 130.1"},
      {{"", ""}, 0, "unknown engine"},
      {{"6.4.2", "garbage"}, 102, "Qt WebEngine 6.4.2, Chrome 102"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::chromiumMajorOf(c.engine), c.major) << c.text;
    EXPECT_EQ(platform::engineText(c.engine), c.text);
  }
}

TEST(EngineAbilities, WhatChrome102And122CanDo) {
  struct Case {
    Ability ability;
    bool on102, on122;
  } cases[] = {
      {Ability::OklchColors, false, true},    {Ability::ColorMix, false, true},
      {Ability::HasSelector, false, true},    {Ability::CssNesting, false, true},
      {Ability::ContainerQueries, false, true}, {Ability::ArrayToSorted, false, true},
      {Ability::ObjectGroupBy, false, true},  {Ability::PromiseWithResolvers, false, true},
      {Ability::PopoverApi, false, true},
  };
  EXPECT_EQ(platform::abilities().size(), std::size(cases));
  for (const auto& c : cases) {
    const auto& info = platform::abilityInfo(c.ability);
    EXPECT_EQ(info.ability, c.ability) << "the table is in the enumeration's order";
    EXPECT_EQ(platform::engineHas(102, c.ability), c.on102) << info.name;
    EXPECT_EQ(platform::engineHas(122, c.ability), c.on122) << info.name;
    EXPECT_TRUE(platform::engineHas(info.sinceChromium, c.ability)) << info.name;
    EXPECT_FALSE(platform::engineHas(info.sinceChromium - 1, c.ability)) << info.name;
    EXPECT_TRUE(platform::engineHas(0, c.ability)) << "nothing is claimed of an unknown engine";
  }
  EXPECT_EQ(platform::abilityInfo(Ability::OklchColors).sinceChromium, 111);
  // Chrome 108 (Qt 6.5) has :has() and container queries but not the colours.
  EXPECT_TRUE(platform::engineHas(108, Ability::HasSelector));
  EXPECT_FALSE(platform::engineHas(108, Ability::ColorMix));
}

namespace brn::content {
void PrintTo(const StyleUse& u, std::ostream* os) {
  *os << platform::abilityInfo(u.ability).name << " at line " << u.line;
}
} // namespace brn::content

namespace {

std::vector<content::StyleUse> uses(std::initializer_list<std::pair<Ability, size_t>> list) {
  std::vector<content::StyleUse> out;
  for (const auto& [a, line] : list) out.push_back({a, line});
  return out;
}

} // namespace

TEST(StyleFeatureScan, FindsWhatAStyleSheetUsesAndNotWhatItOnlyMentions) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<content::StyleUse> expected;
  } cases[] = {
      {"plain", "a { color: red; }\n.b:hover { margin: 0 }", {}},
      {"tailwind v4 colours", ":root {\n  --color-red-500: oklch(63.7% 0.237 25.331);\n}\n.x { background: "
                              "color-mix(in oklab, var(--c) 50%, transparent); }",
       uses({{Ability::OklchColors, 2}, {Ability::ColorMix, 4}})},
      {"upper case", "a{color:OKLCH(1 0 0)} B:HAS(> i){x:y} @CONTAINER (width > 1px){}",
       uses({{Ability::OklchColors, 1}, {Ability::HasSelector, 1}, {Ability::ContainerQueries, 1}})},
      {":has", "\n\nlabel:has(input:checked) { font-weight: bold }", uses({{Ability::HasSelector, 3}})},
      {"nesting with &", ".card {\n  color: red;\n  &:hover { color: blue }\n}", uses({{Ability::CssNesting, 3}})},
      {"nesting without &", ".card { .title { x: y } }", uses({{Ability::CssNesting, 1}})},
      {"@media nested in a rule", ".card { @media (width > 1px) { x: y } }", uses({{Ability::CssNesting, 1}})},
      {"rules inside @media are not nesting", "@media screen {\n a { b: c }\n @supports (x: y) { d { e: f } } }", {}},
      {"@container", ".a { container-type: inline-size }\n@container sidebar (min-width: 400px) { .b { c: d } }",
       uses({{Ability::ContainerQueries, 2}})},
      // Mentioned only: in comments, strings, addresses and other names.
      {"comments", "/* oklch( color-mix( :has( @container & */ a { b: c } /* .x { & {} } */", {}},
      {"unclosed comment", "a { b: c } /* oklch(", {}},
      {"strings", "a::after { content: \"oklch( :has( & @container\" } b { content: 'color-mix(\\' &' }", {}},
      {"unterminated string ends at the line", "a { content: \"oklch(\n}\nb { color: oklch(1 0 0) }",
       uses({{Ability::OklchColors, 3}})},
      {"addresses", "a { background: url(img.png?a=1&b=oklch(2)) } b { background: url( 'x&y.png' ) }", {}},
      {"other names", "a { x: my-oklch(1); y: --color-mix(2); z: \\@container; } @containers {}", {}},
      {"& at the top is not nesting", "& { a: b }", {}},
      {"stray closing braces", "}}}} a { b: c } }} .x { & { } }", uses({{Ability::CssNesting, 1}})},
      {"only the first use of each", "a{color:oklch(1 0 0)}\nb{color:oklch(2 0 0)}", uses({{Ability::OklchColors, 1}})},
      {"empty", "", {}},
      {"lone characters", "@", {}},
      {"cut off", "a:has", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(content::styleSheetUses(c.css), c.expected) << c.name;
}

TEST(StyleFeatureScan, ReadsThePageStyleElementsAndTheFileByItsName) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    std::vector<content::StyleUse> expected;
  } cases[] = {
      {"inline style", "index.html", "<!doctype html>\n<html><head>\n<style>\n a { color: oklch(1 0 0) }\n</style>",
       uses({{Ability::OklchColors, 4}})},
      {"two style elements", "page.HTM", "<STYLE type=\"text/css\">a:has(b){}</STYLE>\n<style media=x>\n.a{&:b{}}</style>",
       uses({{Ability::HasSelector, 1}, {Ability::CssNesting, 3}})},
      {"unclosed style", "a.html", "<style>\n\na{color:color-mix(in srgb, red, blue)}", uses({{Ability::ColorMix, 3}})},
      {"text and scripts are not style", "a.html",
       "<p>a:has(b) oklch(1 0 0)</p><script>const s = '<style>a{color:oklch(1 0 0)}</style>';</script>", {}},
      {"commented-out style", "a.html", "<!-- <style>a{color:oklch(1 0 0)}</style> -->", {}},
      {"not a style element", "a.html", "<styles>a{color:oklch(1 0 0)}</styles><stylex>", {}},
      {"style sheet", "css/app.CSS", "a{color:oklch(1 0 0)}", uses({{Ability::OklchColors, 1}})},
      {"script", "app.js", "a{color:oklch(1 0 0)}", {}},
      {"binary named .css", "font.css", std::string("\x00\x01oklch(\x00 :has(", 15), {}},
      {"no name", "", "a{color:oklch(1 0 0)}", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(content::styleUsesOfFile(c.file, c.bytes), c.expected) << c.name;
}

TEST(StyleFeatureScan, AHugeStyleSheetIsReadInOnePass) {
  std::string css;
  for (int i = 0; i < 200000; ++i) css += ".c" + std::to_string(i) + " { color: red; content: \"&\" }\n";
  css += ".last { color: oklch(1 0 0) }\n";
  // Deep blocks and a long comment cost no more than their length.
  css += std::string(100000, '{') + std::string(100000, '}') + "/*" + std::string(1 << 20, '&');
  EXPECT_EQ(content::styleSheetUses(css), uses({{Ability::OklchColors, 200001}, {Ability::CssNesting, 200002}}));
}

TEST(StyleFeatureScan, WarnsOfWhatTheEngineLacks) {
  const std::string css = "a { color: oklch(1 0 0) }\nb:has(i) { x: y }\n";
  EXPECT_EQ(content::styleWarnings("css/app.css", css, {"6.4.2", ""}),
            (std::vector<std::string>{
                "css/app.css:1: uses oklch() colours, which needs Chrome 111+, this engine is Chrome 102 (Qt WebEngine 6.4.2)",
                "css/app.css:2: uses :has(), which needs Chrome 105+, this engine is Chrome 102 (Qt WebEngine 6.4.2)"}));
  // Chrome 108 has :has() but not oklch().
  EXPECT_EQ(content::styleWarnings("app.css", css, {"6.5.3", ""}),
            (std::vector<std::string>{
                "app.css:1: uses oklch() colours, which needs Chrome 111+, this engine is Chrome 108 (Qt WebEngine 6.5.3)"}));
  EXPECT_TRUE(content::styleWarnings("app.css", css, {"6.8.2", ""}).empty());
  EXPECT_TRUE(content::styleWarnings("app.css", css, {"", ""}).empty()) << "an unknown engine is not warned about";
  EXPECT_TRUE(content::styleWarnings("app.js", css, {"6.4.2", ""}).empty());
}
