#pragma once
// Shorthands the namespace tables of the page API are written with: one
// call per option, reply shape or function, so each table reads as a list.
#include "bridge/PageApiTable.h"

#include <string>
#include <vector>

namespace brn::bridge::pageapi::table {

using From = Field::From;

// The default of a text option: the empty string literal.
inline const std::string kEmpty = "''";
// Appended to the description of a path the host resolves itself.
inline const std::string kRelative = " A relative path is taken below the program's folder.";

// Options read with a default: `key: options.key || def`.
Field opt(std::string key, std::string def, std::string type, std::string doc);
// An option sent under another member name: `key: options.option || def`.
Field renamed(std::string key, std::string option, std::string def, std::string type, std::string doc);
// `key: options.key !== undefined ? options.key : def`, so false survives.
Field ifDefined(std::string key, std::string def, std::string type, std::string doc);
Field flag(std::string key, std::string doc);
// A member computed by an expression; `option` names what the author passes.
Field expression(std::string key, std::string expr, std::string option = {}, std::string type = {},
                 std::string doc = {});
Field notSent(std::string option, std::string type, std::string doc);
Field required(Field f);

// How replies settle.
Settle resolveFirst();
// The reply is one object with `success` (and `error` on failure).
Settle successObject();
// The reply is (value, error text); a truthy error text rejects.
Settle valueOrError(std::string value = "result");
// The reply is (success, result); a falsy success rejects with result.
Settle successResult(const std::string& fallback);

// A command; functions taking an options object get "<Fn>Options" as its type.
Entry command(std::string ns, std::string fn, Args args, std::vector<Field> fields, std::string result,
              std::string doc, std::string resolves, Settle settle = resolveFirst());
Entry noArgs(std::string ns, std::string fn, std::string result, std::string doc, std::string resolves,
             Settle settle = resolveFirst());
Entry positional(std::string ns, std::string fn, std::vector<Param> params, std::vector<Field> fields,
                 std::string result, std::string doc, std::string resolves, Settle settle = resolveFirst());
// A property of `web.events`; `called` is false when this host never calls it.
Entry hook(std::string fn, std::string type, std::string doc, bool called = true);

} // namespace brn::bridge::pageapi::table
