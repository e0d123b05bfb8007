/*
 * Tests AppTheme against a fake platform installed by ThemePlatformGuard, which records each
 * window effect request and lets a test set the accent shades and brightness of the desktop.
 * Setters store a value and emit changed once. applyConfig and applyDefaults set many fields
 * behind one signal and post the window effect to the event loop, while setEffect sends it at
 * once. Config indices are clamped into the range of each enum, and an unset accent is read from
 * the desktop at every use.
 */
#include "core/preferences/app_theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "core/preferences/app_config.h"
#include "support/theme_platform.h"

namespace oskro {
namespace {

using platform::WindowEffectRequest;

// Runs what was posted for "after the next frame".
void runPosted() { QCoreApplication::processEvents(); }

// The guard is declared before the theme, so the fake platform exists when the theme is built and
// outlives it, since members are destroyed in reverse order. blue is entry 5 of the accent table.
class AppThemeTest : public ::testing::Test {
 protected:
  test::ThemePlatformGuard platform;
  AppTheme theme;
  const AccentColor& blue = accentColors()[5];
};

// A fresh theme starts dark, while a config index of 0 maps to system in the clamping table below.
// Constructing a theme and applying a default config therefore do not give the same mode.
TEST_F(AppThemeTest, StartsDarkCompactStickyWithoutEffectOnTheSystemAccent) {
  EXPECT_EQ(theme.mode(), ThemeMode::dark);
  EXPECT_EQ(theme.displayMode(), PaneDisplayMode::compact);
  EXPECT_EQ(theme.indicator(), NavigationIndicators::sticky);
  EXPECT_EQ(theme.windowEffect(), WindowEffect::disabled);
  EXPECT_EQ(theme.textDirection(), Qt::LeftToRight);
  EXPECT_EQ(theme.visualDensity(), VisualDensity::compact);
  EXPECT_FALSE(theme.chosenAccent());
  // With no chosen accent, the color comes from the desktop accent.
  EXPECT_EQ(theme.color(), AppTheme::systemAccentColor());
  EXPECT_EQ(theme.brightness(), Brightness::dark);
}

TEST_F(AppThemeTest, AccentTableAndEffectLists) {
  ASSERT_EQ(accentColors().size(), 8u);
  // There are eight accents, with Blue at index 5 to match the blue of the fixture.
  EXPECT_EQ(accentColorNames(), QStringList({"Yellow", "Orange", "Red", "Magenta", "Purple", "Blue", "Teal", "Green"}));
  EXPECT_EQ(accentColors()[0], (AccentColor{0xFFF9A825, 0xFFFBC02D, 0xFFFDD835, 0xFFFFEB3B, 0xFFFFEE58, 0xFFFFF176,
                                            0xFFFFF59D}));
  EXPECT_EQ(blue.normal, 0xFF0078D4u);
  EXPECT_EQ(accentColors()[7].lightest, 0xFF6AAD6Au);
  // windowsEffects has seven entries ending in tabbed, the macOS list has fifteen and the Linux
  // list two.
  EXPECT_EQ(AppTheme::windowsEffects().size(), 7u);
  EXPECT_EQ(AppTheme::windowsEffects().back(), WindowEffect::tabbed);
  EXPECT_EQ(AppTheme::linuxEffects(), (std::vector<WindowEffect>{WindowEffect::disabled, WindowEffect::transparent}));
  ASSERT_EQ(AppTheme::macosEffects().size(), 15u);
  EXPECT_EQ(AppTheme::macosEffects()[1], WindowEffect::titlebar);
  EXPECT_EQ(AppTheme::macosEffects().back(), WindowEffect::underPageBackground);
  EXPECT_EQ(platform::windowEffectName(WindowEffect::headerView), "headerView");
  EXPECT_EQ(paneDisplayModeName(PaneDisplayMode::automatic), "auto");
  EXPECT_EQ(gridThemeLabel(ZelvoGridTheme::zelvoNewGrid), "Zelvo New Grid");
}

TEST_F(AppThemeTest, EveryWriteNotifiesOnceAndApplyConfigOnceForAll) {
  // Every setter emits changed exactly once, so five writes give five signals. setWindowEffect
  // only stores its value, unlike setEffect below.
  QSignalSpy spy(&theme, &AppTheme::changed);
  theme.setMode(ThemeMode::light);
  theme.setDisplayMode(PaneDisplayMode::top);
  theme.setIndicator(NavigationIndicators::end);
  theme.setWindowEffect(WindowEffect::mica);
  theme.setColor(blue);
  EXPECT_EQ(spy.count(), 5);
  EXPECT_TRUE(platform.effects->requests.empty()) << "writing the effect does not touch the window";

  spy.clear();
  AppConfig config;
  config.themeModeIndex = 1;
  config.accentColorIndex = 3;
  // Two fields change here, but one signal is sent; applyDefaults likewise sends one.
  theme.applyConfig(config);
  EXPECT_EQ(spy.count(), 1);
  spy.clear();
  theme.applyDefaults();
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppThemeTest, ApplyConfigClampsEveryPosition) {
  struct Case {
    int themeMode, pane, indicator, effect, accent;
    ThemeMode wantMode;
    PaneDisplayMode wantPane;
    NavigationIndicators wantIndicator;
    WindowEffect wantEffect;
    std::optional<int> wantAccent;  // none: the system's
  };
  // Traced by position: theme mode 0, 1 and 2 map to system, light and dark, and -3 or 7 clamp to
  // the ends. Pane 0, 2, 3 and 4 map to top, compact, minimal and automatic. Indicators 0 and 1
  // are sticky and end. Effect 4 is acrylic, and 9 or 20 clamp to tabbed, the last Windows effect.
  // For the accent, only -1 means the system's, while -2 clamps to 0 and 12 to 7.
  const Case cases[] = {
      {0, 2, 0, 0, -1, ThemeMode::system, PaneDisplayMode::compact, NavigationIndicators::sticky,
       WindowEffect::disabled, std::nullopt},
      {7, 9, 5, 9, 12, ThemeMode::dark, PaneDisplayMode::automatic, NavigationIndicators::end, WindowEffect::tabbed, 7},
      {-3, -1, -1, -4, -2, ThemeMode::system, PaneDisplayMode::top, NavigationIndicators::sticky,
       WindowEffect::disabled, 0},
      {1, 3, 1, 4, 5, ThemeMode::light, PaneDisplayMode::minimal, NavigationIndicators::end, WindowEffect::acrylic, 5},
      {2, 4, 0, 20, 6, ThemeMode::dark, PaneDisplayMode::automatic, NavigationIndicators::sticky,
       WindowEffect::tabbed, 6},
  };
  for (const Case& c : cases) {
    AppConfig config;
    config.themeModeIndex = c.themeMode;
    config.paneDisplayModeIndex = c.pane;
    config.navigationIndicatorIndex = c.indicator;
    config.windowEffectIndex = c.effect;
    config.accentColorIndex = c.accent;
    theme.applyConfig(config);
    // The trace is set after applyConfig, so it labels only the expectations that follow.
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << " accent " << c.accent);
    EXPECT_EQ(theme.mode(), c.wantMode);
    EXPECT_EQ(theme.displayMode(), c.wantPane);
    EXPECT_EQ(theme.indicator(), c.wantIndicator);
    EXPECT_EQ(theme.windowEffect(), c.wantEffect);
    if (c.wantAccent)
      EXPECT_EQ(theme.chosenAccent(), accentColors()[*c.wantAccent]);
    else
      EXPECT_FALSE(theme.chosenAccent());
  }
}

TEST_F(AppThemeTest, UnsetAccentReadsTheSystemAccentAnewAtEveryUse) {
  AppConfig config;
  config.accentColorIndex = -1;
  theme.applyConfig(config);
  // Before any change, the fake desktop accent equals blue.normal.
  EXPECT_EQ(theme.color().normal, 0xFF0078D4u);
  // Changing the fake shades moves the result at once, so nothing is cached. darkest, left
  // unchanged, passes straight through as well.
  platform.appearance->shades.accent = 0xFF112233;
  platform.appearance->shades.lighter = 0xFF445566;
  EXPECT_EQ(theme.color().normal, 0xFF112233u);
  EXPECT_EQ(theme.color().lighter, 0xFF445566u);
  EXPECT_EQ(theme.color().darkest, platform.appearance->shades.darkest);

  // A swatch written by the settings screen for "System" is a snapshot.
  theme.setColor(AppTheme::systemAccentColor());
  // After setColor, color() returns the stored copy: the desktop change to 0xFF000001 leaves
  // normal at 0xFF112233.
  platform.appearance->shades.accent = 0xFF000001;
  EXPECT_EQ(theme.color().normal, 0xFF112233u);
}

TEST_F(AppThemeTest, SetEffectTintsSolidAndAcrylicOnly) {
  theme.setColor(blue);
  // The tint for acrylic and solid is blue.normal with its top byte 0xFF replaced by 0x0C, which
  // gives 0x0C0078D4. Mica, tabbed and disabled get no tint. The third field is true because a
  // fresh theme is dark.
  for (auto [effect, tint] : {std::pair{WindowEffect::acrylic, 0x0C0078D4u}, std::pair{WindowEffect::solid, 0x0C0078D4u},
                              std::pair{WindowEffect::mica, 0u}, std::pair{WindowEffect::tabbed, 0u},
                              std::pair{WindowEffect::disabled, 0u}}) {
    platform.effects->requests.clear();
    theme.setEffect(effect);
    ASSERT_EQ(platform.effects->requests.size(), 1u);
    EXPECT_EQ(platform.effects->requests[0], (WindowEffectRequest{effect, tint, true}))
        << platform::windowEffectName(effect).toStdString();
  }
}

// Light and dark decide the flag whatever the desktop says; only system follows the brightness of
// the desktop.
TEST_F(AppThemeTest, DarkFlagFollowsModeAndForSystemTheDesktop) {
  struct Case {
    ThemeMode mode;
    Brightness desktop;
    bool dark;
  };
  for (const Case c : {Case{ThemeMode::dark, Brightness::light, true}, Case{ThemeMode::light, Brightness::dark, false},
                       Case{ThemeMode::system, Brightness::dark, true},
                       Case{ThemeMode::system, Brightness::light, false}}) {
    platform.appearance->shade = c.desktop;
    theme.setMode(c.mode);
    // The requests are cleared after setMode, so the check sees exactly the request from
    // setEffect.
    platform.effects->requests.clear();
    theme.setEffect(WindowEffect::mica);
    ASSERT_EQ(platform.effects->requests.size(), 1u);
    EXPECT_EQ(platform.effects->requests[0].dark, c.dark) << themeModeName(c.mode).toStdString();
  }
}

TEST_F(AppThemeTest, ApplyShowsTheEffectAfterTheNextFrameAndDefaultsRestoreTheBuiltInLook) {
  AppConfig config;
  config.themeModeIndex = 1;
  config.paneDisplayModeIndex = 0;
  config.navigationIndicatorIndex = 1;
  config.windowEffectIndex = 4;
  config.accentColorIndex = 5;
  theme.applyConfig(config);
  // applyConfig posts the effect rather than sending it, so it reaches the platform only once
  // pending events run.
  EXPECT_TRUE(platform.effects->requests.empty()) << "not before the next frame";
  runPosted();
  ASSERT_EQ(platform.effects->requests.size(), 1u);
  // Index 4 gives acrylic and accent 5 gives the blue tint. Mode index 1 is light, so dark is
  // false.
  EXPECT_EQ(platform.effects->requests[0], (WindowEffectRequest{WindowEffect::acrylic, 0x0C0078D4u, false}));

  // applyDefaults resets every position to the starting look and posts a second request: disabled,
  // with no tint, and dark true since the mode returns to dark.
  theme.applyDefaults();
  EXPECT_EQ(theme.mode(), ThemeMode::dark);
  EXPECT_EQ(theme.displayMode(), PaneDisplayMode::compact);
  EXPECT_EQ(theme.indicator(), NavigationIndicators::sticky);
  EXPECT_EQ(theme.windowEffect(), WindowEffect::disabled);
  EXPECT_FALSE(theme.chosenAccent());
  runPosted();
  ASSERT_EQ(platform.effects->requests.size(), 2u);
  EXPECT_EQ(platform.effects->requests[1], (WindowEffectRequest{WindowEffect::disabled, 0u, true}));
}

// The title starts with a fixed name prefix and contains a dash. appTheme() returns the same
// instance on every call.
TEST(AppThemeTitle, NameVersionAndBuild) {
  EXPECT_TRUE(AppTheme::applicationTitle().startsWith("Zelvo Oskro: "));
  EXPECT_TRUE(AppTheme::applicationTitle().contains('-'));
  EXPECT_EQ(&appTheme(), &appTheme());
}

}  // namespace
}  // namespace oskro
