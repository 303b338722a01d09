// The page's menu descriptions: what is built from good lists, the exact
// errors of bad ones, and the commands' replies with the menu left whole.
#include "SvcCommandHarness.h"
#include "bridge/commands/MenuCommands.h"
#include "menus/MenuModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace brn::test {
namespace {

using menus::MenuItemDef;

// "1:File{2:Open,-,3:Quit(off)[q.png]}" — ids, captions, separators, flags.
std::string render(const std::vector<MenuItemDef>& items) {
  // An item is written as id, caption, then "(off)", image and children in that fixed order, so a
  // disabled item 3 with an image reads 3:Quit(off)[q.png]. A nested list goes through the same
  // function, so one string compare covers a whole tree.
  std::string out;
  for (const auto& i : items) {
    // Each call starts with its own empty string, so a child list opens without a comma even when
    // its parent is not the first item.
    if (!out.empty()) out += ",";
    if (i.separator) {
      // The dash replaces everything else, so an id or caption held by a separator would not show
      // up in a comparison.
      out += "-";
      continue;
    }
    out += std::to_string(i.id) + ":" + i.caption;
    if (!i.enabled) out += "(off)";
    if (!i.image.empty()) out += "[" + i.image + "]";
    if (!i.children.empty()) out += "{" + render(i.children) + "}";
  }
  return out;
}

TEST(MenuModel, BuildsWhatTheListDescribes) {
  const struct {
    const char* json;
    const char* built;
  } cases[] = {
      {R"([])", ""},
      {R"([{"id":1,"caption":"File"}])", "1:File"},
      {R"([{"id":1,"caption":"File","items":[{"id":2,"caption":"Open","image":"/i/o.png"},{"separator":true},)"
       R"({"id":3,"caption":"Quit","enabled":false}]}])",
       "1:File{2:Open[/i/o.png],-,3:Quit(off)}"},
      // The caption "-" is a separator whatever else the item says.
      {R"([{"id":7,"caption":"-"}])", "-"},
      {R"([{"separator":true,"id":7,"caption":"x"}])", "-"},
      // No identifier, -1, or no caption: skipped with the sub-items.
      {R"([{"caption":"NoId","items":[{"id":5,"caption":"Lost"}]},{"id":-1,"caption":"Minus"},{"id":4},)"
       R"({"id":6,"caption":""},{"id":8,"caption":"Kept"}])",
       "8:Kept"},
      // Nulls read as the defaults; whole numbers written as 5.0 are identifiers; numbers as captions.
      {R"([{"id":5.0,"caption":12,"enabled":null,"image":null,"items":null}])", "5:12"},
      // "items" that is no array adds nothing.
      {R"([{"id":1,"caption":"A","items":"x"}])", "1:A"},
      // Deep nesting.
      {R"([{"id":1,"caption":"a","items":[{"id":2,"caption":"b","items":[{"id":3,"caption":"c"}]}]}])",
       "1:a{2:b{3:c}}"},
  };
  // Only the JSON is passed here, so no key check takes part; RefusesKeyTextsThatAreNoKeys passes
  // one. The JSON is printed on failure because it is the only thing that tells the rows apart.
  for (const auto& c : cases) EXPECT_EQ(render(menus::readMenu(c.json)), c.built) << c.json;
}

// Two exception types split the failures: MenuFormatError when the text as a whole is no JSON
// array, MenuItemError when an element inside a valid array is wrong. 4294967296 is 2 to the power
// of 32, a whole number that does not fit a 32-bit id, so it gets the same message as 1.5.
TEST(MenuModel, RefusesBadListsWhole) {
  const struct {
    const char* json;
    const char* error; // empty: not a JSON array
  } cases[] = {
      {"", ""},
      {"not json", ""},
      {R"({"id":1,"caption":"A"})", ""},
      {R"("[]")", ""},
      {R"([{"id":1,"caption":"A"},)", ""},
      {R"([1])", "Menu item is not a JSON object"},
      {R"([{"id":1,"caption":"A","items":[[]]}])", "Menu item is not a JSON object"},
      {R"([{"id":"one","caption":"A"}])", "Menu item member \"id\" is not an integer"},
      {R"([{"id":1.5,"caption":"A"}])", "Menu item member \"id\" is not an integer"},
      {R"([{"id":4294967296,"caption":"A"}])", "Menu item member \"id\" is not an integer"},
      {R"([{"id":1,"caption":{}}])", "Menu item member \"caption\" is not a text"},
      {R"([{"id":1,"caption":"A","enabled":"no"}])", "Menu item member \"enabled\" is not a Boolean"},
      {R"([{"separator":1}])", "Menu item member \"separator\" is not a Boolean"},
      {R"([{"id":1,"caption":"A","image":[]}])", "Menu item member \"image\" is not a text"},
      // The same identifier twice, at any depth.
      {R"([{"id":1,"caption":"A"},{"id":1,"caption":"B"}])", "Duplicate menu item id 1"},
      {R"([{"id":1,"caption":"A","items":[{"id":2,"caption":"B"}]},{"id":2,"caption":"C"}])",
       "Duplicate menu item id 2"},
  };
  for (const auto& c : cases) {
    try {
      menus::readMenu(c.json);
      // Reached when readMenu returns without throwing. ADD_FAILURE records the row and lets the
      // loop go on to the next one.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const menus::MenuFormatError&) {
      // Rows with an empty error expect this type. If a row that names a message lands here, the
      // compare fails and shows the message that was due.
      EXPECT_STREQ("", c.error) << c.json;
    } catch (const menus::MenuItemError& e) {
      // The std::string makes this a compare of characters; two plain char pointers would be
      // compared by address.
      EXPECT_EQ(e.what(), std::string(c.error)) << c.json;
    }
  }
  // Nesting deeper than any message may is no menu either.
  EXPECT_THROW(menus::readMenu(std::string(100000, '[')), menus::MenuFormatError);
}

// readMenuUpdate applies nothing itself. It turns the list into steps in list order, each either a
// change to an existing id or a new item to append, and asks the given function which ids the menu
// already has.
TEST(MenuModel, UpdateChangesKnownItemsAndAppendsNewOnes) {
  const std::set<int> known{1, 2};
  const auto steps = menus::readMenuUpdate(
      R"([{"id":1,"caption":"New","enabled":false,"image":"a.png","items":[{"id":9,"caption":"ignored"}]},)"
      R"({"id":2,"caption":{},"enabled":"yes","image":""},{"caption":"no id"},)"
      R"({"id":3,"caption":"Added","items":[{"id":4,"caption":"Sub"}]},{"id":3,"caption":"Renamed"},)"
      R"({"id":5,"caption":""}])",
      [&](int id) { return known.count(id) != 0; });
  // Six elements go in and four steps come out: the one without an id and the new id 5 with an
  // empty caption give none. This is an ASSERT because the lines below index up to steps[3].
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_TRUE(steps[0].isChange);
  EXPECT_EQ(steps[0].change.caption, "New");
  // The fields of a change are optional, and an empty optional does not equal false, so this
  // proves that the member was read as well as its value.
  EXPECT_EQ(steps[0].change.enabled, false);
  EXPECT_EQ(steps[0].change.image, "a.png");
  // Members of the wrong type are left out of a change, without an error.
  EXPECT_TRUE(steps[1].isChange);
  // The image here is "", which is a text and not a wrong type, yet it is left out as well. An
  // update that gives an empty image therefore leaves the old one in place.
  EXPECT_FALSE(steps[1].change.caption || steps[1].change.enabled || steps[1].change.image);
  EXPECT_FALSE(steps[2].isChange);
  EXPECT_EQ(render({steps[2].item}), "3:Added{4:Sub}");
  // An identifier the same update added is changed, not added twice.
  EXPECT_TRUE(steps[3].isChange);
  // The known set holds 1 and 2 throughout, so the function passed in denies id 3 both times. The
  // reader itself has to remember the ids it has added.
  EXPECT_EQ(steps[3].change.id, 3);

  // A new item whose sub-item takes an identifier already in the menu.
  EXPECT_THROW(menus::readMenuUpdate(R"([{"id":7,"caption":"A","items":[{"id":1,"caption":"B"}]}])",
                                     [&](int id) { return known.count(id) != 0; }),
               menus::MenuItemError);
  // Every id counts as known here, so the first element is a valid change without fields. It is
  // the text "x" after it that refuses the whole update.
  EXPECT_THROW(menus::readMenuUpdate(R"([{"id":1},"x"])", [](int) { return true; }), menus::MenuItemError);
  EXPECT_THROW(menus::readMenuUpdate(R"({"id":1})", [](int) { return true; }), menus::MenuFormatError);
}

TEST(MenuModel, KeyTextFollowsTheCaptionsTab) {
  const struct {
    const char* caption;
    const char* key;
  } cases[] = {
      {"&Save\tCtrl+S", "Ctrl+S"}, {"Save", ""},         {"Save\t", ""},
      {"Save\t  F5  ", "F5"},      {"A\tCtrl+T\tx", "Ctrl+T\tx"}, {"\tCtrl+Q", "Ctrl+Q"},
  };
  // The first tab alone divides caption from key, so "A\tCtrl+T\tx" keeps its second tab in the
  // key. Blanks around the key are trimmed: "Save\t  F5  " gives F5.
  for (const auto& c : cases) EXPECT_EQ(menus::captionKeyText(c.caption), c.key) << c.caption;
}

TEST(MenuModel, RefusesKeyTextsThatAreNoKeys) {
  std::vector<std::string> asked;
  const menus::KeyCheck isKey = [&](std::string_view key) {
    // The view is copied into a string of its own, so the record stays valid after the text behind
    // the view is gone.
    asked.emplace_back(key);
    return key != "Ctrl+Nothing" && key != "\"quoted\"";
  };
  // Keys the check accepts, captions without one, and separators pass.
  EXPECT_EQ(render(menus::readMenu(R"([{"id":1,"caption":"&Save\tCtrl+S"},{"id":2,"caption":"Plain"},)"
                                   R"({"caption":"-"},{"id":3,"caption":"Empty\t"}])",
                                   {}, isKey)),
            "1:&Save\tCtrl+S,2:Plain,-,3:Empty\t");
  // The check was asked once for four items. "Plain" has no tab, "Empty\t" has an empty key and
  // the separator has none, and none of them may reach the check, which could refuse an empty key.
  EXPECT_EQ(asked, std::vector<std::string>{"Ctrl+S"});
  // The second row has its bad key in a sub-item, so the check must run at every depth. The key's
  // own quotes stand unescaped inside those of the message, hence two in a row on each side.
  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {R"([{"id":1,"caption":"A\tCtrl+Nothing"}])", "Menu item shortcut \"Ctrl+Nothing\" is not a key sequence"},
      {R"([{"id":1,"caption":"A","items":[{"id":2,"caption":"B\t\"quoted\""}]}])",
       "Menu item shortcut \"\"quoted\"\" is not a key sequence"},
  };
  for (const auto& c : bad) {
    try {
      menus::readMenu(c.json, {}, isKey);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const menus::MenuItemError& e) {
      EXPECT_EQ(e.what(), std::string(c.error)) << c.json;
    }
  }
  // An update's new caption is checked as a new item's is.
  EXPECT_THROW(menus::readMenuUpdate(R"([{"id":1,"caption":"A\tCtrl+Nothing"}])", [](int) { return true; }, isKey),
               menus::MenuItemError);
  // The key is checked but not cut off: the caption in the change still carries its tab and key
  // text.
  EXPECT_EQ(menus::readMenuUpdate(R"([{"id":1,"caption":"A\tF2"}])", [](int) { return true; }, isKey)[0].change.caption,
            "A\tF2");
}

