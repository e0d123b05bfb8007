/*
 * Drives the settings screen against a store fixture and an AppTheme. open waits for loading to
 * finish and then for the stored look to be applied. Tests find combos by object name and accent
 * blocks by position from -1 to 7. They change these and check three things: what the store saved,
 * what the theme holds, and which window effect requests the platform guard recorded. Every change
 * writes the whole record at once. A failed write leaves the new value shown and applied. A second
 * fixture builds the screen with its default constructor on the application's store and theme, and
 * a final test saves screenshots of each tab in both looks.
 */
#include "features/settings/presentation/settings_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <QTemporaryDir>

#include "components/controls/elided_label.h"
#include "components/controls/toggle_switch.h"
#include "components/theme/app_style.h"
#include "features/settings/presentation/hotkeys_settings_tab.h"
#include "features/settings/presentation/settings_test_support.h"
#include "features/settings/presentation/settings_widgets.h"
#include "core/platform/standard_folders.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/theme_platform.h"

namespace oskro {
namespace {

using test::SettingsStoreFixture;

class SettingsScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<Settings> open() {
    auto screen = std::make_unique<Settings>(store.storage(), &theme);
    // The wait is skipped when loading has already finished, since a spy created afterwards could
    // never see the signal and would time out.
    if (screen->isLoading()) {
      QSignalSpy loaded(screen.get(), &Settings::loaded);
      EXPECT_TRUE(loaded.wait(2000));
    }
    // The stored look is applied after the first frame.
    QSignalSpy applied(screen.get(), &Settings::themeAppliedToTheme);
    EXPECT_TRUE(applied.wait(2000));
    return screen;
  }
  static QComboBox* combo(Settings& s, const char* name) {
    auto* box = s.findChild<QComboBox*>(name);
    EXPECT_NE(box, nullptr) << name;
    return box;
  }
  static QString shown(Settings& s, const char* name) { return combo(s, name)->currentText(); }
  static SettingsColorBlock* block(Settings& s, int position) { return s.appearanceTab()->colorBlock(position); }
  static int selectedBlock(Settings& s) {
    // -99 lies outside the positions -1 to 7 and marks "none selected"; the EXPECT catches a
    // second selected block.
    int selected = -99;
    for (int p = -1; p < 8; ++p)
      if (block(s, p)->isSelected()) {
        EXPECT_EQ(selected, -99) << "more than one block selected";
        selected = p;
      }
    return selected;
  }

  // Members are built in declaration order, so the platform guard exists before the theme and
  // store and is destroyed after them.
  test::ThemePlatformGuard platform;
  AppTheme theme;
  SettingsStoreFixture store;
};

TEST_F(SettingsScreenTest, DefaultRecordShowsItsValuesOnThreeEqualTabs) {
  auto s = open();
  ASSERT_FALSE(s->isLoading());
  ASSERT_EQ(s->tabBar()->count(), 3);
  EXPECT_EQ(s->tabBar()->tabText(0), "General");
  EXPECT_EQ(s->tabBar()->tabText(1), "Hotkeys");
  EXPECT_EQ(s->tabBar()->tabText(2), "Appearance");
  EXPECT_EQ(s->tabIndex(), 0);
  s->resize(900, 700);
  s->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(s.get()));
  EXPECT_EQ(s->tabBar()->tabRect(0).width(), s->tabBar()->tabRect(2).width());
  // Three equal tabs must together span the bar, allowing 3 pixels for rounding.
  EXPECT_GE(s->tabBar()->tabRect(0).width() * 3, s->tabBar()->width() - 3);

