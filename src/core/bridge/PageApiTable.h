#pragma once
// The page API `window.web` as one table: every function and event hook,
// with what its script posts and how the reply settles its promise, and the
// types and descriptions an author reads. The page API script, the
// TypeScript declarations (web.d.ts) and the API reference (docs/api.md)
// are all written from this table, so they cannot tell different stories.
#include <string>
#include <vector>

namespace brn::bridge::pageapi {

using Lines = std::vector<std::string>;

// How a reply settles the promise: the callback's parameters and the lines
// run once the callback has removed itself.
struct Settle {
  std::string params;
  Lines lines;
};

// One member of the posted message, or an option the script reads itself.
struct Field {
  enum class From {
    OrDefault,  // key: options.<option> || <value>
    IfDefined,  // key: options.<option> !== undefined ? options.<option> : <value>
    Flag,       // key: options.<option> ? true : false
    Expression, // key: <value>
    NotSent,    // an option the script uses without sending it
  };
  From from = From::OrDefault;
  std::string key;    // the message member
  std::string option; // the member of the options object; empty when none is read
  std::string value;  // the default (OrDefault, IfDefined) or the expression
  // For the declarations and the reference.
  std::string type;      // TypeScript type of the option
  bool required = false; // the host refuses the call when it is missing or empty
  std::string doc;
};

// A positional parameter of a function that takes no options object.
struct Param {
  std::string name;
  std::string type;
  bool optional = false;
  std::string doc;
};

enum class Shape {
  Command,         // a JSON message with a one-time callback that settles a promise
  DirectoryGetter, // a bare-string message answered through a fixed global callback
  DownloadBatch,   // a command that also installs a progress callback
  CloseApp,        // posts the bare close message and resolves at once
  EventHook,       // a property the page sets to a function, which the host calls
  ScriptOnly,      // script lines that define no member (listeners)
};

// How a command takes its arguments.
enum class Args {
  Options,         // (options): an object, which must be given
  OptionalOptions, // (options?): the script puts {} in its place
  TextOrOptions,   // (options): the one text option alone, or the object
  Positional,      // the parameters in `params`
  None,            // ()
};

struct Entry {
  Shape shape = Shape::Command;
  std::string ns, fn;

  // The script.
  Args args = Args::Options;
  std::vector<Param> params; // Args::Positional
  std::vector<Field> fields;
  Settle settle = {"result", {"resolve(result);"}};
  Lines prologue;                 // first lines inside the promise
  bool deleteAfterSettle = false; // the callback is removed after settling, not before
  std::string failure;            // DirectoryGetter: the rejection's message
  Lines script;                   // ScriptOnly

  // The declarations and the reference.
  std::string optionsType; // name of the options interface
  std::string result;      // TypeScript type the promise resolves to (EventHook: the property's type)
  Lines overloads;         // extra TypeScript signatures, declared before the main one
  std::string doc;         // what the function does
  std::string resolves;    // what the promise resolves to, and when it rejects
  // Whether this host answers the message. A command it does not answer
  // leaves its promise pending.
  bool answered = true;
};

// A section of the page API script: a comment line, then its entries.
struct Section {
  std::string comment;
  std::vector<Entry> entries;
};

// One namespace of `window.web`.
struct Namespace {
  std::string name;          // dialogs
  std::string interfaceName; // Dialogs
  std::string doc;
};

// A named type of the declarations: `interface <name> { <members> }`, or
// `type <name> = <alias>` when `alias` is set.
struct TypeDef {
  std::string name;
  std::string doc;
  std::vector<Param> members;
  std::string alias;
};

// The namespaces in the order the script creates them.
const std::vector<Namespace>& namespaces();
// The script's sections in order.
const std::vector<Section>& sections();
// The named result and item types the entries refer to.
const std::vector<TypeDef>& sharedTypes();

// "webFilesReadTextFileCallback": the prefix of a command's callback names.
std::string callbackPrefix(const Entry& e);

} // namespace brn::bridge::pageapi
