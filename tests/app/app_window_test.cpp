/*
 * Tests AppWindow in a real QApplication: that an actual font renders glyphs, that the window is
 * frameless with its title and a 500×600 minimum, that the title bar's close button closes only
 * after the confirmation agrees, that a screenshot has the window's size, and that double-clicking
 * the title bar maximizes while the middle button restores and changes its icon. Shown windows are
 * awaited with qWaitForWindowExposed before any click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "components/window/app_window.h"
#include "components/window/title_bar.h"
#include "support/screenshot.h"

using oskro::AppWindow;

TEST(Fonts, RealFontRendersGlyphs) {
  // Without a font package every glyph is an empty box and nothing warns.
  QFontMetrics metrics(QApplication::font());
  EXPECT_TRUE(metrics.inFont(QChar('A')));
  // 20 px is a low floor for eleven characters, far below any real font's width.
  EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("Zelvo Oskro")), 20);
}

TEST(AppWindow, FramelessWithTitleAndMinimumSize) {
  AppWindow window;
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.windowTitle(), "Zelvo Oskro");
  EXPECT_EQ(window.titleBar()->title(), "Zelvo Oskro");
  EXPECT_EQ(window.minimumSize(), QSize(500, 600));
}

// Each case uses a fresh window: "no" must leave it visible and skip the before-close hook, "yes"
// must close it and run the hook; the confirmation is asked exactly once either way.
TEST(AppWindow, CloseOnlyAfterConfirmation) {
  struct Case {
    bool answer;
    bool closes;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    AppWindow window;
    int asked = 0;
    bool hookRan = false;
    window.setCloseConfirmation([&](QWidget*) {
      ++asked;
      return c.answer;
    });
    window.setBeforeClose([&] { hookRan = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.isVisible(), !c.closes) << "answer " << c.answer;
    EXPECT_EQ(hookRan, c.closes);
  }
}

TEST(AppWindow, Screenshot) {
  AppWindow window;
  window.resize(900, 640);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString path = oskro::test::saveScreenshot(&window, "app_window");
  ASSERT_FALSE(path.isEmpty());
  QImage image(path);
  EXPECT_EQ(image.size(), QSize(900, 640));
  window.setCloseConfirmation([](QWidget*) { return true; });
}

TEST(AppWindow, TitleBarMaximizesAndRestoresAndItsButtonSaysWhich) {
  AppWindow window;
  window.resize(900, 640);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QToolButton* middle = window.titleBar()->maximizeButton();
  // Renders the icon at 16×16 with device ratio 1, so two states compare pixel by pixel.
  auto shown = [&] { return middle->icon().pixmap(QSize(16, 16), 1.0).toImage(); };
  const QImage maximizeIcon = shown();
  ASSERT_FALSE(maximizeIcon.isNull());
  // qWaitFor polls because the maximized state arrives through the window system rather than
  // during the click.
  QTest::mouseDClick(window.titleBar(), Qt::LeftButton, {}, QPoint(200, 10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
  EXPECT_NE(shown(), maximizeIcon);  // now it offers to restore
  // The same middle button now restores, and its icon must match the first image again.
  QTest::mouseClick(middle, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }));
  EXPECT_EQ(shown(), maximizeIcon);
  window.setCloseConfirmation([](QWidget*) { return true; });
}
