#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/preferences/app_config.h"
#include "core/preferences/app_theme.h"

class QComboBox;
class QStackedWidget;
class QTabBar;

namespace oskro {

class HotkeysSettingsTab;
class SettingsColorBlock;
class SettingsRowItem;
class ToggleSwitch;

// Where the settings screen reads and writes the settings record.
struct SettingsStorage {
  // The stored record; gives the default record on any failure.
  std::function<QCoro::Task<AppConfig>()> load;
  // Stores the record; may fail.
  std::function<QCoro::Task<>(AppConfig)> save;

  // The user's settings record in the application's settings store.
  static SettingsStorage appConfigStore();
};

// The General tab: logging switches and the live-data drop-downs.
class GeneralSettingsTab : public QWidget {
  Q_OBJECT
 public:
  GeneralSettingsTab(bool saveLogsToFile, bool saveCandumpToFile, bool isDesktop, QComboBox* liveDataCombo,
                     QComboBox* refreshRateCombo, std::function<void(bool)> onSaveLogsToggled,
                     std::function<void(bool)> onSaveCandumpToggled, QWidget* parent = nullptr);
  ToggleSwitch* saveLogsSwitch() const { return saveLogs_; }
  ToggleSwitch* saveCandumpSwitch() const { return saveCandump_; }
  void setValues(bool saveLogsToFile, bool saveCandumpToFile);

 private:
  ToggleSwitch* saveLogs_;
  ToggleSwitch* saveCandump_;
};

// The Appearance tab: the four appearance rows, the accent blocks and, where window
// effects are supported, the window-effect row.
class AppearanceSettingsTab : public QWidget {
  Q_OBJECT
 public:
  AppearanceSettingsTab(const std::vector<SettingsRowItem*>& appearanceRows, const AccentColor& currentAccent,
                        const QStringList& accentNames, bool windowEffectsSupported,
                        std::function<void(int)> onAccentChosen, SettingsRowItem* windowEffectRow,
                        QWidget* parent = nullptr);
  // The block of a position: -1 for System, 0 to 7 for the accent list.
  SettingsColorBlock* colorBlock(int position) const;
  void setCurrentAccent(const AccentColor& accent);

 private:
  std::vector<std::pair<int, SettingsColorBlock*>> blocks_;
};

// The settings screen: General, Hotkeys and Appearance. Every change is stored at once
// and appearance choices take effect on the theme at once.
class Settings : public QWidget {
  Q_OBJECT
 public:
  explicit Settings(SettingsStorage storage, AppTheme* theme = nullptr, QWidget* parent = nullptr);
  // The screen as the application shows it: on the settings store and the application's theme.
  explicit Settings(QWidget* parent = nullptr);

  const AppConfig& config() const { return config_; }
  bool isLoading() const { return loading_; }
  bool isThemeApplied() const { return themeApplied_; }
  int tabIndex() const { return tabIndex_; }
  void setTabIndex(int index);
  QTabBar* tabBar() const { return tabBar_; }
  HotkeysSettingsTab* hotkeysTab() const { return hotkeysTab_; }
  AppearanceSettingsTab* appearanceTab() const { return appearanceTab_; }
  GeneralSettingsTab* generalTab() const { return generalTab_; }

  // Reading the record's positions: each clamps into its list; any negative accent
  // position is the system's accent.
  static ThemeMode themeModeFromIndex(int index);
  static PaneDisplayMode paneModeFromIndex(int index);
  static NavigationIndicators indicatorFromIndex(int index);
  static ZelvoGridTheme gridThemeFromIndex(int index);
  static WindowEffect windowEffectFromIndex(int index);
  static AccentColor accentFromIndex(int index);

  // The live-data display labels and refresh rates offered.
  static QString liveDataLabel(LiveDataDisplayMode mode);
  static const std::vector<int>& refreshRates();

 signals:
  void loaded();
  // A commit's write has finished (stored or failed).
  void saveFinished(bool stored);
  void themeAppliedToTheme();

 private:
  QCoro::Task<> load();
  void commit(const AppConfig& record);
  void applyConfigToTheme(AppTheme& theme, const AppConfig& record);
  void buildTabs();
  void refreshControls();
  void afterNextFrame(std::function<void()> action);

  SettingsStorage storage_;
  AppTheme& theme_;
  AppConfig config_;
  bool loading_ = true;
  bool themeApplied_ = false;
  int tabIndex_ = 0;

  QStackedWidget* pages_;
  QTabBar* tabBar_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  GeneralSettingsTab* generalTab_ = nullptr;
  HotkeysSettingsTab* hotkeysTab_ = nullptr;
  AppearanceSettingsTab* appearanceTab_ = nullptr;
  std::vector<std::function<void()>> refreshers_;
};

}  // namespace oskro
