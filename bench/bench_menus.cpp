// Page-built menus, measured in this one run: building a menu of 1,000
// entries from the page's JSON text (reading and checking the list, then the
// Qt actions and sub-menus with their click handlers) against building the
// same Qt menu directly in code with no JSON in between. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "BenchTiming.h"
#include "menus/MenuModel.h"
#include "menus/PageMenus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

using brn::bench::medianTime;

namespace {

// 40 top-level entries with 24 items each (every eighth a separator): 1,000 entries.
constexpr int kTop = 40;
constexpr int kPerMenu = 24;

std::string menuJson() {
  nlohmann::ordered_json top = nlohmann::ordered_json::array();
  int id = 1;
  for (int t = 0; t < kTop; ++t) {
    nlohmann::ordered_json sub = nlohmann::ordered_json::array();
    for (int i = 0; i < kPerMenu; ++i) {
      if (i % 8 == 7)
        sub.push_back({{"separator", true}});
      else
        sub.push_back({{"id", id++}, {"caption", "Item " + std::to_string(i)}, {"enabled", i % 5 != 0}});
    }
    top.push_back({{"id", id++}, {"caption", "Menu " + std::to_string(t)}, {"items", sub}});
  }
  return top.dump();
}

int clicks = 0;

// What a program would write by hand for the same menu.
void buildDirect(QMenuBar& bar) {
  int id = 1;
  for (int t = 0; t < kTop; ++t) {
    auto* menu = new QMenu(QStringLiteral("Menu %1").arg(t), &bar);
    for (int i = 0; i < kPerMenu; ++i) {
      if (i % 8 == 7) {
        menu->addSeparator();
        continue;
      }
      auto* action = new QAction(QStringLiteral("Item %1").arg(i), menu);
      action->setEnabled(i % 5 != 0);
      const int itemId = id++;
      QObject::connect(action, &QAction::triggered, action, [itemId] { clicks += itemId; });
      menu->addAction(action);
    }
    const int menuId = id++;
    QObject::connect(menu->menuAction(), &QAction::triggered, menu, [menuId] { clicks += menuId; });
    bar.addAction(menu->menuAction());
  }
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string json = menuJson();

  std::size_t entries = 0;
  const double fromJson = medianTime(9, [&] {
    QMenuBar bar;
    brn::host::TPageMenu menu(&bar, nullptr, [](int id) { clicks += id; });
    const auto items = brn::menus::readMenu(json);
    entries = brn::menus::countEntries(items);
    menu.append(items);
  });
  const double direct = medianTime(9, [&] {
    QMenuBar bar;
    buildDirect(bar);
  });
  const double readOnly = medianTime(9, [&] { entries = brn::menus::countEntries(brn::menus::readMenu(json)); });

  std::printf("menu of %zu entries (%zu bytes of JSON), each figure the median of 9 builds, "
              "creating and freeing the bar included:\n",
              entries, json.size());
  std::printf("  from the page's JSON  %8.2f ms\n", fromJson * 1e3);
  std::printf("  directly in Qt        %8.2f ms\n", direct * 1e3);
  std::printf("  reading the JSON only %8.2f ms\n", readOnly * 1e3);
  std::printf("  ratio JSON / direct   %8.2f\n", fromJson / direct);
  return 0;
}
