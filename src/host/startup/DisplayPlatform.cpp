/*
 * Feeds the environment to the display platform rule and stores its answer where Qt will read it.
 */
#include "startup/DisplayPlatform.h"

#include "window/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace brn::host {

void ChooseDisplayPlatform() {
  const auto chosen = display::ChosenDisplayPlatform([](std::string_view name) -> std::optional<std::string> {
    // A string_view need not end in a null byte; the copy does.
    const QByteArray key(name.data(), qsizetype(name.size()));
    if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
    return qgetenv(key.constData()).toStdString();
  });
  if (chosen) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*chosen));
}

} // namespace brn::host
