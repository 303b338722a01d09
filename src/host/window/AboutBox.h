#pragma once
// TfrmAbout: the About box of the packaged application: title and version,
// when it was built, the browser engine it runs on, the rights notice and web site, a logo, an optional
// background and thank-you picture from the store (the program's icon when
// there is no logo), and a credit line for the packaging tool. Ctrl+C copies its texts, as a message box's do.
#include <QDialog>
#include <QString>

class QLabel;

namespace brn::host {

class TfrmMain;

class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(TfrmMain& owner);

  // Loads the stored file `name` as a picture into the label; false (and
  // a debug line) when it is missing or not a picture.
  bool LoadImageFromVFS(const QString& name, QLabel* picture);

  // The texts as shown, one a line, for the clipboard.
  QString Texts() const;

private:
  void LoadPicture(const std::string& setting, const char* prefix, QLabel* picture);

  TfrmMain& W;
  QLabel* BackImage = nullptr;
  QLabel* BrandImage = nullptr;
  QLabel* ThanksImage = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCompiled = nullptr;
  QLabel* lblEngine = nullptr;
  QLabel* lblCredit = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblWebsite = nullptr;
};

// The build line's time: AppCompileTime when set, else the executable's own
// time stamp in local time, in the user's locale.
QString CompileTimeText(const QString& appCompileTime, const QString& exePath);

// Builds a fresh box owned by the main window, shows it modally and frees it.
void ShowAboutBox(TfrmMain& window);

} // namespace brn::host
