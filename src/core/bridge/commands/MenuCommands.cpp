/*
 * Turns the item lists sent by the page into entries of the menu bar and the tray menu. A message
 * goes to create or update, which take the items text, let the menus reader parse it, and hand the
 * result to the MenuTarget. Both menus share this code and differ in their reply texts and the
 * `tray` flag. While parsing, the reader asks the same target about identifiers and keys, so its
 * state at that moment decides what is accepted.
 */
#include "bridge/commands/MenuCommands.h"

#include "bridge/Replies.h"

namespace brn::bridge {

namespace {

// The words of each menu's replies.
struct MenuTexts {
  // Sent when the items text is empty; `invalid` is for a text the reader rejects.
  const char* required;
  const char* invalid;
  const char* created;
  const char* updated;
};
// Filled by position, so the order of the texts must follow the fields of MenuTexts.
constexpr MenuTexts kBarTexts{"Menu items are required", "Invalid menu items format", "Menu created successfully",
                              "Menu updated successfully"};
constexpr MenuTexts kTrayTexts{"Tray menu items are required", "Invalid tray menu items format",
                               "Tray menu created successfully", "Tray menu updated successfully"};

// Passes the callback the outcome and then the text. It returns void, so the command bodies can
// leave with `return answer(...)`.
void answer(CommandContext& c, bool ok, std::string_view text) {
  c.reply(reply::boolean(ok) + ", " + reply::text(text));
}

// The items text; a member that is not a text (a JSON array given directly,
// say) throws, and the error becomes the failure reply.
std::string itemsText(const CommandContext& c) { return typedText(c.message(), "items"); }

void create(const PageMessage& m, const CommandEnv& env, MenuTarget& target, const MenuTexts& texts, bool tray) {
  runCommand(
      m, env.runScript, failWith("false"),
      [&](CommandContext& c) {
        const std::string items = itemsText(c);
        if (items.empty()) return answer(c, false, texts.required);
        if (tray) {
          // The tray menu is replaced as a whole: the old items go first.
          target.clear();
        } else if (target.hasEntries()) {
          // Counts as success although the new items are not even parsed; appending them would
          // show the entries twice when a page asks again.
          return answer(c, true, "Menu already exists");
        }
        std::vector<menus::MenuItemDef> defs;
        try {
          // The tray was cleared above, so a new tray list may use the identifiers of the old one
          // again.
          defs = menus::readMenu(items, [&](int id) { return target.hasItem(id); },
                                 [&](std::string_view key) { return target.acceptsKey(key); });
        } catch (const menus::MenuFormatError&) {
          // Only format errors are answered here; other exceptions leave the body and become
          // runCommand's failure reply.
          return answer(c, false, texts.invalid);
        }
        target.append(defs);
        // Called after append, so the host finds the finished entries when it shows the menu.
        if (tray) target.created();
        answer(c, true, texts.created);
      },
      CallbackRead::Typed);
}

void update(const PageMessage& m, const CommandEnv& env, MenuTarget& target, const MenuTexts& texts) {
  runCommand(
      m, env.runScript, failWith("false"),
      [&](CommandContext& c) {
        const std::string items = itemsText(c);
        if (items.empty()) return answer(c, false, texts.required);
        std::vector<menus::MenuStep> steps;
        try {
          steps = menus::readMenuUpdate(items, [&](int id) { return target.hasItem(id); },
                                       [&](std::string_view key) { return target.acceptsKey(key); });
        } catch (const menus::MenuFormatError&) {
          return answer(c, false, texts.invalid);
        }
        // The steps are applied in list order, and `isChange` tells which of the two members to
        // use: `change` for an item already built, `item` for a new one added at the top level.
        for (const auto& step : steps) {
          if (step.isChange)
            target.change(step.change);
          else
            target.append({step.item});
        }
        answer(c, true, texts.updated);
      },
      CallbackRead::Typed);
}

} // namespace

// `handler` is pasted in as code, so it must be a plain identifier. With "onAppMenuItemClick" and
// 7 the call ends in onAppMenuItemClick(7); the tests before it make a click do nothing when the
// page has no such handler.
std::string menuClickScript(std::string_view handler, int id) {
  const std::string h(handler);
  return "if (window.web && window.web.events && window.web.events." + h + ") { window.web.events." + h + "(" +
         std::to_string(id) + "); }";
}

// The handlers keep references to `bar` and `tray`, so both must outlive them.
void registerMenuCommands(Dispatcher& d, const CommandEnv& env, MenuTarget& bar, MenuTarget& tray,
                          std::function<void()> showTrayIcon) {
  d.onCommand("web.appMenu.createMenu",
              [env, &bar](const PageMessage& m) { create(m, env, bar, kBarTexts, false); });
  d.onCommand("web.appMenu.updateMenu", [env, &bar](const PageMessage& m) { update(m, env, bar, kBarTexts); });
  d.onCommand("web.trayMenu.createMenu", [env, &tray, showTrayIcon](const PageMessage& m) {
    if (showTrayIcon) showTrayIcon();
    create(m, env, tray, kTrayTexts, true);
  });
  d.onCommand("web.trayMenu.updateMenu", [env, &tray](const PageMessage& m) { update(m, env, tray, kTrayTexts); });
}

} // namespace brn::bridge