// A menu as the commands see it, rendered as text.
class FakeMenu : public bridge::MenuTarget {
public:
  bool acceptsKey(std::string_view key) const override { return key != "Nope"; }
  // A lone separator counts as an entry here, while hasItem below does not see separators.
  bool hasEntries() const override { return !items.empty(); }
  bool hasItem(int id) const override { return find(items, id) != nullptr; }
  void clear() override { items.clear(); }
  // New items go to the end of the top level; an append has no way to name a parent.
  void append(const std::vector<MenuItemDef>& add) override { items.insert(items.end(), add.begin(), add.end()); }
  void change(const menus::MenuItemChange& c) override {
    MenuItemDef* item = find(items, c.id);
    // ASSERT_NE returns from this void function when the id is unknown, so the null pointer is not
    // dereferenced below.
    ASSERT_NE(item, nullptr);
    // An empty field leaves the item's value alone, so a change that holds just a caption keeps
    // the enabled state and the image.
    if (c.caption) item->caption = *c.caption;
    if (c.enabled) item->enabled = *c.enabled;
    if (c.image) item->image = *c.image;
  }
  void created() override { ++createdCount; }

  // Searches depth first and returns a pointer into the list itself, so the caller can edit in
  // place. The pointer is good until the vector that holds the item is changed. A separator is not
  // matched even if its id fits.
  static MenuItemDef* find(std::vector<MenuItemDef>& list, int id) {
    for (auto& i : list) {
      if (!i.separator && i.id == id) return &i;
      if (auto* sub = find(i.children, id)) return sub;
    }
    return nullptr;
  }
  static const MenuItemDef* find(const std::vector<MenuItemDef>& list, int id) {
    // The cast lets one search serve both forms. That search writes nothing, and the result is
    // const again on return.
    return find(const_cast<std::vector<MenuItemDef>&>(list), id);
  }

