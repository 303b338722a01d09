#pragma once
// The system's modal dialogs the page can ask for: choosing files to open,
// a file to save, a folder, and a yes/no question. Each blocks until the
// user closes it.
#include <optional>
#include <string>
#include <vector>

namespace brn::platform {

// One entry of a file-type filter: a description shown to the user and the
// name patterns it selects ("*.txt", "*"; never "*.*", see FileFilters.h).
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
};

struct FileDialogRequest {
  std::string title;
  std::string fileName;            // initial file name, may be empty
  std::vector<FileFilter> filters; // the first is selected when the dialog opens
};

class DialogService {
public:
  virtual ~DialogService() = default;
  // nullopt (or an empty list) when the user cancels. Errors are thrown.
  virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
  virtual std::vector<std::string> openFiles(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFile(const FileDialogRequest& request, bool overwritePrompt) = 0;
  virtual std::optional<std::string> selectFolder(const std::string& title) = 0;
  // True only when the user answers Yes.
  virtual bool askYesNo(const std::string& question) = 0;
};

} // namespace brn::platform
