// The development run: the description the packer hands the host, the store
// filled from the project's folder and kept up to date as files change, and
// that it answers what the packed program answers.
#include "common/Text.h"
#include "content/DevelopmentPlace.h"
#include "content/DevelopmentRun.h"
#include "content/MemoryFileStore.h"
#include "content/ResourceServer.h"
#include "settings/DevelopmentDefaults.h"
#include "settings/ProjectManager.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

using namespace brn;
using brn::test::readFile;
using brn::test::ToolRun;
using brn::test::shellQuoted;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;

namespace {

// The arguments are appended as they stand and the line is split by shell rules, so a caller
// quotes each path itself with shellQuoted.
ToolRun runPacker(const std::string& args) { return test::runCommandLine(std::string(BRENNIMAR_PACK_EXE) + " " + args); }

// The answer of the store to a page request, as one comparable line.
std::string answerLine(const MemoryFileStore& store, const std::string& request) {
  // The three slashes leave the host part of the address empty, so the request text becomes the
  // path that is looked up.
  const ResourceAnswer a = answerResourceRequest("file:///" + request, &store, true);
  // A missing file has neither media type nor body, so its line is "404" followed by the two
  // separating spaces. The expected "404  " in the tests depends on both of them.
  return std::to_string(a.status) + " " + a.mediaType + " " + a.body;
}

// Sets a file's modification time some seconds away from now, so a rewrite
// within the same clock tick still counts as a change.
void age(const fs::path& path, int seconds) {
  // The offset counts from the present, not from the file's old time. Successive calls on one file
  // therefore pass growing offsets (10, 20, 30 and so on), so that each edit gets a time clearly
  // different from the one before.
  fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

} // namespace

// A round trip through encode and decode. The settings are themselves JSON text carried as a
// string, so their quotes, backslashes and umlauts must survive a second level of escaping
// unchanged.
TEST(DevelopmentRunDescription, CarriesSettingsAndFilesAcross) {
  dev::DevelopmentRun run;
  run.projectFile = "/home/a/app/app.web";
  run.folder = "/home/a/app";
  run.settingsJson = "{\"fileVersion\": \"2.0\", \"project\": {\"appTitle\": \"Ä \\\"q\\\"\"}}";
  // The name is the backslash form the program knows the file by, while the path is the real place
  // on disk. The two are carried separately and neither is derived from the other.
  run.files = {{"index.html", "/home/a/app/index.html"}, {"css\\Süß.css", "/home/a/app/css/Süß.css"}};
  const dev::DevelopmentRun back = dev::decode(dev::encode(run));
  EXPECT_EQ(back.projectFile, run.projectFile);
  EXPECT_EQ(back.folder, run.folder);
  EXPECT_EQ(back.settingsJson, run.settingsJson);
  // An assertion that stops the test, because the lines below index the second entry.
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[1].name, "css\\Süß.css");
  EXPECT_EQ(back.files[1].path, "/home/a/app/css/Süß.css");
}