  std::vector<MenuItemDef> items;
  int createdCount = 0;
};

class MenuCommandsTest : public ::testing::Test {
protected:
  MenuCommandsTest() : h("/app/") {
    // The constructor body runs after all members are built, so both menus and the counter exist
    // when the commands are tied to them.
    bridge::registerMenuCommands(h.dispatcher, h.env, bar, tray, [this] { ++trayShown; });
  }
  std::string send(const std::string& type, nlohmann::ordered_json items) {
    nlohmann::ordered_json m{{"type", type}};
    // A null value leaves the member out of the message altogether, so the nullptr row below tests
    // missing items, not items set to JSON null.
    if (!items.is_null()) m["items"] = items;
    return h.send(m);
  }

  CommandHarness h;
  FakeMenu bar, tray;
  int trayShown = 0;
};

TEST_F(MenuCommandsTest, RepliesOfEachCommand) {
  const std::string good = R"([{"id":1,"caption":"File"}])";
  const struct {
    const char* type;
    nlohmann::ordered_json items;
    const char* reply;
  } cases[] = {
      {"web.appMenu.createMenu", nullptr, R"(window.cb(false, "Menu items are required");)"},
      {"web.appMenu.createMenu", "", R"(window.cb(false, "Menu items are required");)"},
      {"web.appMenu.createMenu", "{", R"(window.cb(false, "Invalid menu items format");)"},
      {"web.appMenu.createMenu", R"([{"id":1,"caption":"A"},{"id":1,"caption":"B"}])",
       R"(window.cb(false, "Duplicate menu item id 1");)"},
      // A real array instead of its text fails the text read.
      {"web.appMenu.createMenu", nlohmann::ordered_json::array(), R"(window.cb(false, "Member items is not a text");)"},
      {"web.appMenu.createMenu", good, R"(window.cb(true, "Menu created successfully");)"},
      {"web.appMenu.updateMenu", "", R"(window.cb(false, "Menu items are required");)"},
      {"web.appMenu.updateMenu", "[", R"(window.cb(false, "Invalid menu items format");)"},
      {"web.appMenu.updateMenu", good, R"(window.cb(true, "Menu updated successfully");)"},
      {"web.trayMenu.createMenu", "", R"(window.cb(false, "Tray menu items are required");)"},
      {"web.trayMenu.createMenu", "x", R"(window.cb(false, "Invalid tray menu items format");)"},
      {"web.trayMenu.createMenu", good, R"(window.cb(true, "Tray menu created successfully");)"},
      {"web.trayMenu.updateMenu", "", R"(window.cb(false, "Tray menu items are required");)"},
      {"web.trayMenu.updateMenu", "{}", R"(window.cb(false, "Invalid tray menu items format");)"},
      {"web.trayMenu.updateMenu", good, R"(window.cb(true, "Tray menu updated successfully");)"},
  };
  for (const auto& c : cases) {
    // Both menus are emptied so that rows do not depend on their order: an entry left in the bar
    // would turn a later createMenu into "Menu already exists". The good updates thus run on an
    // empty menu, where id 1 is appended.
    bar.items.clear();
    tray.items.clear();
    EXPECT_EQ(send(c.type, c.items), c.reply) << c.type << " " << c.items.dump();
  }
}