  EXPECT_FALSE(s->generalTab()->saveLogsSwitch()->isChecked());
  EXPECT_FALSE(s->generalTab()->saveCandumpSwitch()->isChecked());
  EXPECT_EQ(shown(*s, "liveDataCombo"), "GAUGE");
  EXPECT_EQ(shown(*s, "refreshRateCombo"), "30 HZ");
  EXPECT_EQ(shown(*s, "themeModeCombo"), "SYSTEM");
  EXPECT_EQ(shown(*s, "paneDisplayModeCombo"), "COMPACT");
  EXPECT_EQ(shown(*s, "navigationIndicatorCombo"), "STICKY");
  EXPECT_EQ(shown(*s, "gridThemeCombo"), "ZELVO GRID");
  EXPECT_EQ(shown(*s, "windowEffectCombo"), "DISABLED");
  // -1 is the System block.
  EXPECT_EQ(selectedBlock(*s), -1);

  // Items are the labels in capitals, in list order.
  auto items = [&](const char* name) {
    QStringList list;
    for (int i = 0; i < combo(*s, name)->count(); ++i) list << combo(*s, name)->itemText(i);
    return list;
  };
  EXPECT_EQ(items("liveDataCombo"), QStringList({"GAUGE", "LABEL", "CUSTOM", "HIDDEN"}));
  EXPECT_EQ(items("refreshRateCombo"), QStringList({"10 HZ", "30 HZ", "50 HZ", "60 HZ"}));
  EXPECT_EQ(items("paneDisplayModeCombo"), QStringList({"TOP", "EXPANDED", "COMPACT", "MINIMAL", "AUTO"}));
  EXPECT_EQ(items("gridThemeCombo"), QStringList({"ZELVO GRID", "ZELVO NEW GRID"}));
  EXPECT_EQ(items("windowEffectCombo"),
            QStringList({"DISABLED", "SOLID", "TRANSPARENT", "AERO", "ACRYLIC", "MICA", "TABBED"}));
  EXPECT_EQ(combo(*s, "themeModeCombo")->placeholderText(), "Select");
}

TEST_F(SettingsScreenTest, RowsCarryTheirTitlesDescriptionsAndTooltips) {
  auto s = open();
  QStringList titles;
  QStringList descriptions;
  for (auto* row : s->findChildren<SettingsRowItem*>()) {
    titles << row->title();
    if (row->descriptionLabel()) descriptions << row->descriptionLabel()->text();
  }
  for (const char* t : {"SAVE LOGS TO FILE", "SAVE CANDUMP TO FILE", "DISPLAY MODE", "REFRESH RATE", "THEME MODE",
                        "NAVIGATION PANE DISPLAY MODE", "NAVIGATION INDICATOR", "GRID THEME", "WINDOW EFFECT"})
    EXPECT_TRUE(titles.contains(t)) << t;
  // Only four rows carry a description, and they appear in this order.
  EXPECT_EQ(descriptions, QStringList({"Enable/disable writing captured logs into files",
                                       "Writes CAN dump sessions to .candump files on supported platforms",
                                       "Controls TransmissionStatusBar mode (Gauges / Labels / Custom / Hide)",
                                       "How often live data is polled from the device"}));
  EXPECT_EQ(s->generalTab()->saveCandumpSwitch()->toolTip(), "Save incoming CAN dump traffic into .candump files.");
  QStringList sections;
  for (auto* title : s->findChildren<SettingsSectionTitle*>()) sections << title->text();
  sections.sort();
  EXPECT_EQ(sections, QStringList({"Accent Color", "Appearance", "Live Data", "Logging", "Map Tuning Table Hotkeys",
                                   "Window Transparency"}));
  QStringList notes;
  for (auto* d : s->findChildren<SettingsDescription*>()) notes << d->text();
  // The single note names the running platform, so this expectation holds only on Linux.
  EXPECT_EQ(notes, QStringList({"Running on linux"}));
  QStringList tips;
  for (int p = -1; p < 8; ++p) tips << block(*s, p)->toolTip();
  // Tooltips are listed in position order, from -1 (System) through 7.
  EXPECT_EQ(tips, QStringList({"System", "Yellow", "Orange", "Red", "Magenta", "Purple", "Blue", "Teal", "Green"}));
}

