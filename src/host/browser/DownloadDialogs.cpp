#include "browser/DownloadDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace brn::host {

TDownloadDialogs::TDownloadDialogs(QWidget* mainWindow) : QObject(mainWindow), FMainWindow(mainWindow) {
  if (mainWindow) mainWindow->installEventFilter(this);
  qApp->installEventFilter(this);
}

bool TDownloadDialogs::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FMainWindow && event->type() == QEvent::Close) {
    cancelAll();
    return false;
  }
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::TouchBegin) &&
      event->spontaneous() && watched->isWidgetType() && onUserInput) {
    // Input to the questions themselves answers them; it is no click in a page.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!window || !window->property("brennimarDownloadQuestion").toBool()) onUserInput();
  }
  return false;
}

void TDownloadDialogs::cancelAll() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("brennimarDownloadQuestion").toBool())
      if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
}

int TDownloadDialogs::run(QDialog& dialog) {
  dialog.setProperty("brennimarDownloadQuestion", true);
  dialog.setWindowModality(Qt::NonModal);
  ++FOpen;
  QEventLoop loop;
  int result = QDialog::Rejected;
  connect(&dialog, &QDialog::finished, &loop, [&](int r) {
    result = r;
    loop.quit();
  });
  QTimer tick;
  connect(&tick, &QTimer::timeout, this, [this] {
    if (whileAsking) whileAsking();
  });
  tick.start(250);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  // The program quitting ends this loop too.
  loop.exec();
  --FOpen;
  return result;
}

std::optional<std::string> TDownloadDialogs::askWhere(const std::string& proposedName) {
  QFileDialog dialog(nullptr, QStringLiteral("Save File As"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (!proposedName.empty()) dialog.selectFile(QString::fromStdString(proposedName));
  if (run(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

bool TDownloadDialogs::askMultiple(const QString& origin) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Download multiple files"),
                  QStringLiteral("This site is trying to download multiple files:\n%1").arg(origin),
                  QMessageBox::NoButton);
  QPushButton* allow = box.addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
  QPushButton* block = box.addButton(QStringLiteral("Block"), QMessageBox::RejectRole);
  box.setDefaultButton(block);
  box.setEscapeButton(block);
  run(box);
  return box.clickedButton() == allow;
}

} // namespace brn::host
