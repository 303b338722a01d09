#pragma once
// The page ↔ host channel. The page sees window.chrome.webview with
// postMessage(string) and addEventListener('message'), as in the browser
// the application was written for. Underneath, a script in a private
// script world of the main frame (out of reach of the page's own scripts and
// of every sub-frame) carries the texts over a QWebChannel; the page's world
// and that private world talk through DOM events on the window.
#include <QObject>
#include <QString>
#include <QStringList>

namespace brn::host {

class TWebViewChannel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Called from the private script world with the main frame's origin and
  // address (read there, where no page can change them).
  Q_INVOKABLE void postMessage(const QString& origin, const QString& address, const QString& message);

  // Delivers a text to the page's chrome.webview "message" listeners.
  void sendToPage(const QString& text) { emit hostMessage(text); }

signals:
  void hostMessage(const QString& text);
  void messageReceived(const QString& origin, const QString& address, const QString& message);
};

// The name the channel object is registered under.
inline constexpr char kChannelObjectName[] = "brennimarHost";

// The private-world script: qwebchannel.js and the connector, active only
// when the document's origin is one of `trustedOrigins`.
QString ChannelConnectorScript(const QStringList& trustedOrigins);
// The page-world script defining window.chrome.webview.
QString WebViewShimScript();

} // namespace brn::host
