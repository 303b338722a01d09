#pragma once
// Saving the page a browser shows (the context menu's "Save page" in
// developer mode): the name proposed in the Save As dialog, and the format
// the chosen name asks for.
#include <string>
#include <string_view>

namespace brn::browser {

enum class SavedPageFormat {
  SingleFile, // MHTML: the page with its pictures, styles and scripts in one file
  Complete,   // the document, and beside it a folder with what it uses
};

// The last part of the address's path without its type, made safe as a
// file name, else "page"; with ".mhtml".
std::string ProposedPageFileName(std::string_view urlPath);

// ".html" or ".htm" (any case): complete; any other name: one file.
SavedPageFormat SavedPageFormatFor(std::string_view fileName);

} // namespace brn::browser
