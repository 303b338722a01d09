#include "platform/DownloadJobs.h"

#include "platform/PendingFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace brn::platform {

namespace {

// A file (not a folder) is there.
bool fileExists(const std::string& path) {
  struct stat st {};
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
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string fileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DownloadOutcome downloadToFile(HttpClient& http, const std::string& url, const std::string& filePath, bool overwrite,
                               int timeoutMs) {
  try {
    if (filePath.find('\0') != std::string::npos) return failure("Invalid file path");
    if (!overwrite && fileExists(filePath)) return failure("File already exists");
    const std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);

    PendingFile file(filePath);
    const HttpResponse response = http.get(url, timeoutMs, [&](std::string_view chunk) { file.write(chunk); });
    if (response.status != 200) return failure(httpStatusFailure(response));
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

FetchOutcome fetchToMemory(HttpClient& http, const std::string& url, int timeoutMs, std::uint64_t maxBytes) {
  FetchOutcome o;
  try {
    const HttpResponse response = http.get(url, timeoutMs, [&](std::string_view chunk) {
      // An endless response (or one longer than any page can take) stops here.
      if (chunk.size() > maxBytes - o.body.size())
        throw std::runtime_error("Response is too large to read into the page (more than " + std::to_string(maxBytes) +
                                 " bytes)");
      o.body.append(chunk);
    });
    if (response.status != 200) {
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

nlohmann::ordered_json downloadBatch(HttpClient& http, const nlohmann::ordered_json& downloads,
                                     const BatchOptions& options, const BatchProgress& progress) {
  // Checked before the first request, so a malformed list fetches nothing
  // rather than leaving files behind that are then reported as failed.
  if (!downloads.is_array()) throw std::invalid_argument("downloads is not an array");
  for (std::size_t i = 0; i < downloads.size(); ++i)
    if (!downloads[i].is_object())
      throw std::invalid_argument("Download item " + std::to_string(i + 1) + " is not an object");

  const int total = static_cast<int>(downloads.size());
  int completed = 0;
  auto results = nlohmann::ordered_json::array();
  for (const auto& item : downloads) {
    const std::string url = itemText(item, "url");
    const std::string filePath = itemText(item, "filePath");
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    if (url.empty() || filePath.empty()) {
      result["success"] = false;
      result["filePath"] = filePath;
      result["error"] = "Missing url or filePath";
      results.push_back(std::move(result));
      continue;
    }
    const DownloadOutcome outcome = downloadToFile(http, url, filePath, options.overwrite, options.timeoutMs);
    result["success"] = outcome.success;
    result["filePath"] = filePath;
    if (outcome.success) {
      result["size"] = outcome.size;
      result["contentType"] = outcome.contentType;
    } else {
      result["error"] = outcome.error;
    }
    results.push_back(std::move(result));
    if (!outcome.success && options.stopOnError) break;
    ++completed;
    if (progress) progress(completed, total, fileNamePart(filePath), outcome.success);
  }
  return results;
}

} // namespace brn::platform
