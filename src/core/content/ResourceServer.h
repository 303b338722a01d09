#pragma once
// Answers the browser's requests for packaged addresses ("file:///<name>")
// from the in-memory store, falling back to the file on disk.
#include <optional>
#include <string>
#include <string_view>

namespace brn {

class MemoryFileStore;

struct ResourceAnswer {
  int status = 0;          // 200, 404 or 500; 0 = not answered (other scheme)
  std::string reason;      // "OK", "Not Found", "Internal Server Error"
  std::string header;      // "Content-Type: ..." or empty
  std::string mediaType;   // the header's value alone
  std::string body;        // bytes to send (store content or a textual disk file)
  std::string diskPath;    // set when the body is to be streamed from this file
};

// The request name of a "file:///" address: the rest after the prefix,
// one trailing "/" dropped, the query cut, a leading "index.html/" dropped.
// Returns nothing for any other address. `logLines` writes the main window's debug lines.
std::optional<std::string> requestNameFor(std::string_view uri, bool logLines);

// The main window's answer. A null store answers 500 as a window without
// one does; `fromPopup` follows the pop-up rules (no disk fallback, no lines).
ResourceAnswer answerResourceRequest(std::string_view uri, const MemoryFileStore* store, bool fromPopup = false);

// True when the address names a file of the store itself (not the disk
// behind it). Such a page is the application's own, whoever leads to it.
bool isStoredAddress(std::string_view uri, const MemoryFileStore* store);

// "file:///<rest>" → local path: percent-decoded ("+" as blank), UTF-8.
std::string localPathForFileUri(std::string_view uri);

} // namespace brn
