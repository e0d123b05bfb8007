/*
 * Tests the stored form of AppConfig: the defaults, the exact JSON written with its field order
 * and save time, how fromMap reads each field, and how copyWith merges changes. Reading forgives
 * absent, null or out-of-range values by falling back to defaults or clamping. It throws
 * AppConfigTypeError when a present value has the wrong JSON type. A non-object input gives the
 * defaults as a whole.
 */
#include "core/preferences/app_config.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "core/base/timing.h"

namespace oskro {
namespace {

using Json = nlohmann::ordered_json;

// The eleven hotkeys run from copy to decBig. An empty object, like each non-object value, reads
// as the full defaults.
TEST(AppConfigTest, AnythingButAMapGivesTheDefaults) {
  const AppConfig defaults;
  EXPECT_FALSE(defaults.saveLogsToFile);
  EXPECT_FALSE(defaults.saveCandumpToFile);
  EXPECT_EQ(defaults.showLiveData, LiveDataDisplayMode::showAsGauge);
  EXPECT_EQ(defaults.loggerRefreshRateHz, 30);
  EXPECT_EQ(defaults.themeModeIndex, 0);
  EXPECT_EQ(defaults.paneDisplayModeIndex, 2);
  EXPECT_EQ(defaults.navigationIndicatorIndex, 0);
  EXPECT_EQ(defaults.gridThemeIndex, 0);
  EXPECT_EQ(defaults.accentColorIndex, -1);
  EXPECT_EQ(defaults.windowEffectIndex, 0);
  ASSERT_EQ(defaults.hotkeys.size(), 11u);
  EXPECT_EQ(defaults.hotkeys.front(), std::make_pair(QString("copy"), QString("Ctrl + C")));
  EXPECT_EQ(defaults.hotkeys.back(), std::make_pair(QString("decBig"), QString("Shift + -")));
  for (const Json& value : {Json(), Json("text"), Json(5), Json::array({1, 2}), Json::object()}) {
    EXPECT_EQ(AppConfig::fromMap(value), defaults) << value.dump();
  }
}

TEST(AppConfigTest, StoredFormIsTheElevenFieldsInOrderPlusSavedAt) {
  // The wall clock is pinned so savedAt is fixed. It is then reset to nullptr so that later tests
  // see the real clock again.
  timing::setWallClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123), QTimeZone::utc()); });
  const Json map = AppConfig{}.toMap();
  timing::setWallClock(nullptr);
  // ordered_json keeps insertion order, so this string checks the field order as well. savedAt is
  // in milliseconds since the epoch, and its last three digits are the 123 ms of the pinned time.
  EXPECT_EQ(map.dump(),
            R"({"saveLogsToFile":false,"saveCandumpToFile":false,"showLiveData":"showAsGauge",)"
            R"("loggerRefreshRateHz":30,"themeModeIndex":0,"paneDisplayModeIndex":2,"navigationIndicatorIndex":0,)"
            R"("gridThemeIndex":0,"accentColorIndex":-1,"windowEffectIndex":0,"hotkeys":{"copy":"Ctrl + C",)"
            R"("paste":"Ctrl + V","undo":"Ctrl + Z","redo":"Ctrl + Shift + Z","selectAll":"Ctrl + A",)"
            R"("incSmall":"Ctrl + =","incNormal":"=","incBig":"Shift + =","decSmall":"Ctrl + -","decNormal":"-",)"
            R"("decBig":"Shift + -"},"savedAt":1709622489123})");
}

// expected lists only the fields that differ. copyWith applies them to the defaults, so an empty
// {} means the stored text reads as pure defaults.
struct ReadCase {
  const char* name;
  const char* stored;
  AppConfigChanges expected;  // applied to the defaults
};

