#include "bridge/PageApiTable.h"

#include "bridge/api/ApiSections.h"

#include <cctype>

namespace brn::bridge::pageapi {

namespace {

// The script's sections, each namespace's table in its own file.
std::vector<Section> makeSections() {
  using namespace table;
  // A braced list is evaluated from left to right and keeps its order, so moving a call here moves
  // its entries in what sections() returns. There are eleven sections but fifteen rows in
  // namespaces(), so the two lists cannot be paired by index.
  return {makeDialogsSection(),  makeFilesSection(),    makeDirectorySection(), makeSystemSection(),
          makeWindowSection(),   makeVariablesSection(), makeRegistrySection(),  makeAppMenuSection(),
          makeTrayMenuSection(), makeAppSection(),      makeStylesSection()};
}

} // namespace

// The static local is initialised once, even when several threads make the first call together.
// The reference stays valid until static objects are destroyed at exit, so callers need not copy
// the list.
const std::vector<Namespace>& namespaces() {
  // In each row the interface name is the name with its first letter raised, as in appMenu and
  // AppMenu. callbackPrefix works out that form from an entry's own ns and does not read this
  // column, so editing it leaves the callback names as they were.
  static const std::vector<Namespace> list = {
      {"dialogs", "Dialogs", "The desktop's file and folder dialogs."},
      {"files", "Files", "Files on disk, the packaged files, and downloads."},
      {"directory", "Directory", "Folders: the well-known ones, listing, creating and deleting."},
      {"shell", "Shell", "Commands, programs and the file manager."},
      {"system", "System", "Notifications and the computer's description."},
      {"window", "Window", "The main window."},
      {"variables", "Variables", "Named texts the page keeps while the program runs, and their files."},
      {"registry", "Registry", "A per-user store of keys and text values."},
      {"appMenu", "AppMenu", "The application menu."},
      {"trayMenu", "TrayMenu", "The tray icon's menu."},
      {"app", "App", "The application."},
      {"browser", "Browser", "The main browser."},
      {"events", "Events", "Functions the page sets for the host to call."},
      {"styles", "Styles", "Window styles."},
      {"clipboard", "Clipboard", "The clipboard's text."},
  };
  return list;
}

const std::vector<Section>& sections() {
  // Calling makeSections() on first use, instead of from a global, keeps the table independent of
  // the initialisation order between source files.
  static const std::vector<Section> list = makeSections();
  return list;
}

const std::vector<TypeDef>& sharedTypes() {
  static const std::vector<TypeDef> list = {
      {"SuccessResult", "The answer of a command that reports success as an object.",
       {{"success", "true", false, ""}}, ""},
      {"DownloadResult", "What `web.files.download` resolves to.",
       {{"success", "true", false, ""}, {"path", "string", false, "The file written."}}, ""},
      {"DownloadFromUrlResult", "What `web.files.downloadFromUrl` resolves to.",
       {{"success", "true", false, ""},
        {"filePath", "string", false, "The file written."},
        {"size", "number", false, "Its size in bytes."},
        {"contentType", "string", false, "The response's Content-Type."}},
       ""},
      {"DownloadBatchItem", "One file of `web.files.downloadBatch`.",
       {{"url", "string", false, "The address to GET."},
        {"filePath", "string", false, "The file, used as given; its folders are created."}},
       ""},
      {"DownloadBatchResult", "The result for one file of `web.files.downloadBatch`.",
       {{"success", "boolean", false, ""},
        {"filePath", "string", true, "The item's file."},
        {"size", "number", true, "On success: the size in bytes."},
        {"contentType", "string", true, "On success: the response's Content-Type."},
        {"error", "string", true, "On failure: the reason."}},
       ""},
      {"DownloadBatchProgress", "The file just processed, passed to `onProgress`.",
       {{"filename", "string", false, "The file's name without its folder."},
        {"success", "boolean", false, "Whether it was downloaded."}},
       ""},
      {"SystemInfo", "What `web.system.getSysInfo` resolves to. Every member but `engine` is text; a value without a "
                     "source reads `Not Available`.",
       {{"uniqueSystemId", "string", false, "A stable identifier of the machine (a digest, not the machine id)."},
        {"computerName", "string", false, "The host name."},
        {"userName", "string", false, "The user's login name."},
        {"osName", "string", false, "The operating system's name."},
        {"osVersion", "string", false, "The kernel release."},
        {"processorName", "string", false, "The processor's model name."},
        {"processorArchitecture", "string", false, "A numeric code: `0` x86, `5` ARM, `9` x64, `12` ARM64."},
        {"baseBoardManufacturer", "string", false, "The main board's maker."},
        {"biosVersion", "string", false, "The firmware's version."},
        {"totalPhysicalMemory", "string", false, "Bytes."},
        {"availablePhysicalMemory", "string", false, "Kilobytes."},
        {"systemType", "string", false, "For example `x64-based PC`."},
        {"systemDirectory", "string", false, "`Not Available` on this host."},
        {"windowsDirectory", "string", false, "`Not Available` on this host."},
        {"engine", "EngineInfo", false, "The browser engine the page runs in."}},
       ""},
      {"EngineInfo", "The browser engine of `SystemInfo`: what the page can rely on follows from its Chromium "
                     "version (see *Engines* in the README).",
       {{"qtWebEngine", "string", false, "The Qt WebEngine version, e.g. `6.4.2` (Debian 12) or `6.8.2` (Debian 13)."},
        {"chromium", "string", false, "The Chromium version it is based on, e.g. `102.0.5005.177`."}},
       ""},
      {"WindowBounds", "What `web.window.getSize` resolves to: the outer rectangle in device-independent pixels.",
       {{"top", "number", false, "Top edge."},
        {"left", "number", false, "Left edge."},
        {"width", "number", false, "Width, frame included."},
        {"height", "number", false, "Height, frame included."}},
       ""},
      {"WindowState", "The states of `web.window.setState`.", {}, "'normal' | 'minimized' | 'maximized'"},
      {"WindowBorder", "The borders of `web.window.setBorder`.", {},
       "'none' | 'single' | 'sizeable' | 'dialog' | 'toolwindow' | 'sizetoolwindow'"},
      {"WindowCorners", "The corner preferences of `web.window.setRoundedCorners`.", {},
       "'default' | 'off' | 'on' | 'small'"},
      {"MenuItem", "One item of a menu, before `JSON.stringify`: an item with an `id` and a caption, or a separator.",
       {{"id", "number", true, "The number `onAppMenuItemClick` reports; not -1, each used once."},
        {"caption", "string", true,
         "The text; `&` marks the access key. A tab and a key after it (`'&Save\\tCtrl+S'`) show the key and make "
         "it the item's key while the window has the focus, raising the same click; the key is written as "
         "modifiers `Ctrl`, `Shift`, `Alt`, `Meta` joined by `+` to a key (`S`, `F5`, `Del`, `Left`, ...), and a "
         "key text that is no key sequence refuses the whole list. An item with sub-items takes no key."},
        {"enabled", "boolean", true, "False greys the item out."},
        {"image", "string", true, "A packaged file, a file beside the program or a path."},
        {"items", "MenuItem[]", true, "Sub-items."},
        {"separator", "boolean", true, "A separator line instead of an item."}},
       ""},
      {"Variable", "One variable, as `web.variables.getAllVars` lists it.",
       {{"key", "string", false, "The name."}, {"value", "string", false, "The value."}},
       ""},
  };
  return list;
}

// Raises the first letter of both names and joins them: ns `window` and fn `getSize` give
// `webWindowGetSizeCallback`. Later letters keep their case.
std::string callbackPrefix(const Entry& e) {
  auto cap = [](std::string s) {
    // The empty check lets an entry without a name add nothing. The cast to unsigned char is
    // needed because std::toupper is undefined for negative values, which a plain char can hold.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
  };
  return "web" + cap(e.ns) + cap(e.fn) + "Callback";
}

} // namespace brn::bridge::pageapi
