/*
 * Turns HTTP GETs into files or strings and reports failures as text in an outcome, so a
 * std::exception from the client or the file system does not reach the caller. BatchRun checks a
 * list and converts it to text up front, then walks it with one cursor shared by next() and
 * record(). downloadBatch() alternates the two, passing each item through downloadBatchItem() to
 * downloadToFile(). next() gives the same item until record() moves the cursor, so the calls must
 * come in pairs.
 */
#include "platform/DownloadJobs.h"

#include "common/PathParts.h"
#include "platform/PendingFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace brn::platform {

namespace {

// A file (not a folder) is there.
bool fileExists(const std::string& path) {
  struct stat st {};
  // stat() follows links, so a link whose target is missing counts as no file, as does a path that
  // cannot be examined.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

DownloadOutcome failure(std::string text) {
  DownloadOutcome o;
  o.error = std::move(text);
  return o;
}

// Members of a batch item read as text: strings as they are, other
// scalars in their JSON form, absent or null as the empty text.
std::string itemText(const nlohmann::ordered_json& item, const char* name) {
  const auto it = item.find(name);
  if (it == item.end() || it->is_null()) return {};
  // dump() would put quotes around a string, so strings are taken directly; the number 5 becomes
  // "5" and true becomes "true".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

} // namespace

DownloadOutcome downloadToFile(HttpClient& http, const std::string& url, const std::string& filePath, bool overwrite,
                               int timeoutMs, std::stop_token stop) {
  try {
    // c_str() ends at the first NUL, so the existence test would look at a shorter path than the
    // one given.
    if (filePath.find('\0') != std::string::npos) return failure("Invalid file path");
    if (!overwrite && fileExists(filePath)) return failure("File already exists");
    const std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    // A bare name such as "a.txt" has an empty parent, for which there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent);

    PendingFile file(filePath);
    const HttpResponse response =
        http.get(url, timeoutMs, [&](std::string_view chunk) { file.write(chunk); }, std::move(stop));
    // The body of an error response has gone into the pending file as well; returning before
    // commit() keeps it from becoming the target.
    if (response.status != 200) return failure(httpStatusFailure(response));
    // The flag is passed on because the earlier existence check says nothing about a file that
    // appears during the transfer.
    file.commit(overwrite);
    DownloadOutcome o;
    o.success = true;
    o.size = file.size();
    o.contentType = response.contentType;
    return o;
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

FetchOutcome fetchToMemory(HttpClient& http, const std::string& url, int timeoutMs, std::uint64_t maxBytes,
                           std::stop_token stop) {
  FetchOutcome o;
  try {
    // The sink compares each piece with the room left. The body never exceeds maxBytes, so the
    // subtraction cannot wrap, while a sum could overflow with the default limit of UINT64_MAX.
    // With a limit of 10 and 8 bytes held, a piece of 3 throws before it is appended.
    const HttpResponse response = http.get(
        url, timeoutMs,
        [&](std::string_view chunk) {
          // An endless response (or one longer than any page can take) stops here.
          if (chunk.size() > maxBytes - o.body.size())
            throw std::runtime_error("Response is too large to read into the page (more than " +
                                     std::to_string(maxBytes) + " bytes)");
          o.body.append(chunk);
        },
        std::move(stop));
    if (response.status != 200) {
      // The text of an error page must not pass for the requested body; the handler below drops a
      // partial body likewise.
      o.body.clear();
      o.error = httpStatusFailure(response);
      return o;
    }
    o.success = true;
  } catch (const std::exception& e) {
    o.body.clear();
    o.error = e.what();
  }
  return o;
}

nlohmann::ordered_json downloadBatchItem(HttpClient& http, const BatchItem& item, const BatchOptions& options,
                                         std::stop_token stop) {
  const DownloadOutcome outcome =
      downloadToFile(http, item.url, item.filePath, options.overwrite, options.timeoutMs, std::move(stop));
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  result["success"] = outcome.success;
  result["filePath"] = item.filePath;
  if (outcome.success) {
    result["size"] = outcome.size;
    result["contentType"] = outcome.contentType;
  } else {
    result["error"] = outcome.error;
  }
  return result;
}

BatchRun::BatchRun(const nlohmann::ordered_json& downloads, BatchOptions options) : options_(options) {
  if (!downloads.is_array()) throw std::invalid_argument("downloads is not an array");
  // The message counts from 1, so a bad element at index 0 is "Download item 1".
  for (std::size_t i = 0; i < downloads.size(); ++i)
    if (!downloads[i].is_object())
      throw std::invalid_argument("Download item " + std::to_string(i + 1) + " is not an object");
  items_.reserve(downloads.size());
  for (const auto& item : downloads) items_.push_back({itemText(item, "url"), itemText(item, "filePath")});
}

// Incomplete items get their failure result here, which keeps results_ in list order. stopOnError
// is not consulted for them, so they never end the batch.
std::optional<BatchItem> BatchRun::next() {
  while (!ended_ && next_ < items_.size()) {
    const BatchItem& item = items_[next_];
    if (!item.url.empty() && !item.filePath.empty()) return item;
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    result["success"] = false;
    result["filePath"] = item.filePath;
    result["error"] = "Missing url or filePath";
    results_.push_back(std::move(result));
    ++next_;
  }
  return std::nullopt;
}

std::optional<BatchReport> BatchRun::record(nlohmann::ordered_json result) {
  // Read before result is moved into results_.
  const bool success = result.value("success", false);
  const BatchItem& item = items_.at(next_++);
  results_.push_back(std::move(result));
  if (!success && options_.stopOnError) {
    ended_ = true;
    return std::nullopt;
  }
  // Failed items count too, incomplete ones do not: with three items of which the second has no
  // url, the reports say 1 of 3 and 2 of 3.
  ++completed_;
  return BatchReport{completed_, static_cast<int>(items_.size()), std::string(pathparts::fileNamePart(item.filePath)),
                     success};
}

nlohmann::ordered_json downloadBatch(HttpClient& http, const nlohmann::ordered_json& downloads,
                                     const BatchOptions& options, const BatchProgress& progress) {
  BatchRun run(downloads, options);
  while (const auto item = run.next()) {
    const auto report = run.record(downloadBatchItem(http, *item, options));
    // The report is empty for the failure that ends the batch, and progress may be an empty
    // function.
    if (report && progress) progress(report->completed, report->total, report->fileName, report->success);
  }
  return run.results();
}

} // namespace brn::platform
