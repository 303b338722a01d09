#include "settings/SettingsSchema.h"

namespace brn::settingsschema {

const std::vector<Field>& projectFields() {
  static const std::vector<Field> fields = {
      {"appTitle", &TProjectItem::AppTitle},
      {"titleType", &TProjectItem::TitleType},
      {"version", &TProjectItem::Version},
      {"guid", &TProjectItem::GUID},
      {"contentHash", &TProjectItem::ContentHash},
      {"builder", &TProjectItem::Builder},
      {"appCompileTime", &TProjectItem::AppCompileTime},
      {"author", &TProjectItem::Author},
      {"company", &TProjectItem::Company},
      {"copyright", &TProjectItem::Copyright},
      {"description", &TProjectItem::Description},
      {"website", &TProjectItem::Website},
      {"email", &TProjectItem::Email},
      {"homePage", &TProjectItem::HomePage},
      {"appIconFile", &TProjectItem::AppIconFile},
  };
  return fields;
}

const std::vector<Section>& sections() {
  static const std::vector<Section> all = {
      {"window",
       {
           {"width", &TProjectItem::WinWidth},
           {"height", &TProjectItem::WinHeight},
           {"title", &TProjectItem::WinTitle},
           {"stayOnTop", &TProjectItem::WinStayOnTop},
           {"showMinBtn", &TProjectItem::WinShowMinBtn},
           {"showMaxBtn", &TProjectItem::WinShowMaxBtn},
           {"resizable", &TProjectItem::WinResizable},
           {"fullScreen", &TProjectItem::WinFullScreen},
           {"frameless", &TProjectItem::WinFrameless},
       }},
      {"ui",
       {
           {"useTrayIcon", &TProjectItem::UseTrayIcon},
           {"style", &TProjectItem::Style},
           {"backgroundImg", &TProjectItem::BackgroundImg},
           {"appMargin", &TProjectItem::AppMargin},
           {"aboutBackImg", &TProjectItem::AboutBackImg},
           {"aboutBrandImage", &TProjectItem::AboutBrandImage},
           {"aboutThanksImage", &TProjectItem::AboutThanksImage},
       }},
      {"browser",
       {
           {"autoPlay", &TProjectItem::AutoPlay},
           {"disableWebSecurity", &TProjectItem::DisableWebSecurity},
           {"browserArgs", &TProjectItem::BrowserArgs},
           {"clearCache", &TProjectItem::ClearCache},
           {"delUserDataFolder", &TProjectItem::DelUserDataFolder},
           {"userAgent", &TProjectItem::UserAgent},
           {"colorScheme", &TProjectItem::BrowserColorScheme},
           {"javascript", &TProjectItem::JavaScript},
           {"javascript2", &TProjectItem::JavaScript2},
           {"javascript3", &TProjectItem::JavaScript3},
           {"contextmenu", &TProjectItem::ContextMenu},
           {"useStatusBar", &TProjectItem::UseStatusBar},
           {"useSaveAsDownloader", &TProjectItem::UseSaveAsDownloader},
           {"zoomFactor", &TProjectItem::ZoomFactor},
           {"useUrlInput", &TProjectItem::UseUrlInput},
           {"allowExternalDrop", &TProjectItem::AllowExternalDrop},
       }},
      {"advanced",
       {
           {"saveUserWinPos", &TProjectItem::SaveUserWinPos},
           {"centerWin", &TProjectItem::CenterWin},
           {"developer", &TProjectItem::Developer},
           {"disableAboutFrm", &TProjectItem::DisableAboutFrm},
           {"allStyles", &TProjectItem::AllStyles},
           {"allLanguages", &TProjectItem::AllLanguages},
           {"escExit", &TProjectItem::EscExit},
           {"minToTrayOnClose", &TProjectItem::MinToTrayOnClose},
           {"startupBehavior", &TProjectItem::StartupBehavior},
           {"useStyleFontColor", &TProjectItem::UseStyleFontColor},
           {"useShadow", &TProjectItem::UseShadow},
           {"shadowColor", &TProjectItem::ShadowColor},
           {"shadowAlpha", &TProjectItem::ShadowAlpha},
           {"shadowOffsetX", &TProjectItem::ShadowOffsetX},
           {"shadowOffsetY", &TProjectItem::ShadowOffsetY},
           {"shadowBlur", &TProjectItem::ShadowBlur},
           {"popupAction", &TProjectItem::PopupAction},
           {"targetLanguage", &TProjectItem::TargetLanguage},
           {"noBranding", &TProjectItem::NoBranding},
           {"noThanks", &TProjectItem::NoThanks},
       }},
      {"compiler",
       {
           {"oneInstance", &TProjectItem::OneInstance},
           {"win32", &TProjectItem::Win32},
           {"win64", &TProjectItem::Win64},
       }},
  };
  return all;
}

} // namespace brn::settingsschema
