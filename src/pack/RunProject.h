#pragma once
// `brennimar-pack --run PROJECT.web`: the development run. The project is read
// and checked as packing reads it; then this process starts the host, which
// serves the project's files from its folder as they are on disk and reloads
// the page when one of them changes (content/DevelopmentRun.h). This process
// watches the project file: when it changes, it is read and checked again and
// the host is started again on it, its window where the last one was
// (content/DevelopmentPlace.h); a project file that cannot be used is
// reported and the running host kept.
#include "content/DevelopmentRun.h"

#include <string>
#include <vector>

namespace brn::pack {

struct RunOptions {
  std::string projectPath;
  std::string hostPath;              // the bare host executable
  std::vector<std::string> hostArgs; // passed on to the host (after "--")
};

// The project as a packed program would serve it, read and checked as
// packing reads it (Packager.cpp): the settings it would carry and every
// file it would hold, under the names its store gives them, with the file
// each is read from.
dev::DevelopmentRun planDevelopmentRun(const std::string& projectPath);

// The arguments of a development run: "--run" (or "--dev") with the project
// file, "--host HOST", and after "--" the host's own arguments. NotRun when
// the arguments ask for something else; Bad (with `error` set) when they ask
// for a run but are wrong.
enum class RunRequest { NotRun, Run, Bad };
RunRequest parseRunArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error);

// Runs until the host ends and returns its exit code (a host ended by a
// signal ends this process by the same signal); SIGINT, SIGTERM and SIGHUP
// are passed on to the host. A host that cannot be started, or a project
// that cannot be used at the start, is thrown as PackError.
int runProject(const RunOptions& options);

} // namespace brn::pack
