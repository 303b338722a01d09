#pragma once
// TWebView2InstallForm: shown at start when the browser runtime is missing.
// OK ("Download & Install") opens the page describing the packages; Cancel or
// closing the dialog just ends the application.
#include <QDialog>

class QLabel;
class QPushButton;

namespace brn::host {

class TWebView2InstallForm : public QDialog {
  Q_OBJECT
public:
  explicit TWebView2InstallForm(QWidget* parent = nullptr);

  QLabel* lblMessage = nullptr;
  QLabel* lblDownloadInfo = nullptr;
  QPushButton* btnDownload = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void btnDownloadClick();
};

} // namespace brn::host
