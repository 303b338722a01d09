// Path rules of the project file.
#include "settings/PathUtils.h"
#include "TestSupport.h"

using brn::EPathError;
using brn::TPathUtils;
using brn::test::TempDir;
using brn::test::writeFile;

namespace {

// The error text of a call expected to fail.
template <typename F>
std::string errorOf(F&& f) {
  // Catches just EPathError. Any other exception leaves the helper and fails the test, so a
  // matching text also proves the exception type.
  try {
    f();
  } catch (const EPathError& e) {
    return e.what();
  }
  // Cannot be mistaken for a real message, so a call that unexpectedly succeeds shows up plainly
  // in the comparison.
  return "(no error)";
}

} // namespace

TEST(PathUtils, TextRules) {
  EXPECT_EQ(TPathUtils::NormalizePathSeparators("a/b//c"), "a\\b\\c");
  // A run of separators of either kind, mixed or not, becomes one backslash.
  EXPECT_EQ(TPathUtils::NormalizePathSeparators("a\\\\\\b/\\c"), "a\\b\\c");
  EXPECT_EQ(TPathUtils::NormalizePathSeparators(""), "");

  // Each of the nine forbidden characters turns into one underscore, and the dot before the
  // extension stays.
  EXPECT_EQ(TPathUtils::SanitizeFileName("a\\b/c:d*e?f\"g<h>i|j.k"), "a_b_c_d_e_f_g_h_i_j.k");

  struct Drive {
    const char* a;
    const char* b;
    bool same;
  };
  // Paths count as being on different drives only when both start with a drive letter and the
  // letters differ, ignoring case. A digit is no drive letter, so "1:" and "2:" are not told
  // apart.
  for (const Drive& d : std::vector<Drive>{{"C:\\a", "c:\\b", true},
                                           {"C:\\a", "D:\\a", false},
                                           {"/home/a", "/home/b", true},
                                           {"C:\\a", "/home/b", true},
                                           {"1:\\a", "2:\\a", true}})
    EXPECT_EQ(TPathUtils::PathsAreOnSameDrive(d.a, d.b), d.same) << d.a << " " << d.b;

  struct Rel {
    const char* path;
    bool valid;
  };
  // Outer blanks are ignored, but a text of blanks alone is invalid. A parent step is refused even
  // where the path would stay inside, as in "a\..\b", and a colon is refused anywhere, not just
  // after a drive letter.
  for (const Rel& r : std::vector<Rel>{{"web\\index.html", true},
                                       {"a/b.js", true},
                                       {"  x.txt  ", true},
                                       {"", false},
                                       {"   ", false},
                                       {"..\\x", false},
                                       {"a\\..\\b", false},
                                       {"\\abs", false},
                                       {"/abs", false},
                                       {"C:\\x", false},
                                       {"a*b", false},
                                       {"a?b", false},
                                       {"a\"b", false},
                                       {"a<b", false},
                                       {"a>b", false},
                                       {"a|b", false},
                                       {"a:b", false}})
    EXPECT_EQ(TPathUtils::IsValidRelativePath(r.path), r.valid) << r.path;
}

TEST(PathUtils, PosixHelpers) {
  // "." and the doubled slash drop out, ".." removes "c", and the trailing slash goes, which
  // leaves /a/b/d.
  EXPECT_EQ(TPathUtils::ExpandPath("/a/./b//c/../d/"), "/a/b/d");
  // Steps above the root stay at the root.
  EXPECT_EQ(TPathUtils::ExpandPath("/../.."), "/");
  // A relative path starts from the working directory. The expected side is expanded as well, so
  // both have the same form.
  EXPECT_EQ(TPathUtils::ExpandPath("x/y"), TPathUtils::ExpandPath(std::filesystem::current_path().string()) + "/x/y");
  EXPECT_EQ(TPathUtils::ExtractFileDir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(TPathUtils::ExtractFileDir("/c.txt"), "/");
  EXPECT_EQ(TPathUtils::ExtractFileDir("web\\index.html"), "web");
  EXPECT_EQ(TPathUtils::ExtractFileDir("index.html"), "");
  EXPECT_EQ(TPathUtils::ExtractFileName("a\\b/c.txt"), "c.txt");
  EXPECT_EQ(TPathUtils::ExtractBaseName("/p/My App.web"), "My App");
  // Just the last path component is searched for an extension; the dot in the folder name "p.d" is
  // left alone here and in the next case.
  EXPECT_EQ(TPathUtils::ChangeFileExt("/p.d/app.json", ".web"), "/p.d/app.web");
  EXPECT_EQ(TPathUtils::ChangeFileExt("/p.d/app", ".web"), "/p.d/app.web");
  EXPECT_TRUE(TPathUtils::IsRootedPath("/x"));
  EXPECT_TRUE(TPathUtils::IsRootedPath("C:\\x"));
  EXPECT_TRUE(TPathUtils::IsRootedPath("\\\\server\\share"));
  EXPECT_FALSE(TPathUtils::IsRootedPath("web\\x"));
}

// Covers the checks that come before a result. They differ in their messages, so the exact text
// shows which one stopped the call.
TEST(PathUtils, CalculateRelativePath) {
  TempDir dir;
  const std::string home = dir.file("home");
  writeFile(dir.file("home/web/js/app.js"), "x");
  writeFile(dir.file("home2/other.js"), "x");
  // Differs from "home" in case alone, so the test needs a file system that keeps the two folders
  // apart.
  writeFile(dir.file("Home/case.js"), "x");

  EXPECT_EQ(TPathUtils::CalculateRelativePath(home, dir.file("home/web/js/app.js")), "web\\js\\app.js");
  // Both sides are expanded before they are compared, so a trailing slash or a detour through ".."
  // makes no difference.
  EXPECT_EQ(TPathUtils::CalculateRelativePath(home + "/", dir.file("home/./web/../web/js/app.js")), "web\\js\\app.js");
  // A folder whose name only starts like the home folder is outside it.
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(home, dir.file("home2/other.js")); }),
            "File path is outside project directory: " + dir.file("home2/other.js") + " not within " + home);
  // File names are case-sensitive here: "Home" is another folder.
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(home, dir.file("Home/case.js")); }),
            "File path is outside project directory: " + dir.file("Home/case.js") + " not within " + home);
  // Neither path exists here, so this message also shows that the drives are compared before the
  // disk is consulted.
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath("C:\\proj", "D:\\proj\\a.js"); }),
            "Paths are on different drives: C:\\proj and D:\\proj\\a.js");
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(" ", "x"); }), "HomePath cannot be empty");
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(home, ""); }), "FullPath cannot be empty");
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(home, dir.file("home/none.js")); }),
            "Path does not exist: " + dir.file("home/none.js"));
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(dir.file("nohome"), dir.file("home/web/js/app.js")); }),
            "HomePath directory does not exist: " + dir.file("nohome"));
  // The file exists and lies inside the home folder, yet it is refused: two dots in a row inside a
  // name also fail the check on the result.
  writeFile(dir.file("home/bad..name.js"), "x");
  EXPECT_EQ(errorOf([&] { TPathUtils::CalculateRelativePath(home, dir.file("home/bad..name.js")); }),
            "Invalid relative path calculated: bad..name.js");
}

