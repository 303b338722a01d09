#include "window/InputTextDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace brn::host {

bool InputTextDialog(const QString& caption, const QString& prompt, QString& text, QWidget* parent) {
  QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog.setObjectName(QStringLiteral("InputTextDialog"));
  dialog.setWindowTitle(caption);
  dialog.setFixedSize(450, 150);
  const int width = dialog.width(), height = dialog.height();

  auto* label = new QLabel(prompt, &dialog);
  label->move(16, 16);
  label->adjustSize();
  auto* edit = new QLineEdit(text, &dialog);
  edit->setGeometry(16, 40, width - 32, edit->sizeHint().height());
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  ok->setGeometry(width - 180, height - 40, 75, ok->sizeHint().height());
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setGeometry(width - 95, height - 40, 75, cancel->sizeHint().height());
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QWidget::setTabOrder(edit, ok);
  QWidget::setTabOrder(ok, cancel);
  edit->setFocus();

  // Centred on the screen.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    dialog.move(screen->geometry().center() - QPoint(width / 2, height / 2));
  if (dialog.exec() != QDialog::Accepted) return false;
  text = edit->text();
  return true;
}

} // namespace brn::host