TEST_F(SettingsScreenTest, LoggingSwitchIsOnlyEnabledOnDesktopsCandumpAlways) {
  for (bool desktop : {true, false}) {
    // The desktop flag changes only whether the log switch is enabled; the candump switch is
    // enabled in both cases.
    GeneralSettingsTab tab(true, false, desktop, new QComboBox, new QComboBox, {}, {});
    EXPECT_EQ(tab.saveLogsSwitch()->isEnabled(), desktop);
    EXPECT_TRUE(tab.saveCandumpSwitch()->isEnabled());
    EXPECT_TRUE(tab.saveLogsSwitch()->isChecked());
  }
}

// The screen reads positions on its own terms, differently from AppTheme.applyConfig:
// any negative accent is System, and an effect outside the seven offered is disabled.
TEST_F(SettingsScreenTest, OutOfRangePositionsAreReadAsTheScreenDefinesThem) {
  // Worked through the screen: theme 7 shows DARK, accent -5 selects System, effect 12 shows
  // DISABLED, pane -3 shows TOP and indicator 4 shows END.
  store.stored.themeModeIndex = 7;
  store.stored.accentColorIndex = -5;
  store.stored.windowEffectIndex = 12;
  store.stored.paneDisplayModeIndex = -3;
  store.stored.navigationIndicatorIndex = 4;
  auto s = open();
  EXPECT_EQ(shown(*s, "themeModeCombo"), "DARK");
  EXPECT_EQ(shown(*s, "windowEffectCombo"), "DISABLED");
  EXPECT_EQ(shown(*s, "paneDisplayModeCombo"), "TOP");
  EXPECT_EQ(shown(*s, "navigationIndicatorCombo"), "END");
  EXPECT_EQ(selectedBlock(*s), -1);
  EXPECT_EQ(theme.mode(), ThemeMode::dark);
  EXPECT_EQ(theme.color(), AppTheme::systemAccentColor());
  EXPECT_EQ(theme.windowEffect(), WindowEffect::disabled);
  QCoreApplication::processEvents();
  // The effect request is only recorded once pending events have been processed.
  ASSERT_FALSE(platform.effects->requests.empty());
  EXPECT_EQ(platform.effects->requests.back().effect, WindowEffect::disabled);

  // The same kind of record through AppTheme.applyConfig: only -1 is System and the
  // effect is clamped into the seven.
  AppConfig record;
  record.accentColorIndex = -2;
  record.windowEffectIndex = 9;
  theme.applyConfig(record);
  // Through applyConfig, -2 is not System and gives the first color, and effect 9 is clamped to
  // tabbed.
  EXPECT_EQ(theme.color(), accentColors()[0]);
  EXPECT_EQ(theme.windowEffect(), WindowEffect::tabbed);
  // ... while the screen's readers give System and an effect that is not offered.
  EXPECT_EQ(Settings::accentFromIndex(-2), AppTheme::systemAccentColor());
  // The screen's reader maps values past the seven offered to other effects (9 to menu, 25 to
  // underPageBackground). The accent reader clamps 12 to the last color at position 7.
  EXPECT_EQ(Settings::windowEffectFromIndex(9), WindowEffect::menu);
  EXPECT_EQ(Settings::windowEffectFromIndex(25), WindowEffect::underPageBackground);
  EXPECT_EQ(Settings::accentFromIndex(12), accentColors()[7]);
}

