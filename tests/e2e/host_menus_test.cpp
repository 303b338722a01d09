// The Qt side of the page-built menus on the offscreen platform: the actions
// and sub-menus built from checked items, pictures from the store, clicks,
// changes in place and clearing.
#include "content/MemoryFileStore.h"
#include "menus/MenuModel.h"
#include "menus/PageMenus.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using brn::host::TMenuPictures;
using brn::host::TPageMenu;

std::string pngBytes() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class PageMenuTest : public ::testing::Test {
protected:
  PageMenuTest() : pictures(&store, QStringLiteral("/nonexistent/")) {
    store.add("img\\open.png", pngBytes());
    store.add("img\\broken.png", std::string("\xff\xfe not a picture"));
  }

  brn::MemoryFileStore store;
  TMenuPictures pictures;
  QMenuBar bar;
  std::vector<int> clicks;
  int changes = 0;
};

TEST_F(PageMenuTest, BuildsClicksChangesAndClears) {
  TPageMenu menu(&bar, &pictures, [this](int id) { clicks.push_back(id); });
  menu.OnChanged = [this] { ++changes; };
  menu.append(brn::menus::readMenu(
      R"([{"id":1,"caption":"File","items":[{"id":10,"caption":"Open","image":"/img/open.png"},)"
      R"({"separator":true},{"id":11,"caption":"Quit","enabled":false,"image":"img/open.png"},)"
      R"({"id":12,"caption":"Broken","image":"/img/broken.png"},{"id":13,"caption":"Gone","image":"/img/none.png"}]},)"
      R"({"id":2,"caption":"Run","image":"/img/open.png"}])"));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(menu.hasEntries());

  ASSERT_EQ(bar.actions().size(), 2);
  QAction* file = bar.actions()[0];
  ASSERT_NE(file->menu(), nullptr);
  EXPECT_EQ(file->text(), "File");
  const auto items = file->menu()->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "Open");
  EXPECT_FALSE(items[0]->icon().isNull());
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_FALSE(items[2]->isEnabled());
  EXPECT_FALSE(items[2]->icon().isNull());
  // A picture that cannot be decoded leaves its path as the hint; a missing one nothing.
  EXPECT_TRUE(items[3]->icon().isNull());
  EXPECT_EQ(items[3]->toolTip(), "/img/broken.png");
  EXPECT_TRUE(items[4]->icon().isNull());
  EXPECT_EQ(items[4]->toolTip(), "Gone");
  // The bar's own entries keep their captions: a bar would draw the picture instead.
  EXPECT_TRUE(bar.actions()[1]->icon().isNull());
  menu.change({2, std::nullopt, std::nullopt, std::string("/img/open.png")});
  EXPECT_TRUE(bar.actions()[1]->icon().isNull());
  // Two paths of one stored picture: decoded once.
  EXPECT_EQ(pictures.DecodedCount(), 1u);

  items[0]->trigger();
  bar.actions()[1]->trigger();
  EXPECT_EQ(clicks, (std::vector<int>{10, 2}));

  menu.change({12, std::nullopt, std::nullopt, std::string("img/open.png")});
  EXPECT_FALSE(items[3]->icon().isNull());
  EXPECT_EQ(items[3]->toolTip(), "Broken");
  menu.change({1, std::string("Document"), std::nullopt, std::nullopt});
  menu.change({11, std::nullopt, true, std::nullopt});
  EXPECT_EQ(file->text(), "Document");
  EXPECT_TRUE(items[2]->isEnabled());
  EXPECT_TRUE(menu.hasItem(11));
  EXPECT_FALSE(menu.hasItem(99));

  QPointer<QMenu> sub = file->menu();
  menu.clear();
  EXPECT_TRUE(bar.actions().isEmpty());
  EXPECT_TRUE(sub.isNull());
  EXPECT_FALSE(menu.hasItem(10));
  EXPECT_FALSE(menu.hasEntries());
  // Built again after clearing.
  menu.append(brn::menus::readMenu(R"([{"id":10,"caption":"Again"}])"));
  ASSERT_EQ(bar.actions().size(), 1);
  bar.actions()[0]->trigger();
  EXPECT_EQ(clicks.back(), 10);
}

TEST_F(PageMenuTest, KeyTextsQtReadsAsKeysBecomeTheItemsKeys) {
  TPageMenu menu(&bar, &pictures, [this](int id) { clicks.push_back(id); });
  const struct {
    const char* text;
    bool key;
  } cases[] = {
      {"Ctrl+S", true},  {"ctrl+shift+s", true}, {"F5", true},        {"Alt+Left", true},
      {"Ctrl+K, Ctrl+C", true}, {"Del", true},   {"Ctrl+Nothing", false}, {"Hyper+S", false},
      {"not a key", false}, {"Ctrl+", false},    {"\"; rm -rf ~", false}, {"+++", false},
  };
  for (const auto& c : cases) EXPECT_EQ(menu.acceptsKey(c.text), c.key) << c.text;

  menu.append(brn::menus::readMenu(
      "[{\"id\":1,\"caption\":\"File\",\"items\":[{\"id\":2,\"caption\":\"&Save\\tCtrl+S\"}]},"
      "{\"id\":3,\"caption\":\"Run\\tF5\"},{\"id\":4,\"caption\":\"Sub\\tF6\",\"items\":[{\"id\":5,\"caption\":\"x\"}]}]"));
  QAction* save = menu.Item(2);
  ASSERT_NE(save, nullptr);
  // The menu shows the page's own text; the key is bound beside it.
  EXPECT_EQ(save->text(), "&Save\tCtrl+S");
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(menu.Item(3)->shortcut(), QKeySequence(Qt::Key_F5));
  // An item that opens a sub-menu takes no key.
  EXPECT_TRUE(menu.Item(4)->shortcut().isEmpty());
  // A new caption changes the key; one without a tab removes it.
  menu.change({2, std::string("Save\tCtrl+Shift+S"), std::nullopt, std::nullopt});
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  menu.change({3, std::string("Run"), std::nullopt, std::nullopt});
  EXPECT_TRUE(menu.Item(3)->shortcut().isEmpty());
}

} // namespace
