/*
 * Helpers with which the section tables describe the page API. The field builders say how a
 * message member gets its value, the settle builders supply the callback's parameters and body,
 * and the entry builders combine both with names and documentation. The specialized builders call
 * a general one, opt or command, and then change what differs. Nothing is checked here:
 * expressions, defaults and settle lines are script source that ends up in the page as written.
 */
#include "bridge/api/EntryBuilders.h"

#include <cctype>
#include <utility>

namespace brn::bridge::pageapi::table {

Field opt(std::string key, std::string def, std::string type, std::string doc) {
  Field f;
  f.from = From::OrDefault;
  // The key is copied before the next line moves it away; in the other order the option name would
  // be lost.
  f.option = key;
  f.key = std::move(key);
  f.value = std::move(def);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

// For a member whose name differs from the option it is read from: key "a" with option "b" and
// default 0 prints "a: options.b || 0".
Field renamed(std::string key, std::string option, std::string def, std::string type, std::string doc) {
  Field f = opt(std::move(key), std::move(def), std::move(type), std::move(doc));
  f.option = std::move(option);
  return f;
}

Field ifDefined(std::string key, std::string def, std::string type, std::string doc) {
  Field f = opt(std::move(key), std::move(def), std::move(type), std::move(doc));
  f.from = From::IfDefined;
  return f;
}

// Needs no default, because the printed test turns a missing option into false.
Field flag(std::string key, std::string doc) {
  Field f = opt(std::move(key), {}, "boolean", std::move(doc));
  f.from = From::Flag;
  return f;
}

// The expression is printed as the member's value; the option name plays no part in the message.
Field expression(std::string key, std::string expr, std::string option, std::string type,
                 std::string doc) {
  Field f;
  f.from = From::Expression;
  f.key = std::move(key);
  f.value = std::move(expr);
  f.option = std::move(option);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

// Key and value stay empty, as the message leaves this option out.
Field notSent(std::string option, std::string type, std::string doc) {
  Field f;
  f.from = From::NotSent;
  f.option = std::move(option);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

Field required(Field f) {
  f.required = true;
  return f;
}

Settle resolveFirst() { return {"result", {"resolve(result);"}}; }

// For replies that are one object: a missing object or a false success rejects, with the object's
// error text if it has one.
Settle successObject() {
  return {"result",
          {"if (result && result.success) {", "  resolve(result);", "} else {",
           "  reject(new Error((result && result.error) || 'Unknown error occurred'));", "}"}};
}

// The value is a parameter name, used both in the signature and in resolve: "path" gives "path,
// error" and "resolve(path);".
Settle valueOrError(std::string value) {
  return {value + ", error", {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(" + value + ");", "}"}};
}

// The fallback lands between single quotes in the script, so it must not contain one.
Settle successResult(const std::string& fallback) {
  return {"success, result",
          {"if (success) {", "  resolve(result);", "} else {", "  reject(new Error(result || '" + fallback + "'));",
           "}"}};
}

Entry command(std::string ns, std::string fn, Args args, std::vector<Field> fields, std::string result,
              std::string doc, std::string resolves, Settle settle) {
  Entry e;
  e.ns = std::move(ns);
  e.fn = std::move(fn);
  e.args = args;
  e.fields = std::move(fields);
  e.result = std::move(result);
  e.doc = std::move(doc);
  e.resolves = std::move(resolves);
  e.settle = std::move(settle);
  if (args == Args::Options || args == Args::OptionalOptions || args == Args::TextOrOptions) {
    // Names the options type after the function, so saveFile gives SaveFileOptions; a table may
    // overwrite it afterwards. The function name must not be empty here, as its first character is
    // replaced.
    std::string name = e.fn;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    e.optionsType = name + "Options";
  }
  return e;
}

Entry noArgs(std::string ns, std::string fn, std::string result, std::string doc, std::string resolves,
             Settle settle) {
  return command(std::move(ns), std::move(fn), Args::None, {}, std::move(result), std::move(doc), std::move(resolves),
                 std::move(settle));
}

// The parameters only form the function's signature; what is posted comes from the fields, so each
// value to send needs its own field.
Entry positional(std::string ns, std::string fn, std::vector<Param> params, std::vector<Field> fields,
                 std::string result, std::string doc, std::string resolves, Settle settle) {
  Entry e = command(std::move(ns), std::move(fn), Args::Positional, std::move(fields), std::move(result),
                    std::move(doc), std::move(resolves), std::move(settle));
  e.params = std::move(params);
  return e;
}

// A hook is a property the page assigns, so result holds the type of that property and not of a
// promise.
Entry hook(std::string fn, std::string type, std::string doc, bool called) {
  Entry e;
  e.shape = Shape::EventHook;
  e.ns = "events";
  e.fn = std::move(fn);
  e.result = std::move(type);
  e.doc = std::move(doc);
  e.answered = called;
  return e;
}

} // namespace brn::bridge::pageapi::table
