// The host's window-free rules: instance identity and the hand-over block,
// the start address, shadow colour, bounds and blur, fade-in, zoom, caption
// and browser switches.
#include "startup/EngineArguments.h"
#include "startup/InstanceName.h"
#include "window/GBlur.h"
#include "window/WindowRules.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <optional>

using namespace brn::host;

TEST(InstanceName, PathHashRotatesAndXorsUtf16Units) {
  EXPECT_EQ(PathHash(QStringLiteral("A")), 0x00000041u);
  EXPECT_EQ(PathHash(QStringLiteral("AB")), 0x00000862u);
  // Case matters, and a character outside the BMP counts as two code units.
  EXPECT_NE(PathHash(QStringLiteral("/opt/App")), PathHash(QStringLiteral("/opt/app")));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  ASSERT_EQ(emoji.size(), 2);
  uint32_t expected = 0;
  for (QChar c : emoji) expected = ((expected << 5) | (expected >> 27)) ^ c.unicode();
  EXPECT_EQ(PathHash(emoji), expected);
  // 32-bit rotation: bits leaving at the top come back at the bottom.
  EXPECT_EQ(PathHash(QString(8, QChar(u'\xFFFF'))), [] {
    uint32_t h = 0;
    for (int i = 0; i < 8; ++i) h = ((h << 5) | (h >> 27)) ^ 0xFFFFu;
    return h;
  }());
}

TEST(InstanceName, NameCarriesFileNameAndUpperCaseHash) {
  const QString path = QStringLiteral("/opt/tools/My App.bin");
  const QString name = InstanceNameForPath(path);
  EXPECT_EQ(name, QStringLiteral("{APP-My App.bin-%1}")
                      .arg(QStringLiteral("%1").arg(PathHash(path), 8, 16, QLatin1Char('0')).toUpper()));
  EXPECT_EQ(InstanceNameForPath(QStringLiteral("/a")), QStringLiteral("{APP-a-000005EE}").replace(
      QStringLiteral("000005EE"), QStringLiteral("%1").arg(PathHash(QStringLiteral("/a")), 8, 16, QLatin1Char('0')).toUpper()));
  // Copies in different folders do not share a name.
  EXPECT_NE(InstanceNameForPath(QStringLiteral("/one/app")), InstanceNameForPath(QStringLiteral("/two/app")));
}

TEST(InstanceName, SocketPathFitsAndKeepsTheHash) {
  const QString folder = QStringLiteral("/run/user/1000");
  const QString shortName = QStringLiteral("{APP-app-0000ABCD}");
  EXPECT_EQ(InstanceSocketPath(folder, shortName), folder + QLatin1Char('/') + shortName);

  const QString longName = QStringLiteral("{APP-") + QString(200, QLatin1Char('x')) + QStringLiteral("-0000ABCD}");
  const QString path = InstanceSocketPath(folder, longName);
  EXPECT_LE(path.toUtf8().size(), 107);
  EXPECT_TRUE(path.startsWith(folder + QStringLiteral("/{APP-x")));
  EXPECT_TRUE(path.endsWith(QStringLiteral("-0000ABCD}")));
  EXPECT_EQ(path, InstanceSocketPath(folder, longName));
}