TEST_F(SettingsScreenTest, EachChangeIsStoredAtOnceWithTheWholeRecord) {
  auto s = open();
  struct Step {
    const char* combo;
    int index;
    std::function<bool(const AppConfig&)> stored;
  };
  const Step steps[] = {
      {"refreshRateCombo", 2, [](const AppConfig& c) { return c.loggerRefreshRateHz == 50; }},
      {"liveDataCombo", 3, [](const AppConfig& c) { return c.showLiveData == LiveDataDisplayMode::hide; }},
      {"themeModeCombo", 1, [](const AppConfig& c) { return c.themeModeIndex == 1; }},
      {"paneDisplayModeCombo", 4, [](const AppConfig& c) { return c.paneDisplayModeIndex == 4; }},
      {"navigationIndicatorCombo", 1, [](const AppConfig& c) { return c.navigationIndicatorIndex == 1; }},
      {"gridThemeCombo", 1, [](const AppConfig& c) { return c.gridThemeIndex == 1; }},
      {"windowEffectCombo", 5, [](const AppConfig& c) { return c.windowEffectIndex == 5; }},
  };
  for (const Step& step : steps) {
    const std::size_t before = store.saves.size();
    combo(*s, step.combo)->setCurrentIndex(step.index);
    // Exactly one save per change: no batching and no skipped write.
    ASSERT_EQ(store.saves.size(), before + 1) << step.combo;
    EXPECT_TRUE(step.stored(store.saves.back())) << step.combo;
    // The saved record equals the screen's whole config, not just the changed field.
    EXPECT_EQ(store.saves.back(), s->config()) << step.combo;
  }
  // Every write holds all earlier changes.
  const AppConfig& last = store.saves.back();
  EXPECT_EQ(last.loggerRefreshRateHz, 50);
  EXPECT_EQ(last.themeModeIndex, 1);
  // Theme index 1 is light, pane 4 is automatic, indicator 1 is end and effect 5 is mica.
  EXPECT_EQ(theme.mode(), ThemeMode::light);
  EXPECT_EQ(theme.displayMode(), PaneDisplayMode::automatic);
  EXPECT_EQ(theme.indicator(), NavigationIndicators::end);
  EXPECT_EQ(theme.windowEffect(), WindowEffect::mica);
  platform.effects->requests.clear();
  QCoreApplication::processEvents();
  ASSERT_FALSE(platform.effects->requests.empty()) << "the chosen effect is shown after the next frame";
  EXPECT_EQ(platform.effects->requests.back().effect, WindowEffect::mica);
  // The request follows the light mode chosen above.
  EXPECT_FALSE(platform.effects->requests.back().dark);

  s->generalTab()->saveLogsSwitch()->click();
  s->generalTab()->saveCandumpSwitch()->click();
  EXPECT_TRUE(store.saves.back().saveLogsToFile);
  EXPECT_TRUE(store.saves.back().saveCandumpToFile);
}

TEST_F(SettingsScreenTest, AccentBlocksStoreTheirPositionAndSetTheTheme) {
  store.stored.accentColorIndex = 2;
  auto s = open();
  EXPECT_EQ(selectedBlock(*s), 2);
  EXPECT_EQ(theme.color(), accentColors()[2]);

  // Clicking a block both saves its position and sets the theme color before the click returns.
  QTest::mouseClick(block(*s, 6), Qt::LeftButton);
  EXPECT_EQ(store.saves.back().accentColorIndex, 6);
  EXPECT_EQ(theme.color(), accentColors()[6]);
  EXPECT_EQ(selectedBlock(*s), 6);

  QTest::mouseClick(block(*s, -1), Qt::LeftButton);
  EXPECT_EQ(store.saves.back().accentColorIndex, -1);
  EXPECT_EQ(selectedBlock(*s), -1);
  // The theme holds the system swatch as read at that moment.
  const AccentColor snapshot = AppTheme::systemAccentColor();
  // Changing the platform's accent afterwards must not change the swatch the theme already holds.
  platform.appearance->shades.accent = 0xFF123456;
  EXPECT_EQ(theme.chosenAccent(), snapshot);
}

