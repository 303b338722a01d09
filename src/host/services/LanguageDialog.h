#pragma once
// The language selection dialog and the two places the host chooses a
// language table: the main window's construction and the "Language..."
// menu command.
#include <QString>

#include <functional>

class QComboBox;
class QWidget;

namespace brn {
class TProjectItem;
}

namespace brn::host {

// Fills the list with the offered languages (the "Language_index"
// resource) and selects `current` (ignoring case) or the first entry.
// False, with an empty list, when nothing is offered.
bool FillLanguageCombo(QComboBox* list, const QString& current);

// The modal selection dialog; the chosen name on OK (empty when the list
// is empty), `current` when closed any other way.
QString SelectLanguageDialog(const QString& current, QWidget* parent = nullptr);

// Construction, step "Language": the user's stored choice or the dialog
// (after `styleDialog`), then TargetLanguage, then English. False when no
// table loaded; the caller then shows "Failed to Load Resource Language!".
bool LoadStartupLanguageTables(const TProjectItem& settings, QWidget* parent,
                               const std::function<void()>& styleDialog);

// The "Language..." entries of the pop-up and tray menus. True when a new
// table is current, so the caller runs ApplyMenuLanguage.
bool ChangeLanguage(const TProjectItem& settings, QWidget* parent);

// The current table's text for a key ("0001"), line breaks as CR LF.
QString LanguageText(const QString& key);

} // namespace brn::host