TEST(InstanceName, ArgumentBlockLayout) {
  const QByteArray block = ArgumentBlock({QStringLiteral("a"), QStringLiteral("bc")});
  ASSERT_EQ(block.size(), 12); // 6 UTF-16 units
  const char expected[] = {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0};
  EXPECT_EQ(block, QByteArray(expected, 12));
  EXPECT_EQ(ArgumentBlock({}).size(), 2);

  const QStringList args{QStringLiteral("--STYLE"), QString(), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")};
  EXPECT_EQ(ParseArgumentBlock(ArgumentBlock(args)), args);
  EXPECT_TRUE(ParseArgumentBlock(ArgumentBlock({})).isEmpty());
}

TEST(InstanceName, MessagesSurviveSplitDeliveryAndRefuseHugeSizes) {
  const QByteArray wire = EncodeInstanceMessage(kMsgCopyData, kCopyDataMarker, ArgumentBlock({QStringLiteral("x")})) +
                          EncodeInstanceMessage(kMsgActivateInstance, 0, {});
  QByteArray buffer;
  InstanceMessage m;
  bool bad = false;
  std::vector<InstanceMessage> got;
  for (char c : wire) {
    buffer += c;
    while (DecodeInstanceMessage(buffer, m, bad)) got.push_back(m);
    ASSERT_FALSE(bad);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, kMsgCopyData);
  EXPECT_EQ(got[0].dwData, kCopyDataMarker);
  EXPECT_EQ(ParseArgumentBlock(got[0].data), QStringList{QStringLiteral("x")});
  EXPECT_EQ(got[1].msg, kMsgActivateInstance);
  EXPECT_TRUE(buffer.isEmpty());

  QByteArray huge = EncodeInstanceMessage(kMsgCopyData, 0, {});
  huge[8] = char(0xFF);
  huge[9] = char(0xFF);
  huge[10] = char(0xFF);
  huge[11] = char(0xFF);
  EXPECT_FALSE(DecodeInstanceMessage(huge, m, bad));
  EXPECT_TRUE(bad);
}

TEST(WindowRules, StartUrl) {
  struct Case {
    QStringList args;
    QString home, expected;
  };
  const Case cases[] = {
      {{}, QStringLiteral("index.html"), QStringLiteral("file:///index.html")},
      {{}, QStringLiteral("pages\\docs\\start.html"), QStringLiteral("file:///pages/docs/start.html")},
      {{}, QStringLiteral("web/app/main.html"), QStringLiteral("file:///web/app/main.html")},
      {{}, QStringLiteral("C:\\apps\\x\\index.html"), QStringLiteral("file:///index.html")},
      {{}, QStringLiteral("..\\x\\index.html"), QStringLiteral("file:///index.html")},
      {{}, QStringLiteral("HTTPS://example.org/app"), QStringLiteral("HTTPS://example.org/app")},
      {{}, QStringLiteral("ftp://files.example/"), QStringLiteral("ftp://files.example/")},
      {{"--STYLE", "Glow", "--URL", "https://x.example/"}, QStringLiteral("index.html"), QStringLiteral("https://x.example/")},
      {{"--STYLE-FILE", "/s.qss", "--URL", "file:///b.html"}, QStringLiteral("index.html"), QStringLiteral("file:///b.html")},
      {{"--STYLE", "Glow", "--URL", ""}, QStringLiteral("index.html"), QStringLiteral("file:///index.html")},
      {{"--URL", "https://x.example/"}, QStringLiteral("index.html"), QStringLiteral("file:///index.html")},
      {{"--style", "Glow", "--URL", "https://x.example/"}, QStringLiteral("index.html"), QStringLiteral("file:///index.html")},
      {{"--STYLE", "Glow", "--url", "https://x.example/"}, QStringLiteral("index.html"), QStringLiteral("file:///index.html")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartUrlFor(c.args, c.home), c.expected) << c.args.join(' ').toStdString() << " / " << c.home.toStdString();
}

TEST(WindowRules, StyleChoice) {
  EXPECT_EQ(StyleChoiceFor({}).kind, StyleChoice::Configured);
  EXPECT_EQ(StyleChoiceFor({"--STYLE"}).kind, StyleChoice::Configured);
  EXPECT_EQ(StyleChoiceFor({"--STYLE-FILE", ""}).kind, StyleChoice::None); // neither file nor configured style
  EXPECT_EQ(StyleChoiceFor({"--STYLE", ""}).kind, StyleChoice::None);
  const StyleChoice file = StyleChoiceFor({"--STYLE-FILE", "/x.qss", "--URL", "u"});
  EXPECT_EQ(file.kind, StyleChoice::File);
  EXPECT_EQ(file.value, QStringLiteral("/x.qss"));
  const StyleChoice builtIn = StyleChoiceFor({"--STYLE", "Glow"});
  EXPECT_EQ(builtIn.kind, StyleChoice::BuiltIn);
  EXPECT_EQ(builtIn.value, QStringLiteral("Glow")); // unchanged, not upper-cased
}

TEST(WindowRules, FoldersAndSafeNames) {
  const AppFolders f = AppFoldersFor(QStringLiteral("/opt/app/bin/tool"), QStringLiteral("/tmp"), QString(),
                                     QStringLiteral("/home/u"), QStringLiteral("{GUID}"));
  EXPECT_EQ(f.AppFolder, QStringLiteral("/opt/app/bin/"));
  EXPECT_EQ(f.TempFolder, QStringLiteral("/tmp/"));
  EXPECT_EQ(f.AppDataFolder, QStringLiteral("/home/u/.local/share/Quillacre/MordavineBuilder/{GUID}/"));
  EXPECT_EQ(f.BrowserDataFolder, f.AppDataFolder + QStringLiteral("EdgeCache/"));
  EXPECT_EQ(f.UserSettingsKey, QStringLiteral("Software\\Quillacre\\MordavineBuilder\\{GUID}"));
  EXPECT_EQ(AppFoldersFor(QStringLiteral("/a/b"), QStringLiteral("/t/"), QStringLiteral("/data"), QString(),
                          QStringLiteral("id")).AppDataFolder,
            QStringLiteral("/data/Quillacre/MordavineBuilder/id/"));

  EXPECT_TRUE(IsPlainFolderName(QStringLiteral("{170E2C8D-EA42-4A0F-A394-17861E7F70CD}")));
  for (const char* unsafe : {"", " ", "..", ".", "a/b", "../x", "a\\b", " id"})
    EXPECT_FALSE(IsPlainFolderName(QString::fromLatin1(unsafe))) << unsafe;
}

TEST(WindowRules, ShadowColourReadings) {
  struct Case {
    const char* text;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"clBlack", 0x000000},  {"clred", 0x0000FF},   {"$000C0C0C", 0x0C0C0C}, {"$FF", 0xFF},
      {"255", 255},           {"0x10", 0x10},        {"FF8800", 0xFF8800},    {"123456", 123456},
      {"00ff00", 0x00FF00},   {"not a colour", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadColor(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(WindowRules, ShadowBoundsAroundTarget) {
  EXPECT_EQ(ShadowBounds(QRect(30, 30, 100, 50), 10, 10, 5), QRect(26, 26, 128, 78));
  EXPECT_EQ(ShadowBounds(QRect(0, 0, 1, 1), -3, 4, 0), QRect(-7, 0, 9, 9));
}

TEST(WindowRules, FadeInIsCubicOverHalfASecond) {
  EXPECT_EQ(FadeInOpacity(0), 0);
  EXPECT_EQ(FadeInOpacity(250), 31); // trunc(0.125 x 255)
  EXPECT_EQ(FadeInOpacity(400), 130); // trunc(0.512 x 255)
  EXPECT_EQ(FadeInOpacity(499), 253);
  EXPECT_EQ(FadeInOpacity(500), 255);
  EXPECT_EQ(FadeInOpacity(100000), 255);
}

TEST(WindowRules, ZoomFactorClamped) {
  const QLocale c = QLocale::c();
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("7"), c), 5.0);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("0.05"), c), 0.1);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("abc"), c), 1.0);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QString(), c), 1.0);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("1.25"), c), 1.25);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("nan"), c), 1.0);
  // The user's locale first, the settings' own dot form as well.
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("1,5"), german), 1.5);
  EXPECT_DOUBLE_EQ(ZoomFactorFrom(QStringLiteral("2.0"), german), 2.0);
}

