// The page API's table of web.window: the main window's title, place, state, border and corners.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

// Pairs each getter with its setter. The setters read their options with `||`, so a missing or
// empty member is replaced by its default and does not leave that property as it is.
Section makeWindowSection() {
  Section s{"Window API Functions", {}};
  const std::string done = "`true`; `false` when the window could not be changed.";
  s.entries.push_back(noArgs("window", "getTitle", "string", "Asks for the window's title.",
                             "the caption; `\"\"` when it cannot be read."));
  // A missing `title` is sent as `''`, so `setTitle({})` asks for an empty caption.
  s.entries.push_back(command("window", "setTitle", Args::Options, {opt("title", kEmpty, "string", "The title.")},
                              "boolean", "Sets the window's title.", done));
  // The sizes include the frame, as those of `setSize` do, so bounds read here can be changed and
  // passed back.
  s.entries.push_back(noArgs("window", "getSize", "WindowBounds | null",
                             "Asks for the window's place and size, frame included.",
                             "`{top, left, width, height}` in device-independent pixels; `null` when they cannot "
                             "be read. Under Wayland without XWayland `top` and `left` read `0`: the compositor "
                             "does not tell a program where its window is."));
  // This is not a partial update. `{width: 1000}` is sent as top 0, left 0, width 1000, height
  // 600, which also moves the window to the corner. To change one member, take the others from
  // `getSize`. A 0 for `top` or `left` equals the default and is kept, but a `width` of 0 becomes
  // 800.
  s.entries.push_back(command(
      "window", "setSize", Args::Options,
      {opt("top", "0", "number", "Top edge."), opt("left", "0", "number", "Left edge."),
       opt("width", "800", "number", "Width, frame included."),
       opt("height", "600", "number", "Height, frame included.")},
      "boolean", "Places and sizes the window. Every member must be a whole number.",
      "`true`; `false` (and the window unchanged) when a member is not a whole number; `false` under Wayland "
      "without XWayland when `top` or `left` differ from what `getSize` reads (the size is taken, the position "
      "stays the compositor's)."));
  s.entries.push_back(noArgs("window", "getState", "string", "Asks for the window's state.",
                             "`normal`, `minimized` (also while hidden in the tray) or `maximized`."));
  // Without a `state` the window is set to `normal`. The words have to match exactly, so
  // `Maximized` changes nothing.
  s.entries.push_back(command("window", "setState", Args::Options,
                              {opt("state", "'normal'", "WindowState",
                                   "`normal`, `minimized` or `maximized`, exactly; another word changes nothing.")},
                              "boolean", "Sets the window's state.", done));
  // The six words are the same ones `setBorder` takes, so a border can be read, changed and later
  // put back.
  s.entries.push_back(noArgs("window", "getBorder", "string", "Asks for the window's border.",
                             "`none`, `single`, `sizeable`, `dialog`, `toolwindow` or `sizetoolwindow`."));
  // The default is `sizeable`: a call without `border` gives the window a resizable frame, even if
  // it had none before.
  s.entries.push_back(command("window", "setBorder", Args::Options,
                              {opt("border", "'sizeable'", "WindowBorder",
                                   "`none` (no caption, no frame), `single` (fixed frame), `sizeable`, `dialog`, "
                                   "`toolwindow` or `sizetoolwindow`, exactly; another word changes nothing.")},
                              "boolean", "Sets the window's border.", done));
  // Answers with the stored preference, not with what is seen on the screen.
  s.entries.push_back(noArgs("window", "getRoundedCorners", "string", "Asks for the window's corner preference.",
                             "`default`, `off`, `on` or `small`, as last set."));
  // The default is the word `off`, not `default`, so an empty call switches the preference off.
  s.entries.push_back(command("window", "setRoundedCorners", Args::Options,
                              {opt("corners", "'off'", "WindowCorners",
                                   "`default`, `off`, `on` or `small`, exactly; another word changes nothing.")},
                              "boolean",
                              "Sets the window's corner preference. It is kept and reported; this system draws no "
                              "rounded corners.",
                              done));
  return s;
}

} // namespace brn::bridge::pageapi::table