// Each case breaks one thing in a description and expects a piece of the message that says which.
// Where a path is wrong, the message has to repeat the path itself.
TEST(DevelopmentRunDescription, RefusesDescriptionsThatAreNotWhole) {
  // The members without their braces, so that a case can close the object at once (no file list)
  // or append a "files" member with one bad entry.
  const std::string good = R"("projectFile": "/p/app.web", "folder": "/p", "settings": "{}")";
  const struct {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"not JSON", "{\"projectFile\": ", "damaged"},
      {"not an object", "[1, 2]", "not a JSON object"},
      {"no settings", R"({"projectFile": "/p/app.web", "folder": "/p", "files": []})", "\"settings\""},
      {"relative folder", R"({"projectFile": "/p/app.web", "folder": "p", "settings": "", "files": []})",
       "not an absolute path: p"},
      {"no file list", "{" + good + "}", "\"files\""},
      {"file without name", "{" + good + R"(, "files": [{"name": "", "path": "/p/x"}]})", "has no name"},
      {"file with relative path", "{" + good + R"(, "files": [{"name": "x", "path": "x"}]})",
       "not an absolute path: x"},
      {"file not an object", "{" + good + R"(, "files": ["x"]})", "not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Only std::runtime_error is caught here. The JSON library's own exceptions do not derive
      // from it, so the "not JSON" case passes only if decode turns the parse error into a
      // runtime_error; anything else would leave the loop and fail the whole test.
      dev::decode(c.text);
      // Reached only when decode did not throw. The failure is recorded without ending the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(DevelopmentRunDescription, IsReadWholeFromAMemoryFileOrPipeAndBounded) {
  // The long settings text makes the description more than 200000 bytes, so a reader that stops
  // after one small buffer would return less than the whole.
  const std::string text = dev::encode({"/p/app.web", "/p", std::string(200000, 's'), {{"a", "/p/a"}}});
  // A memory file left at its end, as a writer leaves it.
  const int memory = memfd_create("test", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(write(memory, text.data(), text.size()), ssize_t(text.size()));
  // The write above left the file position at the end, where a plain read returns nothing. The
  // whole text comes back only if the reading starts from the beginning of the file.
  EXPECT_EQ(dev::readDescription(memory), text);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Seven bytes fit into the pipe's buffer, so this write returns although nobody is reading yet.
  ASSERT_EQ(write(pipeEnds[1], "{\"x\":1}", 7), 7);
  // The reader learns that the text is complete from the end of file, which a pipe reports only
  // once its last write end is closed. Left open, the read below would wait forever.
  close(pipeEnds[1]);
  // A pipe cannot be rewound, so the reader must also manage with a descriptor that has no file
  // position.
  EXPECT_EQ(dev::readDescription(pipeEnds[0]), "{\"x\":1}");
  close(pipeEnds[0]);

  // Grows the file to one byte over the limit without writing any data. That the call succeeds
  // also shows that readDescription leaves the descriptor open; closing it is up to the caller.
  ASSERT_EQ(ftruncate(memory, off_t(dev::kMaxDescriptionBytes + 1)), 0);
  EXPECT_THROW(dev::readDescription(memory), std::runtime_error);
  close(memory);
  EXPECT_THROW(dev::readDescription(memory), std::runtime_error) << "a closed descriptor";
}

TEST(DevelopmentFiles, StoreFollowsEveryKindOfChangeOnDisk) {
  TempDir dir;
  const fs::path root = dir.path();
  writeFile((root / "index.html").string(), "<p>one</p>");
  // The length is given because the bytes contain a NUL, at which a string made from the bare
  // literal would end. The eight signature bytes and the two after them make ten.
  writeFile((root / "img" / "logo.png").string(), std::string("\x89PNG\r\n\x1A\n\x00\x01", 10));
  // Only the files listed here are followed. Other files in the folder, such as the swap file
  // written further down, are not reported.
  dev::DevelopmentFiles files({{"index.html", (root / "index.html").string()},
                               {"img\\logo.png", (root / "img" / "logo.png").string()}});
  MemoryFileStore store;
  files.loadAll(store);
  EXPECT_EQ(answerLine(store, "index.html"), "200 text/html; charset=utf-8 <p>one</p>");
  EXPECT_TRUE(store.isBinaryName("img\\logo.png"));
  // refresh returns the names that changed since the last look, and loadAll counts as the first
  // look.
  EXPECT_TRUE(files.refresh(store).empty()) << "nothing changed yet";

  using Edit = std::function<void()>;
  const fs::path page = root / "index.html";
  // The steps build on each other and cannot be reordered: each edit starts from the disk and the
  // store as the step before left them. "changed" is what refresh must report, which is empty both
  // when the bytes are the same after a touch and when a file that was already gone is still gone.
  const struct {
    const char* name;
    Edit edit;
    std::vector<std::string> changed;
    std::string answer; // for index.html
  } steps[] = {
      {"rewritten in place, same size", [&] { writeFile(page.string(), "<p>two</p>"); age(page, 10); },
       {"index.html"}, "200 text/html; charset=utf-8 <p>two</p>"},
      {"saved as a copy renamed over it",
       [&] {
         // Many editors save this way. The new content arrives as a different file under the old
         // name, so following the once opened file instead of its path would miss it.
         writeFile((root / ".index.html.swp").string(), "<p>three</p>");
         fs::rename(root / ".index.html.swp", page);
         age(page, 20);
       },
       {"index.html"}, "200 text/html; charset=utf-8 <p>three</p>"},
      {"touched without a change", [&] { age(page, 30); }, {}, "200 text/html; charset=utf-8 <p>three</p>"},
      {"deleted", [&] { fs::remove(page); }, {"index.html"}, "404  "},
      {"deleted still", [] {}, {}, "404  "},
      {"made again", [&] { writeFile(page.string(), "<p>back</p>"); age(page, 40); }, {"index.html"},
       "200 text/html; charset=utf-8 <p>back</p>"},
      {"emptied, as an empty packed file is not held", [&] { writeFile(page.string(), ""); age(page, 50); },
       {"index.html"}, "404  "},
      {"a picture turned into text", [&] {
         // The listed name stays the same while its content stops being binary, so the store has
         // to move the entry from one kind to the other; the checks after the loop look at that.
         // The answer for the page is still 404 because the step before emptied it.
         writeFile((root / "img" / "logo.png").string(), "now text");
         age(root / "img" / "logo.png", 60);
       },
       {"img\\logo.png"}, "404  "},
      {"a folder put in the file's place",
       [&] {
         // A folder cannot be created over an existing file, so the file goes first. Nothing is
         // reported, because the emptied page was no longer in the store and a folder counts as no
         // file.
         fs::remove(page);
         fs::create_directory(page);
       },
       {}, "404  "},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.edit();
    // refresh both brings the store up to date and names what changed, so it has to run before the
    // page is asked for.
    EXPECT_EQ(files.refresh(store), s.changed);
    EXPECT_EQ(answerLine(store, "index.html"), s.answer);
  }
  // The old binary entry must be gone, not merely joined by a text entry of the same name.
  EXPECT_FALSE(store.isBinaryName("img\\logo.png"));
  EXPECT_EQ(*store.GetMemoryFileStream("img\\logo.png"), "now text");
}

// Loading at the start is stricter than refreshing: a listed file that is missing makes loadAll
// throw, whereas refresh simply reports it as changed and drops it.
TEST(DevelopmentFiles, LoadNamesTheFileThatCannotBeRead) {
  TempDir dir;
  writeFile(dir.file("index.html"), "x");
  // Opening a named pipe for reading normally blocks until somebody opens it for writing, and here
  // nobody does.
  ASSERT_EQ(mkfifo(dir.file("pipe.js").c_str(), 0600), 0);
  for (const std::string& bad : {dir.file("gone.css"), dir.file("pipe.js")}) {
    // The first entry is readable, so the message must single out the second one, not just say
    // that loading failed.
    dev::DevelopmentFiles files({{"index.html", dir.file("index.html")}, {"listed\\name", bad}});
    MemoryFileStore store;
    try {
      files.loadAll(store); // a pipe must not hold the load
      ADD_FAILURE() << "loaded " << bad;
    } catch (const std::runtime_error& e) {
      // Both names are wanted: the path tells where to look on disk, the listed name tells which
      // project entry to correct.
      EXPECT_NE(std::string(e.what()).find(bad + " (listed in the project as listed\\name)"), std::string::npos)
          << e.what();
    }
  }
}

// The packer's --run against a stand-in host that keeps what it was given:
// the files the development run serves are the packed program's, byte for
// byte under the same names, and its settings are the packed settings.
TEST(DevelopmentRunFromPacker, ServesWhatThePackedProgramHolds) {
  TempDir dir;
  // Resolves symbolic links in the temporary folder's path, because the project file and the
  // folder are compared as plain strings further down.
  const fs::path root = fs::canonical(dir.path());
  const fs::path app = root / "myapp";
  // Nine files covering text, binary, a byte-order mark and an empty file. Strings holding a NUL
  // are given their length. The style sheet's literal is split after the mark because the "b" of
  // "body" is a hexadecimal digit and would otherwise be read as part of the escape.
  const std::map<std::string, std::string> sources = {
      {"index.html", "<!DOCTYPE html><p>Hällo</p>"},
      {"scripts/app.js", "window.answer = 42;"},
      {"styles/site.css", "\xEF\xBB\xBF" "body{}"},
      {"img/logo.png", std::string("\x89PNG\r\n\x1A\n\x00\xFF\x10", 11)},
      {"data/external.json", "{\"external\": true}"},
      {"data/deep/ext.bin", std::string("\x00\x01\x02\xFE", 4)},
      {"renamed.txt", "known by another name"},
      {"empty.txt", ""},
      {"private/notes.txt", "not shipped"},
  };
  for (const auto& [rel, bytes] : sources) writeFile((app / rel).string(), bytes);
  // Lists the files present in the folder and writes a project file named after it, so the sources
  // must be on disk before this runs.
  ASSERT_EQ(runPacker("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "myapp.web").string();
  auto j = nlohmann::ordered_json::parse(readFile(project));
  j["project"]["appTitle"] = "Same Either Way";
  // Gives single files a special treatment: encrypted, stored outside the program, renamed, or
  // left out. The development run must reach the same result without going through the packed
  // form. The project file writes relative paths with backslashes on this system too.
  for (auto& e : j["fileManagement"]["files"]) {
    const std::string rel = e["relativePath"];
    if (rel == "img\\logo.png") e["encrypted"] = true;
    if (rel == "data\\external.json" || rel == "data\\deep\\ext.bin") e["storageType"] = "external";
    if (rel == "renamed.txt") e["virtualPath"] = "texts\\other.txt";
    if (rel == "private\\notes.txt") e["inclusionType"] = "excluded";
  }
  writeFile(project, j.dump(2));

  // The packed program, with the host's own loading code.
  const std::string out = (root / "dist" / "myapp").string();
  // Opened inside the packer's process, /proc/self/exe is the packer's own executable, which
  // therefore serves as the host. That is enough here, since the packed program is only read and
  // not started.
  ToolRun pack = runPacker(shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  TProjectManager packedSettings;
  // The settings come first, because the password for the contents is made from two of their
  // fields.
  ASSERT_TRUE(packedSettings.LoadProjectFromResource("Settings", out));
  MemoryFileStore packed;
  const TProjectItem& ps = packedSettings.Current();
  // Must be set before the archive is loaded, since the picture in it is encrypted.
  packed.setContentPassword(contentPasswordFor(ps.ContentHash, ps.GUID));
  ASSERT_TRUE(packed.LoadZipFromExe(out, nullptr));
  packed.LoadExternalEncryptedFiles((root / "dist").string());

  // The development run, through a stand-in host.
  const std::string host = (root / "host.sh").string();
  // The description arrives on an inherited descriptor whose number is in the environment. The
  // script copies it to a file and writes each argument on a line of its own, so an argument with
  // a space can be told from two arguments.
  writeFile(host, "#!/bin/sh\ncat <&\"$BRENNIMAR_DEV_FD\" > '" + dir.file("given.json") +
                      "'\nprintf '%s\\n' \"$@\" > '" + dir.file("args.txt") + "'\n");
  fs::permissions(host, fs::perms::owner_all);
  ToolRun run = runPacker("--run " + shellQuoted(project) + " --host " + shellQuoted(host) + " -- --debug 'two words'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Order and word boundaries are kept, and the "--" that separates the packer's arguments from
  // the host's is not passed on.
  EXPECT_EQ(readFile(dir.file("args.txt")), "--debug\ntwo words\n");
  const dev::DevelopmentRun given = dev::decode(readFile(dir.file("given.json")));
  EXPECT_EQ(given.projectFile, project);
  EXPECT_EQ(given.folder, app.string());

  TProjectManager devSettings;
  // The description carries the settings as text, so they are loaded by the same manager class
  // that read them out of the packed program.
  ASSERT_TRUE(devSettings.LoadProjectFromText(given.settingsJson, "Settings"));
  EXPECT_EQ(devSettings.Current().AppTitle, "Same Either Way");
  // The same settings, but for the developer tools: the project leaves them
  // unset, so they are on while the author works and off in the program.
  EXPECT_TRUE(text::iequals(devSettings.Current().Developer, "true"));
  // The packed side of the one intended difference; it must hold before both values are removed
  // for the comparison below.
  EXPECT_FALSE(text::iequals(ps.Developer, "true"));
  // Both sides are written out by the same method, so differences in the layout of their sources
  // do not count, only differences in the settings.
  auto devJson = devSettings.ProjectToJSON(devSettings.Current()), packedJson = packedSettings.ProjectToJSON(ps);
  devJson["project"]["advanced"].erase("developer");
  packedJson["project"]["advanced"].erase("developer");
  EXPECT_EQ(devJson.dump(2), packedJson.dump(2));

  MemoryFileStore development;
  dev::DevelopmentFiles files(given.files);
  files.loadAll(development);
  // Copies the entries into a map sorted by name, so the order in which each store was filled
  // plays no part in the comparison.
  const auto entriesOf = [](const StoreCollection& c) {
    std::map<std::string, std::string> m;
    for (const auto& e : c.entries()) m[e.name] = e.bytes;
    return m;
  };
  EXPECT_EQ(entriesOf(development.textFiles()), entriesOf(packed.textFiles()));
  EXPECT_EQ(entriesOf(development.binaryFiles()), entriesOf(packed.binaryFiles()));
  // Two empty stores would also be equal, so the count is checked as well: nine sources less the
  // excluded and the empty one make seven.
  EXPECT_EQ(packed.textFiles().size() + packed.binaryFiles().size(), 7u) << "all but the excluded and the empty";
  // The answers are compared with each other, not with fixed texts, so refusals must agree too.
  // The requests mix letter case and both separators, and ask for the renamed file under its new
  // and old names, for the excluded and the empty file, and for a script without its folder.
  for (const char* request : {"index.html", "scripts/app.js", "STYLES/site.css", "img/logo.png", "texts/other.txt",
                              "data/external.json", "data\\deep\\ext.bin", "renamed.txt", "private/notes.txt",
                              "empty.txt", "app.js"})
    EXPECT_EQ(answerLine(development, request), answerLine(packed, request)) << request;
}

TEST(DevelopmentRunFromPacker, RefusesWhatCannotRun) {
  TempDir dir;
  const fs::path app = fs::canonical(dir.path()) / "app";
  writeFile((app / "index.html").string(), "<p>x</p>");
  // Has to exist while the project is initialised and packed, so that it is listed; it is removed
  // afterwards to become the missing file.
  writeFile((app / "gone.js").string(), "x");
  ASSERT_EQ(runPacker("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "app.web").string();
  const std::string packedProgram = dir.file("packed");
  // A real packed program, needed below as a host that must be refused. It is made before the
  // listed file disappears.
  ASSERT_EQ(runPacker(shellQuoted(project) + " -o " + shellQuoted(packedProgram) + " --host /proc/self/exe").exitCode, 0);
  fs::remove(app / "gone.js");
  const std::string marker = dir.file("host-ran");
  const std::string host = dir.file("host.sh");
  writeFile(host, "#!/bin/sh\ntouch '" + marker + "'\n");
  fs::permissions(host, fs::perms::owner_all);

  // The listed script is missing from disk in each case that names the project. The two cases with
  // an unusable host therefore pass only if the packer mentions the host, not just the missing
  // file.
  const struct {
    const char* name;
    std::string args;
    const char* expected;
  } cases[] = {
      {"no project", "--run --host " + shellQuoted(host), "needs the project file"},
      {"two projects", "--dev " + shellQuoted(project) + " other.web --host " + shellQuoted(host), "unexpected argument"},
      {"missing listed file", "--run " + shellQuoted(project) + " --host " + shellQuoted(host), "gone.js"},
      {"a packed program as host", "--run " + shellQuoted(project) + " --host " + shellQuoted(packedProgram),
       "is a packed program, not the bare host"},
      {"no host", "--run " + shellQuoted(project) + " --host " + shellQuoted(dir.file("none")), "host executable not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = runPacker(c.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    // The marker is not removed between cases, so once a host has started the later cases fail
    // here too; the first one reported is the cause.
    EXPECT_FALSE(fs::exists(marker)) << "the host must not start";
  }
}

TEST(DevelopmentRunSettings, DeveloperToolsAreOnUnlessTheProjectSaysSo) {
  // The last three cases are a given value, and what it says makes no difference. Missing, null
  // and blank count as not given; the "empty text" case is in fact a single space.
  const struct {
    const char* name;
    const char* projectFile;
    const char* expected;
  } cases[] = {
      {"no advanced section", R"({"project": {"appTitle": "a"}})", "True"},
      {"no developer key", R"({"project": {"advanced": {"escExit": "True"}}})", "True"},
      {"null", R"({"project": {"advanced": {"developer": null}}})", "True"},
      {"empty text", R"({"project": {"advanced": {"developer": " "}}})", "True"},
      {"explicitly off", R"({"project": {"advanced": {"developer": "False"}}})", "as loaded"},
      {"explicitly off as a JSON boolean", R"({"project": {"advanced": {"developer": false}}})", "as loaded"},
      {"explicitly on", R"({"project": {"advanced": {"developer": "true"}}})", "as loaded"},
  };
  for (const auto& c : cases) {
    TProjectItem settings("app", "1.0.0.0", "{G}");
    settings.Developer = "as loaded"; // a value the project gives is left as the settings read it
    // Whether the project gives a value is judged from its JSON, not from the settings: the field
    // holds the same text in all cases, yet only some of them may change it.
    applyDevelopmentDefaults(nlohmann::ordered_json::parse(c.projectFile), settings);
    EXPECT_EQ(settings.Developer, c.expected) << c.name;
  }
}

TEST(DevelopmentRunPlace, TextFormAndMemoryFile) {
  // The position may be negative, as on a screen to the left of the main one, whereas a zero third
  // number or a negative fourth one is refused below.
  const dev::WindowPlace place{-20, 35, 800, 600};
  EXPECT_EQ(dev::decodePlace(dev::encodePlace(place)), place);
  // Besides bad sizes these are too few numbers, no numbers, a fifth number, and text after a line
  // break, so the whole text must match and not only its beginning.
  for (const char* bad : {"", "1 2 3", "1 2 0 5", "1 2 3 -4", "a b c d", "1 2 3 4 5", "1 2 3 4\nx"})
    EXPECT_FALSE(dev::decodePlace(bad)) << bad;

  const int fd = ::memfd_create("place", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(dev::readPlace(fd)) << "an empty file holds no place";
  ASSERT_TRUE(dev::writePlace(fd, {1000, 2000, 3000, 4000}));
  ASSERT_TRUE(dev::writePlace(fd, place)); // a shorter text replaces a longer one whole
  // Writing and reading share one descriptor, so the read must find the text whatever file
  // position the writes left behind.
  EXPECT_EQ(dev::readPlace(fd), place);
  ::close(fd);
}

// The packer's loop around the host: an edit of the project file starts the
// host again on the new settings with the place the last one left; a project
// file that cannot be used leaves the running host alone.
TEST(DevelopmentRunFromPacker, ProjectEditStartsTheHostAgain) {
  TempDir dir;
  const fs::path app = fs::canonical(dir.path()) / "loop";
  writeFile((app / "index.html").string(), "<p>x</p>");
  ASSERT_EQ(runPacker("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "loop.web").string();
  // Kept in memory because the file itself is later overwritten with something that is not JSON;
  // setTitle starts from this copy each time.
  const auto original = nlohmann::ordered_json::parse(readFile(project));
  const auto setTitle = [&](const std::string& title) {
    auto j = original;
    j["project"]["appTitle"] = title;
    // Written under another name and then renamed, so the packer, which watches the project file,
    // cannot see it half written.
    writeFile(project + ".new", j.dump(2));
    fs::rename(project + ".new", project);
  };
  setTitle("First");

  // A stand-in host: it records each start (the description and the place
  // the previous one left), leaves a place of its own and waits to be ended.
  const fs::path starts = dir.path() / "starts";
  // The script only writes into this folder and does not create it, so it must exist before the
  // first start.
  fs::create_directories(starts);
  const std::string host = dir.file("host.sh");
  // n counts the runs recorded so far: 0 at the first start, 1 at the second. The place it leaves
  // begins with "1" and n, so the first host leaves "10 20 300 400". The run file gets its final
  // name last, so its existence means that everything else is written. The closing exec turns the
  // shell into sleep, so a signal sent to the host ends it directly.
  writeFile(host, "#!/bin/sh\n"
                  "n=$(ls '" + starts.string() + "' | grep -c '^run')\n"
                  "cat /proc/self/fd/$BRENNIMAR_DEV_PLACE_FD > '" + starts.string() + "'/place$n.tmp\n"
                  "cat <&\"$BRENNIMAR_DEV_FD\" > '" + starts.string() + "'/run$n.tmp\n"
                  "printf '1%s 20 300 400\\n' $n > /proc/self/fd/$BRENNIMAR_DEV_PLACE_FD\n"
                  "mv '" + starts.string() + "'/run$n.tmp '" + starts.string() + "'/run$n.json\n"
                  "exec sleep 60\n");
  fs::permissions(host, fs::perms::owner_all);

  const std::string errors = dir.file("errors.txt");
  // Started by hand and not through runPacker, because the packer keeps running while the test
  // edits the project and its process id is needed to end it.
  const pid_t packer = ::fork();
  if (packer == 0) {
    // The leading "exec" put before this command makes the shell become the packer, so the forked
    // process id is the packer's own and the signal sent at the end does not stop at a shell. If
    // the shell itself cannot be started, _exit leaves the child without running the test's
    // cleanup a second time.
    const std::string command = std::string(BRENNIMAR_PACK_EXE) + " --run " + shellQuoted(project) + " --host " +
                                shellQuoted(host) + " 2> " + shellQuoted(errors);
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Asks up to 300 times with 50 milliseconds between, about 15 seconds, and returns as soon as
  // the condition holds. The last call decides the result.
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  const auto started = [&](int n) { return fs::exists(starts / ("run" + std::to_string(n) + ".json")); };
  // Safe to call only after started(n), since the run file must be complete. Settings that cannot
  // be loaded give "?", which matches no expected title.
  const auto titleOf = [&](int n) {
    TProjectManager m;
    const dev::DevelopmentRun run = dev::decode(readFile((starts / ("run" + std::to_string(n) + ".json")).string()));
    return m.LoadProjectFromText(run.settingsJson, "Settings") ? m.Current().AppTitle : std::string("?");
  };

  ASSERT_TRUE(waitFor([&] { return started(0); }));
  EXPECT_EQ(titleOf(0), "First");
  EXPECT_EQ(readFile((starts / "place0.tmp").string()), "") << "the first window has no previous place";

  writeFile(project, "{ not json");
  // Waiting for the message proves that the packer has looked at the broken file. Without it the
  // check that no second host started could pass simply because it came too early.
  ASSERT_TRUE(waitFor([&] { return readFile(errors).find("loop.web") != std::string::npos &&
                                    readFile(errors).find("keeps the settings") != std::string::npos; }))
      << readFile(errors);
  EXPECT_FALSE(started(1)) << "a project file that cannot be used keeps the host running";

  setTitle("Second");
  ASSERT_TRUE(waitFor([&] { return started(1); })) << readFile(errors);
  EXPECT_EQ(titleOf(1), "Second");
  // This is the place the first host left with n equal to 0, handed to the second host before that
  // one writes its own.
  EXPECT_EQ(readFile((starts / "place1.tmp").string()), "10 20 300 400\n");

  // Ended from outside, the packer ends its host and then itself the same way.
  ::kill(packer, SIGTERM);
  // Filled by waitpid, which also waits until the packer has ended, so the check for a third start
  // comes after it can no longer start one.
  int status = 0;
  ASSERT_EQ(::waitpid(packer, &status, 0), packer);
  // Asks for death by the signal itself, which a shell or service manager can tell from an
  // ordinary exit with an error code.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(started(2));
}
