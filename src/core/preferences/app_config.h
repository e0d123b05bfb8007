#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace oskro {

// How the transmission status bar shows live values. Stored by member name.
enum class LiveDataDisplayMode { showAsGauge, showAsLabel, custom, hide };

// The member name ("showAsGauge", ...).
QString liveDataDisplayModeName(LiveDataDisplayMode mode);
// "LiveDataDisplayMode." followed by the member name.
QString toString(LiveDataDisplayMode mode);

// Key bindings of the map grid editor: hotkey id -> key combination, in order.
using HotkeyMap = std::vector<std::pair<QString, QString>>;

// The combination bound to `id`, if the map holds it.
std::optional<QString> hotkeyFor(const HotkeyMap& hotkeys, const QString& id);

// A stored settings value of the wrong type.
class AppConfigTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fields to replace in AppConfig::copyWith; every field left empty keeps its value.
struct AppConfigChanges {
  std::optional<bool> saveLogsToFile = std::nullopt;
  std::optional<bool> saveCandumpToFile = std::nullopt;
  std::optional<LiveDataDisplayMode> showLiveData = std::nullopt;
  std::optional<int> loggerRefreshRateHz = std::nullopt;
  std::optional<int> themeModeIndex = std::nullopt;
  std::optional<int> paneDisplayModeIndex = std::nullopt;
  std::optional<int> navigationIndicatorIndex = std::nullopt;
  std::optional<int> gridThemeIndex = std::nullopt;
  std::optional<int> accentColorIndex = std::nullopt;
  std::optional<int> windowEffectIndex = std::nullopt;
  std::optional<HotkeyMap> hotkeys = std::nullopt;
};

// The user's settings. Immutable; change it with copyWith.
struct AppConfig {
  bool saveLogsToFile = false;
  bool saveCandumpToFile = false;
  LiveDataDisplayMode showLiveData = LiveDataDisplayMode::showAsGauge;
  int loggerRefreshRateHz = 30;
  int themeModeIndex = 0;
  int paneDisplayModeIndex = 2;
  int navigationIndicatorIndex = 0;
  int gridThemeIndex = 0;
  int accentColorIndex = -1;
  int windowEffectIndex = 0;
  HotkeyMap hotkeys = defaultHotkeys();

  static HotkeyMap defaultHotkeys();
  // The refresh rates that are accepted; any other reads as 30.
  static bool isAcceptedRefreshRate(qint64 hz);

  // The stored form: the eleven fields in order, the mode by name, the hotkeys as an
  // object, and "savedAt" (now, in milliseconds since 1970-01-01 UTC).
  nlohmann::ordered_json toMap() const;
  // Reads a stored value. Anything but an object gives the defaults; a present value
  // of the wrong type throws AppConfigTypeError. "savedAt" is ignored.
  static AppConfig fromMap(const nlohmann::ordered_json& value);

  AppConfig copyWith(const AppConfigChanges& changes = {}) const;

  QString toString() const;
  bool operator==(const AppConfig&) const = default;
};

}  // namespace oskro
