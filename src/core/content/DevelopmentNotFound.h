#pragma once
// Why a development run answered "not found" for a packaged address, as the
// line its terminal shows:
//
//   404 scripts/app.js — missing from the folder
//   404 draft.js — not listed in notes.web
//
// A name the project lists whose file is gone (or empty, which a packed
// program does not serve either) is missing from the folder; a file that
// lies in the folder but is not listed is not listed; anything else is
// missing from the folder. The name is the page's and made printable.
#include "content/DevelopmentRun.h"

#include <string>
#include <string_view>

namespace brn::dev {

// `requestName` is the packaged address's name as the server reads it
// (content/ResourceServer.h: requestNameFor), percent escapes included.
std::string notFoundLine(const DevelopmentRun& run, std::string_view requestName);

} // namespace brn::dev
