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
  // Shown in front, with the keyboard focus.
  void ShowAndFocus();
  // Moves the window 5 pixels: 'L', 'U', 'R' or 'D'.
  void Nudge(char direction);

protected:
  // Left button down starts dragging the window, moves follow, up ends it.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QWidget* FBox = nullptr;
  bool FDragging = false;
  QPoint FDragStart;   // where the button went down, on the screen
  QPoint FWindowStart; // where the window was then
};

} // namespace brn::host
