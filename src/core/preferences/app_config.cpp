/*
 * Converts the user's settings between the AppConfig struct and an ordered JSON object, and
 * derives changed copies. toMap writes every field plus a save time. fromMap starts from the
 * defaults and overwrites only keys that are present and not null. It checks each value's JSON
 * type through the helpers below and throws AppConfigTypeError on a mismatch, while numbers out of
 * range are narrowed or clamped rather than rejected. copyWith and toString work on a finished
 * struct and touch no JSON.
 */
#include "core/preferences/app_config.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "core/base/timing.h"

namespace oskro {

namespace {

using Json = nlohmann::ordered_json;

// The candidates fromMap compares a stored mode name against; a name matching none of them leaves
// the default mode.
constexpr LiveDataDisplayMode kModes[] = {LiveDataDisplayMode::showAsGauge, LiveDataDisplayMode::showAsLabel,
                                          LiveDataDisplayMode::custom, LiveDataDisplayMode::hide};

// Used only in error messages: integers and reals are told apart here, since the library's own
// type name calls both "number".
const char* typeName(const Json& value) {
  if (value.is_number_integer()) return "an integer";
  if (value.is_number_float()) return "a real number";
  return value.type_name();
}

// Throws a message such as: AppConfig: "saveLogsToFile" holds an integer, expected a flag; callers
// never continue past this call.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value) {
  throw AppConfigTypeError(std::string("AppConfig: \"") + key + "\" holds " + typeName(value) + ", expected " +
                           expected);
}

// The value under `key` when it is present and not null.
const Json* present(const Json& map, const char* key) {
  const auto it = map.find(key);
  // A null value counts as absent, so a stored null keeps the field's default instead of raising a
  // type error.
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

// Reads an integer as signed 64-bit; unsigned values above the signed maximum, such as 2^64-1,
// saturate to 9223372036854775807 instead of wrapping negative.
qint64 int64Of(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : static_cast<qint64>(u);
  }
  return value.get<std::int64_t>();
}

// Empty when the key is absent or null; throws when the value is present but not an integer, so a
// real such as 30.0 is rejected even though it is whole.
std::optional<qint64> readInteger(const Json& map, const char* key) {
  const Json* value = present(map, key);
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) wrongType(key, "an integer", *value);
  return int64Of(*value);
}

