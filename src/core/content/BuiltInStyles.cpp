/*
 * Supplies the style sheets compiled into the program and turns them into image resources.
 * builtInStyles owns the table, and withBuiltInStyles walks it to append one resource per entry,
 * so a style added to the table reaches both the callers that list styles and those that build
 * resources.
 */
#include "content/BuiltInStyles.h"

namespace brn::styles {

namespace {

// A dark style with a soft blue glow on what the pointer or focus is on.
const char* const kGlow = R"QSS(/* GLOW */
QWidget { background-color: #1e2229; color: #e6e9ef; selection-background-color: #2f7fd8; selection-color: #ffffff; }
QMainWindow, QDialog { background-color: #1a1d23; }
QMenuBar { background-color: #23272f; color: #e6e9ef; border-bottom: 1px solid #2f7fd8; }
QMenuBar::item { background: transparent; padding: 4px 10px; }
QMenuBar::item:selected { background-color: #2f7fd8; color: #ffffff; border-radius: 3px; }
QMenu { background-color: #23272f; color: #e6e9ef; border: 1px solid #3a8ee6; padding: 2px; }
QMenu::item { padding: 4px 24px 4px 24px; }
QMenu::item:selected { background-color: #2f7fd8; color: #ffffff; }
QMenu::item:disabled { color: #6b7280; }
QMenu::separator { height: 1px; background: #3a404b; margin: 3px 6px; }
QPushButton { background-color: #2a2f38; border: 1px solid #3a8ee6; border-radius: 4px; padding: 4px 14px; }
QPushButton:hover { background-color: #33404f; border-color: #6ab0ff; }
QPushButton:pressed { background-color: #2f7fd8; }
QLineEdit, QTextEdit, QPlainTextEdit, QListView, QTreeView { background-color: #15181d; border: 1px solid #3a404b; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border-color: #6ab0ff; }
QToolTip { background-color: #23272f; color: #e6e9ef; border: 1px solid #3a8ee6; }
QScrollBar { background: #1a1d23; }
QScrollBar::handle { background: #3a404b; border-radius: 3px; }
QScrollBar::handle:hover { background: #2f7fd8; }
)QSS";

} // namespace

// The table is a function-local static: it is built on the first call, and the returned reference
// stays valid until static objects are destroyed at exit.
const std::vector<BuiltInStyle>& builtInStyles() {
  static const std::vector<BuiltInStyle> styles{{"GLOW", kGlow}};
  return styles;
}

// Takes the list by value, so the caller's own copy is untouched unless it is moved in. Names are
// not compared: passing a result back in would append every style a second time.
std::vector<image::Resource> withBuiltInStyles(std::vector<image::Resource> resources) {
  for (const auto& style : builtInStyles()) resources.push_back({kStyleResourceType, style.name, style.sheet});
  return resources;
}

} // namespace brn::styles
