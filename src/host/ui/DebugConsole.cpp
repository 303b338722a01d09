#include "ui/DebugConsole.h"

namespace brn::host {

TDebugList::TDebugList(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("debugMessagesMem"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFixedHeight(65);
}

void TDebugList::appendLine(const QString& line) { appendPlainText(line); }

void TDebugList::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  hide();
}

} // namespace brn::host
