// The page API's TypeScript declarations and Markdown reference, written
// from the same table as the page API script.
#include "bridge/PageApiTable.h"
#include "bridge/WebAPIGenerator.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

using namespace brn::bridge::pageapi;

const std::string kUnanswered = "Not answered by this host: the message is posted and the promise stays pending.";
const std::string kNeverCalled = "This host never calls it.";

// The options an author passes: the fields that read an options member.
std::vector<const Field*> optionsOf(const Entry& e) {
  std::vector<const Field*> out;
  for (const auto& f : e.fields)
    if (!f.option.empty()) out.push_back(&f);
  return out;
}

// The default an option gets when it is left out, as script text.
std::string defaultOf(const Field& f) {
  switch (f.from) {
    case Field::From::OrDefault:
    case Field::From::IfDefined: return f.value;
    case Field::From::Flag: return "false";
    default: return {};
  }
}

bool isFunction(const Entry& e) { return e.shape != Shape::EventHook && e.shape != Shape::ScriptOnly; }

std::string tsParams(const Entry& e) {
  switch (e.args) {
    case Args::Options: return "options: " + e.optionsType;
    case Args::OptionalOptions: return "options?: " + e.optionsType;
    case Args::TextOrOptions: return "options: string | " + e.optionsType;
    case Args::Positional: {
      std::string out;
      for (const auto& p : e.params)
        out += (out.empty() ? "" : ", ") + p.name + (p.optional ? "?: " : ": ") + p.type;
      return out;
    }
    case Args::None: break;
  }
  return {};
}

std::string tsSignature(const Entry& e) { return e.fn + "(" + tsParams(e) + "): Promise<" + e.result + ">;"; }

// What the reference shows as the call: "saveFile(options?)".
std::string callForm(const Entry& e) {
  switch (e.args) {
    case Args::Options:
    case Args::TextOrOptions: return e.fn + "(options)";
    case Args::OptionalOptions: return e.fn + "(options?)";
    case Args::Positional: {
      std::string out;
      for (const auto& p : e.params) out += (out.empty() ? "" : ", ") + p.name + (p.optional ? "?" : "");
      return e.fn + "(" + out + ")";
    }
    case Args::None: break;
  }
  return e.fn + "()";
}

std::string fullDoc(const Entry& e) {
  std::string doc = e.doc;
  if (!e.answered) doc += " " + (e.shape == Shape::EventHook ? kNeverCalled : kUnanswered);
  return doc;
}

// Entries of one namespace, in script order.
std::vector<const Entry*> entriesOf(const std::string& ns) {
  std::vector<const Entry*> out;
  for (const auto& s : sections())
    for (const auto& e : s.entries)
      if (e.ns == ns && e.shape != Shape::ScriptOnly) out.push_back(&e);
  return out;
}

// --------------------------------------------------------------- TypeScript

class DeclarationWriter {
public:
  void line(const std::string& text = {}) { out_ += text + "\n"; }

  void comment(const std::string& indent, const std::string& doc, const std::string& returns = {}) {
    if (returns.empty()) {
      line(indent + "/** " + doc + " */");
      return;
    }
    line(indent + "/**");
    line(indent + " * " + doc);
    line(indent + " * @returns " + returns);
    line(indent + " */");
  }

  void member(const std::string& indent, const Param& p) {
    if (!p.doc.empty()) comment(indent, p.doc);
    line(indent + p.name + (p.optional ? "?: " : ": ") + p.type + ";");
  }

  void typeDef(const TypeDef& t) {
    comment("  ", t.doc);
    if (!t.alias.empty()) {
      line("  type " + t.name + " = " + t.alias + ";");
      return;
    }
    line("  interface " + t.name + " {");
    for (const auto& m : t.members) member("    ", m);
    line("  }");
  }

  // The options interface of `e`, which every entry in `users` takes.
  void optionsInterface(const Entry& e, const std::vector<const Entry*>& users) {
    std::string which;
    for (const Entry* u : users) which += std::string(which.empty() ? "" : ", ") + "`web." + u->ns + "." + u->fn + "`";
    comment("  ", "Options of " + which + ".");
    line("  interface " + e.optionsType + " {");
    for (const Field* f : optionsOf(e)) {
      std::string doc = f->doc;
      const std::string def = defaultOf(*f);
      if (!def.empty() && !f->required) doc += " Default: `" + def + "`.";
      member("    ", {f->option, f->type, !f->required, doc});
    }
    line("  }");
  }

