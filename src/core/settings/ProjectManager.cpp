#include "settings/ProjectManager.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "settings/JsonText.h"

#include <stdexcept>

namespace brn {
namespace {

// Splits text into lines the way a line list does: CR, LF and CR LF end a
// line, a break at the very end adds no empty line, a leading UTF-8
// byte-order mark is skipped.
std::vector<std::string> splitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

} // namespace

TProjectManager::TProjectManager() : FCurrent(std::make_unique<TProjectItem>("New Project", "1.0.0.0", "")) {}

TProjectManager::~TProjectManager() = default;

void TProjectManager::SetCurrent(std::unique_ptr<TProjectItem> item) {
  if (item) FCurrent = std::move(item);
}

void TProjectManager::ResetToNewProject(const char* version) {
  FCurrent = std::make_unique<TProjectItem>("New Project", version, "");
}

bool TProjectManager::IsJSONFirstLine(std::string_view FirstLine) {
  const std::string t = text::trim(FirstLine);
  return t == "{" || (t.size() >= 2 && t[0] == '{' && t[1] == '"');
}

bool TProjectManager::LoadProjectFromResource(const std::string& ResourceName) {
  return LoadProjectFromResource(ResourceName, std::string());
}

bool TProjectManager::LoadProjectFromResource(const std::string& ResourceName, const std::string& ImagePath) {
  FCurrent = std::make_unique<TProjectItem>("", "Version: 1.00", "");
  FLastLoadError.clear();
  std::string plain;
  try {
    const auto data = ImagePath.empty() ? image::findOwnResource("RCDATA", ResourceName)
                                        : image::findResource(ImagePath, "RCDATA", ResourceName);
    if (!data) throw std::runtime_error("Resource not found: " + ResourceName);
    const std::string password =
        ImagePath.empty() ? THTMLEncryption::GetPassword() : THTMLEncryption::GetPassword(ImagePath);
    plain = THTMLEncryption::decrypt(*data, password);
  } catch (const std::exception& e) {
    ResetToNewProject("1.0");
    FLastLoadError = e.what();
    return false;
  }
  return LoadProjectFromText(plain, ResourceName);
}

bool TProjectManager::LoadProjectFromText(std::string_view Plaintext, const std::string& ResourceName) {
  FCurrent = std::make_unique<TProjectItem>("", "Version: 1.00", "");
  FLastLoadError.clear();
  try {
    // Settings are text; bytes that are not (a damaged section, or one
    // decrypted with the wrong password) must not pass as the old plain form.
    if (!text::isValidUtf8(Plaintext) || Plaintext.find('\0') != std::string_view::npos) {
      ResetToNewProject("1.0");
      FLastLoadError = "The settings section is damaged (its text cannot be decrypted)";
      return false;
    }
    const std::vector<std::string> lines = splitLines(Plaintext);
    if (lines.empty()) {
      FLastLoadError = "The settings are empty";
      return false;
    }
    if (!IsJSONFirstLine(lines.front())) return LoadLegacyProjectFromResource(lines);

    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) joined += "\r\n";
      joined += lines[i];
    }
    nlohmann::ordered_json root;
    try {
      root = jsontext::parseKeepingNumberText(joined);
    } catch (const std::exception& e) {
      // Looked like JSON but is not: the record keeps its defaults.
      FLastLoadError = std::string("The settings are not valid JSON: ") + e.what();
      return false;
    }
    if (!root.is_object()) throw std::runtime_error("Settings JSON is not an object");
    const bool ok = JSONToProject(root, *FCurrent);
    if (ok) {
      FCurrent->Name = FCurrent->AppTitle;
      FCurrent->Value = 1;
      FCurrent->Content.clear();
      debuglog::write("LoadProjectFromResource: Loaded JSON resource: " + ResourceName);
    }
    if (!ok) FLastLoadError = "The settings could not be read";
    return ok;
  } catch (const std::exception& e) {
    ResetToNewProject("1.0");
    FLastLoadError = e.what();
    return false;
  }
}

bool TProjectManager::LoadLegacyProjectFromResource(const std::vector<std::string>& /*Lines*/) {
  // The old plain form carried nothing the host still reads: the record
  // keeps its defaults and only gets an identity.
  if (FCurrent->GUID.empty()) FCurrent->GUID = text::newGuid();
  if (FCurrent->Style.empty()) FCurrent->Style = "Charcoal Dark Slate";
  FCurrent->Name = FCurrent->AppTitle;
  FCurrent->Value = 1;
  FCurrent->Content.clear();
  return true;
}

} // namespace brn
