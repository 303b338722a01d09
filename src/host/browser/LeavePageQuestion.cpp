#include "browser/LeavePageQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace brn::host {

bool IsLeavePageQuestion(const QString& message) {
  // The text the engine gives its page for an unload dialog, translated as
  // the engine translates it.
  return message == QCoreApplication::translate(
                        "QWebEnginePage",
                        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

bool AskToLeavePage(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kLeavePageTitle),
                  QStringLiteral("Changes that you made may not be saved."), QMessageBox::NoButton,
                  parent ? parent->window() : nullptr);
  QPushButton* leave = box.addButton(QStringLiteral("Leave"), QMessageBox::AcceptRole);
  QPushButton* stay = box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
  box.setDefaultButton(leave);
  box.setEscapeButton(stay);
  box.exec();
  return box.clickedButton() == leave;
}

} // namespace brn::host