// Narrows by clamping, so 5000000000 becomes 2147483647 and -5000000000 becomes -2147483648.
int toInt(qint64 v) {
  return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Absent or null gives the fallback; any integer is kept after narrowing, with no range check
// here.
int readIndex(const Json& map, const char* key, int fallback) {
  const auto v = readInteger(map, key);
  return v ? toInt(*v) : fallback;
}

// An absent or null flag reads as false, the same as AppConfig's default for both flag fields.
bool readFlag(const Json& map, const char* key) {
  const Json* value = present(map, key);
  if (!value) return false;
  if (!value->is_boolean()) wrongType(key, "a flag", *value);
  return value->get<bool>();
}

// The text form of a stored value, as a hotkey id or combination.
QString textForm(const Json& value) {
  // Strings come back without quotes, and arrays and objects are rendered recursively as [a, b]
  // and {k: v}; every other type falls back to its JSON text, so 5 gives "5" and true gives
  // "true".
  switch (value.type()) {
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
      QStringList parts;
      for (const auto& item : value) parts.append(textForm(item));
      return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case Json::value_t::object: {
      QStringList parts;
      for (const auto& [k, v] : value.items()) parts.append(QString::fromStdString(k) + QStringLiteral(": ") + textForm(v));
      return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    default:
      return QString::fromStdString(value.dump());
  }
}

}  // namespace

QString liveDataDisplayModeName(LiveDataDisplayMode mode) {
  switch (mode) {
    case LiveDataDisplayMode::showAsGauge:
      return QStringLiteral("showAsGauge");
    case LiveDataDisplayMode::showAsLabel:
      return QStringLiteral("showAsLabel");
    case LiveDataDisplayMode::custom:
      return QStringLiteral("custom");
    case LiveDataDisplayMode::hide:
      return QStringLiteral("hide");
  }
  // Reached only for values outside the four members, which read as the default mode's name.
  return QStringLiteral("showAsGauge");
}

QString toString(LiveDataDisplayMode mode) {
  return QStringLiteral("LiveDataDisplayMode.") + liveDataDisplayModeName(mode);
}

std::optional<QString> hotkeyFor(const HotkeyMap& hotkeys, const QString& id) {
  // Linear search in stored order; with duplicate ids the first binding wins.
  for (const auto& [key, combination] : hotkeys) {
    if (key == id) return combination;
  }
  return std::nullopt;
}

HotkeyMap AppConfig::defaultHotkeys() {
  return {
      {QStringLiteral("copy"), QStringLiteral("Ctrl + C")},
      {QStringLiteral("paste"), QStringLiteral("Ctrl + V")},
      {QStringLiteral("undo"), QStringLiteral("Ctrl + Z")},
      {QStringLiteral("redo"), QStringLiteral("Ctrl + Shift + Z")},
      {QStringLiteral("selectAll"), QStringLiteral("Ctrl + A")},
      {QStringLiteral("incSmall"), QStringLiteral("Ctrl + =")},
      {QStringLiteral("incNormal"), QStringLiteral("=")},
      {QStringLiteral("incBig"), QStringLiteral("Shift + =")},
      {QStringLiteral("decSmall"), QStringLiteral("Ctrl + -")},
      {QStringLiteral("decNormal"), QStringLiteral("-")},
      {QStringLiteral("decBig"), QStringLiteral("Shift + -")},
  };
}

// Exact matches only: 25 or 0 fail, and fromMap then stores 30.
bool AppConfig::isAcceptedRefreshRate(qint64 hz) { return hz == 10 || hz == 30 || hz == 50 || hz == 60; }

Json AppConfig::toMap() const {
  Json hotkeyMap = Json::object();
  // Each hotkey becomes a key of one JSON object; a repeated id overwrites the earlier combination
  // in place, so the object can hold fewer entries than the list.
  for (const auto& [id, combination] : hotkeys) hotkeyMap[id.toStdString()] = combination.toStdString();
  Json map = Json::object();
  map["saveLogsToFile"] = saveLogsToFile;
  map["saveCandumpToFile"] = saveCandumpToFile;
  // Stored by name, so the stored form does not depend on the enum's positions.
  map["showLiveData"] = liveDataDisplayModeName(showLiveData).toStdString();
  map["loggerRefreshRateHz"] = loggerRefreshRateHz;
  map["themeModeIndex"] = themeModeIndex;
  map["paneDisplayModeIndex"] = paneDisplayModeIndex;
  map["navigationIndicatorIndex"] = navigationIndicatorIndex;
  map["gridThemeIndex"] = gridThemeIndex;
  map["accentColorIndex"] = accentColorIndex;
  map["windowEffectIndex"] = windowEffectIndex;
  map["hotkeys"] = std::move(hotkeyMap);
  // Taken at each call, so two maps of the same config differ in this key; fromMap ignores it.
  map["savedAt"] = timing::now().toMSecsSinceEpoch();
  return map;
}

AppConfig AppConfig::fromMap(const Json& value) {
  AppConfig config;
  // Input that is not an object, such as null, an array or a number, gives the defaults without
  // throwing.
  if (!value.is_object()) return config;

  // A value that is not a string throws; a string naming no mode, such as "gauge", is ignored and
  // showAsGauge stays.
  if (const Json* mode = present(value, "showLiveData")) {
    if (!mode->is_string()) wrongType("showLiveData", "a text", *mode);
    const QString name = QString::fromStdString(mode->get<std::string>());
    for (const auto candidate : kModes) {
      if (liveDataDisplayModeName(candidate) == name) config.showLiveData = candidate;
    }
  }
  if (const auto hz = readInteger(value, "loggerRefreshRateHz")) {
    // An accepted rate is kept; any other integer, such as 45, stores 30; a missing key keeps the
    // default, also 30.
    config.loggerRefreshRateHz = isAcceptedRefreshRate(*hz) ? static_cast<int>(*hz) : 30;
  }
  config.saveLogsToFile = readFlag(value, "saveLogsToFile");
  config.saveCandumpToFile = readFlag(value, "saveCandumpToFile");
  // The fallbacks repeat AppConfig's member defaults; an index such as 99 or -5 is kept unclamped.
  config.themeModeIndex = readIndex(value, "themeModeIndex", 0);
  config.paneDisplayModeIndex = readIndex(value, "paneDisplayModeIndex", 2);
  config.navigationIndicatorIndex = readIndex(value, "navigationIndicatorIndex", 0);
  // Unlike the other indexes, the grid theme is clamped into 0..1 here: 7 stores 1 and -3 stores
  // 0.
  if (const auto grid = readInteger(value, "gridThemeIndex")) config.gridThemeIndex = static_cast<int>(std::clamp<qint64>(*grid, 0, 1));
  config.accentColorIndex = readIndex(value, "accentColorIndex", -1);
  config.windowEffectIndex = readIndex(value, "windowEffectIndex", 0);

  // Hotkeys raise no type errors. A missing, null or non-object value keeps the default bindings.
  // An object replaces them all, so an empty object leaves none, and combinations that are not
  // strings go through textForm.
  const auto hotkeys = value.find("hotkeys");
  if (hotkeys != value.end() && hotkeys->is_object()) {
    config.hotkeys.clear();
    for (const auto& [id, combination] : hotkeys->items()) {
      config.hotkeys.emplace_back(QString::fromStdString(id), textForm(combination));
    }
  }
  return config;
}

AppConfig AppConfig::copyWith(const AppConfigChanges& c) const {
  // Starts from a full copy and overwrites only the fields whose optional is set, so copyWith()
  // gives an equal config; values are taken as given, without fromMap's checks.
  AppConfig next = *this;
  if (c.saveLogsToFile) next.saveLogsToFile = *c.saveLogsToFile;
  if (c.saveCandumpToFile) next.saveCandumpToFile = *c.saveCandumpToFile;
  if (c.showLiveData) next.showLiveData = *c.showLiveData;
  if (c.loggerRefreshRateHz) next.loggerRefreshRateHz = *c.loggerRefreshRateHz;
  if (c.themeModeIndex) next.themeModeIndex = *c.themeModeIndex;
  if (c.paneDisplayModeIndex) next.paneDisplayModeIndex = *c.paneDisplayModeIndex;
  if (c.navigationIndicatorIndex) next.navigationIndicatorIndex = *c.navigationIndicatorIndex;
  if (c.gridThemeIndex) next.gridThemeIndex = *c.gridThemeIndex;
  if (c.accentColorIndex) next.accentColorIndex = *c.accentColorIndex;
  if (c.windowEffectIndex) next.windowEffectIndex = *c.windowEffectIndex;
  if (c.hotkeys) next.hotkeys = *c.hotkeys;
  return next;
}

QString AppConfig::toString() const {
  QStringList keys;
  for (const auto& [id, combination] : hotkeys) keys.append(id + QStringLiteral(": ") + combination);
  // Each chained arg fills the lowest remaining placeholder, so the three strings take %1 to %3
  // and the following calls take %4 to %11 in order.
  return QStringLiteral(
             "AppConfig(saveLogsToFile: %1, saveCandumpToFile: %2, showLiveData: %3, loggerRefreshRateHz: %4, "
             "themeModeIndex: %5, paneDisplayModeIndex: %6, navigationIndicatorIndex: %7, gridThemeIndex: %8, "
             "accentColorIndex: %9, windowEffectIndex: %10, hotkeys: {%11})")
      .arg(saveLogsToFile ? "true" : "false", saveCandumpToFile ? "true" : "false", oskro::toString(showLiveData))
      .arg(loggerRefreshRateHz)
      .arg(themeModeIndex)
      .arg(paneDisplayModeIndex)
      .arg(navigationIndicatorIndex)
      .arg(gridThemeIndex)
      .arg(accentColorIndex)
      .arg(windowEffectIndex)
      .arg(keys.join(QStringLiteral(", ")));
}

}  // namespace oskro