TEST(WindowRules, CaptionByTitleType) {
  EXPECT_EQ(CaptionForTitle("2", "Demo", "Home", "Demo"), QStringLiteral("Demo : Home"));
  EXPECT_EQ(CaptionForTitle("1", "Demo", "Home", "Demo"), QStringLiteral("Home"));
  EXPECT_EQ(CaptionForTitle("0", "Demo", "Home", "Current"), QStringLiteral("Current"));
  EXPECT_EQ(CaptionForTitle(" 2", "Demo", "Home", "Current"), QStringLiteral("Current"));
}

TEST(WindowRules, BrowserSwitches) {
  EXPECT_EQ(BrowserArgumentsFor("True", "TRUE", "--lang=de"),
            QStringLiteral("--autoplay-policy=no-user-gesture-required --disable-web-security --lang=de"));
  EXPECT_EQ(BrowserArgumentsFor("False", "yes", ""), QString());
  EXPECT_EQ(BrowserArgumentsFor("", "true", ""), QStringLiteral("--disable-web-security"));
  EXPECT_EQ(ColorSchemeSwitches("Dark"), QStringList{QStringLiteral("--force-dark-mode")});
  EXPECT_FALSE(ColorSchemeSwitches("Light").isEmpty());
  EXPECT_TRUE(ColorSchemeSwitches("dark").isEmpty()); // exact comparison
  EXPECT_TRUE(ColorSchemeSwitches("Auto").isEmpty());
}

TEST(GBlur, KernelIsNormalisedSymmetricAndTrimmed) {
  for (double r : {0.5, 1.0, 5.0, 20.0}) {
    const BlurKernel k = MakeGaussianKernel(r);
    ASSERT_EQ(k.weights.size(), size_t(2 * k.halfWidth + 1));
    double sum = 0;
    for (double w : k.weights) sum += w;
    EXPECT_NEAR(sum, 1.0, 1e-12) << r;
    for (int j = 1; j <= k.halfWidth; ++j) EXPECT_DOUBLE_EQ(k.at(j), k.at(-j));
    EXPECT_GE(k.halfWidth, 1);
    EXPECT_LE(k.halfWidth, 100);
  }
  // Wider blur, wider kernel; a radius of 5 keeps roughly three radii.
  EXPECT_LT(MakeGaussianKernel(1.0).halfWidth, MakeGaussianKernel(5.0).halfWidth);
  const int k5 = MakeGaussianKernel(5.0).halfWidth;
  EXPECT_GE(k5, 12);
  EXPECT_LE(k5, 18);
}

