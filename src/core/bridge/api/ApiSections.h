#pragma once
// The sections of the page API script, one table per file. PageApiTable.cpp
// lists them in the order the script defines them.
#include "bridge/PageApiTable.h"

namespace brn::bridge::pageapi::table {

Section makeDialogsSection();
Section makeFilesSection();
Section makeDirectorySection();
Section makeSystemSection(); // shell, clipboard and system
Section makeWindowSection();
Section makeVariablesSection();
Section makeRegistrySection();
Section makeAppMenuSection();
Section makeTrayMenuSection();
Section makeAppSection(); // app and browser
Section makeStylesSection();

} // namespace brn::bridge::pageapi::table
