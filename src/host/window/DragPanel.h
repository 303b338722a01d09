#pragma once
// TDragPanel: the panel over the client area of a frameless window while it
// is moved with the mouse or nudged with the arrow keys.
#include <QPoint>
#include <QWidget>

namespace brn::host {

class TDragPanel : public QWidget {
  Q_OBJECT
public:
  // Built hidden, as a child of the client area (CreateDragPanel).
  explicit TDragPanel(QWidget* clientArea);
  // Fills the client rectangle; the inner box stays centred at top 50.
  void Layout(const QRect& client);

private:
  QWidget* FBox = nullptr;
};

} // namespace brn::host