TEST(GBlur, RefusesOtherFormatsAndKeepsFlatAreas) {
  QImage argb(4, 4, QImage::Format_ARGB32);
  try {
    GBlur(argb, 2);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GBlur only works for 24-bit bitmaps");
  }
  for (int value : {0, 128, 255}) {
    QImage flat(9, 5, QImage::Format_RGB888);
    flat.fill(QColor(value, value, value));
    GBlur(flat, 5);
    for (int y = 0; y < flat.height(); ++y)
      for (int x = 0; x < flat.width(); ++x) ASSERT_EQ(qRed(flat.pixel(x, y)), value) << x << "," << y;
  }
}

TEST(GBlur, SpreadsAPointSymmetricallyWithEdgesRepeated) {
  QImage img(21, 21, QImage::Format_RGB888);
  img.fill(Qt::black);
  img.setPixelColor(10, 10, Qt::white);
  GBlur(img, 2);
  EXPECT_LT(qRed(img.pixel(10, 10)), 255);
  EXPECT_GT(qRed(img.pixel(10, 10)), qRed(img.pixel(11, 10)));
  EXPECT_EQ(img.pixel(9, 10), img.pixel(11, 10));
  EXPECT_EQ(img.pixel(10, 8), img.pixel(8, 10));
  EXPECT_EQ(qRed(img.pixel(0, 0)), 0);

  // A bright edge stays bright: outside pixels repeat the edge, not black.
  QImage edge(10, 1, QImage::Format_RGB888);
  edge.fill(Qt::black);
  edge.setPixelColor(0, 0, Qt::white);
  GBlur(edge, 1);
  EXPECT_GT(qRed(edge.pixel(0, 0)), 127);
}

TEST(GBlur, ShadowPictureAlphaAndColour) {
  const uint32_t bgr = 0x00336699; // red 0x99, green 0x66, blue 0x33
  const QImage shadow = ShadowImage(QSize(80, 60), 5, bgr);
  ASSERT_EQ(shadow.format(), QImage::Format_ARGB32_Premultiplied);
  const QRgb corner = shadow.pixel(0, 0);
  const QRgb centre = shadow.pixel(40, 30);
  EXPECT_EQ(qAlpha(corner), 0);
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_EQ(qRed(centre), 0x99);
  EXPECT_EQ(qGreen(centre), 0x66);
  EXPECT_EQ(qBlue(centre), 0x33);
  // Half way through the soft edge the channels are premultiplied by alpha.
  const QRgb edge = shadow.pixel(14, 30);
  ASSERT_GT(qAlpha(edge), 0);
  ASSERT_LT(qAlpha(edge), 255);
  EXPECT_EQ(qRed(edge), 0x99 * qAlpha(edge) / 255);
  EXPECT_TRUE(ShadowImage(QSize(0, 10), 5, bgr).isNull());
}

// The engine's switches go on the program's command line after the marker.
TEST(EngineArguments, SwitchesFollowTheMarker) {
  const QStringList switches = brn::host::EngineSwitchesFor(
      QStringLiteral("TRUE"), QStringLiteral("true"), QStringLiteral("  --a=1\t--b  "), QStringLiteral("Dark"));
  EXPECT_EQ(switches, (QStringList{"--autoplay-policy=no-user-gesture-required", "--disable-web-security", "--a=1",
                                   "--b", "--force-dark-mode"}));
  EXPECT_TRUE(brn::host::EngineSwitchesFor({}, {}, {}, {}).isEmpty());

  const struct {
    QStringList given, switches, expected;
  } cases[] = {
      {{"app", "--debug"}, {"--x"}, {"app", "--debug", "--webEngineArgs", "--x"}},
      {{"app", "--webEngineArgs", "--mine"}, {"--x", "--y"}, {"app", "--webEngineArgs", "--mine", "--x", "--y"}},
      {{"app", "/CLOSE"}, {}, {"app", "/CLOSE"}},
  };
  for (const auto& c : cases) EXPECT_EQ(brn::host::WithEngineSwitches(c.given, c.switches), c.expected);
}

// Whoever starts the program may not open the engine's debugging port
// (it reads the decrypted pages) unless the application is in developer mode.
TEST(EngineArguments, OutsideSwitchesAndVariablesCountOnlyForDevelopers) {
  const QStringList given{"app", "doc.txt", "--webEngineArgs", "--remote-debugging-port=9222"};
  qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "9222");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9223");
  EXPECT_EQ(brn::host::WithoutOutsideEngineSwitches(given, true), given);
  EXPECT_TRUE(qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
  EXPECT_EQ(brn::host::WithoutOutsideEngineSwitches(given, false), (QStringList{"app", "doc.txt"}));
  EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
  EXPECT_EQ(brn::host::WithoutOutsideEngineSwitches({"app"}, false), QStringList{"app"});
}
