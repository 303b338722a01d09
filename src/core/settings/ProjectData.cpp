/*
 * Converts the project file between its JSON text on disk and the objects the program works with.
 * Loading turns the bytes into valid UTF-8, parses them, fills a separate object from the top down
 * (project, file list, single entries) and then replaces the target in one step. Saving builds the
 * same tree in reverse and swaps it in through a temporary file. File entries hold paths relative
 * to a home folder that is not stored in them, so methods that touch the disk take that folder as
 * an argument. Failures in loading and saving come back as false, while adding or refreshing files
 * with a blank home folder throws.
 */
#include "settings/ProjectData.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "platform/SiblingTemp.h"
#include "settings/JsonText.h"
#include "settings/PathUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brn {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Matched as exact text by IsRedundantProjectKey, which filters the "project" object both when it
// is read and when it is written. A key listed here can therefore neither enter from an old file
// nor leave through a save.
const char* const kRedundantProjectKeys[] = {"projectRoot", "sourceZipFile", "outputExeFile"};

// A member's text: empty when missing or null.
std::string textOf(const Json& obj, const char* key) {
  // On a value that is not an object find() yields end(), so such input reads as empty text and
  // raises no exception.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return jsontext::scalarText(*it);
}

// A date-time member, when present and readable. A damaged time stamp is
// not worth refusing the whole project file for: the value is kept.
void readDate(const Json& obj, const char* key, TDateTime& out) {
  auto it = obj.find(key);
  // A number or null under the key counts as no date at all, and the caller's value stays as it
  // was.
  if (it == obj.end() || !it->is_string()) return;
  try {
    out = iso8601ToDateTime(it->get<std::string>());
  } catch (const std::invalid_argument&) {
  }
}