TEST_F(MenuCommandsTest, BarIsBuiltOnceThenUpdatedInPlace) {
  EXPECT_EQ(send("web.appMenu.createMenu", R"([{"id":1,"caption":"File","items":[{"id":2,"caption":"Open"}]},)"
                                           R"({"id":7,"caption":"-"}])"),
            R"(window.cb(true, "Menu created successfully");)");
  EXPECT_EQ(render(bar.items), "1:File{2:Open},-");
  EXPECT_EQ(send("web.appMenu.createMenu", R"([{"id":9,"caption":"Other"}])"),
            R"(window.cb(true, "Menu already exists");)");
  // The second create replied true, yet id 9 is absent: a bar that has entries keeps them and the
  // new list is dropped.
  EXPECT_EQ(render(bar.items), "1:File{2:Open},-");
  // 2 changes in place (sub-item too); 7 was a separator, so it is appended.
  EXPECT_EQ(send("web.appMenu.updateMenu", R"([{"id":2,"caption":"Open...","enabled":false},)"
                                           R"({"id":7,"caption":"Seven"}])"),
            R"(window.cb(true, "Menu updated successfully");)");
  EXPECT_EQ(render(bar.items), "1:File{2:Open...(off)},-,7:Seven");
  // A bad update changes nothing, not even the good elements before the bad one.
  EXPECT_EQ(send("web.appMenu.updateMenu", R"([{"id":1,"caption":"Changed"},{"id":8,"caption":"X",)"
                                           R"("items":[{"id":2,"caption":"dup"}]}])"),
            R"(window.cb(false, "Duplicate menu item id 2");)");
  // The change to id 1 was valid and came first. It does not show because the whole update is read
  // before its first step is applied.
  EXPECT_EQ(render(bar.items), "1:File{2:Open...(off)},-,7:Seven");
  EXPECT_TRUE(tray.items.empty());
}

