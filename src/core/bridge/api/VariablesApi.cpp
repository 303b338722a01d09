// The page API's table of web.variables: named texts the page keeps while the program runs.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

// The functions take plain arguments. The expressions give them the names the message uses, for
// example `name` is sent as `varName`.
Section makeVariablesSection() {
  Section s{"Variable API Functions", {}};
  const Param name{"name", "string", false, "The variable's name."};
  const Param file{"fileName", "string", false, "The file." + kRelative};
  // `value || ''` stores an empty text for any falsy value, so the number 0 has to be passed as
  // `'0'` to be kept. On success an empty `result` resolves to `true`; on failure it rejects with
  // the fixed text.
  s.entries.push_back(positional(
      "variables", "setVar", {name, {"value", "string", false, "The value."}},
      {expression("varName", "name || ''"), expression("varValue", "value || ''")}, "boolean",
      "Sets a variable. Variables are texts the page keeps while the program runs.",
      "`true`; rejects without a name.",
      {"success, result",
       {"if (success) {", "  resolve(result || true);", "} else {",
        "  reject(new Error(result || 'Failed to set variable'));", "}"}}));
  // `null` tells an unset variable from one that holds an empty text.
  s.entries.push_back(positional("variables", "getVar", {name}, {expression("varName", "name || ''")},
                                 "string | null", "Reads a variable.", "its value; `null` when it is not set."));
  // The reply is JSON text, which the script parses. An empty reply is read as `'[]'` and gives an
  // empty array. The `try` is needed because an exception in a reply callback would not reject the
  // promise, leaving the caller waiting. The `return` after the first `reject` keeps the parsing
  // from running as well.
  s.entries.push_back(positional("variables", "getAllVars", {}, {}, "Variable[]", "Lists every variable.",
                                 "the variables as `{key, value}` objects.",
                                 {"result, error",
                                  {"if (error) {", "  reject(new Error(error));", "  return;", "}", "try {",
                                   "  resolve(JSON.parse(result || '[]'));", "} catch (e) {",
                                   "  reject(new Error('Failed to parse variables JSON: ' + e.message));", "}"}}));
  s.entries.push_back(positional("variables", "saveVariables", {file}, {expression("fileName", "fileName || ''")},
                                 "boolean", "Saves every variable to a file.", "`true`; `false` on failure."));
  s.entries.push_back(positional("variables", "loadVariables", {file}, {expression("fileName", "fileName || ''")},
                                 "boolean", "Loads variables from a file saved by `saveVariables`.",
                                 "`true`; `false` when the file is missing or on failure."));
  // A missing argument is sent as `''`, which stands for every variable: `clearVariables()`
  // empties the store, while `clearVariables('a|b')` removes two names.
  s.entries.push_back(positional(
      "variables", "clearVariables",
      {{"variableNames", "string", true, "Names separated by `|` or `,`; when empty, every variable."}},
      {expression("variableNames", "variableNames || ''")}, "boolean", "Removes variables.",
      "`true`; `false` on failure."));
  return s;
}

} // namespace brn::bridge::pageapi::table