// The error_code overload reports a failed lookup, such as a folder that may not be entered, as
// false and does not throw. Links are followed, so a link to a regular file passes.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Windows-1252 bytes to UTF-8: the code page of project files written by
// older Windows versions of the tool, which did not always write UTF-8.
// The parser's message without its exception tag: "[json.exception.
// parse_error.101] parse error at line 3, column 5: ..." becomes "not valid
// JSON at line 3, column 5: ...".
std::string jsonErrorText(std::string message) {
  if (message.compare(0, 16, "[json.exception.") == 0) {
    // Erasing two characters past the bracket removes the "] " as well, so the comparisons below
    // see the message from its first word.
    const size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  if (message.compare(0, 15, "parse error at ") == 0) return "not valid JSON at " + message.substr(15);
  if (message.compare(0, 13, "parse error: ") == 0) return "not valid JSON: " + message.substr(13);
  return "not valid JSON: " + message;
}

// Turns each byte into one code point and writes that as one to three UTF-8 bytes. No input is
// rejected, which is why LoadFromFile can use it as the last resort after the strict UTF-8 check.
std::string cp1252ToUtf8(std::string_view bytes) {
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char c : bytes) {
    // Only 0x80 to 0x9F go through the table, indexed from 0; 0xA0 to 0xFF already equal their
    // code points. The byte 0xE9 stays 0xE9 and is written below as 0xC3 0xA9, while 0x80 becomes
    // 0x20AC and is written as 0xE2 0x82 0xAC.
    char32_t cp = c < 0x80 ? c : (c < 0xA0 ? kHigh[c - 0x80] : c);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Counts code points by skipping continuation bytes, those of the form 10xxxxxx. The two bytes
// 0xC3 0xA9 count as one. The result is meaningful only for valid UTF-8 and serves the log
// messages.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Filters the top level only; a nested member with one of the names is copied along with its
// parent. The order of the remaining keys is kept because the JSON type is the ordered one.
// Loading asks for a log line for each dropped key, saving does not.
Json copyWithoutRedundantKeys(const Json& project, bool report) {
  Json copy = Json::object();
  // A null project, as in an object that never read one, becomes an empty object, so a saved file
  // has a "project" object in every case.
  if (!project.is_object()) return copy;
  for (auto it = project.begin(); it != project.end(); ++it) {
    if (IsRedundantProjectKey(it.key())) {
      if (report)
        debuglog::write("TProjectData.FromJSON: Ignoring redundant " + it.key() +
                        " property: " + jsontext::scalarTextOrDump(it.value()));
      continue;
    }
    copy[it.key()] = it.value();
  }
  return copy;
}

} // namespace

// The comparison respects case: "projectRoot" is redundant, "ProjectRoot" is not.
bool IsRedundantProjectKey(const std::string& key) {
  for (const char* k : kRedundantProjectKeys)
    if (key == k) return true;
  return false;
}

// ---- Enumeration words ----------------------------------------------------

std::string FileInclusionTypeToString(TFileInclusionType v) {
  // These words are stored in project files, so changing one makes existing files read back as the
  // default of the matching StringTo function.
  switch (v) {
  case TFileInclusionType::fitExcluded: return "excluded";
  case TFileInclusionType::fitConditional: return "conditional";
  default: return "included";
  }
}

std::string FileStorageTypeToString(TFileStorageType v) {
  return v == TFileStorageType::fstExternal ? "external" : "internal";
}

std::string CompressionTypeToString(TCompressionType v) {
  switch (v) {
  case TCompressionType::ctNone: return "none";
  case TCompressionType::ctFast: return "fast";
  case TCompressionType::ctMaximum: return "maximum";
  default: return "normal";
  }
}

// The fallback also covers a missing member, because textOf hands over an empty string for it. The
// same holds for the storage and compression readers below.
TFileInclusionType StringToFileInclusionType(const std::string& s) {
  if (text::iequals(s, "excluded")) return TFileInclusionType::fitExcluded;
  if (text::iequals(s, "conditional")) return TFileInclusionType::fitConditional;
  return TFileInclusionType::fitIncluded;
}

TFileStorageType StringToFileStorageType(const std::string& s) {
  return text::iequals(s, "external") ? TFileStorageType::fstExternal : TFileStorageType::fstInternal;
}

TCompressionType StringToCompressionType(const std::string& s) {
  if (text::iequals(s, "none")) return TCompressionType::ctNone;
  if (text::iequals(s, "fast")) return TCompressionType::ctFast;
  if (text::iequals(s, "maximum")) return TCompressionType::ctMaximum;
  return TCompressionType::ctNormal;
}

// ---- TProjectFileEntry ----------------------------------------------------

TProjectFileEntry::TProjectFileEntry(std::string ARelativePath) : RelativePath(std::move(ARelativePath)) {}

std::string TProjectFileEntry::GetFullPath(const std::string& HomePath) const {
  const std::string rel = TPathUtils::ToFileSystemPath(RelativePath);
  if (HomePath.empty()) return rel;
  // A home folder that already ends in a slash gets no second one, so "/srv/site/" and "/srv/site"
  // give the same path.
  if (HomePath.back() == '/') return HomePath + rel;
  return HomePath + "/" + rel;
}

void TProjectFileEntry::UpdateFileInfo(const std::string& HomePath) {
  // A virtual folder has nothing on disk to measure, so it takes the current time and the disk is
  // not consulted.
  if (IsVirtualFolder) {
    FileSize = 0;
    Modified = nowLocal();
    return;
  }
  const std::string path = GetFullPath(HomePath);
  try {
    if (isRegularFile(path)) {
      FileSize = int64_t(fs::file_size(path));
      Modified = fileLastWriteLocal(path);
      return;
    }
  } catch (const std::exception&) {
  }
  // Reached when the file is missing and also when it vanishes or becomes unreadable between the
  // check and the queries. Both fields are reset together, so a size read just before the failure
  // does not remain beside an old time.
  FileSize = 0;
  Modified = kZeroDateTime;
}

// Compares for inequality, not for newer, so a file restored from an older copy also counts as
// changed. Size and checksum play no part, and an unreadable time is reported as a change.
bool TProjectFileEntry::IsFileChanged(const std::string& HomePath) const {
  const std::string path = GetFullPath(HomePath);
  if (!isRegularFile(path)) return true;
  try {
    return fileLastWriteLocal(path) != Modified;
  } catch (const std::exception&) {
    return true;
  }
}

std::string TProjectFileEntry::GetDisplayName() const { return TPathUtils::ExtractFileName(RelativePath); }

std::string TProjectFileEntry::GetArchivePath() const {
  std::string name = VirtualPath.empty() ? RelativePath : VirtualPath;
  // The suffix goes on after the choice of name, so it applies to a virtual path too: an encrypted
  // "css\site.css" is stored as "css\site.css.bnmx".
  if (Encrypted && !IsVirtualFolder) name += ".bnmx";
  return name;
}

bool TProjectFileEntry::IsVirtual() const { return !VirtualPath.empty() || IsVirtualFolder; }

Json TProjectFileEntry::ToJSON() const {
  Json o = Json::object();
  o["relativePath"] = RelativePath;
  o["virtualPath"] = VirtualPath;
  o["isVirtualFolder"] = IsVirtualFolder;
  o["inclusionType"] = FileInclusionTypeToString(InclusionType);
  o["storageType"] = FileStorageTypeToString(StorageType);
  o["compressionType"] = CompressionTypeToString(CompressionType);
  o["fileSize"] = FileSize;
  o["modified"] = dateTimeToIso8601(Modified);
  o["checksum"] = Checksum;
  o["enabled"] = Enabled;
  o["encrypted"] = Encrypted;
  return o;
}

// Meant for a newly constructed entry. Text members and the three enumerations are overwritten
// even when absent, and "encrypted" falls back to false, whereas the other flags, the size and the
// time keep their present value if the member is missing or of the wrong type.
void TProjectFileEntry::FromJSON(const Json& o) {
  RelativePath = textOf(o, "relativePath");
  VirtualPath = textOf(o, "virtualPath");
  Checksum = textOf(o, "checksum");
  if (auto it = o.find("fullPath"); it != o.end())
    debuglog::write("TProjectFileEntry.FromJSON: Ignoring redundant fullPath property: " +
                    jsontext::scalarTextOrDump(*it));
  if (auto it = o.find("isVirtualFolder"); it != o.end() && it->is_boolean()) IsVirtualFolder = it->get<bool>();
  if (auto it = o.find("enabled"); it != o.end() && it->is_boolean()) Enabled = it->get<bool>();
  // Accepts real JSON integers only; a quoted "120" or a fraction such as 12.5 leaves the size
  // alone. This relies on the loader keeping numbers outside "project" as numbers.
  if (auto it = o.find("fileSize"); it != o.end() && it->is_number_integer()) FileSize = it->get<int64_t>();
  InclusionType = StringToFileInclusionType(textOf(o, "inclusionType"));
  StorageType = StringToFileStorageType(textOf(o, "storageType"));
  CompressionType = StringToCompressionType(textOf(o, "compressionType"));
  readDate(o, "modified", Modified);
  auto enc = o.find("encrypted");
  Encrypted = enc != o.end() && enc->is_boolean() && enc->get<bool>();
}

// ---- TFileManagementData --------------------------------------------------

TFileManagementData::TFileManagementData() { Clear(); }

void TFileManagementData::Clear() {
  // One clock reading serves both fields, so a new list has exactly equal creation and
  // modification times.
  Created = Modified = nowLocal();
  Version = "1.0";
  Author.clear();
  ProjectName.clear();
  Files.clear();
}

TProjectFileEntry* TFileManagementData::AddFile(const std::string& FilePath, const std::string& HomePath) {
  // Tested before the home folder, so a missing file gives nullptr even when HomePath is blank.
  if (!isRegularFile(FilePath)) return nullptr;
  if (text::trim(HomePath).empty()) throw std::invalid_argument("HomePath must be provided when adding files");
  const std::string rel = TPathUtils::CalculateRelativePath(HomePath, FilePath);
  // An entry already in the list is returned untouched: its size and time are not refreshed and
  // the list's own time stays. The caller can use UpdateFileInfo for that.
  if (TProjectFileEntry* found = FindFile(rel)) return found;
  Files.push_back(std::make_unique<TProjectFileEntry>(rel));
  Modified = nowLocal();
  Files.back()->UpdateFileInfo(HomePath);
  // The list keeps ownership. Because it stores pointers, the address stays good while the list
  // grows, and ends with the entry's removal, with Clear or with a FromJSON that replaces the
  // list.
  return Files.back().get();
}

namespace {
// "css/site.css" and "CSS\site.css" name the same entry.
bool sameEntryPath(const std::string& a, const std::string& b) {
  return text::iequals(text::replaceAll(a, "/", "\\"), text::replaceAll(b, "/", "\\"));
}
} // namespace

// A linear search that returns the first match, ignoring case and the kind of slash. AddFile uses
// it to keep one entry for each path.
TProjectFileEntry* TFileManagementData::FindFile(const std::string& RelativePath) const {
  for (const auto& f : Files)
    if (sameEntryPath(f->RelativePath, RelativePath)) return f.get();
  return nullptr;
}

bool TFileManagementData::RemoveFile(const std::string& RelativePath) {
  for (auto it = Files.begin(); it != Files.end(); ++it) {
    if (sameEntryPath((*it)->RelativePath, RelativePath)) {
      // erase() invalidates the iterator, so the loop must be left at once. Only the first match
      // goes, and pointers to that entry become dangling.
      Files.erase(it);
      Modified = nowLocal();
      return true;
    }
  }
  return false;
}

void TFileManagementData::RefreshAllFiles(const std::string& HomePath) {
  if (text::trim(HomePath).empty()) throw std::invalid_argument("HomePath must be provided when refreshing files");
  // Files that no longer exist stay in the list with size 0 and the zero time; nothing is removed
  // here.
  for (auto& f : Files) f->UpdateFileInfo(HomePath);
  Modified = nowLocal();
}

Json TFileManagementData::ToJSON() const {
  Json o = Json::object();
  o["created"] = dateTimeToIso8601(Created);
  o["modified"] = dateTimeToIso8601(Modified);
  o["version"] = Version;
  o["author"] = Author;
  o["projectName"] = ProjectName;
  Json files = Json::array();
  for (const auto& f : Files) files.push_back(f->ToJSON());
  o["files"] = std::move(files);
  return o;
}

void TFileManagementData::FromJSON(const Json& o) {
  // These three are overwritten even when absent, so a list without a "version" ends up with an
  // empty one and not the "1.0" set by Clear.
  Version = textOf(o, "version");
  Author = textOf(o, "author");
  ProjectName = textOf(o, "projectName");
  for (const char* key : {"projectRoot", "outputPath", "sourceZipFile"})
    if (auto it = o.find(key); it != o.end())
      debuglog::write(std::string("TFileManagementData.FromJSON: Ignoring redundant ") + key +
                      " property: " + jsontext::scalarTextOrDump(*it));
  readDate(o, "created", Created);
  readDate(o, "modified", Modified);
  if (auto it = o.find("files"); it != o.end() && it->is_array()) {
    // Emptied only once an array is known to be there, so a missing or mistyped "files" keeps the
    // current entries, and a second load does not append to the first.
    Files.clear();
    for (const auto& element : *it) {
      if (!element.is_object()) continue;
      auto entry = std::make_unique<TProjectFileEntry>();
      entry->FromJSON(element);
      Files.push_back(std::move(entry));
    }
  }
}

// ---- TProjectData ---------------------------------------------------------

TProjectData::TProjectData() : FileVersion("3.0") {}

void TProjectData::Clear() {
  FileVersion = "3.0";
  SchemaRef.clear();
  Source = nullptr;
  // An empty object, unlike the null of a new instance, so is_object() holds after a Clear.
  Project = Json::object();
  FileManagement.Clear();
}

Json TProjectData::ToJSON() const {
  Json root = Json::object();
  // The ordered JSON type writes members in the order they are added, so this has to come before
  // the others to stay at the top of the file.
  if (!SchemaRef.empty()) root["$schema"] = SchemaRef;
  root["fileVersion"] = FileVersion;
  root["project"] = copyWithoutRedundantKeys(Project, false);
  root["fileManagement"] = FileManagement.ToJSON();
  return root;
}

void TProjectData::FromJSON(const Json& root) {
  // The version becomes empty when the file has none. The members below are replaced only when
  // present with the right type, so Project stays null in a fresh object if the file lacks one,
  // which LoadConsolidatedProject tests for.
  FileVersion = textOf(root, "fileVersion");
  if (auto it = root.find("$schema"); it != root.end() && it->is_string()) SchemaRef = it->get<std::string>();
  if (auto it = root.find("project"); it != root.end() && it->is_object())
    Project = copyWithoutRedundantKeys(*it, true);
  if (auto it = root.find("fileManagement"); it != root.end() && it->is_object())
    FileManagement.FromJSON(*it);
}

// Runs in fixed stages: check, read, decode, parse, fill, replace. A failure at any of them
// returns false with this object unchanged, since it is assigned to only after the last one.
bool TProjectData::LoadFromFile(const std::string& FilePath, std::string* Error) {
  std::string ignored;
  // Gives the code below one string to write to whether or not the caller wants the reason, so no
  // later step needs a null check.
  std::string& error = Error ? *Error : ignored;
  error.clear();
  try {
    debuglog::write("TProjectData.LoadFromFile: Reading raw file data from disk: " + FilePath);
    // This branch only sorts out the reason for the message: something else under that name,
    // nothing there, or a path that could not be examined.
    if (!isRegularFile(FilePath)) {
      debuglog::write("TProjectData.LoadFromFile: File not found on disk");
      struct stat st{};
      if (::stat(FilePath.c_str(), &st) == 0) error = "is not a file";
      else if (errno == ENOENT || errno == ENOTDIR) error = "not found";
      else error = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    debuglog::write("TProjectData.LoadFromFile: Opening file stream");
    std::ifstream in(FilePath, std::ios::binary);
    if (!in) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      throw std::runtime_error("Cannot open file " + FilePath);
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // A read error part-way must not pass for a shorter file.
    if (in.bad()) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      throw std::runtime_error("Cannot read file " + FilePath);
    }
    std::string bytes = buf.str();
    // Dropped before decoding so that the mark neither reaches the parser nor counts as a
    // character in the log.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);

    debuglog::write("TProjectData.LoadFromFile: Attempting UTF-8 encoding");
    std::string content;
    bool usedFallback = false;
    // The strict check must come first: the fallback accepts every byte sequence and would turn
    // valid two-byte characters into two wrong ones.
    if (text::isValidUtf8(bytes)) {
      content = std::move(bytes);
      debuglog::write("TProjectData.LoadFromFile: UTF-8 read successful - " +
                      std::to_string(utf8Length(content)) + " characters");
    } else {
      debuglog::write("TProjectData.LoadFromFile: UTF-8 encoding failed, falling back to ANSI - "
                      "No mapping for the Unicode character exists in the target multi-byte code page");
      content = cp1252ToUtf8(bytes);
      usedFallback = true;
      debuglog::write("TProjectData.LoadFromFile: ANSI fallback successful - " +
                      std::to_string(utf8Length(content)) + " characters");
    }

    debuglog::write("TProjectData.LoadFromFile: Parsing JSON content");
    Json root;
    try {
      // Numbers inside "project" keep their text; the file list keeps real numbers.
      root = jsontext::parseKeepingNumberText(content, "project");
    } catch (const std::exception& e) {
      error = jsonErrorText(e.what());
      // A null root sends a parse failure through the same exit as JSON of the wrong kind; the
      // message set above tells the two apart.
      root = Json();
    }
    if (!root.is_object()) {
      debuglog::write("TProjectData.LoadFromFile: JSON parsing failed");
      if (error.empty()) error = "holds JSON but not an object: a project file starts with '{'";
      return false;
    }

    debuglog::write("TProjectData.LoadFromFile: JSON parsing successful, populating data structures");
    // Fill a fresh object so that an error half-way leaves this one as it was.
    TProjectData loaded;
    loaded.FromJSON(root);
    // Has to follow FromJSON, because the move takes the tree away from root.
    loaded.Source = std::move(root);
    *this = std::move(loaded);
    debuglog::write(usedFallback ? "TProjectData.LoadFromFile: SUCCESS with ANSI fallback (legacy project file)"
                                 : "TProjectData.LoadFromFile: SUCCESS with UTF-8 encoding");
    return true;
  } catch (const std::exception& e) {
    debuglog::write(std::string("TProjectData.LoadFromFile: EXCEPTION - ") + e.what());
    // A reason set before the throw is more exact than the exception's text, so it is kept.
    if (error.empty()) error = std::string("cannot be read: ") + e.what();
    return false;
  }
}

// Every failure returns false and leaves the old file in place, because FilePath is touched only
// by the final rename.
bool TProjectData::SaveToFile(const std::string& FilePath) const {
  std::string tmp;
  int fd = -1;
  try {
    // Serialised before a temporary file exists: dump() throws on text that is not valid UTF-8,
    // and at this point there is nothing to clean up.
    const std::string text = ToJSON().dump(4);
    // A temporary file abandoned by a killed save of this file goes here.
    fd = platform::createTempBeside(FilePath, tmp, 0600);
    if (fd < 0) return false;
    // Keep the permissions of the file being replaced; new files get 0644.
    struct stat st{};
    ::fchmod(fd, ::stat(FilePath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t done = 0;
    while (done < text.size()) {
      // write() may take fewer bytes than offered, so the loop continues from what was accepted.
      // An interrupted call is repeated and does not count as a failure.
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("write failed");
      }
      done += size_t(n);
    }
    // Forces the data to disk before the rename, so that a crash cannot leave the final name
    // pointing at contents that were never written.
    if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
    // Renamed while open: the file's lock marks it as in use until then.
    if (::rename(tmp.c_str(), FilePath.c_str()) != 0) throw std::runtime_error("rename failed");
    ::close(fd);
    return true;
  } catch (const std::exception&) {
    // The empty name and the -1 set at the top tell this cleanup how far the save got.
    if (!tmp.empty()) ::unlink(tmp.c_str());
    if (fd >= 0) ::close(fd);
    return false;
  }
}

} // namespace brn
