#include "window/BuiltinMenus.h"

#include "browser/AppScheme.h"
#include "browser/MainPageGuard.h"
#include "browser/PagePrinting.h"
#include "common/Text.h"
#include "services/LanguageDialog.h"
#include "services/UserHive.h"
#include "window/MainWindow.h"
#include "window/PopoutMode.h"

#include "bridge/UrlOpen.h"
#include "common/HostLog.h"
#include "window/ChromeRules.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QActionGroup>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brn::host {

TBuiltinMenus::TBuiltinMenus(TfrmMain& window) : QObject(&window), W(window) {}

void TBuiltinMenus::BuildPresetTrayPopupMenu() {
  PresetTrayPopupMenu = new QMenu(&W);
  QMenu* m = PresetTrayPopupMenu;
  auto checkItem = [m](const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setCheckable(true);
    return a;
  };
  ShowWindow1 = m->addAction(QStringLiteral("Show Window"));
  connect(ShowWindow1, &QAction::triggered, &W, &TfrmMain::BringTheWindowUp);
  m->addSeparator();
  UsePopout1 = checkItem(QStringLiteral("Use Popout"));
  connect(UsePopout1, &QAction::triggered, this, &TBuiltinMenus::UsePopoutClick);
  PopoutPosition1 = m->addMenu(QStringLiteral("Popout Position"));
  auto* edges = new QActionGroup(PopoutPosition1);
  const std::pair<QAction**, const char*> edgeItems[] = {
      {&Left1, "Left"}, {&Top1, "Top"}, {&Right1, "Right"}, {&Bottom1, "Bottom"}};
  for (const auto& [item, caption] : edgeItems) {
    *item = PopoutPosition1->addAction(QString::fromLatin1(caption));
    (*item)->setCheckable(true);
    edges->addAction(*item);
    connect(*item, &QAction::triggered, this, &TBuiltinMenus::PopoutPositionClick);
  }
  m->addSeparator();
  MinimizetoSystemTray2 = checkItem(QStringLiteral("Minimize to System Tray"));
  connect(MinimizetoSystemTray2, &QAction::triggered, this, &TBuiltinMenus::MinimizeToSystemTrayClick);
  RunatWindowStartup1 = checkItem(QStringLiteral("Run at Windows Startup"));
  connect(RunatWindowStartup1, &QAction::triggered, this, &TBuiltinMenus::RunAtStartupClick);
  StartMinimized2 = checkItem(QStringLiteral("Start Minimized"));
  connect(StartMinimized2, &QAction::triggered, this, &TBuiltinMenus::StartMinimizedClick);
  StartMaximized2 = checkItem(QStringLiteral("Start Maximized"));
  connect(StartMaximized2, &QAction::triggered, this, &TBuiltinMenus::StartMaximizedClick);
  m->addSeparator();
  LanguageMenuItem = m->addAction(QStringLiteral("Language..."));
  connect(LanguageMenuItem, &QAction::triggered, this, &TBuiltinMenus::MenuChangeLanguage);
  DeveloperConsole1 = m->addAction(QStringLiteral("Developer Console"));
  connect(DeveloperConsole1, &QAction::triggered, &W, &TfrmMain::ShowDevTools);
  m->addSeparator();
  About2 = m->addAction(QStringLiteral("About"));
  connect(About2, &QAction::triggered, &W, &TfrmMain::DisplayAbout);
  Help1 = m->addAction(QStringLiteral("Help"));
  connect(Help1, &QAction::triggered, this, &TBuiltinMenus::Help);
  Exit2 = m->addAction(QStringLiteral("Exit"));
  connect(Exit2, &QAction::triggered, &W, &TfrmMain::ExitApplication);
}

