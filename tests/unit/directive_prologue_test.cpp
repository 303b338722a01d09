// Code put at the start of a worker's script: after the directive prologue
// and on the line of the first code, so strictness and line numbers stay.
#include "content/DirectivePrologue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using brn::insertAfterDirectivePrologue;

// Each script is compared whole, so besides the position of the inserted code the rest must stay
// byte for byte, including line endings and comments.
TEST(DirectivePrologue, InsertsAfterDirectivesOnTheFirstCodeLine) {
  const std::string code = "X();";
  // In "directive without ;" a semicolon goes in before the code. Inserted code may begin with a
  // parenthesis, as in the next test, and would otherwise be read as a call of the string. A
  // string followed by an operator, a member access or "in", even on the next line, is an
  // expression and no directive, so the code goes in front of it.
  struct Case {
    const char* name;
    std::string script;
    std::string expected;
  } cases[] = {
      {"empty script", "", "X();"},
      {"plain code", "var a = 1;\nb();", "X();var a = 1;\nb();"},
      {"leading blank lines", "\n\n  go();", "\n\n  X();go();"},
      {"double-quoted strict", "\"use strict\";\nfoo();", "\"use strict\";\nX();foo();"},
      {"single-quoted strict", "'use strict'; foo();", "'use strict'; X();foo();"},
      {"two directives", "'use strict';\n\"another\";\nf();", "'use strict';\n\"another\";\nX();f();"},
      {"comments before the directive", "// header\n/* licence\n   text */\n\"use strict\";\nf();",
       "// header\n/* licence\n   text */\n\"use strict\";\nX();f();"},
      {"comment between directive and ;", "\"use strict\" /* c */ ;\nf();", "\"use strict\" /* c */ ;\nX();f();"},
      {"byte-order mark", "\xEF\xBB\xBF\"use strict\";\r\nf();", "\xEF\xBB\xBF\"use strict\";\r\nX();f();"},
      {"hashbang", "#!/usr/bin/env node\n'use strict';\nf();", "#!/usr/bin/env node\n'use strict';\nX();f();"},
      {"hashbang only", "#!/usr/bin/env node", "#!/usr/bin/env node\nX();"},
      {"directive without ;", "\"use strict\"\nf();", "\"use strict\"\n;X();f();"},
      {"directive alone", "'use strict';", "'use strict';X();"},
      {"directive alone without ;", "'use strict'", "'use strict';X();"},
      {"trailing line comment is not code", "'use strict'; // the end", "'use strict';X(); // the end"},
      {"escaped quote in directive", "'it\\'s';\nf();", "'it\\'s';\nX();f();"},
      {"module with import first", "import { a } from './a.js';\na();", "X();import { a } from './a.js';\na();"},
      {"string expression, not a directive", "\"a\" + b;\nc();", "X();\"a\" + b;\nc();"},
      {"string continued on the next line", "\"use strict\"\n+ b;", "X();\"use strict\"\n+ b;"},
      {"string member call", "'a'.split('');", "X();'a'.split('');"},
      {"string then in", "'a'\nin b;", "X();'a'\nin b;"},
      {"directive then string expression", "'use strict';\n'a' + b;", "'use strict';\nX();'a' + b;"},
      {"unterminated string", "'abc\nf();", "X();'abc\nf();"},
      {"unclosed comment", "'use strict'; /* no end", "'use strict';X(); /* no end"},
  };
  // The case name is printed on a mismatch, since the scripts alone are hard to tell apart.
  for (const Case& c : cases) EXPECT_EQ(insertAfterDirectivePrologue(c.script, code), c.expected) << c.name;
}

TEST(DirectivePrologue, KeepsLineNumbers) {
  const std::string script = "// w.js\n'use strict';\n\nfunction f() {}\nthrow new Error('line 5');\n";
  // The inserted code has no line break of its own, which is what keeps the later lines in place.
  const std::string out = insertAfterDirectivePrologue(script, "(function(){ var a = 1; })();");
  // Counts the line breaks before the first match and adds one, as lines start at 1. The needle
  // must occur in the text.
  auto lineOf = [](const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    return std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n') + 1;
  };
  EXPECT_EQ(lineOf(out, "line 5"), 5);
  EXPECT_EQ(lineOf(out, "var a"), 4) << "the code sits on the line of the first statement";
}
