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
    // Relative home pages are resolved against the file's folder on load
    // and written relative to it again.
    const auto json = manager.ProjectToJSON(manager.Current());
    FUZZ_CHECK(json.at("project").is_object());
  }
  return 0;
}
