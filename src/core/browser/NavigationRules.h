#pragma once
// Who may make a browser of the program load what. The application's own
// pages live on app://content, which also reaches files on disk and carries
// the native page API; app://appdir serves the files beside the program.
// A web page the window was led to must never get a browser of the program
// to load either of them on its behalf: not through a new-window request
// the host carries out, not through a redirect, and not through an address
// handed to the desktop.
#include <string_view>

namespace brn::browser {

enum class AddressKind {
  Packaged,       // app://content/… and file:/// (the store, then disk)
  AppFolder,      // app://appdir/… (the program's folder on disk)
  PopupContent,   // app://popup/… (the store only, no disk, no page API)
  OtherApp,       // any other host of the app scheme
  EngineInternal, // chrome:, devtools:, view-source: and the like
  Script,         // javascript: and data: (they run in whatever loads them)
  Blank,          // about:blank and an empty address
  Web,            // http and https
  Other,          // mailto and every other scheme
};

// Scheme and host as the address gives them (any case).
AddressKind classifyAddress(std::string_view scheme, std::string_view host);

// Packaged content and the program's folder: the addresses that read disk.
bool readsDisk(AddressKind kind);

// The application's own origin, the one page that may reach disk addresses
// and whose requests count as the host's own.
bool isApplicationOrigin(std::string_view origin);

// A new-window request that the host carries out itself (the same browser
// navigates, or a pop-up window of the host opens) for a page of
// `requesterOrigin`. Only the application's own page may have disk
// addresses opened; engine pages are never opened for a page; script
// addresses never run in the main browser on a request for a new window.
bool mayOpenForPage(std::string_view requesterOrigin, AddressKind target, bool inSameBrowser);

// A server's redirect (or a page's refresh) may never lead to disk
// addresses or engine pages: only the host's own mapping of file:/// to
// app://content, which it starts itself, is let through by the caller.
bool mayRedirectTo(AddressKind target);

// Addresses handed to the desktop's browser or handler: web pages and
// mail only (never files, shares or other handlers a page could name).
bool mayHandToDesktop(std::string_view scheme);

// An address the trusted page asks the main browser to load: everything
// but the engine's own pages (some of them crash or hang the engine).
bool mayNavigateOnPageRequest(AddressKind target);

} // namespace brn::browser
