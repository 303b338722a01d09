#include "common/MessageBox.h"

#include <QMessageBox>

namespace brn::host {

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Brennimar"), text, QMessageBox::Ok, parent);
  box.exec();
}

} // namespace brn::host
