/*
 * Reads and writes plain text on the application's clipboard, through one helper that throws when
 * there is no clipboard object, so neither method handles a null pointer.
 */
#include "services/ClipboardServiceQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace brn::host {

namespace {

QClipboard& Clipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw std::runtime_error("Cannot open clipboard");
  return *clipboard;
}

} // namespace

std::string TClipboardService::readText() {
  const QMimeData* data = Clipboard().mimeData(QClipboard::Clipboard);
  // Content without text, such as a picture alone, reads the same as an empty clipboard.
  if (!data || !data->hasText()) return {};
  return data->text().toStdString();
}

void TClipboardService::writeText(const std::string& text) {
  QClipboard& clipboard = Clipboard();
  if (text.empty())
    clipboard.clear(QClipboard::Clipboard);
  else
    clipboard.setText(QString::fromStdString(text), QClipboard::Clipboard);
}

} // namespace brn::host
