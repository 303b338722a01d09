#include "window/DragPanel.h"

#include <QLabel>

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

} // namespace brn::host
