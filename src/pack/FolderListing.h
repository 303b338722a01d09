#pragma once
// Which files of an application's folder are its content: what --init lists
// and --update adds. Not content: dot-files and dot-folders, node_modules,
// TypeScript sources and declarations (.ts, .tsx, .d.ts) with tsconfig.json,
// source maps (.map; a development run serves them all the same), the
// project file, the files the packer writes for the author (web.d.ts and the
// project schema), and packed output (programs carrying settings, .mdvn).
#include <filesystem>
#include <string>
#include <vector>

namespace brn {
class TProjectFileEntry;
}

namespace brn::pack {

// Every content file below `folder`, sorted; links that lead outside the
// folder are left out. Throws PackError naming a folder that cannot be read.
std::vector<std::filesystem::path> contentFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& projectFile);

// The source maps below `folder` (outside the folders that are never
// content), for a development run.
std::vector<std::filesystem::path> sourceMaps(const std::filesystem::path& folder);

// The settings a newly listed file gets: pages and scripts (.html, .htm, .js,
// .mjs, .cjs) encrypted, everything else as it is.
void applyNewEntryDefaults(TProjectFileEntry& entry);

} // namespace brn::pack
