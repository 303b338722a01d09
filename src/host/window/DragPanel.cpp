#include "window/DragPanel.h"

#include "window/PlacementRules.h"

#include <QLabel>
#include <QMouseEvent>

namespace brn::host {

TDragPanel::TDragPanel(QWidget* clientArea) : QWidget(clientArea) {
  setObjectName(QStringLiteral("DragPanel"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20, 128));
  setPalette(pal);
  setCursor(Qt::SizeAllCursor);
  setFocusPolicy(Qt::StrongFocus);

  FBox = new QWidget(this);
  FBox->setAutoFillBackground(true);
  QPalette boxPal = FBox->palette();
  boxPal.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
  FBox->setPalette(boxPal);
  FBox->setObjectName(QStringLiteral("DragBox"));
  FBox->setFixedSize(400, 100);

  auto* label = new QLabel(FBox);
  label->setGeometry(FBox->rect());
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont f(QStringLiteral("Segoe UI"), 12);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setText(QStringLiteral("\U0001F5B1\uFE0F Drag Mode Active\r\n\r\nHold left mouse button to drag window\r\n"
                                "        \u2022 Release to place \u2022         "));
  hide();
}

void TDragPanel::Layout(const QRect& client) {
  setGeometry(client);
  FBox->move((client.width() - FBox->width()) / 2, 50);
}

void TDragPanel::ShowAndFocus() {
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

void TDragPanel::Nudge(char direction) {
  QWidget* w = window();
  const chrome::Point p = chrome::NudgedPosition({w->x(), w->y()}, direction);
  w->move(p.x, p.y);
  raise();
}

void TDragPanel::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  FDragging = true;
  FDragStart = event->globalPosition().toPoint();
  FWindowStart = window()->pos();
  grabMouse();
}

void TDragPanel::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging) return;
  // The window follows the pointer by as much as it moved since the button
  // went down. Screen coordinates, so the window's own moves (which the
  // panel makes with it) never feed back into the distance.
  window()->move(FWindowStart + event->globalPosition().toPoint() - FDragStart);
}

void TDragPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FDragging) return;
  FDragging = false;
  releaseMouse();
}

} // namespace brn::host