TEST(PathUtils, ResolveFullPath) {
  TempDir dir;
  const std::string home = dir.file("home");
  std::filesystem::create_directories(home);
  EXPECT_EQ(TPathUtils::ResolveFullPath(home, "web\\js\\app.js"), home + "/web/js/app.js");
  // A ".." is accepted here as long as the resolved path stays inside the home folder, which is
  // looser than IsValidRelativePath.
  EXPECT_EQ(TPathUtils::ResolveFullPath(home + "/", "web/x/../app.js"), home + "/web/app.js");
  EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath(home, "..\\home2\\x.js"); }),
            "Resolved path escapes project directory: " + dir.file("home2/x.js"));
  // "web\.." resolves to the home folder itself, which counts as leaving it: the result has to lie
  // below that folder.
  EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath(home, "web\\.."); }),
            "Resolved path escapes project directory: " + home);
  // These fail on their form, before any joining, and the message repeats the text as it was
  // passed in.
  for (const char* bad : {"\\etc\\passwd", "/etc/passwd", "C:\\x", "a:b", "a*b"})
    EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath(home, bad); }), std::string("Invalid relative path: ") + bad);
  EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath("", "a"); }), "HomePath cannot be empty");
  EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath(home, " "); }), "RelativePath cannot be empty");
  EXPECT_EQ(errorOf([&] { TPathUtils::ResolveFullPath(dir.file("none"), "a"); }),
            "HomePath directory does not exist: " + dir.file("none"));
}

TEST(PathUtils, DerivedPathsAndHomeValidation) {
  TempDir dir;
  const std::string home = dir.path().string();
  // The name is trimmed and its colon replaced, so "  My:App  " becomes My_App before the
  // extension is added.
  EXPECT_EQ(TPathUtils::DeriveZipPath(home, "  My:App  "), home + "/My_App.zip");
  EXPECT_EQ(TPathUtils::DeriveExePath(home + "/", "Tool"), home + "/Tool.exe");
  EXPECT_EQ(errorOf([&] { TPathUtils::DeriveZipPath("", "x"); }), "HomePath cannot be empty");
  EXPECT_EQ(errorOf([&] { TPathUtils::DeriveExePath(home, "  "); }), "ProjectName cannot be empty");
  // The zip variant puts its own name in front of this message and the exe variant does not, so
  // the two texts are not interchangeable.
  EXPECT_EQ(errorOf([&] { TPathUtils::DeriveZipPath(home + "/none", "x"); }),
            "DeriveZipPath: HomePath directory does not exist: " + home + "/none");
  EXPECT_EQ(errorOf([&] { TPathUtils::DeriveExePath(home + "/none", "x"); }),
            "HomePath directory does not exist: " + home + "/none");

  writeFile(dir.file("file.txt"), "x");
  EXPECT_TRUE(TPathUtils::ValidateHomePath(home));
  // Blanks around the path are ignored, while a path to an existing file fails below because a
  // folder is required.
  EXPECT_TRUE(TPathUtils::ValidateHomePath(" " + home + " "));
  EXPECT_FALSE(TPathUtils::ValidateHomePath(dir.file("file.txt")));
  EXPECT_FALSE(TPathUtils::ValidateHomePath(dir.file("none")));
  EXPECT_FALSE(TPathUtils::ValidateHomePath("   "));
}
