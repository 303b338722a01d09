#include "platform/LanguageChoice.h"

#include "common/Text.h"
#include "platform/LanguageTables.h"

namespace brn::platform {

bool LoadStartupLanguage(PerUserSettings& user, const std::string& allLanguages,
                         const std::string& targetLanguage, const std::function<void()>& styleDialog,
                         const SelectLanguageFn& selectLanguage) {
  if (text::iequals(allLanguages, "True")) {
    std::string language = user.UserLanguage();
    if (language.empty()) {
      if (styleDialog) styleDialog();
      language = selectLanguage ? selectLanguage(targetLanguage) : targetLanguage;
      user.SetUserLanguage(language);
    }
    return LoadLanguage(language) || LoadLanguage(targetLanguage) || LoadLanguage("English");
  }
  return LoadLanguage(targetLanguage) || LoadLanguage("English");
}

bool ChangeLanguage(PerUserSettings& user, const std::string& targetLanguage,
                    const SelectLanguageFn& selectLanguage) {
  const std::string current = user.RegReadString(user.SettingsKey(), "UserLanguage", targetLanguage);
  const std::string chosen = selectLanguage ? selectLanguage(current) : current;
  if (text::iequals(chosen, current)) return false;
  user.SetUserLanguage(chosen);
  return LoadLanguage(chosen);
}

} // namespace brn::platform
