#pragma once
// The debug list: a read-only text box along the bottom of the main window
// that collects the host's console lines. Built only with the debug mode.
#include <QPlainTextEdit>

namespace brn::host {

class TDebugList : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TDebugList(QWidget* parent = nullptr);
  void appendLine(const QString& line);

protected:
  // A double click hides the list until the next start.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace brn::host
