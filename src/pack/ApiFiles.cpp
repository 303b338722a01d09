#include "ApiFiles.h"

#include "Packager.h"

#include "bridge/WebAPIGenerator.h"
#include "platform/AtomicFile.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace brn::pack {
namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

ApiFileResult writeGenerated(const std::string& folder, const char* name, const std::string& text) {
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
    if (in.bad() || firstLine(old) != firstLine(text)) return ApiFileResult::Foreign;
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

} // namespace brn::pack
