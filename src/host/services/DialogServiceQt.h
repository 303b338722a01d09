#pragma once
// The page's file and folder dialogs on QFileDialog. Qt's own dialog
// widgets are used rather than the desktop's, so they look the same on
// every desktop and can be driven by input tools in tests.
#include "platform/DialogService.h"

class QWidget;

namespace brn::host {

class TDialogService : public platform::DialogService {
public:
  // The dialogs are modal and owned by `owner` (the main window).
  explicit TDialogService(QWidget* owner) : FOwner(owner) {}

  std::optional<std::string> openFile(const platform::FileDialogRequest& request) override;
  std::vector<std::string> openFiles(const platform::FileDialogRequest& request) override;
  std::optional<std::string> saveFile(const platform::FileDialogRequest& request, bool overwritePrompt) override;
  std::optional<std::string> selectFolder(const std::string& title) override;
  bool askYesNo(const std::string& question) override;

private:
  QWidget* FOwner;
};

} // namespace brn::host