TEST_F(MenuCommandsTest, KeyTheMenuCannotBindRefusesTheList) {
  EXPECT_EQ(send("web.appMenu.createMenu", R"([{"id":1,"caption":"A\tCtrl+A"},{"id":2,"caption":"B\tNope"}])"),
            R"(window.cb(false, "Menu item shortcut \"Nope\" is not a key sequence");)");
  // Item 1 has a key the menu accepts, but one bad key further on refuses the whole list.
  EXPECT_TRUE(bar.items.empty());
  EXPECT_EQ(send("web.trayMenu.createMenu", R"([{"id":1,"caption":"A\tCtrl+A"}])"),
            R"(window.cb(true, "Tray menu created successfully");)");
  EXPECT_EQ(send("web.trayMenu.updateMenu", R"([{"id":1,"caption":"A\tNope"}])"),
            R"(window.cb(false, "Menu item shortcut \"Nope\" is not a key sequence");)");
  EXPECT_EQ(render(tray.items), "1:A\tCtrl+A");
}

TEST_F(MenuCommandsTest, BadCreateLeavesNoHalfBuiltBar) {
  EXPECT_EQ(send("web.appMenu.createMenu", R"([{"id":1,"caption":"A"},{"id":2,"caption":"B"},{"id":1,"caption":"C"}])"),
            R"(window.cb(false, "Duplicate menu item id 1");)");
  EXPECT_TRUE(bar.items.empty());
  // So the page can try again.
  EXPECT_EQ(send("web.appMenu.createMenu", R"([{"id":1,"caption":"A"}])"),
            R"(window.cb(true, "Menu created successfully");)");
}

