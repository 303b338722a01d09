#include "browser/WebViewChannel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace brn::host {

void TWebViewChannel::postMessage(const QString& origin, const QString& address, const QString& message) {
  emit messageReceived(origin, address, message);
}

namespace {

// Event names shared by the two scripts.
constexpr char kPostEvent[] = "brennimar-webview-post";
constexpr char kMessageEvent[] = "brennimar-webview-message";

QString qwebchannelSource() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

} // namespace

QString ChannelConnectorScript(const QStringList& trustedOrigins) {
  const QString origins =
      QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(trustedOrigins)).toJson(QJsonDocument::Compact));
  QString script = qwebchannelSource();
  script += QStringLiteral(R"JS(
;(function () {
  'use strict';
  var trusted = %1;
  if (trusted.indexOf(window.location.origin) < 0) return;
  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel !== 'function') return;
  var host = null;
  var pending = [];
  function send(text) {
    if (host) host.postMessage(window.location.origin, window.location.href, text);
    else pending.push(text);
  }
  window.addEventListener('%2', function (event) {
    if (typeof event.detail === 'string') send(event.detail);
  }, true);
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var object = channel.objects.%4;
    object.hostMessage.connect(function (text) {
      window.dispatchEvent(new CustomEvent('%3', { detail: String(text) }));
    });
    host = object;
    var queued = pending;
    pending = [];
    for (var i = 0; i < queued.length; ++i) send(queued[i]);
  });
})();
)JS")
                .arg(origins, QLatin1String(kPostEvent), QLatin1String(kMessageEvent),
                     QLatin1String(kChannelObjectName));
  return script;
}

QString WebViewShimScript() {
  return QStringLiteral(R"JS(
(function () {
  'use strict';
  if (!window.chrome) window.chrome = {};
  if (window.chrome.webview) return;
  var listeners = [];
  var webview = {
    postMessage: function (message) {
      // Only texts travel; anything else arrives as an empty text, which the host ignores.
      var text = typeof message === 'string' ? message : '';
      window.dispatchEvent(new CustomEvent('%1', { detail: text }));
    },
    addEventListener: function (type, listener) {
      if (type === 'message' && typeof listener === 'function' && listeners.indexOf(listener) < 0)
        listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var at = listeners.indexOf(listener);
      if (type === 'message' && at >= 0) listeners.splice(at, 1);
    }
  };
  window.addEventListener('%2', function (event) {
    if (typeof event.detail !== 'string') return;
    var message = { data: event.detail, source: webview };
    listeners.slice().forEach(function (listener) {
      try { listener.call(webview, message); }
      catch (e) { setTimeout(function () { throw e; }); }
    });
  }, true);
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
})();
)JS")
      .arg(QLatin1String(kPostEvent), QLatin1String(kMessageEvent));
}

} // namespace brn::host
