#pragma once
// Opening addresses outside the host: with the desktop's default handler,
// or in a new window of the default web browser.
#include <QString>

class QObject;

namespace brn::host {

// Opens the target with the desktop's handler (xdg-open). Returns a result
// in the shell's convention: above 32 for success; 2 not found, 3 path not
// found, 5 access denied, 31 no association.
int ShellOpenUrl(const QString& target);

// Opens the address with the system's handler; on failure shows
// "Error opening URL. Error code: <n>" (caption "Debug", warning icon), a
// box that holds no window. For a page that asked (`asker`) the box is one
// at a time and a few in all (browser/FailureNotices.h); further failures
// only reach the debug output.
void OpenUrlInDefaultBrowser(const QString& url, const QObject* asker = nullptr);

// Opens the address in a new window of the default web browser, started as
// its desktop entry says (platform/DesktopEntry.h); when there is no such
// browser or it cannot be started, opens the address with the handler.
void OpenUrlInNewBrowserWindow(const QString& url);

// The desktop entry file of the desktop's default web browser, or empty.
QString DefaultBrowserEntry();

} // namespace brn::host
