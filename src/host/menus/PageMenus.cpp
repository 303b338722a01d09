#include "menus/PageMenus.h"
#include "common/QtText.h"

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <stdexcept>

namespace brn::host {

namespace {

// The menus show pictures at this size.
constexpr int kPictureSize = 24;


QKeySequence KeyOf(std::string_view keyText) {
  return QKeySequence::fromString(QString::fromUtf8(keyText.data(), qsizetype(keyText.size())),
                                  QKeySequence::PortableText);
}

} // namespace

TMenuPictures::TMenuPictures(const MemoryFileStore* store, const QString& appFolder)
    : FPictures(store, appFolder.toStdString(), [this](const std::string& bytes) {
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())))
          throw std::runtime_error("not a picture this program can read");
        if (image.width() > kPictureSize * 4 || image.height() > kPictureSize * 4)
          image = image.scaled(kPictureSize * 4, kPictureSize * 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        FIcons.push_back(QIcon(QPixmap::fromImage(image)));
        return int(FIcons.size() - 1);
      }) {}

QIcon TMenuPictures::Load(const QString& path, bool* failed) {
  const auto result = FPictures.load(path.toStdString());
  if (failed) *failed = result.failed;
  if (result.index < 0 || result.index >= FIcons.size()) return {};
  return FIcons[result.index];
}

TPageMenu::TPageMenu(QWidget* root, TMenuPictures* pictures, std::function<void(int)> onClick)
    : FRoot(root), FPictureList(pictures), FOnClick(std::move(onClick)) {}

TPageMenu::~TPageMenu() = default;

bool TPageMenu::hasEntries() const { return FRoot && !FRoot->actions().isEmpty(); }

QAction* TPageMenu::Item(int id) const {
  auto it = FItems.find(id);
  return it == FItems.end() ? nullptr : it->second.data();
}

void TPageMenu::clear() {
  for (auto& object : FTopLevel) {
    if (!object) continue;
    if (auto* action = qobject_cast<QAction*>(object.data()); action && FRoot) FRoot->removeAction(action);
    delete object.data();
  }
  FTopLevel.clear();
  FItems.clear();
  if (OnChanged) OnChanged();
}

void TPageMenu::append(const std::vector<menus::MenuItemDef>& items) {
  if (!FRoot) return;
  for (const auto& def : items) {
    QAction* action = Build(FRoot, def);
    // A sub-menu goes with its menu object; a plain entry with its action.
    if (QMenu* sub = action->menu())
      FTopLevel.emplace_back(sub);
    else
      FTopLevel.emplace_back(action);
  }
  if (OnChanged) OnChanged();
}

QAction* TPageMenu::Build(QWidget* parent, const menus::MenuItemDef& def) {
  if (def.separator) {
    auto* separator = new QAction(parent);
    separator->setSeparator(true);
    parent->addAction(separator);
    return separator;
  }
  QAction* action = nullptr;
  if (!def.children.empty()) {
    // An item with sub-items opens a menu of its own.
    auto* sub = new QMenu(qs(def.caption), parent);
    sub->setToolTipsVisible(true);
    action = sub->menuAction();
    for (const auto& child : def.children) Build(sub, child);
  } else {
    action = new QAction(parent);
  }
  SetCaption(action, def.caption);
  action->setEnabled(def.enabled);
  const int id = def.id;
  QObject::connect(action, &QAction::triggered, action, [this, id] {
    if (FOnClick) FOnClick(id);
  });
  parent->addAction(action);
  SetPicture(action, def.image);
  FItems[id] = action;
  return action;
}

void TPageMenu::SetPicture(QAction* action, const std::string& path) {
  if (path.empty() || !FPictureList) return;
  // A menu bar draws an entry's picture instead of its caption: the bar's own
  // entries keep their captions, pictures show in the menus below them.
  if (qobject_cast<QMenuBar*>(FRoot.data()) && FRoot->actions().contains(action)) return;
  bool failed = false;
  const QIcon icon = FPictureList->Load(qs(path), &failed);
  if (!icon.isNull()) action->setIcon(icon);
  // A picture that was found but could not be read leaves its path as the
  // hint; a later good picture puts the usual hint (the caption) back.
  action->setToolTip(failed ? qs(path) : QString());
}

bool TPageMenu::acceptsKey(std::string_view keyText) const {
  const QKeySequence key = KeyOf(keyText);
  if (key.isEmpty()) return false;
  for (int i = 0; i < key.count(); ++i)
    if (key[i].key() == Qt::Key_unknown || key[i].key() == 0) return false;
  return true;
}

void TPageMenu::SetCaption(QAction* action, const std::string& caption) {
  action->setText(qs(caption));
  // An item with sub-items opens its menu; only plain items take a key.
  if (action->menu()) return;
  const std::string keyText = menus::captionKeyText(caption);
  action->setShortcut(keyText.empty() ? QKeySequence() : KeyOf(keyText));
}

void TPageMenu::change(const menus::MenuItemChange& change) {
  QAction* action = Item(change.id);
  if (!action) return;
  if (change.caption) SetCaption(action, *change.caption);
  if (change.enabled) action->setEnabled(*change.enabled);
  if (change.image) SetPicture(action, *change.image);
  if (OnChanged) OnChanged();
}

} // namespace brn::host
