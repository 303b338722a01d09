// The page API's table of web.styles: the window styles.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

// No entry here passes a `Settle`, so a refused style is reported through the resolved value and
// not by a rejection.
Section makeStylesSection() {
  Section s{"Style Management API Functions", {}};
  s.entries.push_back(noArgs("styles", "getStyle", "string", "Asks for the window style's name.",
                             "the active style's name."));
  // In a positional entry the first list describes the arguments and the second says what is sent.
  // The expression is script that reads the argument by name, so renaming `styleName` means
  // changing both lists. It has no `|| ''`, so a missing argument is passed on as undefined.
  s.entries.push_back(positional("styles", "setStyle",
                                 {{"styleName", "string", false, "A built-in style, in any letter case."}},
                                 {expression("styleName", "styleName")}, "string",
                                 "Switches to a built-in style: the program starts again with it at the same "
                                 "address.",
                                 "the name as given; `\"\"` when there is no such style (nothing restarts)."));
  s.entries.push_back(noArgs("styles", "listStyles", "string[]", "Lists the built-in window styles.",
                             "their names."));
  // The result is a boolean here, while `setStyle` gives a name or `""`; both failures are falsy,
  // so one test serves a caller of either.
  s.entries.push_back(positional("styles", "loadStyleFromFile",
                                 {{"filePath", "string", false, "A style file (a Qt style sheet)."}},
                                 {expression("filePath", "filePath")}, "boolean",
                                 "Switches to the style in a file: the program starts again with it at the same "
                                 "address.",
                                 "`true`; `false` when the file is missing or holds no style (nothing restarts)."));
  return s;
}

} // namespace brn::bridge::pageapi::table
