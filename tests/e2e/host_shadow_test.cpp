// The shadow box as the settings make it, on Qt's offscreen platform: the
// values read when the shadow is on, the defaults for unreadable ones, and
// a shadow that is off.
#include "settings/ProjectItem.h"
#include "window/ShadowBox.h"
#include "window/WindowRules.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using brn::TProjectItem;
using brn::host::ApplyShadowSettings;
using brn::host::TShadowBox;

// The page's panel in a shown client area, with its shadow beside it.
struct ShadowedPanel {
  // Declared first so that it exists before the panel takes it as parent; as a QWidget parent it
  // also deletes the panel.
  QWidget client;
  QWidget* panel = new QWidget(&client);
  TShadowBox* shadow = nullptr;
  ShadowedPanel() {
    client.resize(400, 300);
    panel->setGeometry(30, 30, 340, 240);
    shadow = new TShadowBox(panel);
    // A child of a hidden window reports isVisible() as false, so the client has to be shown
    // before the tests look at visibility.
    client.show();
  }
};

TProjectItem settingsWithShadow(const char* useShadow) {
  TProjectItem s("App", "1.0", "{6F1C2A43-0000-4000-8000-000000000001}");
  s.UseShadow = useShadow;
  return s;
}

TEST(ShadowSettings, OnReadsColourOpacityOffsetsAndBlur) {
  ShadowedPanel w;
  TProjectItem s = settingsWithShadow("true");
  s.ShadowColor = "clRed";
  s.ShadowAlpha = "120";
  s.ShadowOffsetX = "-3";
  s.ShadowOffsetY = "7";
  s.ShadowBlur = "2";
  ApplyShadowSettings(*w.shadow, s);
  EXPECT_TRUE(w.shadow->isVisible());
  // The colour number holds red in its low byte, so clRed reads as 0x0000FF and not 0xFF0000.
  EXPECT_EQ(w.shadow->shadowColor(), 0x0000FFu);
  EXPECT_EQ(w.shadow->opacity(), 120);
  EXPECT_EQ(w.shadow->offsetX(), -3);
  EXPECT_EQ(w.shadow->offsetY(), 7);
  EXPECT_EQ(w.shadow->blur(), 2);
  EXPECT_EQ(w.shadow->geometry(), brn::host::ShadowBounds(w.panel->geometry(), -3, 7, 2));
}

TEST(ShadowSettings, UnreadableValuesTakeTheDefaultsAndAnUnreadableColourChangesNothing) {
  ShadowedPanel w;
  // Start from values unlike the defaults, so that 200, 10, 10 and 5 below can only come from
  // ApplyShadowSettings.
  w.shadow->setShadowColor(0x123456);
  w.shadow->setOpacity(1);
  w.shadow->setOffsets(0, 0);
  w.shadow->setBlur(0);
  // Upper case here and lower case in the test above: both turn the shadow on.
  TProjectItem s = settingsWithShadow("TRUE");
  s.ShadowColor = "not a colour";
  s.ShadowAlpha = "half";
  s.ShadowOffsetX = "";
  s.ShadowOffsetY = "ten";
  s.ShadowBlur = "";
  ApplyShadowSettings(*w.shadow, s);
  EXPECT_TRUE(w.shadow->isVisible());
  EXPECT_EQ(w.shadow->shadowColor(), 0x123456u);
  EXPECT_EQ(w.shadow->opacity(), 200);
  EXPECT_EQ(w.shadow->offsetX(), 10);
  EXPECT_EQ(w.shadow->offsetY(), 10);
  EXPECT_EQ(w.shadow->blur(), 5);
}

TEST(ShadowSettings, AnythingButTrueHidesTheShadowAndLeavesItsValues) {
  // "1" and "yes" count as off too. A new panel for each value keeps one pass from affecting the
  // next.
  for (const char* off : {"False", "", "1", "yes"}) {
    ShadowedPanel w;
    // 33 and 4 differ from the settings' 120 and -3 and from the defaults 200 and 10, so applying
    // either would show.
    w.shadow->setOpacity(33);
    w.shadow->setOffsets(4, 5);
    TProjectItem s = settingsWithShadow(off);
    s.ShadowAlpha = "120";
    s.ShadowOffsetX = "-3";
    ApplyShadowSettings(*w.shadow, s);
    EXPECT_FALSE(w.shadow->isVisible()) << off;
    EXPECT_EQ(w.shadow->opacity(), 33) << off;
    EXPECT_EQ(w.shadow->offsetX(), 4) << off;
  }
}

} // namespace
