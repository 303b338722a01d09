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

  // The labels take the language table's texts as they are; when the
  // dialog is shown they become plain text ("&&" the "&" it stands for in
  // a label, CR LF one line break), wrapped at the dialog's width, and the
  // dialog grows to hold all of it.
  QLabel* lblMessage = nullptr;
  QLabel* lblDownloadInfo = nullptr;
  QPushButton* btnDownload = nullptr;
  QPushButton* btnCancel = nullptr;

  // A label text of the language table in the form it is shown in.
  static QString ShownText(const QString& labelText);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void btnDownloadClick();
};

} // namespace brn::host
