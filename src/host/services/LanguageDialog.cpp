/*
 * Lets the user pick a language by name and connects that dialog to the platform code that loads
 * language tables. Startup and the later menu command both build the per-user settings, then pass
 * the dialog as a callback, so the platform code decides whether to open it. Names cross that
 * border as std::string and are QString on the Qt side.
 */
#include "services/LanguageDialog.h"

#include "common/QtText.h"
#include "platform/LanguageChoice.h"
#include "platform/LanguageTables.h"
#include "services/UserHive.h"
#include "settings/ProjectItem.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace brn::host {

namespace {


// The callback keeps only the raw parent pointer, so the widget must still exist whenever the
// callback runs.
platform::SelectLanguageFn dialogIn(QWidget* parent) {
  return [parent](const std::string& current) {
    return SelectLanguageDialog(qs(current), parent).toStdString();
  };
}

} // namespace

bool FillLanguageCombo(QComboBox* list, const QString& current) {
  list->clear();
  const auto names = platform::LanguageIndexNames();
  if (names.empty()) return false;
  for (const std::string& name : names) list->addItem(qs(name));
  // Without a match the first entry stays selected: for a list of three names and an unknown
  // current one, index 0 is used.
  int selected = 0;
  for (int i = 0; i < list->count(); ++i)
    if (list->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
      selected = i;
      break;
    }
  list->setCurrentIndex(selected);
  return true;
}

QString SelectLanguageDialog(const QString& current, QWidget* parent) {
  // A dialog frame: caption and close box only, no resizing.
  QDialog dialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog.setObjectName(QStringLiteral("SelectLanguageDialog"));
  dialog.setWindowTitle(QStringLiteral("Select Language / Seleccionar Idioma"));
  dialog.setFixedSize(350, 160);
  dialog.setModal(true);

  auto* label = new QLabel(&dialog);
  label->setGeometry(20, 20, 300, 30);
  label->setText(QStringLiteral("Please select your preferred language:\nPor favor selecciona tu idioma preferido:"));

  auto* list = new QComboBox(&dialog);
  list->setObjectName(QStringLiteral("LanguageList"));
  list->setEditable(false);
  list->move(20, 55);
  list->setFixedWidth(200);
  // The result can be ignored: an empty list leaves the combo without a current text, and OK then
  // returns an empty string.
  FillLanguageCombo(list, current);

  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  // Taking the combo's height hint keeps the button level with the list under different styles and
  // fonts.
  ok->setGeometry(250, 55, 70, list->sizeHint().height());
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

  // Half of the fixed 350 by 160 size is 175 by 80, so subtracting it centres the dialog. Change
  // both together.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dialog.move(screen->availableGeometry().center() - QPoint(175, 80));

  // The combo is a child of the dialog on the stack, so its text is read before the dialog is
  // destroyed on return.
  if (dialog.exec() == QDialog::Accepted) return list->currentText();
  return current;
}

bool LoadStartupLanguageTables(const TProjectItem& settings, QWidget* parent,
                               const std::function<void()>& styleDialog) {
  platform::PerUserSettings user = UserSettingsFor(settings);
  return platform::LoadStartupLanguage(user, settings.AllLanguages, settings.TargetLanguage, styleDialog,
                                       dialogIn(parent));
}

// Unlike at startup, neither AllLanguages nor a styling callback is passed on.
bool ChangeLanguage(const TProjectItem& settings, QWidget* parent) {
  platform::PerUserSettings user = UserSettingsFor(settings);
  return platform::ChangeLanguage(user, settings.TargetLanguage, dialogIn(parent));
}

QString LanguageText(const QString& key) { return qs(platform::GetLanguageText(key.toStdString())); }

} // namespace brn::host
