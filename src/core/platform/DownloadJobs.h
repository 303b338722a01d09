#pragma once
// The page's network downloads: one address into a file, one address into
// memory, and a list of addresses into files with a report after each.
// Files are written through PendingFile, so a failed or stopped download
// never leaves a partial file and never spoils a file that was there before.
//
// Each function works only on its arguments and may run on any thread; a
// stop request ends the transfer, which then fails like any other.
#include "platform/HttpClient.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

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
                               int timeoutMs, std::stop_token stop = {});

struct FetchOutcome {
  bool success = false;
  std::string body;
  std::string error;
};

// GETs `url` into memory; the same failure texts as downloadToFile. A body
// of more than `maxBytes` ends the request and fails with "Response is too
// large to read into the page (more than <maxBytes> bytes)".
FetchOutcome fetchToMemory(HttpClient& http, const std::string& url, int timeoutMs,
                           std::uint64_t maxBytes = UINT64_MAX, std::stop_token stop = {});

struct BatchOptions {
  bool overwrite = false;
  int timeoutMs = 30000;
  bool stopOnError = false;
};

// One item of a batch, its members read as text: strings as they are,
// other scalars in their JSON form, absent or null as the empty text.
struct BatchItem {
  std::string url;
  std::string filePath;
};

// The result object of one item: {success, filePath, size, contentType}
// or {success, filePath, error}.
nlohmann::ordered_json downloadBatchItem(HttpClient& http, const BatchItem& item, const BatchOptions& options,
                                         std::stop_token stop = {});

// What the page is told after each processed item: completed so far, the
// number of items, the file name part of the item's filePath, and whether
// it succeeded.
struct BatchReport {
  int completed = 0;
  int total = 0;
  std::string fileName;
  bool success = false;
};

// The order and bookkeeping of a batch, apart from where its items are
// fetched: next() gives the item to fetch, record() takes its result.
// Items are processed one after another. An item without url or filePath
// fails with "Missing url or filePath" without a request and is not
// counted or reported. With stopOnError the first other failure ends the
// batch, without a report for it.
class BatchRun {
public:
  // Throws std::invalid_argument when `downloads` is not an array or holds
  // something other than objects, so a malformed list fetches nothing.
  BatchRun(const nlohmann::ordered_json& downloads, BatchOptions options);

  const BatchOptions& options() const noexcept { return options_; }
  // The next item to fetch; nothing once the batch has ended.
  std::optional<BatchItem> next();
  // The result of the item next() gave; the report for it, when there is one.
  std::optional<BatchReport> record(nlohmann::ordered_json result);
  // One result object per processed item, in order.
  const nlohmann::ordered_json& results() const noexcept { return results_; }

private:
  std::vector<BatchItem> items_;
  BatchOptions options_;
  std::size_t next_ = 0;
  int completed_ = 0;
  bool ended_ = false;
  nlohmann::ordered_json results_ = nlohmann::ordered_json::array();
};

using BatchProgress = std::function<void(int completed, int total, const std::string& fileName, bool success)>;

// A whole batch on this thread, with `progress` called for each report.
// Throws std::invalid_argument as BatchRun does.
nlohmann::ordered_json downloadBatch(HttpClient& http, const nlohmann::ordered_json& downloads,
                                     const BatchOptions& options, const BatchProgress& progress);

} // namespace brn::platform
