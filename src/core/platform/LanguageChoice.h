#pragma once
// Which language table the host loads: at construction from the settings
// (AllLanguages, TargetLanguage) and the user's stored choice, and when the
// user picks another language from the menu. The selection dialog itself
// is the host's; it is passed in.
#include "platform/PerUserSettings.h"

#include <functional>
#include <string>

namespace brn::platform {

// Shows the selection dialog with `current` preselected; returns the choice
// (`current` when the dialog was closed without OK).
using SelectLanguageFn = std::function<std::string(const std::string& current)>;

// Construction: with AllLanguages "True" (any case) the stored choice is
// used, or the user is asked first (after `styleDialog`) and the answer
// stored; then that table, TargetLanguage, "English" are tried in turn.
// Otherwise TargetLanguage, then "English". False when no table loaded:
// the caller shows "Failed to Load Resource Language!" and goes on.
bool LoadStartupLanguage(PerUserSettings& user, const std::string& allLanguages,
                         const std::string& targetLanguage, const std::function<void()>& styleDialog,
                         const SelectLanguageFn& selectLanguage);

// The "Language..." menu command. The choice is stored when it differs
// (ignoring case) from the current one, even when its table cannot load.
// True when a new table was loaded, so the menus need their captions again.
bool ChangeLanguage(PerUserSettings& user, const std::string& targetLanguage,
                    const SelectLanguageFn& selectLanguage);

} // namespace brn::platform
