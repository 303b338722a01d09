#pragma once
// The menus a page builds (the window's menu bar and the tray icon's menu)
// as Qt menus. The commands read and check the page's item lists
// (bridge/commands/MenuCommands.h); this turns the checked items into
// actions and sub-menus and raises a click into the page. A caption's key
// text (after a tab) becomes the item's key, raising the same click.
#include "bridge/commands/MenuCommands.h"
#include "menus/MenuImages.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace brn {
class MemoryFileStore;
}

namespace brn::host {

// The pictures of both menus: every picture decoded once, kept as an icon
// list that items refer to by index.
class TMenuPictures {
public:
  TMenuPictures(const MemoryFileStore* store, const QString& appFolder);
  // The picture for the page's path; a null icon when there is none. With
  // `failed` set, the picture was found but could not be read.
  QIcon Load(const QString& path, bool* failed = nullptr);
  std::size_t DecodedCount() const { return FPictures.decodedCount(); }

private:
  QVector<QIcon> FIcons; // the image list
  menus::MenuImages FPictures;
};

// One page-built menu. `root` is a QMenuBar or a QMenu; the items become
// its actions. `onClick` gets the identifier of the item chosen.
class TPageMenu : public bridge::MenuTarget {
public:
  TPageMenu(QWidget* root, TMenuPictures* pictures, std::function<void(int id)> onClick);
  ~TPageMenu() override;

  bool hasEntries() const override;
  bool hasItem(int id) const override { return FItems.count(id) != 0; }
  void clear() override;
  void append(const std::vector<menus::MenuItemDef>& items) override;
  void change(const menus::MenuItemChange& change) override;
  // A key text Qt reads as a key sequence of known keys ("Ctrl+S", "F5",
  // "Ctrl+K, Ctrl+C"), in the portable form.
  bool acceptsKey(std::string_view keyText) const override;

  QWidget* Root() const { return FRoot; }
  // The action of a built item (nullptr when there is none).
  QAction* Item(int id) const;
  // Called after each change to the menu's entries.
  std::function<void()> OnChanged;

private:
  QAction* Build(QWidget* parent, const menus::MenuItemDef& def);
  void SetPicture(QAction* action, const std::string& path);
  // The caption, with the key after its tab bound to the action while the
  // window has the focus (the menu shows the caption's own key text).
  static void SetCaption(QAction* action, const std::string& caption);

  QPointer<QWidget> FRoot;
  TMenuPictures* FPictureList;
  std::function<void(int)> FOnClick;
  std::map<int, QPointer<QAction>> FItems;
  std::vector<QPointer<QObject>> FTopLevel; // what append created at the top, freed by clear
};

} // namespace brn::host
