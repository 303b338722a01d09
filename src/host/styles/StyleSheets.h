#pragma once
// Window styles as Qt style sheets: the built-in ones are resources of the
// executable (type "VCLSTYLE", see content/BuiltInStyles.h), others are
// style files. The active style's name is kept with the application.
#include "bridge/commands/StyleCommands.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brn::host {

// Applies the built-in style of that name (any letter case); false when the
// executable has no such style.
bool ApplyBuiltInStyleSheet(const QString& name);
// Loads a style file and applies it; false when it cannot be read or holds
// no style sheet.
bool ApplyStyleSheetFile(const QString& path);
// The start's style: the one the command line asks for ("--STYLE-FILE",
// "--STYLE"), else the configured built-in one (`configured`).
void ApplyStartupStyle(const QStringList& args, const QString& configured);
// The active style's name: the built-in style's, the style file's (its
// base name), or the widget style's when no style sheet is applied.
QString ActiveStyleName();
// The built-in styles' names in the executable's order.
QStringList BuiltInStyleNames();

// The style commands' view of the program. `address` gives the browser's
// address; the restart starts `exePath` with the arguments and ends the
// event loop.
class TStyleService : public bridge::StyleService {
public:
  TStyleService(QString exePath, std::function<QString()> address);
  std::string activeStyle() const override;
  std::vector<std::string> builtInStyles() const override;
  bool applyBuiltIn(const std::string& name) override;
  bool applyFile(const std::string& path) override;
  std::string currentAddress() const override;
  void restart(const std::vector<std::string>& arguments) override;

private:
  QString FExePath;
  std::function<QString()> FAddress;
};

} // namespace brn::host