// Traced rules: the refresh rate keeps 10 and 60 but reads 45 and an oversized number as 30, and
// the grid index clamps to 0..1. The live data mode needs its exact name, case included. Pane,
// accent and window effect indices keep any stored value, even 9 or -2. A stored hotkey map
// replaces the whole default map, so storing only copy leaves one entry.
TEST(AppConfigTest, ReadsEachFieldByItsRules) {
  const ReadCase cases[] = {
      {"pane and indicator missing", R"({"themeModeIndex": 1})", {.themeModeIndex = 1}},
      {"refresh 45 reads as 30", R"({"loggerRefreshRateHz": 45})", {}},
      {"refresh 60 stays", R"({"loggerRefreshRateHz": 60})", {.loggerRefreshRateHz = 60}},
      {"refresh 10 stays", R"({"loggerRefreshRateHz": 10})", {.loggerRefreshRateHz = 10}},
      {"refresh huge reads as 30", R"({"loggerRefreshRateHz": 4294967326})", {}},
      {"grid 7 clamps to 1", R"({"gridThemeIndex": 7})", {.gridThemeIndex = 1}},
      {"grid -3 clamps to 0", R"({"gridThemeIndex": -3})", {.gridThemeIndex = 0}},
      {"mode by exact name", R"({"showLiveData": "hide"})", {.showLiveData = LiveDataDisplayMode::hide}},
      {"mode in capitals", R"({"showLiveData": "HIDE"})", {}},
      {"mode unknown", R"({"showLiveData": "gauge"})", {}},
      {"nulls read as absent", R"({"themeModeIndex": null, "showLiveData": null, "saveLogsToFile": null})", {}},
      {"flags", R"({"saveLogsToFile": true, "saveCandumpToFile": true})",
       {.saveLogsToFile = true, .saveCandumpToFile = true}},
      {"indices kept as stored", R"({"paneDisplayModeIndex": 9, "accentColorIndex": 4, "windowEffectIndex": -2})",
       {.paneDisplayModeIndex = 9, .accentColorIndex = 4, .windowEffectIndex = -2}},
      {"only copy stored", R"({"hotkeys": {"copy": "Ctrl + K"}})", {.hotkeys = HotkeyMap{{"copy", "Ctrl + K"}}}},
      {"numeric hotkey reads as its digits", R"({"hotkeys": {"undo": 42, "redo": 1.5}})",
       {.hotkeys = HotkeyMap{{"undo", "42"}, {"redo", "1.5"}}}},
      {"hotkeys not a map", R"({"hotkeys": ["Ctrl + C"]})", {}},
      {"savedAt ignored", R"({"savedAt": "whenever"})", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppConfig::fromMap(Json::parse(c.stored)), AppConfig{}.copyWith(c.expected)) << c.name;
  }
}

// Each present value of the wrong type throws, even 30.0 for an integer or 1 for a flag. Hotkeys
// are the exception, where numbers are turned into their text.
TEST(AppConfigTest, APresentValueOfTheWrongTypeFails) {
  for (const char* stored : {R"({"themeModeIndex": "1"})", R"({"loggerRefreshRateHz": 30.0})",
                             R"({"saveLogsToFile": 1})", R"({"showLiveData": 2})", R"({"gridThemeIndex": false})",
                             R"({"accentColorIndex": [1]})", R"({"saveCandumpToFile": "true"})"}) {
    EXPECT_THROW(AppConfig::fromMap(Json::parse(stored)), AppConfigTypeError) << stored;
  }
}

// A round trip through toMap and fromMap restores every changed field, and copyWith with no
// changes returns an equal value. The hotkey map given here replaces the default one, so undo has
// no binding.
TEST(AppConfigTest, RoundTripAndCopyWith) {
  const AppConfig changed = AppConfig{}.copyWith({.saveCandumpToFile = true,
                                                  .showLiveData = LiveDataDisplayMode::custom,
                                                  .loggerRefreshRateHz = 50,
                                                  .gridThemeIndex = 1,
                                                  .accentColorIndex = 3,
                                                  .hotkeys = HotkeyMap{{"paste", "Alt + V"}, {"copy", "Alt + C"}}});
  EXPECT_EQ(AppConfig::fromMap(changed.toMap()), changed);
  EXPECT_EQ(changed.copyWith(), changed);
  EXPECT_FALSE(changed.saveLogsToFile);
  EXPECT_EQ(changed.paneDisplayModeIndex, 2);
  EXPECT_EQ(hotkeyFor(changed.hotkeys, "copy"), QString("Alt + C"));
  EXPECT_EQ(hotkeyFor(changed.hotkeys, "undo"), std::nullopt);
  // toString puts the enum type name before the value name.
  EXPECT_EQ(toString(LiveDataDisplayMode::showAsLabel), "LiveDataDisplayMode.showAsLabel");
}

}  // namespace
}  // namespace oskro
