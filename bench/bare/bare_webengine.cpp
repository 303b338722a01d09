// The reference for the host benchmarks: a bare Qt WebEngine program that
// serves the same page from a custom scheme out of memory and answers the
// page's messages over a QWebChannel, with none of the host's logic.
// BARE_GUARDED=1 adds the host's two safety measures on the message path
// and nothing else: the channel lives in a second script world that the
// page's messages are relayed to with the sender's origin, and each reply
// runs only if the document is still of the application's origin.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cstdio>
#include <map>

namespace {

class MemoryScheme : public QWebEngineUrlSchemeHandler {
public:
  std::map<QString, QByteArray> files;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    QString name = job->requestUrl().path().mid(1);
    auto it = files.find(name);
    if (it == files.end()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto* buffer = new QBuffer(job);
    buffer->setData(it->second);
    const QByteArray type = name.endsWith(".html") ? "text/html" : name.endsWith(".css") ? "text/css"
                                                                                        : "application/javascript";
    job->reply(type, buffer);
  }
};

class Channel : public QObject {
  Q_OBJECT
public:
  QWebEnginePage* page = nullptr;
  bool guarded = false;
  Q_INVOKABLE void postMessage(const QString& message) { answer(message); }
  Q_INVOKABLE void postMessageFrom(const QString& origin, const QString& message) {
    if (origin == QLatin1String("app://content")) answer(message);
  }
  void answer(const QString& message) {
    const QString id = QJsonDocument::fromJson(message.toUtf8()).object().value("callbackId").toString();
    if (id.isEmpty()) return;
    const QString call = "window." + id + "(null);";
    if (guarded) page->runJavaScript("if (location.origin === \"app://content\") {\n" + call + "\n}");
    else page->runJavaScript(call);
  }
};

class Page : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    std::printf("console: %s\n", qPrintable(message));
    std::fflush(stdout);
  }
};

} // namespace

int main(int argc, char** argv) {
  QWebEngineUrlScheme scheme("app");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: bare_webengine APP_FOLDER [QUERY]\n");
    return 2;
  }

  MemoryScheme handler;
  for (const QString& name : QDir(args[1]).entryList(QDir::Files)) {
    QFile f(QDir(args[1]).filePath(name));
    if (f.open(QIODevice::ReadOnly)) handler.files[name] = f.readAll();
  }
  // BARE_PROFILE_DIR: keep the profile on disk there, as the host keeps
  // its pages' storage and cache from run to run; otherwise nothing is kept.
  const QString profileDir = qEnvironmentVariable("BARE_PROFILE_DIR");
  QWebEngineProfile profile(profileDir.isEmpty() ? QString() : QStringLiteral("bare"));
  if (!profileDir.isEmpty()) {
    profile.setPersistentStoragePath(profileDir);
    profile.setCachePath(profileDir + QStringLiteral("/Cache"));
    profile.setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  }
  profile.installUrlSchemeHandler("app", &handler);
  Page page(&profile);
  Channel channel;
  channel.page = &page;
  channel.guarded = qEnvironmentVariable("BARE_GUARDED") == QLatin1String("1");
  QWebChannel webChannel;
  webChannel.registerObject("host", &channel);
  page.setWebChannel(&webChannel, channel.guarded ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld);

  QFile qwc(":/qtwebchannel/qwebchannel.js");
  qwc.open(QIODevice::ReadOnly);
  const QString qwebchannel = QString::fromUtf8(qwc.readAll());
  QWebEngineScript shim;
  shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
  shim.setWorldId(QWebEngineScript::MainWorld);
  if (channel.guarded) {
    shim.setSourceCode("window.chrome = window.chrome || {}; window.chrome.webview = { postMessage: function (m) {"
                       " window.dispatchEvent(new CustomEvent('bare-post', { detail: String(m) })); } };");
    QWebEngineScript relay;
    relay.setInjectionPoint(QWebEngineScript::DocumentCreation);
    relay.setWorldId(QWebEngineScript::ApplicationWorld);
    relay.setSourceCode(qwebchannel + "\n;(function () { var host = null, pending = [];"
                        " function send(t) { if (host) host.postMessageFrom(window.location.origin, t); else pending.push(t); }"
                        " window.addEventListener('bare-post', function (e) { send(e.detail); }, true);"
                        " new QWebChannel(qt.webChannelTransport, function (c) {"
                        " host = c.objects.host; var q = pending; pending = []; q.forEach(send); }); })();");
    page.scripts().insert(relay);
  } else {
    shim.setSourceCode(qwebchannel + "\nnew QWebChannel(qt.webChannelTransport, function (c) {"
                       " window.chrome = window.chrome || {};"
                       " window.chrome.webview = { postMessage: function (m) { c.objects.host.postMessage(m); } }; });");
  }
  page.scripts().insert(shim);

  QWebEngineView view;
  view.setPage(&page);
  view.resize(900, 500);
  view.show();
  page.load(QUrl("app://content/index.html" + (args.size() > 2 ? "?" + args[2] : QString())));
  return app.exec();
}

#include "bare_webengine.moc"