  void namespaceInterface(const Namespace& ns) {
    comment("  ", ns.doc);
    line("  interface " + ns.interfaceName + " {");
    for (const Entry* e : entriesOf(ns.name)) {
      if (e->shape == Shape::EventHook) {
        comment("    ", fullDoc(*e));
        line("    " + e->fn + ": " + e->result + ";");
        continue;
      }
      comment("    ", fullDoc(*e), e->resolves);
      for (const auto& o : e->overloads) line("    " + o);
      line("    " + tsSignature(*e));
    }
    line("  }");
  }

  std::string take() { return std::move(out_); }

private:
  std::string out_;
};

// --------------------------------------------------------------- Markdown

// Table cells: "|" would end the cell, even inside code.
std::string cell(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '|') out += '\\';
    out += ch;
  }
  return out;
}

std::string code(const std::string& text) { return "`" + text + "`"; }

// Heading anchors are the heading's text in lower case, dots dropped.
std::string lowerCase(const std::string& text) {
  std::string out;
  for (char ch : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

} // namespace

std::string TWebAPIGenerator::GenerateTypeDeclarations() {
  DeclarationWriter w;
  w.line("// Types of the Brennimar page API: `window.web` and `showAbout()`.");
  w.line("// Written by `brennimar-pack --types DIR`; write it again after updating the");
  w.line("// packer instead of editing it. docs/api.md describes the same API.");
  w.line("//");
  w.line("// TypeScript: keep this file among the project's sources. JavaScript: start a");
  w.line("// script with `/// <reference path=\"web.d.ts\" />` (and `// @ts-check` to have");
  w.line("// the editor check calls against these types).");
  w.line();
  w.line("declare namespace Brennimar {");
  for (const auto& t : sharedTypes()) {
    w.typeDef(t);
    w.line();
  }
  // Each options interface once, from the first entry that names it.
  std::vector<std::pair<const Entry*, std::vector<const Entry*>>> interfaces;
  for (const auto& s : sections())
    for (const auto& e : s.entries) {
      if (!isFunction(e) || e.optionsType.empty()) continue;
      auto it = std::find_if(interfaces.begin(), interfaces.end(),
                             [&](const auto& i) { return i.first->optionsType == e.optionsType; });
      if (it == interfaces.end()) interfaces.push_back({&e, {&e}});
      else it->second.push_back(&e);
    }
  for (const auto& [first, users] : interfaces) {
    w.optionsInterface(*first, users);
    w.line();
  }
  for (const auto& ns : namespaces()) {
    w.namespaceInterface(ns);
    w.line();
  }
  w.comment("  ", "The page API the host installs in every page of the application.");
  w.line("  interface Web {");
  for (const auto& ns : namespaces()) w.line("    " + ns.name + ": " + ns.interfaceName + ";");
  w.line("  }");
  w.line("}");
  w.line();
  w.comment("", "The page API the host installs in every page of the application.");
  w.line("declare var web: Brennimar.Web;");
  w.comment("", "Shows the application's About box.");
  w.line("declare function showAbout(): void;");
  return w.take();
}

std::string TWebAPIGenerator::GenerateApiReference() {
  std::string out;
  auto line = [&out](const std::string& text = {}) { out += text + "\n"; };

  line("# The page API: `window.web`");
  line();
  line("<!-- Written from src/core/bridge/PageApiTable.cpp, as are the page API script and web.d.ts.");
  line("     `brennimar-pack --docs docs` writes this file again; do not edit it by hand. -->");
  line();
  line("Every page of a packaged application gets `window.web` (also reachable as plain `web`) before its own "
       "scripts run, and the global `showAbout()`, which shows the About box. Each function posts a message to "
       "the host and returns a promise that the host's reply settles.");
  line();
  line("## Types for the editor and the compiler");
  line();
  line("`brennimar-pack --types DIR` writes `DIR/web.d.ts`, the TypeScript declarations of everything below; "
       "`brennimar-pack --init FOLDER` puts one into a new project (it is not packed). In TypeScript, keep it "
       "among the project's sources. In JavaScript, start a script with");
  line();
  line("```js");
  line("// @ts-check");
  line("/// <reference path=\"web.d.ts\" />");
  line("async function notes() {");
  line("  return web.files.readTextFile({ filePath: 'notes.txt' }); // Promise<string>");
  line("}");
  line("```");
  line();
  line("and the editor completes names and checks every call against the declarations. Write the file again "
       "after updating the packer.");
  line();
  line("## Conventions");
  line();
  line("- A relative path is taken below the program's folder (`web.directory.getAppExeDir()`), never below the "
       "current directory, except where a function says otherwise.");
  line("- Each function says what its promise resolves to. Some reject with an `Error` carrying the host's "
       "message; others resolve to a failure value (`false`, `\"\"`, `-1`, `null`).");
  line("- Options marked required must be given and not empty; without one, the call fails the way its entry "
       "says (mostly \"Missing required parameters\").");
  line("- Every place and size the page reads or sets (the window's bounds and screen, a pop-up window's `left`, "
       "`top`, `width` and `height` features, the popout edge) is in device-independent pixels, like CSS pixels at "
       "zoom 1: on a screen scaled by 2 a window 400 wide covers 800 device pixels. Screenshots hold device pixels, "
       "every one the page covers.");
  bool anyUnanswered = false;
  for (const auto& s : sections())
    for (const auto& e : s.entries) anyUnanswered = anyUnanswered || (!e.answered && e.shape != Shape::EventHook);
  if (anyUnanswered)
    line("- Functions marked \"Not answered by this host\" post their message, but this host does not answer it "
         "yet: their promises stay pending.");
  line();
  line("## The page in the window");
  line();
  line("- Ending the program the way a person does (the window's close button, Alt+F4, Exit in the built-in "
       "menus, Esc with `advanced.escExit`) first runs the page's `beforeunload`. A page that calls "
       "`event.preventDefault()` there (or sets `returnValue`), once the person has used it, has them asked "
       "\"Leave page?\": Stay keeps the program running as it was, Leave ends it. A page that gives no answer "
       "within five seconds is closed anyway. Closing to the tray is not an end and asks nothing; "
       "`web.app.close()` ends the program at once, without asking.");
  line("- `window.print()` opens the print dialog of the built-in Print entry for the page that called it, in "
       "the main window and in pop-ups; the page's script goes on at once.");
  line();
  line("## Engines");
  line();
  line("The pages run in the Qt WebEngine of the system the program was packed on, a Chromium of its own. "
       "`web.system.getSysInfo()` names it (`engine`), as do the program's `--version` and its About box. "
       "Of 95 web features a current application relies on, a probe found:");
  line();
  line("| System | Qt WebEngine | Chromium | Features found |");
  line("|---|---|---|---|");
  line("| Debian 12 (bookworm), Ubuntu 24.04 | 6.4.2 | 102 | 38 of 95 |");
  line("| Debian 13 (trixie) | 6.8.2 | 122 | 70 of 95 |");
  line("| (Debian's Chromium browser, for comparison) | | 156 | 89 of 95 |");
  line();
  line("Missing on Chromium 102 and present on 122, among others: `oklch()` and `color-mix()` (Tailwind CSS v4's "
       "palette: a page built with it loses every colour), CSS nesting, `:has()`, container queries "
       "(`@container`), `Array.prototype.toSorted`, `Object.groupBy`, `Promise.withResolvers` and the Popover "
       "API. `brennimar-pack` warns when a style sheet or a page's `<style>` uses one of the style features "
       "its host's engine lacks (\"needs Chrome 111+, this engine is Chrome 102\"); the packing goes on. "
       "Check a script feature before use (`typeof Object.groupBy === \"function\"`, `CSS.supports(...)`) or "
       "give it a fallback.");
  line();
  line("## Contents");
  line();
  for (const auto& ns : namespaces())
    line("- [web." + ns.name + "](#web" + lowerCase(ns.name) + "): " + ns.doc);
  line("- [Types](#types)");
  line();
  line("## Packaged files from scripts");
  line();
  line("- `fetch()` and `XMLHttpRequest` read the application's packaged files (relative addresses, "
       "`app://content/...`, and the `file:///...` addresses the host maps to them) in the page, in its frames and "
       "in its workers (dedicated, module and shared). The host puts a small fetch wrapper into every frame and at "
       "the start of each worker's script, after its `\"use strict\"`, on the line of its first statement: the "
       "worker stays strict and its errors report the lines as written.");
  line("- A packaged file that is not there answers status 404 \"Not Found\", as from a web server: `fetch()` "
       "resolves to a response with `ok` false, `XMLHttpRequest` fires `load` with `status` 404. A missing image, "
       "script or frame still fails to load (its element's `error` event), and a request the host refuses (a web "
       "page asking for packaged files) stays a network error.");
  line("- What a page keeps lasts from run to run in the user's data folder: `localStorage` and IndexedDB. "
       "Cookies and service workers are not available on the application's own pages: the browser engine "
       "(Qt WebEngine 6.4) keeps no cookies for the `app:` scheme (`document.cookie` stays empty), and "
       "`navigator.serviceWorker.register()` rejects with a `TypeError` (a service worker registered there would "
       "stand between the program and its own pages, which then no longer load). Keep state in `localStorage` or "
       "IndexedDB, or in files through `web.files`.");
  line();
  line("## Permission questions");
  line();
  line("- Every permission a page asks the browser for is answered: `Notification.requestPermission()`, "
       "`navigator.geolocation`, the camera and microphone (`getUserMedia`), screen capture "
       "(`getDisplayMedia`), pointer lock and `requestFullscreen()`, and the clipboard and the computer's fonts "
       "where the engine asks for them (below). For the application's own pages "
       "(`app://content`, and the home page's site when that is a web address) the person is asked once per "
       "kind, in a dialog that names the application (\"<name> wants to show notifications.\", Allow or "
       "Block); the answer is kept for this user and application and given from then on without a question. "
       "A dialog closed without a choice refuses this once and keeps nothing.");
  line("- Pages of any other origin (a site the application led to, a pop-up window's page) are asked every "
       "time the program runs; they never get or change the application's answer. Opaque origins (`data:`, "
       "`blob:`, sandboxed frames) are refused without a question, and so is a location request on a "
       "computer without a location service (GeoClue on the system bus): the page's error callback runs "
       "(`PERMISSION_DENIED`).");
  line("- Once allowed, `new Notification(title, { body, icon })` is shown like `web.system.notification` "
       "(the desktop's notification service, else a tray balloon); a click on it runs its `onclick`, and "
       "closing it on the desktop its `onclose`.");
  line("- The answers are kept in the per-user store (see `web.registry`) under "
       "`Software\\Quillacre\\MordavineBuilder\\<application GUID>\\Settings\\Permissions`, one integer "
       "value per kind (`Notifications`, `Geolocation`, `Microphone`, `Camera`, `CameraAndMicrophone`, "
       "`MouseLock`, `ScreenCapture`, `ScreenAndAudioCapture`, `FullScreen`, `Clipboard`, `LocalFonts`): 1 for "
       "Allow, 0 for Block. "
       "Starting the program with `--reset-permissions` forgets them all (so does deleting that key); the "
       "questions come again.");
  line("- `navigator.clipboard` (`readText()`, `writeText()`) and `window.queryLocalFonts()` ask like the other "
       "kinds on a host built with Qt WebEngine 6.8 or later (Debian 13): kinds `Clipboard` and `LocalFonts`. "
       "The browser engine of Qt WebEngine 6.4 (Debian 12) raises no request for them, and lets pages read the "
       "clipboard only through a setting that would hand it to every page without a question, so there "
       "`navigator.clipboard.readText()` is refused. `web.clipboard.readText()` reads it with either engine.");
  line();

  for (const auto& ns : namespaces()) {
    line("## web." + ns.name);
    line();
    line(ns.doc);
    line();
    for (const Entry* e : entriesOf(ns.name)) {
      const std::string path = "web." + e->ns + ".";
      if (e->shape == Shape::EventHook) {
        line("### " + path + e->fn);
        line();
        line("Type " + code(e->result) + ". " + fullDoc(*e));
        line();
        continue;
      }
      line("### " + path + callForm(*e));
      line();
      line(fullDoc(*e));
      line();
      if (e->args == Args::Positional && !e->params.empty()) {
        line("| Parameter | Type | Description |");
        line("|---|---|---|");
        for (const auto& p : e->params)
          line("| " + code(p.name) + (p.optional ? " (optional)" : "") + " | " + cell(code(p.type)) + " | " +
               cell(p.doc) + " |");
        line();
      }
      const auto options = optionsOf(*e);
      if (!options.empty()) {
        if (e->args == Args::TextOrOptions)
          line("`options` may be the " + code(options.front()->option) + " option alone (a string), or an object:");
        else
          line("`options`" + std::string(e->args == Args::OptionalOptions ? " may be left out" : "") + ":");
        line();
        line("| Option | Type | Default | Description |");
        line("|---|---|---|---|");
        for (const Field* f : options) {
          const std::string def = defaultOf(*f);
          line("| " + code(f->option) + " | " + cell(code(f->type)) + " | " +
               (f->required ? "required" : def.empty() ? "" : cell(code(def))) + " | " + cell(f->doc) + " |");
        }
        line();
      }
      std::string resolves = "Resolves to " + code(e->result);
      if (!e->resolves.empty()) resolves += ": " + e->resolves;
      else resolves += ".";
      line(resolves);
      line();
    }
  }

  line("## Types");
  line();
  line("The objects the functions above resolve to or take, as `web.d.ts` names them (in the namespace "
       "`Brennimar`).");
  line();
  for (const auto& t : sharedTypes()) {
    line("### " + t.name);
    line();
    line(t.doc);
    line();
    if (!t.alias.empty()) {
      line("Type " + code(t.alias) + ".");
      line();
      continue;
    }
    line("| Member | Type | Description |");
    line("|---|---|---|");
    for (const auto& m : t.members)
      line("| " + code(m.name) + (m.optional ? " (optional)" : "") + " | " + cell(code(m.type)) + " | " +
           cell(m.doc) + " |");
    line();
  }
  // One line break at the end, none doubled.
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}
