/*
 * Maps a file name to a media type through one table keyed by extension. A name is cut down to its
 * lower-case extension, looked up, and given a general binary type when the table has no match.
 * The header line and the text test are both built on that result, so a new table line changes all
 * of them together.
 */
#include "content/MimeTypes.h"

#include "common/Text.h"

#include <unordered_map>

namespace brn {
namespace {

// Built on the first call and only read afterwards. C++ makes the initialization of a local static
// safe when several threads arrive at once, so look-ups need no lock.
const std::unordered_map<std::string, std::string>& table() {
  static const std::unordered_map<std::string, std::string> types = [] {
    std::unordered_map<std::string, std::string> m;
    auto add = [&](const char* type, std::initializer_list<const char*> exts) {
      // Keys need the leading dot and lower case, the form extensionOf produces; ".PNG" or "png"
      // would never be found. emplace keeps the first entry, so repeating an extension further
      // down has no effect.
      for (auto* e : exts) m.emplace(e, type);
    };
    // Where a charset is wanted it is part of the type string, because the header sends that
    // string as it stands.
    add("text/html; charset=utf-8", {".html", ".htm"});
    add("text/css; charset=utf-8", {".css"});
    add("application/javascript; charset=utf-8", {".js", ".mjs"});
    add("application/json; charset=utf-8", {".json"});
    add("application/xml; charset=utf-8", {".xml"});
    add("application/xhtml+xml; charset=utf-8", {".xhtml"});
    add("application/rss+xml; charset=utf-8", {".rss"});
    add("application/atom+xml; charset=utf-8", {".atom"});
    add("text/plain; charset=utf-8", {".txt"});
    add("text/csv; charset=utf-8", {".csv"});
    add("text/tab-separated-values; charset=utf-8", {".tsv"});
    add("text/markdown; charset=utf-8", {".markdown", ".md"});
    add("text/cache-manifest; charset=utf-8", {".appcache", ".manifest"});
    add("text/vtt; charset=utf-8", {".vtt"});
    add("text/yaml; charset=utf-8", {".yaml", ".yml"});
    add("text/calendar; charset=utf-8", {".ics"});
    add("text/vcard; charset=utf-8", {".vcf"});
    add("application/pdf", {".pdf"});
    add("image/png", {".png"});
    add("image/jpeg", {".jpg", ".jpeg"});
    add("image/webp", {".webp"});
    add("image/gif", {".gif"});
    // Carries no charset, yet IsTextContentType accepts it through "xml".
    add("image/svg+xml", {".svg"});
    add("image/avif", {".avif"});
    add("image/bmp", {".bmp"});
    add("image/x-icon", {".ico", ".cur"});
    add("image/tiff", {".tiff", ".tif"});
    add("font/ttf", {".ttf"});
    add("font/otf", {".otf"});
    add("font/woff", {".woff"});
    add("font/woff2", {".woff2"});
    add("application/vnd.ms-fontobject", {".eot"});
    add("audio/mpeg", {".mp3"});
    add("audio/wav", {".wav"});
    add("audio/ogg", {".ogg"});
    add("audio/mp4", {".m4a"});
    add("audio/aac", {".aac"});
    add("audio/flac", {".flac"});
    add("audio/opus", {".opus"});
    add("audio/midi", {".mid", ".midi"});
    add("audio/webm", {".weba"});
    add("video/mp4", {".mp4", ".m4v"});
    add("video/webm", {".webm"});
    add("video/ogg", {".ogv"});
    add("video/x-msvideo", {".avi"});
    add("video/quicktime", {".mov"});
    add("video/x-ms-wmv", {".wmv"});
    add("video/x-flv", {".flv"});
    add("video/x-matroska", {".mkv"});
    // This is the MPEG transport stream type, so a TypeScript source with the same extension gets
    // it too.
    add("video/mp2t", {".ts"});
    add("application/zip", {".zip"});
    add("application/gzip", {".gz", ".gzip"});
    add("application/x-tar", {".tar"});
    add("application/x-7z-compressed", {".7z"});
    add("application/vnd.rar", {".rar"});
    add("application/x-bzip2", {".bz2"});
    add("application/msword", {".doc"});
    add("application/vnd.openxmlformats-officedocument.wordprocessingml.document", {".docx"});
    add("application/vnd.ms-excel", {".xls"});
    add("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {".xlsx"});
    add("application/vnd.ms-powerpoint", {".ppt"});
    add("application/vnd.openxmlformats-officedocument.presentationml.presentation", {".pptx"});
    add("application/rtf", {".rtf"});
    add("application/wasm", {".wasm"});
    add("application/x-shockwave-flash", {".swf"});
    add("application/x-subrip", {".srt"});
    add("application/x-msdownload", {".exe", ".dll"});
    add("application/x-msi", {".msi"});
    add("application/octet-stream", {".bin"});
    add("application/x-iso9660-image", {".iso"});
    add("application/x-apple-diskimage", {".dmg"});
    add("application/x-sqlite3", {".sqlite", ".db"});
    return m;
  }();
  return types;
}

// The dot stays in the result: "a/b.tar.gz" gives ".gz" and "LOGO.PNG" gives ".png". A name
// without a dot gives the empty string.
std::string extensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto rest = name.substr(dot);
  // A separator after the last dot means the dot belongs to a folder: "lib.d/readme" leaves
  // ".d/readme" and so has no extension.
  if (rest.find_first_of("\\/:") != std::string_view::npos) return {};
  return text::toLower(rest);
}

} // namespace

std::string mediaTypeFor(std::string_view fileName) {
  // The empty extension and a lone "." (from "name.") are not in the table, so both end at the
  // fallback type.
  auto it = table().find(extensionOf(fileName));
  return it == table().end() ? "application/octet-stream" : it->second;
}

std::string ContentTypeHeaderFor(std::string_view fileName) { return "Content-Type: " + mediaTypeFor(fileName); }

bool IsTextContentType(std::string_view fileName) {
  // Searching the whole header is the same as searching the type, since "Content-Type: " contains
  // none of the four words. For example, "app.mjs" matches through "javascript" and "a.yml"
  // through "text/", while an unknown extension matches nothing.
  const std::string h = ContentTypeHeaderFor(fileName);
  return h.find("text/") != std::string::npos || h.find("javascript") != std::string::npos ||
         h.find("json") != std::string::npos || h.find("xml") != std::string::npos;
}

// Counts extensions, not types: ".jpg" and ".jpeg" are two.
size_t knownExtensionCount() { return table().size(); }

} // namespace brn
