#pragma once
// The consolidated project file (".web"): the settings "project" object
// together with the list of the project's files and how each is packed.
#include "settings/DateTime.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brn {

enum class TFileInclusionType { fitIncluded, fitExcluded, fitConditional };
enum class TFileStorageType { fstInternal, fstExternal };
enum class TCompressionType { ctNone, ctFast, ctNormal, ctMaximum };

// JSON words of the enumerations: written in lower case, read ignoring case;
// an unrecognised word reads as "included", "internal" and "normal".
std::string FileInclusionTypeToString(TFileInclusionType v);
std::string FileStorageTypeToString(TFileStorageType v);
std::string CompressionTypeToString(TCompressionType v);
TFileInclusionType StringToFileInclusionType(const std::string& s);
TFileStorageType StringToFileStorageType(const std::string& s);
TCompressionType StringToCompressionType(const std::string& s);

// One file of the project.
class TProjectFileEntry {
public:
  explicit TProjectFileEntry(std::string ARelativePath = {});

  std::string RelativePath; // relative to the home folder, "\"-separated
  std::string VirtualPath;  // name inside the archive instead of RelativePath
  bool IsVirtualFolder = false;
  TFileInclusionType InclusionType = TFileInclusionType::fitIncluded;
  TFileStorageType StorageType = TFileStorageType::fstInternal;
  TCompressionType CompressionType = TCompressionType::ctNormal;
  int64_t FileSize = 0;
  TDateTime Modified = kZeroDateTime;
  std::string Checksum;
  bool Enabled = true;
  bool Encrypted = false;

  // File-system path: HomePath + "/" + RelativePath with "/" separators;
  // the relative path alone when HomePath is empty.
  std::string GetFullPath(const std::string& HomePath) const;
  // Refreshes FileSize and Modified (0 and the zero time for a missing file).
  void UpdateFileInfo(const std::string& HomePath);
  // False only when the file exists and its last-write time equals Modified.
  bool IsFileChanged(const std::string& HomePath) const;
  std::string GetDisplayName() const;
  // Entry name in the archive: VirtualPath or RelativePath, plus ".bnmx"
  // for an encrypted file (never for a virtual folder).
  std::string GetArchivePath() const;
  bool IsVirtual() const;

  nlohmann::ordered_json ToJSON() const;
  void FromJSON(const nlohmann::ordered_json& obj);
};

class TFileManagementData {
public:
  TFileManagementData();

  TDateTime Created;
  TDateTime Modified;
  std::string Version;
  std::string Author;
  std::string ProjectName;
  std::vector<std::unique_ptr<TProjectFileEntry>> Files;

  // The entry for an existing file (found or newly added), nullptr when the
  // file does not exist. Throws when HomePath is blank or the file lies
  // outside it (EPathError).
  TProjectFileEntry* AddFile(const std::string& FilePath, const std::string& HomePath);
  TProjectFileEntry* FindFile(const std::string& RelativePath) const;
  bool RemoveFile(const std::string& RelativePath);
  void RefreshAllFiles(const std::string& HomePath);
  void Clear();

  nlohmann::ordered_json ToJSON() const;
  void FromJSON(const nlohmann::ordered_json& obj);
};

class TProjectData {
public:
  TProjectData();

  std::string FileVersion;
  // "$schema": the JSON Schema editors check the file against; written
  // first when set, and ignored by every reader.
  std::string SchemaRef;
  // The whole file as the last LoadFromFile read it (numbers inside
  // "project" as their text), for the checks of its form.
  nlohmann::ordered_json Source;
  // The settings "project" object; null until a file with one was read.
  nlohmann::ordered_json Project;
  TFileManagementData FileManagement;

  // False when the file cannot be read or holds no JSON object; `Error`, when
  // given, then receives why in words a person can act on ("not valid JSON
  // at line 3, column 5: ...", "cannot be read: Permission denied").
  bool LoadFromFile(const std::string& FilePath, std::string* Error = nullptr);
  // Writes the file indented by four blanks, UTF-8 without byte-order mark,
  // through a temporary file so that a failed write leaves the old file.
  bool SaveToFile(const std::string& FilePath) const;
  nlohmann::ordered_json ToJSON() const;
  void FromJSON(const nlohmann::ordered_json& root);
  void Clear();
};

// Keys of the "project" object that are derived on load and never stored.
bool IsRedundantProjectKey(const std::string& key);

} // namespace brn