void TBuiltinMenus::BuildBrowsePopupMenu() {
  BrowsePopupMenu = new QMenu(&W);
  QMenu* m = BrowsePopupMenu;
  About1 = m->addAction(QStringLiteral("About"));
  connect(About1, &QAction::triggered, &W, &TfrmMain::DisplayAbout);
  m->addSeparator();
  Language1 = m->addAction(QStringLiteral("Language"));
  connect(Language1, &QAction::triggered, this, &TBuiltinMenus::MenuChangeLanguage);
  Help2 = m->addAction(QStringLiteral("Help"));
  connect(Help2, &QAction::triggered, this, &TBuiltinMenus::Help);
  m->addSeparator();
  auto editing = [this, m](const QString& caption, const QKeySequence& keys, QWebEnginePage::WebAction action) {
    QAction* a = m->addAction(caption);
    a->setShortcut(keys);
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, [this, action] {
      QWebEngineView* view = W.Browser();
      if (!view) return;
      // The page itself takes the keys afterwards, not its container.
      view->setFocus(Qt::PopupFocusReason);
      view->triggerPageAction(action);
    });
    return a;
  };
  Cut1 = editing(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), QWebEnginePage::Cut);
  Copy1 = editing(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), QWebEnginePage::Copy);
  Paste1 = editing(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), QWebEnginePage::Paste);
  m->addSeparator();
  Undo1 = editing(QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), QWebEnginePage::Undo);
  Repeat1 = editing(QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), QWebEnginePage::Redo);
  m->addSeparator();
  mnuHome = m->addAction(QStringLiteral("&Home (Alt + Home)"));
  connect(mnuHome, &QAction::triggered, this, [this] {
    if (QWebEnginePage* page = W.Page()) LoadAsApplication(page, ToBrowserUrl(W.StartUrl()));
  });
  mnuBack = m->addAction(QStringLiteral("Back (Alt + \u2190 )"));
  connect(mnuBack, &QAction::triggered, this, [this] {
    if (QWebEngineView* view = W.Browser()) view->back();
  });
  mnuForward = m->addAction(QStringLiteral("&Forward (Alt + \u2192)"));
  connect(mnuForward, &QAction::triggered, this, [this] {
    if (QWebEngineView* view = W.Browser()) view->forward();
  });
  m->addSeparator();
  TakeScreenshot1 = m->addAction(QStringLiteral("Take Screenshot"));
  TakeScreenshot1->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+S")));
  TakeScreenshot1->setShortcutVisibleInContextMenu(true);
  connect(TakeScreenshot1, &QAction::triggered, this, &TBuiltinMenus::TakeScreenshot);
  Print1 = m->addAction(QStringLiteral("Print"));
  Print1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  Print1->setShortcutVisibleInContextMenu(true);
  connect(Print1, &QAction::triggered, this, &TBuiltinMenus::Print);
  m->addSeparator();
  MinimizetoTray1 = m->addAction(QStringLiteral("Minimize to Tray"));
  connect(MinimizetoTray1, &QAction::triggered, this, &TBuiltinMenus::MinimizeToTrayClick);
  ExitApplication1 = m->addAction(QStringLiteral("Exit Application"));
  connect(ExitApplication1, &QAction::triggered, &W, &TfrmMain::ExitApplication);
  for (QAction* a : m->actions()) a->setShortcutContext(Qt::WidgetShortcut);
}

void TBuiltinMenus::ApplySettingsVisibility() {
  const TProjectItem& s = W.Current();
  const bool aboutVisible = !text::iequals(s.DisableAboutFrm, "True");
  About1->setVisible(aboutVisible);
  About2->setVisible(aboutVisible);
  DeveloperConsole1->setVisible(text::iequals(s.Developer, "True"));
  const bool languages = text::iequals(s.AllLanguages, "True");
  LanguageMenuItem->setVisible(languages);
  Language1->setVisible(languages);
}

void TBuiltinMenus::ShowUserChoices(const platform::PerUserChoices& choices) {
  UsePopout1->setChecked(choices.UsePopOutFlag);
  switch (choices.EdgePosition) {
  case platform::TEdgePosition::epLeft: Left1->setChecked(true); break;
  case platform::TEdgePosition::epTop: Top1->setChecked(true); break;
  case platform::TEdgePosition::epRight: Right1->setChecked(true); break;
  case platform::TEdgePosition::epBottom: Bottom1->setChecked(true); break;
  }
  switch (choices.RunAtStartupMenu) {
  case platform::RunAtStartupEntry::Hidden: RunatWindowStartup1->setVisible(false); break;
  case platform::RunAtStartupEntry::Shown:
    RunatWindowStartup1->setVisible(true);
    RunatWindowStartup1->setChecked(choices.AutoRunFlag);
    break;
  case platform::RunAtStartupEntry::AsDesigned:
    RunatWindowStartup1->setVisible(true);
    RunatWindowStartup1->setChecked(false);
    break;
  }
  MinimizetoSystemTray2->setChecked(choices.MinToTrayFlag);
  StartMinimized2->setChecked(choices.StartMinFlag);
  StartMaximized2->setChecked(choices.StartMaxFlag);
}

void TBuiltinMenus::ApplyMenuLanguage() {
  // Every caption of the built-in entries comes from the current table; a
  // key the table lacks gives an empty caption.
  const std::pair<QAction*, const char*> captions[] = {
      // The page's pop-up menu.
      {About1, "0001"}, {Help2, "0463"}, {Cut1, "0464"}, {Copy1, "0465"}, {Paste1, "0466"}, {Undo1, "0467"},
      {Repeat1, "0468"}, {mnuHome, "0469"}, {mnuBack, "0470"}, {mnuForward, "0471"}, {TakeScreenshot1, "0472"},
      {Print1, "0473"}, {MinimizetoTray1, "0474"}, {ExitApplication1, "0475"},
      // The built-in tray menu.
      {About2, "0001"}, {Help1, "0463"}, {ShowWindow1, "0477"}, {UsePopout1, "0478"},
      {PopoutPosition1->menuAction(), "0479"}, {Left1, "0480"}, {Top1, "0481"}, {Right1, "0482"},
      {Bottom1, "0483"}, {MinimizetoSystemTray2, "0484"}, {RunatWindowStartup1, "0485"},
      {StartMinimized2, "0486"}, {StartMaximized2, "0487"}, {DeveloperConsole1, "0488"}, {Exit2, "0475"}};
  for (const auto& [item, key] : captions) item->setText(LanguageText(QString::fromLatin1(key)));
  // The language entries only while they are offered.
  for (QAction* item : {Language1, LanguageMenuItem})
    if (item && item->isVisible()) item->setText(LanguageText(QStringLiteral("0807")));
}

