/*
 * Builds a fresh QFileDialog for each request, runs it modally and turns the selection into
 * std::string paths. The open and save methods set the accept and file modes, then Prepare adds
 * the shared options, filters and suggested name, and Run blocks until the dialog ends. An empty
 * vector from Run means nothing was chosen, which First turns into nullopt for the methods that
 * return a single path.
 */
#include "services/DialogServiceQt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace brn::host {

namespace {

// "Text (*.txt)" style entries. Our pattern list is appended in
// parentheses and hidden again by HideNameFilterDetails, so the user sees
// the page's description exactly, even one that names its own patterns.
QStringList NameFilters(const std::vector<platform::FileFilter>& filters) {
  QStringList list;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const auto& p : f.patterns) patterns << QString::fromStdString(p);
    // A description "Text" with the patterns *.txt and *.md becomes "Text (*.txt *.md)"; Qt splits
    // the part in parentheses at the spaces.
    list << QString::fromStdString(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                QLatin1Char(')');
  }
  return list;
}

void Prepare(QFileDialog& dialog, const platform::FileDialogRequest& request) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  const QStringList filters = NameFilters(request.filters);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
  }
  // An empty name is skipped, so the dialog starts without a suggested file.
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
}

std::vector<std::string> Run(QFileDialog& dialog) {
  std::vector<std::string> chosen;
  // Cancelling and closing the dialog both end here, so callers see an empty result rather than an
  // error.
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& f : dialog.selectedFiles()) chosen.push_back(f.toStdString());
  return chosen;
}

// An empty first path counts as no choice too, so a returned value is never an empty string.
std::optional<std::string> First(const std::vector<std::string>& chosen) {
  if (chosen.empty() || chosen.front().empty()) return std::nullopt;
  return chosen.front();
}

} // namespace

std::optional<std::string> TDialogService::openFile(const platform::FileDialogRequest& request) {
  QFileDialog dialog(FOwner, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  Prepare(dialog, request);
  return First(Run(dialog));
}

std::vector<std::string> TDialogService::openFiles(const platform::FileDialogRequest& request) {
  QFileDialog dialog(FOwner, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  Prepare(dialog, request);
  return Run(dialog);
}

std::optional<std::string> TDialogService::saveFile(const platform::FileDialogRequest& request, bool overwritePrompt) {
  QFileDialog dialog(FOwner, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's option is the negative one, hence the inversion: overwritePrompt true leaves the
  // confirmation on.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
  Prepare(dialog, request);
  return First(Run(dialog));
}

std::optional<std::string> TDialogService::selectFolder(const std::string& title) {
  QFileDialog dialog(FOwner, QString::fromStdString(title));
  // Prepare is not used here, so the option for Qt's own dialog has to be set again.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFileMode(QFileDialog::Directory);
  return First(Run(dialog));
}

// No is the default button, so pressing Enter at once does not confirm; a result other than Yes
// counts as false.
bool TDialogService::askYesNo(const std::string& question) {
  return QMessageBox::question(FOwner, QStringLiteral("Confirm"), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace brn::host
