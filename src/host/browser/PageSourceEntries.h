#pragma once
// The engine's "View page source" and "Save page" entries in a browser's
// context menu. The engine's own do nothing here (its view-source: page is
// refused like every engine page, and a page's save is left to whoever
// started it), and the source of the application's pages is what its author
// may have stored encrypted. So both are taken out of the menu; in developer
// mode they are replaced by the host's own: the page's source in a read-only
// window, and the page saved where the user chooses.
class QMenu;
class QWebEngineView;

namespace brn::host {

// Takes the engine's two entries out of `menu` (the view's standard menu);
// with `developer`, the host's own take their places.
void ReplacePageSourceEntries(QMenu* menu, QWebEngineView* view, bool developer);

// The document as it now stands (QWebEnginePage::toHtml) in a plain
// read-only text window titled "Source of <address>".
void ShowPageSource(QWebEngineView* view);

// Asks where to save the page ("Save Page As") and saves it: one MHTML file,
// or for a name ending in ".html" or ".htm" the document with a folder of
// what it uses beside it. Both are made from the page as the engine holds
// it (the engine's "HTML only" form saves nothing of the application's own
// pages).
void SavePageAs(QWebEngineView* view);

} // namespace brn::host
