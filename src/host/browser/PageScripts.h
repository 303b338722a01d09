#pragma once
// The scripts the host puts into every document, written at build time
// from the page API's table (src/tools/WritePageScripts.cpp): each is the
// exact text TWebAPIGenerator gives.
namespace brn::host::pagescripts {

// The page API `window.web`, lines joined with CR LF.
extern const char kPageApi[];
// The line defining the global showAbout().
extern const char kShowAbout[];
// The fetch() wrapper for packaged addresses, for pages and workers.
extern const char kFetchWrapper[];

} // namespace brn::host::pagescripts