TEST_F(MenuCommandsTest, TrayMenuIsReplacedWhole) {
  send("web.trayMenu.createMenu", R"([{"id":1,"caption":"Show"},{"id":2,"caption":"Quit"}])");
  EXPECT_EQ(render(tray.items), "1:Show,2:Quit");
  EXPECT_EQ(tray.createdCount, 1);
  send("web.trayMenu.createMenu", R"([{"id":2,"caption":"Exit"}])");
  // A second create is no update: item 1 is gone, and id 2 may be used again because the old items
  // do not count as duplicates.
  EXPECT_EQ(render(tray.items), "2:Exit");
  // Items that cannot be read leave the tray menu empty.
  EXPECT_EQ(send("web.trayMenu.createMenu", "nope"), R"(window.cb(false, "Invalid tray menu items format");)");
  EXPECT_TRUE(tray.items.empty());
  // Two of the three creates succeeded. The failed one emptied the menu without calling created().
  EXPECT_EQ(tray.createdCount, 2);
  // The icon callback counts all three creates, the failed one included.
  EXPECT_EQ(trayShown, 3);
  EXPECT_TRUE(bar.items.empty());
}

TEST_F(MenuCommandsTest, WithoutCallbackOnlyTheTrayIconShows) {
  for (const char* type : {"web.appMenu.createMenu", "web.trayMenu.createMenu", "web.appMenu.updateMenu",
                           "web.trayMenu.updateMenu"})
    EXPECT_TRUE(h.sendAll(nlohmann::ordered_json{{"type", type}, {"callbackId", ""}, {"items", R"([{"id":1,"caption":"A"}])"}}
                              .dump())
                    .empty())
        << type;
  // An absent callbackId reads as empty too.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.trayMenu.createMenu","items":"[]"})").empty());
  EXPECT_TRUE(bar.items.empty());
  EXPECT_TRUE(tray.items.empty());
  // The tray's createMenu was sent twice, once in the loop and once after it. The bar's create and
  // both updates do not show the icon.
  EXPECT_EQ(trayShown, 2);
}

TEST(MenuClickScript, CallsThePageHandlerOnlyWhenDefined) {
  // Each level is tested before the next is read, since reading a member of an undefined object
  // would raise a script error in a page that defines no handlers. The id is inserted as a bare
  // number, sign included.
  EXPECT_EQ(bridge::menuClickScript("onAppMenuItemClick", 12),
            "if (window.web && window.web.events && window.web.events.onAppMenuItemClick) { "
            "window.web.events.onAppMenuItemClick(12); }");
  EXPECT_EQ(bridge::menuClickScript("onTrayMenuItemClick", -3),
            "if (window.web && window.web.events && window.web.events.onTrayMenuItemClick) { "
            "window.web.events.onTrayMenuItemClick(-3); }");
}

} // namespace
} // namespace brn::test
