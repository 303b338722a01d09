// The project-file loader: a ".web" file read into the project data, and
// the project manager's loader that turns it into the settings record.
// Whatever loads must write out a text that loads back to the same text.
#include "FuzzSupport.h"
#include "settings/ProjectData.h"
#include "settings/ProjectManager.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = brn::fuzz::writeScratchFile("app.web", brn::fuzz::asText(data, size));

  brn::TProjectData project;
  if (project.LoadFromFile(path)) {
    const std::string written = project.ToJSON().dump(4);
    const std::string again = brn::fuzz::writeScratchFile("again.web", written);
    brn::TProjectData reread;
    FUZZ_CHECK(reread.LoadFromFile(again));
    const std::string rewritten = reread.ToJSON().dump(4);
    if (rewritten != written) {
      std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", written.c_str(), rewritten.c_str());
      FUZZ_CHECK(rewritten == written);
    }
  }

  brn::TProjectManager manager;
  if (manager.LoadProjectFromPath(path)) {
    // The home page is held as a full path and written relative to the
    // project file: a file beside it with the written settings reads back
    // the same. (A "\" inside a POSIX file name cannot be stored: the
    // file's paths use it between folders.)
    const auto json = manager.ProjectToJSON(manager.Current());
    const std::string& home = manager.Current().HomePage;
    const nlohmann::ordered_json file = {{"project", json.at("project")}};
    const std::string beside = brn::fuzz::writeScratchFile("beside.web", file.dump());
    brn::TProjectManager reread;
    FUZZ_CHECK(reread.LoadProjectFromPath(beside));
    if (home.empty() || home.front() != '/' || home.find('\\') == std::string::npos) {
      const auto again = reread.ProjectToJSON(reread.Current());
      if (again != json) {
        std::fprintf(stderr, "home: %s\nfirst: %s\nsecond: %s\n", home.c_str(), json.dump().c_str(),
                     again.dump().c_str());
        FUZZ_CHECK(again == json);
      }
    }
  }
  return 0;
}
