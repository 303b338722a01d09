#include "browser/PermissionRequests.h"

#include <QMetaEnum>
#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#define BRN_PERMISSION_OBJECTS 1
#else
#define BRN_PERMISSION_OBJECTS 0
#endif

namespace brn::host {

using browser::PermissionKind;

namespace {

#if BRN_PERMISSION_OBJECTS

using Type = QWebEnginePermission::PermissionType;

std::optional<PermissionKind> KindOf(Type type) {
  switch (type) {
  case Type::Notifications: return PermissionKind::Notifications;
  case Type::Geolocation: return PermissionKind::Geolocation;
  case Type::MediaAudioCapture: return PermissionKind::Microphone;
  case Type::MediaVideoCapture: return PermissionKind::Camera;
  case Type::MediaAudioVideoCapture: return PermissionKind::CameraAndMicrophone;
  case Type::MouseLock: return PermissionKind::MouseLock;
  case Type::DesktopVideoCapture: return PermissionKind::ScreenCapture;
  case Type::DesktopAudioVideoCapture: return PermissionKind::ScreenAndAudioCapture;
  case Type::ClipboardReadWrite: return PermissionKind::Clipboard;
  case Type::LocalFontsAccess: return PermissionKind::LocalFonts;
  case Type::Unsupported: break;
  }
  return std::nullopt;
}

// The kinds whose state the engine keeps, so it can be told a kept answer.
std::optional<Type> KeptTypeOf(PermissionKind kind) {
  switch (kind) {
  case PermissionKind::Notifications: return Type::Notifications;
  case PermissionKind::Geolocation: return Type::Geolocation;
  case PermissionKind::Clipboard: return Type::ClipboardReadWrite;
  case PermissionKind::LocalFonts: return Type::LocalFontsAccess;
  default: return std::nullopt;
  }
}

#else

std::optional<PermissionKind> KindOf(QWebEnginePage::Feature feature) {
  switch (feature) {
  case QWebEnginePage::Notifications: return PermissionKind::Notifications;
  case QWebEnginePage::Geolocation: return PermissionKind::Geolocation;
  case QWebEnginePage::MediaAudioCapture: return PermissionKind::Microphone;
  case QWebEnginePage::MediaVideoCapture: return PermissionKind::Camera;
  case QWebEnginePage::MediaAudioVideoCapture: return PermissionKind::CameraAndMicrophone;
  case QWebEnginePage::MouseLock: return PermissionKind::MouseLock;
  case QWebEnginePage::DesktopVideoCapture: return PermissionKind::ScreenCapture;
  case QWebEnginePage::DesktopAudioVideoCapture: return PermissionKind::ScreenAndAudioCapture;
  }
  return std::nullopt;
}

std::optional<QWebEnginePage::Feature> KeptFeatureOf(PermissionKind kind) {
  switch (kind) {
  case PermissionKind::Notifications: return QWebEnginePage::Notifications;
  case PermissionKind::Geolocation: return QWebEnginePage::Geolocation;
  default: return std::nullopt;
  }
}

QWebEnginePage::PermissionPolicy PolicyOf(bool allow) {
  return allow ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser;
}

#endif

template <typename E> QString EnumName(E value) {
  const char* name = QMetaEnum::fromType<E>().valueToKey(int(value));
  return name ? QString::fromLatin1(name) : QString::number(int(value));
}

} // namespace

void ConnectPermissionRequests(QWebEnginePage* page, QObject* context,
                               std::function<void(const TPermissionRequest&)> handler) {
#if BRN_PERMISSION_OBJECTS
  QObject::connect(page, &QWebEnginePage::permissionRequested, context,
                   [handler = std::move(handler)](QWebEnginePermission permission) {
                     TPermissionRequest request;
                     request.origin = permission.origin();
                     request.kind = KindOf(permission.permissionType());
                     request.engineKind = EnumName(permission.permissionType());
                     request.answer = [permission](bool allow) {
                       // An answer to a page that has gone changes nothing.
                       if (!permission.isValid()) return;
                       if (allow) {
                         permission.grant();
                         return;
                       }
                       permission.deny();
                       // Qt 6.4's engine asks again after a refusal, so a page that asks
                       // and asks meets the host's embargo; kept, a refusal here would
                       // refuse the page's next requests before the host hears of them.
                       if (QWebEnginePermission::isPersistent(permission.permissionType())) permission.reset();
                     };
                     handler(request);
                   });
#else
  QPointer<QWebEnginePage> guarded(page);
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, context,
                   [guarded, handler = std::move(handler)](const QUrl& origin, QWebEnginePage::Feature feature) {
                     TPermissionRequest request;
                     request.origin = origin;
                     request.kind = KindOf(feature);
                     request.engineKind = EnumName(feature);
                     request.answer = [guarded, origin, feature](bool allow) {
                       if (guarded) guarded->setFeaturePermission(origin, feature, PolicyOf(allow));
                     };
                     handler(request);
                   });
#endif
}

void TellKeptAnswer(QWebEnginePage* page, const QUrl& origin, PermissionKind kind, bool allow) {
#if BRN_PERMISSION_OBJECTS
  const std::optional<Type> type = KeptTypeOf(kind);
  if (!type) return;
  const QWebEnginePermission permission = page->profile()->queryPermission(origin, *type);
  if (!permission.isValid()) return;
  if (allow) permission.grant();
  else permission.deny();
#else
  if (const std::optional<QWebEnginePage::Feature> feature = KeptFeatureOf(kind))
    page->setFeaturePermission(origin, *feature, PolicyOf(allow));
#endif
}

void KeepEngineAnswersForTheRun(QWebEngineProfile* profile) {
#if BRN_PERMISSION_OBJECTS
  // A named profile would otherwise keep them on disk, beside the host's.
  profile->setPersistentPermissionsPolicy(QWebEngineProfile::PersistentPermissionsPolicy::StoreInMemory);
#else
  // The engine has only this way.
  Q_UNUSED(profile);
#endif
}

} // namespace brn::host
