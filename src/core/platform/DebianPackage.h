#pragma once
// The text of a Debian package made of a packed program: its name and
// version as Debian's rules allow them, the control file, the desktop entry
// and the AppStream metadata. Everything here comes from the author's
// project file, so each text is made safe for the format it lands in: a
// control field stays on its line (continuation lines always start with a
// blank), desktop-entry values are escaped, XML text is escaped, and names
// that become paths hold only characters that cannot leave their folder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform::deb {

// A package name per Debian policy: [a-z0-9][a-z0-9+.-]+ (two or more characters).
bool isValidPackageName(std::string_view name);

// A package name made of a title ("Quill Notes 2" -> "quill-notes-2"):
// ASCII letters lowered, digits, "+" and "." kept, every other run of
// characters one "-", no ".." and nothing but a letter or digit at either
// end; at most 60 characters. Empty when no valid name is left.
std::string packageNameFrom(std::string_view title);

// A version as dpkg takes it without an epoch: a digit first, then letters,
// digits and . + ~ -, not ending in "-".
bool isValidVersion(std::string_view version);

// The Debian version for a version setting: trimmed, a "v" before the first
// digit dropped ("v1.2" -> "1.2"); nullopt when what is left is not valid.
std::optional<std::string> debianVersionFrom(std::string_view setting);

// The AppStream and desktop-file id: the website's host reversed (without
// "www"), then the package name ("https://www.example.com" and "quill-notes"
// -> "com.example.quill_notes"). Each part holds only [A-Za-z0-9_] and starts
// with a letter or "_"; without a usable http(s) website the host is
// "example.com".
std::string applicationId(std::string_view website, std::string_view packageName);

// The Homepage of a website setting: an http(s) address without blanks or
// control characters, else empty.
std::string homepageOf(std::string_view website);

// The one-line summary: the description's first non-blank line, else the
// title; control characters dropped, blanks collapsed, a final "." dropped,
// cut at a word before 80 characters.
std::string summaryOf(std::string_view description, std::string_view title);

// "Name <address>": the author, else the company, else the title, without
// the characters that would break the field (< > , and line breaks); the
// address only when it looks like one.
std::string maintainerOf(std::string_view author, std::string_view company, std::string_view email,
                         std::string_view title);

// What the package says about itself, from the project's settings.
struct PackageFacts {
  std::string name;         // valid (isValidPackageName)
  std::string version;      // valid (isValidVersion)
  std::string architecture; // dpkg's name for it, e.g. "amd64"
  std::string title;        // the application's name
  std::string description;  // the author's text, any number of lines
  std::string author, company, email, website;
  std::string depends;      // the library dependencies as dpkg-shlibdeps wrote them
  std::string appId;        // applicationId()
  std::string iconName;     // the installed icon's name (no extension); empty for none
  uint64_t installedSizeKiB = 0;
};

// Where the package puts the program and its start command.
std::string programFolder(const PackageFacts& facts);   // "/opt/<name>"
std::string launcherPath(const PackageFacts& facts);    // "/usr/bin/<name>"

// A dependency list as dpkg-shlibdeps writes it: one line of package names,
// versions and the separators of a relation field.
bool isValidDependsLine(std::string_view depends);
// Packages of libraries the host opens when first used rather than links,
// which dpkg-shlibdeps cannot see (set once, in the top CMakeLists.txt).
// Each names the package of every Debian release that has the library
// under another name, as alternatives ("libzip5 | libzip4").
extern const char kOpenedLibraryDepends[];

// The package names a dependency list mentions, each once, in order.
std::vector<std::string> dependsPackageNames(std::string_view depends);

// The dependency list with, in each relation, the alternatives whose package
// `installed` names moved before the others (keeping their order), so the
// package names first what the system it was made on has, as dpkg-shlibdeps
// would; the relations and what each allows are left as they were.
std::string preferInstalled(std::string_view depends, const std::function<bool(const std::string&)>& installed);

// The control file (DEBIAN/control). The description's lines follow the
// summary, each after a blank; an empty line is written " .".
std::string controlText(const PackageFacts& facts);

// The desktop entry (/usr/share/applications/<appId>.desktop): Exec is the
// launcher.
std::string desktopEntryText(const PackageFacts& facts);

// The AppStream metadata (/usr/share/metainfo/<appId>.metainfo.xml); `date`
// is the release's day, "YYYY-MM-DD".
std::string metainfoText(const PackageFacts& facts, std::string_view date);

// XML character data: & < > " ' as references, characters XML does not
// allow left out.
std::string xmlText(std::string_view text);

// An icon the desktop can show: a PNG (the picture itself, or the largest
// PNG inside an ICO file) and the folder below the package root it goes in:
// usr/share/icons/hicolor/<n>x<n>/apps for a square picture of a size the
// icon theme has, else usr/share/pixmaps. nullopt for any other picture.
struct InstallableIcon {
  std::string png;
  std::string folder;
};
std::optional<InstallableIcon> installableIcon(std::string_view pictureBytes);

} // namespace brn::platform::deb
