#pragma once
// The page's network downloads: one address into a file, one address into
// memory, and a list of addresses into files with a report after each.
// Files are written through PendingFile, so a failed download never leaves
// a partial file and never spoils a file that was there before.
#include "platform/HttpClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace brn::platform {

struct DownloadOutcome {
  bool success = false;
  std::uint64_t size = 0;
  std::string contentType;
  std::string error; // the failure text when !success
};

// GETs `url` into `filePath` (used as given, its folders created). With
// overwrite false an existing file fails with "File already exists" before
// any request is made. A status other than 200 fails with "HTTP <code>:
// <text>"; transport and file errors fail with their message.
DownloadOutcome downloadToFile(HttpClient& http, const std::string& url, const std::string& filePath, bool overwrite,
                               int timeoutMs);

struct FetchOutcome {
  bool success = false;
  std::string body;
  std::string error;
};

// GETs `url` into memory; the same failure texts as downloadToFile. A body
// of more than `maxBytes` ends the request and fails with "Response is too
// large to read into the page (more than <maxBytes> bytes)".
FetchOutcome fetchToMemory(HttpClient& http, const std::string& url, int timeoutMs,
                           std::uint64_t maxBytes = UINT64_MAX);

struct BatchOptions {
  bool overwrite = false;
  int timeoutMs = 30000;
  bool stopOnError = false;
};

// Called after each processed item: completed so far, the number of items,
// the file name part of the item's filePath, and whether it succeeded.
using BatchProgress = std::function<void(int completed, int total, const std::string& fileName, bool success)>;

// Processes the items one after another and returns one result object per
// processed item: {success, filePath, size, contentType} or {success,
// filePath, error}. An item without url or filePath fails with "Missing url
// or filePath" and is not counted or reported to `progress`. With
// stopOnError the first other failure ends the batch, without a progress
// call for it. Throws std::invalid_argument, before anything is fetched,
// when `downloads` is not an array or holds something other than objects.
nlohmann::ordered_json downloadBatch(HttpClient& http, const nlohmann::ordered_json& downloads,
                                     const BatchOptions& options, const BatchProgress& progress);

} // namespace brn::platform
