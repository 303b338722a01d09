#include "ApiFiles.h"

#include "Packager.h"

#include "bridge/WebAPIGenerator.h"
#include "platform/AtomicFile.h"
#include "settings/SettingsDocuments.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace brn::pack {
namespace {

std::string firstLines(const std::string& text, int count) {
  size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i) end = text.find('\n', end ? end + 1 : 0);
  return text.substr(0, end);
}

// An earlier file of ours has the same first `signatureLines` lines.
ApiFileResult writeGenerated(const std::string& folder, const char* name, const std::string& text,
                             int signatureLines = 1) {
  const fs::path path = fs::path(folder) / name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    throw PackError(folder + ": cannot make the folder (" + ec.message() + ")",
                    "give yourself write access, or name another folder", PackFailure::Output);
  if (fs::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad() && old == text) return ApiFileResult::Unchanged;
    if (in.bad() || firstLines(old, signatureLines) != firstLines(text, signatureLines)) return ApiFileResult::Foreign;
  }
  try {
    platform::writeFileAtomically(path.string(), text);
  } catch (const std::exception& e) {
    throw PackError(path.string() + ": cannot write (" + e.what() + ")",
                    "give yourself write access to the folder, or name another folder", PackFailure::Output);
  }
  return ApiFileResult::Written;
}

} // namespace

ApiFileResult writeTypesFile(const std::string& folder) {
  return writeGenerated(folder, kTypesFileName, TWebAPIGenerator::GenerateTypeDeclarations());
}

ApiFileResult writeReferenceFile(const std::string& folder) {
  return writeGenerated(folder, kReferenceFileName, TWebAPIGenerator::GenerateApiReference());
}

ApiFileResult writeSchemaFile(const std::string& folder) {
  // "{" alone, then the comment that marks the file as ours.
  return writeGenerated(folder, kSchemaFileName, settingsschema::projectJsonSchema(), 2);
}

ApiFileResult writeSettingsReferenceFile(const std::string& folder) {
  return writeGenerated(folder, kSettingsFileName, settingsschema::settingsReference());
}

} // namespace brn::pack
