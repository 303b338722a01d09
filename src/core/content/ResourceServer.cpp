#include "content/ResourceServer.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/MemoryFileStore.h"
#include "content/MimeTypes.h"

#include <filesystem>
#include <fstream>

namespace brn {
namespace {

constexpr std::string_view kFilePrefix = "file:///";
constexpr std::uintmax_t kMaxWholeTextFile = std::uintmax_t(64) << 20;

ResourceAnswer status(int code, const char* reason) {
  ResourceAnswer a;
  a.status = code;
  a.reason = reason;
  return a;
}

} // namespace

std::optional<std::string> requestNameFor(std::string_view uri, bool logLines) {
  if (uri.substr(0, kFilePrefix.size()) != kFilePrefix) {
    if (logLines) debuglog::console("IGNORED: Non-file request: " + std::string(uri));
    return std::nullopt;
  }
  std::string name(uri.substr(kFilePrefix.size()));
  // Comes before the "index.html/" rule: that address becomes "index.html" here, where the later
  // rule would leave an empty name.
  if (!name.empty() && name.back() == '/') name.pop_back();
  // "index.html/css/a.css?v=2" is cut to "index.html/css/a.css" here and ends as "css/a.css".
  if (auto q = name.find('?'); q != std::string::npos) {
    if (logLines) debuglog::write("Removing query parameters from: " + name);
    name.resize(q);
  }
  // References resolved against a page address ending in "index.html/".
  if (name.compare(0, 11, "index.html/") == 0) {
    name.erase(0, 11);
    if (logLines) debuglog::write("Fixed relative URL resolution: " + std::string(uri) + " -> " + name);
  }
  if (logLines) debuglog::write("Extracted filename: " + name + " (Original: " + std::string(uri) + ")");
  return name;
}

std::string localPathForFileUri(std::string_view uri) {
  std::string_view rest = uri;
  if (text::istartsWith(rest, "file:///")) rest.remove_prefix(8);
  else if (text::istartsWith(rest, "file://")) rest.remove_prefix(7);
  // The query and fragment address the page, not the file.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Decoding follows the cut, so an escaped "%23" stays in the file name as "#" and does not start
  // a fragment.
  std::string decoded;
  decoded.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    // Both digits must be present and valid; otherwise the "%" is kept, as in "100%".
    if (c == '%' && i + 2 < rest.size() && text::hexDigitValue(rest[i + 1]) >= 0 &&
        text::hexDigitValue(rest[i + 2]) >= 0) {
      // "%20" gives 2 * 16 + 0 = 32, a blank. Each escape is one byte, so "%C3%A9" becomes the two
      // UTF-8 bytes of one letter.
      decoded += char(text::hexDigitValue(rest[i + 1]) * 16 + text::hexDigitValue(rest[i + 2]));
      i += 2;
    } else if (c == '+') {
      decoded += ' ';
    } else {
      decoded += c;
    }
  }
  // File-system paths are rooted at "/": "file:///home/a.txt" is /home/a.txt.
  if (decoded.empty() || decoded.front() != '/') decoded.insert(decoded.begin(), '/');
  return decoded;
}

bool isStoredAddress(std::string_view uri, const MemoryFileStore* store) {
  const auto name = requestNameFor(uri, false);
  if (!name || !store) return false;
  try {
    return bool(store->lookup(*name));
  } catch (const std::exception&) {
    // An entry that cannot be read counts as not stored.
    return false;
  }
}

ResourceAnswer answerResourceRequest(std::string_view uri, const MemoryFileStore* store, bool fromPopup) {
  const bool log = !fromPopup;
  if (log) {
    debuglog::write("=== WebResourceRequested EVENT FIRED! ===");
    debuglog::write("Intercepting URI: " + std::string(uri));
  }
  auto name = requestNameFor(uri, log);
  // Tested before the store, so another scheme gets status 0 even when there is no store.
  if (!name) return {};
  if (!store) return status(500, "Internal Server Error");

  if (log)
    debuglog::console("GetMemoryFileContent: Looking for \"" + *name + "\" (Text: " +
                      std::to_string(store->textCount()) + " files, Binary: " +
                      std::to_string(store->binaryCount()) + " files)");
  StoreHit hit;
  try {
    hit = store->lookup(*name);
  } catch (const std::exception& e) {
    // An entry found damaged while the store is still being filled.
    debuglog::write("ERROR: Failed to read " + *name + ": " + e.what());
    // Ends here, so a damaged entry is not replaced by a file of the same name on disk.
    return status(500, "Internal Server Error");
  }
  if (hit) {
    ResourceAnswer a = status(200, "OK");
    // Taken from the requested name, not from that of the entry found, which can differ after a
    // partial match.
    a.mediaType = mediaTypeFor(*name);
    a.header = "Content-Type: " + a.mediaType;
    a.body = hit.entry->bytes;
    if (log) {
      if (hit.binary)
        debuglog::write("SUCCESS: Served binary file " + *name + " (" + std::to_string(a.body.size()) + " bytes)");
      else
        debuglog::console("SUCCESS: Served text file " + *name + " (" + std::to_string(a.body.size()) + " bytes)");
    }
    return a;
  }
  if (fromPopup) return status(404, "Not Found");

  // Built from the full address, because the request name still has its escapes and may have lost
  // "index.html/".
  const std::string path = localPathForFileUri(uri);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    debuglog::console("ERROR: File not found: " + path);
    return status(404, "Not Found");
  }
  ResourceAnswer a = status(200, "OK");
  a.mediaType = mediaTypeFor(path);
  a.header = "Content-Type: " + a.mediaType;
  // Text is read whole to drop a byte-order mark; a text file too large to
  // hold in memory is streamed like any other file.
  const auto size = std::filesystem::file_size(path, ec);
  // When the size cannot be read, ec is set and the file is streamed. The limit is 64 * 1048576 =
  // 67108864 bytes.
  if (IsTextContentType(path) && !ec && size <= kMaxWholeTextFile) {
    std::ifstream in(path, std::ios::binary);
    a.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (a.body.compare(0, 3, "\xEF\xBB\xBF") == 0) a.body.erase(0, 3);
  } else {
    // The body stays empty; the caller streams the file from this path.
    a.diskPath = path;
  }
  return a;
}

} // namespace brn
