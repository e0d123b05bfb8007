#include "components/theme/app_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QSignalSpy>
#include <QTest>

#include "components/theme/theme_colors.h"
#include "components/window/app_window.h"
#include "components/window/title_bar.h"
#include "support/screenshot.h"
#include "support/theme_platform.h"

namespace oskro {
namespace {

TEST(ThemeColors, AccentBrushIsLighterOnDarkAndDarkOnLight) {
  const AccentColor& teal = accentColors()[6];
  EXPECT_EQ(ThemeColors::forLook(Brightness::dark, teal).accentBrush, argb(teal.lighter));
  EXPECT_EQ(ThemeColors::forLook(Brightness::light, teal).accentBrush, argb(teal.dark));
  // Text on the accent keeps its contrast.
  EXPECT_EQ(ThemeColors::forLook(Brightness::dark, accentColors()[0]).onAccent, QColor(Qt::black));
  EXPECT_EQ(ThemeColors::forLook(Brightness::light, accentColors()[7]).onAccent, QColor(Qt::white));
  // The mid-light blue of the dark look (4CA0E0) reads far better in black than in white.
  EXPECT_EQ(ThemeColors::forLook(Brightness::dark, accentColors()[5]).onAccent, QColor(Qt::black));
  EXPECT_EQ(ThemeColors::forLook(Brightness::light, accentColors()[5]).onAccent, QColor(Qt::white));
  EXPECT_NEAR(relativeLuminance(Qt::white), 1.0, 1e-9);
  EXPECT_NEAR(relativeLuminance(Qt::black), 0.0, 1e-9);
}

// The window, title bar included, is drawn from the theme and follows its changes.
TEST(AppStyle, WindowFollowsTheThemeDarkAndLight) {
  test::ThemePlatformGuard platform;
  AppTheme theme;
  AppStyle style(theme);
  style.install();
  QSignalSpy applied(&style, &AppStyle::applied);
  AppWindow window;
  window.setCloseConfirmation([](QWidget*) { return true; });
  window.resize(720, 420);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (auto [mode, name] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"}}) {
    theme.setMode(mode);
    const ThemeColors colors = ThemeColors::forLook(mode == ThemeMode::dark ? Brightness::dark : Brightness::light,
                                                   theme.color());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), colors.window);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), colors.accentBrush);
    const QImage shot(test::saveScreenshot(&window, QStringLiteral("app_window_%1").arg(name)));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 16), colors.titleBar) << name;
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 10), colors.window) << name;
  }
  EXPECT_EQ(applied.count(), 2);
  theme.setColor(accentColors()[1]);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), argb(accentColors()[1].dark));
}

// Headings grow from the application font, which is sized in pixels; a point-based scale
// would turn its size of -1 into a negative one and Qt would ignore it.
TEST(AppStyle, ScaledFontKeepsItsUnit) {
  struct Case {
    QFont font;
    double factor;
    int pixels;
    double points;
  };
  QFont pixels;
  pixels.setPixelSize(13);
  QFont points;
  points.setPointSizeF(10);
  for (const Case& c : {Case{pixels, 1.8, 23, -1}, Case{pixels, 0.9, 12, -1}, Case{pixels, 0.01, 1, -1},
                        Case{points, 1.5, -1, 15}}) {
    const QFont f = AppStyle::scaled(c.font, c.factor);
    EXPECT_EQ(f.pixelSize(), c.pixels) << c.factor;
    EXPECT_DOUBLE_EQ(f.pointSizeF(), c.points) << c.factor;
  }
}

}  // namespace
}  // namespace oskro

namespace oskro {
namespace {

// Whether the style's focus frame leaves any visible pixel, drawn for a widget of a
// window of the given width.
bool focusFrameVisible(int windowWidth) {
  QWidget window;
  window.resize(windowWidth, 100);
  QStyleOptionFocusRect option;
  option.rect = QRect(0, 0, 40, 20);
  option.palette.setColor(QPalette::Highlight, Qt::red);
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    OskroStyle style;
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &window);
  }
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

TEST(AppStyle, FocusHighlightGlowsOnlyOnVeryWideWindows) {
  EXPECT_EQ(focusGlowFor(11519.0), 0.0);
  EXPECT_EQ(focusGlowFor(11520.0), 2.0);
  EXPECT_EQ(focusGlowFor(15360.0), 2.0);
  EXPECT_FALSE(focusFrameVisible(1920));
  EXPECT_TRUE(focusFrameVisible(11520));
}

}  // namespace
}  // namespace oskro