void TBuiltinMenus::MenuChangeLanguage() {
  if (ChangeLanguage(W.Current(), &W)) ApplyMenuLanguage();
}

void TBuiltinMenus::Help() {
  const TProjectItem& s = W.Current();
  const QString website = QString::fromStdString(s.Website);
  switch (chrome::HelpActionFor(s.Website, s.PopupAction)) {
  case chrome::HelpAction::Nothing: break;
  case chrome::HelpAction::ShowInMainWindow:
    W.BringTheWindowUp();
    if (QWebEngineView* view = W.Browser()) view->setFocus(Qt::PopupFocusReason);
    if (QWebEnginePage* page = W.Page()) LoadAsApplication(page, ToBrowserUrl(website));
    break;
  case chrome::HelpAction::NewBrowserWindow: OpenUrlInNewBrowserWindow(website); break;
  case chrome::HelpAction::DefaultBrowser: OpenUrlInDefaultBrowser(website); break;
  }
}

void TBuiltinMenus::TakeScreenshot() {
  QWebEngineView* view = W.Browser();
  if (!view) return;
  QFileDialog dialog(&W);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The chosen file is replaced without a second question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("PNG files (*.png)"));
  dialog.setDefaultSuffix(QStringLiteral("png"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().first();
  if (name.isEmpty()) return;
  // Written beside the target and moved over it, so a failed capture never
  // leaves half a picture in place of an existing file.
  const QImage capture = view->grab().toImage();
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) || !capture.save(&file, "PNG") || !file.commit())
    DebugOutput(QStringLiteral("Screenshot could not be written: ") + name);
}

void TBuiltinMenus::Print() { PrintWithDialog(W.Browser()); }

void TBuiltinMenus::UsePopoutClick() {
  platform::PerUserChoices& c = W.Choices();
  c.UsePopOutFlag = !c.UsePopOutFlag;
  UsePopout1->setChecked(c.UsePopOutFlag);
  W.Popout().SetEnabled(c.UsePopOutFlag);
}

void TBuiltinMenus::PopoutPositionClick() {
  const std::pair<QAction*, platform::TEdgePosition> edges[] = {{Left1, platform::TEdgePosition::epLeft},
                                                                 {Top1, platform::TEdgePosition::epTop},
                                                                 {Right1, platform::TEdgePosition::epRight},
                                                                 {Bottom1, platform::TEdgePosition::epBottom}};
  for (const auto& [item, edge] : edges)
    if (item->isChecked()) {
      W.Choices().EdgePosition = edge;
      return;
    }
}

void TBuiltinMenus::MinimizeToSystemTrayClick() {
  platform::PerUserChoices& c = W.Choices();
  c.MinToTrayFlag = !c.MinToTrayFlag;
  MinimizetoSystemTray2->setChecked(c.MinToTrayFlag);
}

void TBuiltinMenus::RunAtStartupClick() {
  platform::PerUserChoices& c = W.Choices();
  c.AutoRunFlag = !c.AutoRunFlag;
  RunatWindowStartup1->setChecked(c.AutoRunFlag);
  platform::PerUserSettings user = UserSettingsFor(W.Current());
  if (c.AutoRunFlag) user.AddToStartup();
  else user.RemoveFromStartup();
}

void TBuiltinMenus::StartMinimizedClick() {
  // The two start states exclude each other.
  chrome::ToggleStartMinimized(W.Choices());
  StartMinimized2->setChecked(W.Choices().StartMinFlag);
  StartMaximized2->setChecked(W.Choices().StartMaxFlag);
}

void TBuiltinMenus::StartMaximizedClick() {
  chrome::ToggleStartMaximized(W.Choices());
  StartMinimized2->setChecked(W.Choices().StartMinFlag);
  StartMaximized2->setChecked(W.Choices().StartMaxFlag);
}

void TBuiltinMenus::MinimizeToTrayClick() {
  W.Choices().MinToTrayFlag = true;
  MinimizetoSystemTray2->setChecked(true);
  W.MinimizeApplication();
}

} // namespace brn::host
