#pragma once
// The scripts the host puts into every document of the main browser: the
// page API `window.web` (one function per host command, each posting a
// message and returning a promise settled by the host's reply), the
// `showAbout` global, and the fetch() wrapper for packaged addresses.
// Every function returns the same text on each call. The page API script,
// its TypeScript declarations and its reference are all written from the
// table in bridge/PageApiTable.h.
#include <string>
#include <string_view>
#include <vector>

class TWebAPIGenerator {
public:
  // The page API script as lines.
  static std::vector<std::string> GenerateWebAPILines();
  // The page API script, lines joined with CR LF.
  static std::string GenerateWebAPIJavaScript();
  // What runs at each navigation start: the page API lines, then the
  // application's start script as a further line when it is not empty,
  // joined with CR LF.
  static std::string GenerateNavigationScript(std::string_view startScript);
  // One line defining the global showAbout(), which asks for the About box.
  static std::string GenerateShowAboutScript();
  // Wraps fetch so that packaged addresses ("app:" URLs, "file:///" ones,
  // and relative URLs on a page or worker served from "app:") are loaded
  // with XMLHttpRequest; everything else goes to the browser's own fetch.
  // Works in a window and in a worker, and has XMLHttpRequest read the
  // host's not-found answer as status 404. One line without a line break.
  static std::string GenerateFetchShim();

  // TypeScript declarations of the page API and the global showAbout(), for
  // the application's own scripts: the text of web.d.ts.
  static std::string GenerateTypeDeclarations();
  // The page API's reference in Markdown (docs/api.md).
  static std::string GenerateApiReference();
};
