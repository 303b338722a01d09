#pragma once
// Media types of packaged files, chosen by file extension.
#include <string>
#include <string_view>

namespace brn {

// "Content-Type: " + the media type; "application/octet-stream" for an
// unknown extension. The extension is the part from the last "." provided
// no "\" , "/" or ":" follows it, compared in lower case.
std::string ContentTypeHeaderFor(std::string_view fileName);
std::string mediaTypeFor(std::string_view fileName);
// True when the header names a textual type ("text/", "javascript", "json", "xml").
bool IsTextContentType(std::string_view fileName);
// Number of extensions known.
size_t knownExtensionCount();

} // namespace brn