TEST_F(SettingsScreenTest, ThemeModeChangeReappliesTheCurrentEffectWithTheNewBrightness) {
  store.stored.windowEffectIndex = 4;
  store.stored.accentColorIndex = 5;
  auto s = open();
  QCoreApplication::processEvents();
  platform.effects->requests.clear();
  combo(*s, "themeModeCombo")->setCurrentIndex(2);
  // The changed mode is not applied to the effect at once; a single request follows on the next
  // event pass.
  EXPECT_TRUE(platform.effects->requests.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(platform.effects->requests.size(), 1u);
  EXPECT_EQ(platform.effects->requests[0],
            (platform::WindowEffectRequest{WindowEffect::acrylic, 0x0C0078D4u, true}));
}

TEST_F(SettingsScreenTest, FailedWriteKeepsTheNewValueShownAndApplied) {
  store.failWrites = true;
  auto s = open();
  // The spy is created before the change because the save may finish before setCurrentIndex
  // returns.
  QSignalSpy finished(s.get(), &Settings::saveFinished);
  combo(*s, "themeModeCombo")->setCurrentIndex(1);
  if (finished.isEmpty()) {
    ASSERT_TRUE(finished.wait(2000));
  }
  // The first argument of saveFinished is false for a failed write.
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_EQ(shown(*s, "themeModeCombo"), "LIGHT");
  EXPECT_EQ(s->config().themeModeIndex, 1);
  EXPECT_EQ(theme.mode(), ThemeMode::light);
  // The store still holds the old value 0 while the screen and theme show 1.
  EXPECT_EQ(store.read().themeModeIndex, 0);
}

TEST_F(SettingsScreenTest, EveryOpeningReadsTheStoreAndAppliesTheStoredLookAgain) {
  store.stored.themeModeIndex = 1;
  store.stored.accentColorIndex = 7;
  {
    auto s = open();
    s->setTabIndex(2);
    EXPECT_EQ(s->tabIndex(), 2);
  }
  // applyDefaults puts the theme back to dark, so the light check below proves the reopened screen
  // applied the stored record again.
  theme.applyDefaults();  // as on disconnecting a unit
  EXPECT_EQ(theme.mode(), ThemeMode::dark);
  auto s = open();
  // The chosen tab is not kept across openings.
  EXPECT_EQ(s->tabIndex(), 0);
  EXPECT_EQ(theme.mode(), ThemeMode::light);
  EXPECT_EQ(theme.color(), accentColors()[7]);
}

TEST_F(SettingsScreenTest, WhileLoadingShowsTheHeaderAndARing) {
  // A store that has not answered yet.
  struct Pending {
    // The coroutine finishes only when the timer fires, so the screen stays in its loading state
    // until then.
    static QCoro::Task<AppConfig> until(QTimer* gate) {
      co_await qCoro(gate, &QTimer::timeout);
      co_return AppConfig{};
    }
  };
  QTimer gate;
  gate.setSingleShot(true);
  SettingsStorage storage{[g = &gate] { return Pending::until(g); }, {}};
  Settings s(storage, &theme);
  EXPECT_TRUE(s.isLoading());
  EXPECT_FALSE(s.isThemeApplied());
  QStringList labels;
  for (auto* l : s.findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Settings"));
  // The tab bar is only created once loading finishes.
  EXPECT_EQ(s.tabBar(), nullptr);
  QSignalSpy loaded(&s, &Settings::loaded);
  // A zero-length single shot fires on the next event loop pass, inside loaded.wait.
  gate.start(0);
  ASSERT_TRUE(loaded.wait(2000));
  EXPECT_FALSE(s.isLoading());
  EXPECT_TRUE(s.isThemeApplied());
}

// Screenshots of every tab in the dark and the light look.
// The screen as the application builds it: on the settings store and the application's theme.
class SettingsOnTheStoreTest : public ::testing::Test {
 protected:
  // The application theme is shared between tests, so each test resets it to defaults.
  void TearDown() override { appTheme().applyDefaults(); }
  static void waitShown(Settings& s) {
    // Skips the wait when the look is already applied, since a new spy could not see an earlier
    // signal.
    if (!s.isThemeApplied()) {
      QSignalSpy applied(&s, &Settings::themeAppliedToTheme);
      ASSERT_TRUE(applied.wait(2000));
    }
  }
  static void choose(Settings& s, const char* name, int index) {
    // The spy is created before the change, and the wait runs only if the save has not already
    // finished.
    QSignalSpy finished(&s, &Settings::saveFinished);
    auto* box = s.findChild<QComboBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    box->setCurrentIndex(index);
    if (finished.isEmpty()) {
      ASSERT_TRUE(finished.wait(2000));
    }
  }

  test::ThemePlatformGuard platform;
  SettingsStoreFixture store;
};

TEST_F(SettingsOnTheStoreTest, ShowsTheStoredRecordAndStoresEachChange) {
  store.stored = AppConfig{}.copyWith({.loggerRefreshRateHz = 50, .themeModeIndex = 7});
  store.prepare();

  Settings s;
  waitShown(s);
  // Theme index 7 shows DARK here, as in the out-of-range test.
  EXPECT_EQ(s.findChild<QComboBox*>("themeModeCombo")->currentText(), "DARK");
  EXPECT_EQ(s.findChild<QComboBox*>("refreshRateCombo")->currentText(), "50 HZ");
  // The default constructor applies the look to the application theme.
  EXPECT_EQ(appTheme().mode(), ThemeMode::dark);

  choose(s, "refreshRateCombo", 3);
  choose(s, "themeModeCombo", 1);
  const AppConfig stored = store.read();
  EXPECT_EQ(stored.loggerRefreshRateHz, 60);
  EXPECT_EQ(stored.themeModeIndex, 1);
  EXPECT_EQ(appTheme().mode(), ThemeMode::light);
}

TEST_F(SettingsOnTheStoreTest, WithoutStorageTheDefaultsShowAndChangesStayShownAndApplied) {
  // Storage not started: reading gives the default record, writing fails.
  store.failWrites = true;
  Settings s;
  waitShown(s);
  EXPECT_EQ(s.config(), AppConfig{});
  choose(s, "themeModeCombo", 1);
  EXPECT_EQ(s.findChild<QComboBox*>("themeModeCombo")->currentText(), "LIGHT");
  EXPECT_EQ(s.config().themeModeIndex, 1);
  EXPECT_EQ(appTheme().mode(), ThemeMode::light);
}

TEST(SettingsScreenshots, EveryTabDarkAndLight) {
  test::ThemePlatformGuard platform;
  AppStyle style(appTheme());
  style.install();
  for (auto [mode, name] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"}}) {
    SettingsStoreFixture store;
    store.stored.themeModeIndex = static_cast<int>(mode);
    // The dark shot uses the System accent and the light shot uses position 5.
    store.stored.accentColorIndex = mode == ThemeMode::dark ? -1 : 5;
    store.stored.hotkeys.erase(store.stored.hotkeys.begin() + 2);  // undo shows its default
    Settings s(store.storage());
    QSignalSpy applied(&s, &Settings::themeAppliedToTheme);
    ASSERT_TRUE(applied.wait(2000));
    s.resize(960, 760);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    const char* tabs[] = {"general", "hotkeys", "appearance"};
    for (int i = 0; i < 3; ++i) {
      s.setTabIndex(i);
      // Capture is started on redo so the hotkeys screenshot shows a row in its capturing state.
      if (i == 1) s.hotkeysTab()->startHotkeyCapture("redo");
      QCoreApplication::processEvents();
      EXPECT_FALSE(test::saveScreenshot(&s, QStringLiteral("settings_%1_%2").arg(tabs[i], name)).isEmpty());
    }
  }
  // Restores the shared application theme, since this test does not use the fixture's TearDown.
  appTheme().applyDefaults();
}

}  // namespace
}  // namespace oskro
