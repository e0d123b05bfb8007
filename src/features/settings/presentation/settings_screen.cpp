/*
 * Shows the settings screen: a loading page first, then, once the stored AppConfig has been read,
 * a card with General, Hotkeys and Appearance tabs. Every control writes through commit, which
 * replaces config_ with a changed copy, re-syncs all controls from it and starts an asynchronous
 * save of the whole record. Drop-downs come from makeCombo, which registers a refresher that reads
 * config_ and sets the box with signals blocked, so re-syncing never feeds back into commit. Theme
 * changes go to the AppTheme right away, and window effects are applied once more on a later
 * event-loop pass.
 */
#include "features/settings/presentation/settings_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/controls/flow_layout.h"
#include "components/controls/progress_ring.h"
#include "components/controls/toggle_switch.h"
#include "core/platform/platform.h"
#include "core/storage/app_config_store.h"
#include "features/settings/presentation/hotkeys_settings_tab.h"
#include "features/settings/presentation/settings_widgets.h"

namespace oskro {

namespace {

// Tabs that share the bar's width equally.
class EqualTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // Each tab asks for an equal share of the current width, at least 1 pixel: a 600-pixel bar with
  // three tabs gives 200 each.
  QSize tabSizeHint(int index) const override {
    QSize size = QTabBar::tabSizeHint(index);
    if (count() > 0) size.setWidth(std::max(1, width() / count()));
    return size;
  }
  QSize minimumTabSizeHint(int index) const override {
    QSize size = QTabBar::minimumTabSizeHint(index);
    // A fixed 40-pixel minimum lets tabs shrink below their text width when the bar is narrow.
    size.setWidth(40);
    return size;
  }
  void resizeEvent(QResizeEvent* event) override {
    QTabBar::resizeEvent(event);
    // Re-lays the tabs out at the new width.
    setIconSize(iconSize());
  }
};

// One drop-down over an ordered list of choices. Items show their label in capitals,
// the box shows "Select" while there is no current value, and a change to no value
// is not reported.
template <class T>
QComboBox* makeCombo(const QString& objectName, const std::vector<T>& values, std::function<QString(const T&)> label,
                     std::function<void(std::optional<T>)> onChanged, std::function<std::optional<T>()> current,
                     std::vector<std::function<void()>>& refreshers) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  // The placeholder shows only while the current index is -1.
  box->setPlaceholderText(QStringLiteral("Select"));
  box->setMinimumWidth(200);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const T& value : values) box->addItem(label(value).toUpper());
  // The refresher copies the values and the reader, so it stays usable after makeCombo returns; it
  // holds a raw pointer to the box.
  auto refresh = [box, values, current] {
    const std::optional<T> value = current();
    int index = -1;
    if (value) {
      // A current value that is not among the choices leaves the index at -1, showing "Select".
      const auto it = std::find(values.begin(), values.end(), *value);
      if (it != values.end()) index = static_cast<int>(it - values.begin());
    }
    // Blocking signals keeps a refresh from reporting the change and starting another commit.
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
  };
  // Run once now so the box opens on the stored value, then kept for refreshControls.
  refresh();
  refreshers.push_back(refresh);
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [values, onChanged](int index) {
    // Index -1 (no selection) and anything out of range are dropped, so onChanged only ever
    // receives a real choice.
    if (index < 0 || index >= static_cast<int>(values.size())) return;
    onChanged(values[static_cast<std::size_t>(index)]);
  });
  return box;
}

// The choices 0 .. count - 1 cast to the enum, in that order: enumValues<ThemeMode>(3) gives the
// values 0, 1 and 2.
template <class E>
std::vector<E> enumValues(int count) {
  std::vector<E> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<E>(i));
  return values;
}

}  // namespace

GeneralSettingsTab::GeneralSettingsTab(bool saveLogsToFile, bool saveCandumpToFile, bool isDesktop,
                                       QComboBox* liveDataCombo, QComboBox* refreshRateCombo,
                                       std::function<void(bool)> onSaveLogsToggled,
                                       std::function<void(bool)> onSaveCandumpToggled, QWidget* parent)
    : QWidget(parent), saveLogs_(new ToggleSwitch), saveCandump_(new ToggleSwitch) {
  setObjectName("generalSettingsTab");
  saveLogs_->setObjectName("saveLogsSwitch");
  saveCandump_->setObjectName("saveCandumpSwitch");
  // Saving logs can be switched only on desktop; elsewhere the switch still shows the stored
  // value.
  saveLogs_->setEnabled(isDesktop);
  saveCandump_->setToolTip(QStringLiteral("Save incoming CAN dump traffic into .candump files."));
  // Set before the handlers are connected, and with signals blocked, so the initial state is not
  // reported as a change.
  setValues(saveLogsToFile, saveCandumpToFile);
  connect(saveLogs_, &ToggleSwitch::toggled, this, [f = std::move(onSaveLogsToggled)](bool on) {
    if (f) f(on);
  });
  connect(saveCandump_, &ToggleSwitch::toggled, this, [f = std::move(onSaveCandumpToggled)](bool on) {
    if (f) f(on);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsTabContent({
      new SettingsSectionTitle(QStringLiteral("Logging")),
      new SettingsRowItem(QStringLiteral("Save logs to file"),
                          QStringLiteral("Enable/disable writing captured logs into files"), saveLogs_),
      new SettingsRowItem(QStringLiteral("Save candump to file"),
                          QStringLiteral("Writes CAN dump sessions to .candump files on supported platforms"),
                          saveCandump_),
      new SettingsSectionTitle(QStringLiteral("Live Data")),
      new SettingsRowItem(QStringLiteral("Display mode"),
                          QStringLiteral("Controls TransmissionStatusBar mode (Gauges / Labels / Custom / Hide)"),
                          liveDataCombo),
      new SettingsRowItem(QStringLiteral("Refresh rate"), QStringLiteral("How often live data is polled from the device"),
                          refreshRateCombo),
  }));
}

// Also used by refreshControls; the blocked signals keep the update from calling the toggle
// callbacks.
void GeneralSettingsTab::setValues(bool saveLogsToFile, bool saveCandumpToFile) {
  const QSignalBlocker a(saveLogs_);
  const QSignalBlocker b(saveCandump_);
  saveLogs_->setChecked(saveLogsToFile);
  saveCandump_->setChecked(saveCandumpToFile);
}

AppearanceSettingsTab::AppearanceSettingsTab(const std::vector<SettingsRowItem*>& appearanceRows,
                                             const AccentColor& currentAccent, const QStringList& accentNames,
                                             bool windowEffectsSupported, std::function<void(int)> onAccentChosen,
                                             SettingsRowItem* windowEffectRow, QWidget* parent)
    : QWidget(parent) {
  setObjectName("appearanceSettingsTab");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new SettingsTabContent;
  layout->addWidget(content);
  content->addItem(new SettingsSectionTitle(QStringLiteral("Appearance")));
  for (SettingsRowItem* row : appearanceRows) content->addItem(row);

  content->addItem(new SettingsSectionTitle(QStringLiteral("Accent Color")));
  auto* blocks = new QWidget;
  auto* flow = new FlowLayout(blocks, 8);
  flow->setContentsMargins(0, 4, 0, 4);
  // accentNames holds "System" first, then one name per palette colour, so the swatch at position
  // p takes name p + 1.
  const auto maxName = static_cast<int>(accentNames.size()) - 1;
  auto addBlock = [&](int position, const AccentColor& swatch) {
    auto* block = new SettingsColorBlock(swatch, swatch == currentAccent, [onAccentChosen, position] {
      if (onAccentChosen) onAccentChosen(position);
    });
    block->setObjectName(QStringLiteral("accentBlock_%1").arg(position));
    // Clamped so that any position maps into the list; with an empty list value() gives an empty
    // tooltip.
    block->setToolTip(accentNames.value(std::clamp(position + 1, 0, std::max(0, maxName))));
    flow->addWidget(block);
    blocks_.emplace_back(position, block);
  };
  // Position -1 is the system accent and palette colours take 0 upward; the position goes
  // unchanged to onAccentChosen.
  addBlock(-1, AppTheme::systemAccentColor());
  for (int i = 0; i < static_cast<int>(accentColors().size()); ++i) addBlock(i, accentColors()[i]);
  content->addItem(blocks);

  // Without window effects, the transparency section and its row are left out.
  if (windowEffectsSupported) {
    content->addItem(new SettingsSectionTitle(QStringLiteral("Window Transparency")));
    content->addItem(new SettingsDescription(QStringLiteral("Running on ") + platform::operatingSystemName()));
    if (windowEffectRow) content->addItem(windowEffectRow);
  }
}

SettingsColorBlock* AppearanceSettingsTab::colorBlock(int position) const {
  for (const auto& [p, block] : blocks_)
    if (p == position) return block;
  return nullptr;
}

void AppearanceSettingsTab::setCurrentAccent(const AccentColor& accent) {
  // Blocks are marked by colour equality, so several blocks show as selected when two swatches
  // have the same colour.
  for (const auto& [position, block] : blocks_) block->setSelected(block->swatch() == accent);
}

SettingsStorage SettingsStorage::appConfigStore() {
  return SettingsStorage{[] { return AppConfigStore::load(); },
                         [](AppConfig config) { return AppConfigStore::save(std::move(config)); }};
}

// Without a theme argument, the delegated constructor falls back to appTheme().
Settings::Settings(QWidget* parent) : Settings(SettingsStorage::appConfigStore(), nullptr, parent) {}

Settings::Settings(SettingsStorage storage, AppTheme* theme, QWidget* parent)
    : QWidget(parent), storage_(std::move(storage)), theme_(theme ? *theme : appTheme()), pages_(new QStackedWidget(this)) {
  setObjectName("settingsScreen");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);

  auto* loadingPage = new QWidget;
  loadingPage->setObjectName("settingsLoading");
  auto* loadingColumn = new QVBoxLayout(loadingPage);
  loadingColumn->setContentsMargins(24, 16, 24, 16);
  auto* header = new QLabel(QStringLiteral("Settings"));
  header->setProperty("role", "pageTitle");
  loadingColumn->addWidget(header);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new ProgressRing(32), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  // The loading page is the first page of pages_ and stays shown until buildTabs adds and selects
  // the tab page.
  pages_->addWidget(loadingPage);

  // Not awaited; the screen shows the loading page until load has built the tabs.
  load();
}

QCoro::Task<> Settings::load() {
  // After the await, only self tells whether the widget still exists.
  QPointer<Settings> self(this);
  AppConfig record;
  if (storage_.load) {
    try {
      record = co_await storage_.load();
    } catch (...) {
      record = AppConfig{};
    }
  }
  if (!self) co_return;
  config_ = record;
  loading_ = false;
  buildTabs();
  emit loaded();
  // Once per opening, after the first frame of the loaded screen.
  themeApplied_ = true;
  // The timer's context is this, so the theme update is dropped if the screen is destroyed first.
  afterNextFrame([this] {
    applyConfigToTheme(theme_, config_);
    emit themeAppliedToTheme();
  });
}

void Settings::afterNextFrame(std::function<void()> action) {
  // A zero-interval single shot runs the action on a later pass of the event loop, after the
  // current handler returns.
  QTimer::singleShot(0, this, std::move(action));
}

void Settings::setTabIndex(int index) {
  // Before the tabs are built there is no bar, so the call does nothing.
  if (!tabBar_) return;
  tabBar_->setCurrentIndex(index);
}

void Settings::buildTabs() {
  auto* card = new QFrame;
  card->setObjectName("settingsCard");
  card->setProperty("role", "panel");
  card->setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  tabBar_ = new EqualTabBar;
  tabBar_->setObjectName("settingsTabs");
  tabBar_->setExpanding(true);
  tabBar_->setDrawBase(false);
  tabBar_->setFocusPolicy(Qt::NoFocus);
  // The tab order must match the order in which pages are added to tabPages_, since currentChanged
  // uses the tab index as the page index.
  tabBar_->addTab(QStringLiteral("General"));
  tabBar_->addTab(QStringLiteral("Hotkeys"));
  tabBar_->addTab(QStringLiteral("Appearance"));
  column->addWidget(tabBar_);
  auto* divider = new QFrame;
  divider->setProperty("role", "divider");
  divider->setFixedHeight(1);
  column->addWidget(divider);
  tabPages_ = new QStackedWidget;
  column->addWidget(tabPages_, 1);

  // Read once; both the window-effect row and the extra effect pass after a theme-mode change
  // depend on it.
  const bool effectsSupported = platform::isWindowEffectsSupported();

  // General
  auto* liveData = makeCombo<LiveDataDisplayMode>(
      "liveDataCombo", enumValues<LiveDataDisplayMode>(4), &Settings::liveDataLabel,
      [this](std::optional<LiveDataDisplayMode> v) {
        // Each drop-down commits a copy of config_ with one field changed.
        if (v) commit(config_.copyWith({.showLiveData = *v}));
      },
      [this]() -> std::optional<LiveDataDisplayMode> { return config_.showLiveData; }, refreshers_);
  auto* refreshRate = makeCombo<int>(
      "refreshRateCombo", refreshRates(), [](const int& hz) { return QString::number(hz) + QStringLiteral(" Hz"); },
      [this](std::optional<int> v) {
        if (v) commit(config_.copyWith({.loggerRefreshRateHz = *v}));
      },
      [this]() -> std::optional<int> { return config_.loggerRefreshRateHz; }, refreshers_);
  generalTab_ = new GeneralSettingsTab(
      config_.saveLogsToFile, config_.saveCandumpToFile, isDesktop(), liveData, refreshRate,
      [this](bool on) { commit(config_.copyWith({.saveLogsToFile = on})); },
      [this](bool on) { commit(config_.copyWith({.saveCandumpToFile = on})); });
  tabPages_->addWidget(generalTab_);

  // Hotkeys
  hotkeysTab_ = new HotkeysSettingsTab(config_.hotkeys, [this](const HotkeyMap& hotkeys) {
    commit(config_.copyWith({.hotkeys = hotkeys}));
  });
  tabPages_->addWidget(hotkeysTab_);

  // Appearance
  auto* themeMode = makeCombo<ThemeMode>(
      "themeModeCombo", enumValues<ThemeMode>(3), &themeModeName,
      [this, effectsSupported](std::optional<ThemeMode> v) {
        if (!v) return;
        theme_.setMode(*v);
        // After a mode change, the current window effect is applied again on the next event-loop
        // pass.
        if (effectsSupported) afterNextFrame([this] { theme_.setEffect(theme_.windowEffect()); });
        commit(config_.copyWith({.themeModeIndex = static_cast<int>(*v)}));
      },
      [this]() -> std::optional<ThemeMode> { return themeModeFromIndex(config_.themeModeIndex); }, refreshers_);
  auto* paneMode = makeCombo<PaneDisplayMode>(
      "paneDisplayModeCombo", enumValues<PaneDisplayMode>(5), &paneDisplayModeName,
      [this](std::optional<PaneDisplayMode> v) {
        if (!v) return;
        theme_.setDisplayMode(*v);
        commit(config_.copyWith({.paneDisplayModeIndex = static_cast<int>(*v)}));
      },
      [this]() -> std::optional<PaneDisplayMode> { return paneModeFromIndex(config_.paneDisplayModeIndex); },
      refreshers_);
  auto* indicator = makeCombo<NavigationIndicators>(
      "navigationIndicatorCombo", enumValues<NavigationIndicators>(2), &navigationIndicatorName,
      [this](std::optional<NavigationIndicators> v) {
        if (!v) return;
        theme_.setIndicator(*v);
        commit(config_.copyWith({.navigationIndicatorIndex = static_cast<int>(*v)}));
      },
      [this]() -> std::optional<NavigationIndicators> { return indicatorFromIndex(config_.navigationIndicatorIndex); },
      refreshers_);
  auto* gridTheme = makeCombo<ZelvoGridTheme>(
      "gridThemeCombo", enumValues<ZelvoGridTheme>(2), &gridThemeLabel,
      [this](std::optional<ZelvoGridTheme> v) {
        if (v) commit(config_.copyWith({.gridThemeIndex = static_cast<int>(*v)}));
      },
      [this]() -> std::optional<ZelvoGridTheme> { return gridThemeFromIndex(config_.gridThemeIndex); }, refreshers_);
  SettingsRowItem* effectRow = nullptr;
  if (effectsSupported) {
    auto* effect = makeCombo<WindowEffect>(
        "windowEffectCombo", AppTheme::windowsEffects(), &platform::windowEffectName,
        [this](std::optional<WindowEffect> v) {
          if (!v) return;
          const WindowEffect chosen = *v;
          theme_.setWindowEffect(chosen);
          // The chosen effect is stored on the theme at once and applied to the window on the next
          // pass.
          afterNextFrame([this, chosen] { theme_.setEffect(chosen); });
          commit(config_.copyWith({.windowEffectIndex = static_cast<int>(chosen)}));
        },
        [this]() -> std::optional<WindowEffect> {
          const WindowEffect e = windowEffectFromIndex(config_.windowEffectIndex);
          const auto& offered = AppTheme::windowsEffects();
          // A stored effect that the platform does not offer shows as disabled.
          return std::find(offered.begin(), offered.end(), e) != offered.end() ? e : WindowEffect::disabled;
        },
        refreshers_);
    effectRow = new SettingsRowItem(QStringLiteral("Window effect"), std::nullopt, effect);
  }
  appearanceTab_ = new AppearanceSettingsTab(
      {new SettingsRowItem(QStringLiteral("Theme mode"), std::nullopt, themeMode),
       new SettingsRowItem(QStringLiteral("Navigation pane display mode"), std::nullopt, paneMode),
       new SettingsRowItem(QStringLiteral("Navigation indicator"), std::nullopt, indicator),
       new SettingsRowItem(QStringLiteral("Grid theme"), std::nullopt, gridTheme)},
      accentFromIndex(config_.accentColorIndex), QStringList{QStringLiteral("System")} + accentColorNames(),
      effectsSupported,
      [this](int position) {
        // Position -1 selects the system accent, and a palette position is capped at 7 before
        // indexing; the stored index is the position itself, so -1 persists as system.
        theme_.setColor(position < 0 ? AppTheme::systemAccentColor()
                                     : accentColors()[static_cast<std::size_t>(std::min(position, 7))]);
        commit(config_.copyWith({.accentColorIndex = position}));
      },
      effectRow);
  tabPages_->addWidget(appearanceTab_);

  // Connected after the tabs were added, so the signal from adding the first tab is never seen;
  // tabIndex_ is therefore set by hand below.
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    tabIndex_ = index;
    tabPages_->setCurrentIndex(index);
  });
  // Index 0 is already current, so this emits nothing; tabPages_ already shows its first page.
  tabBar_->setCurrentIndex(0);
  tabIndex_ = 0;

  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(16, 16, 16, 16);
  pageColumn->addWidget(card);
  pages_->addWidget(page);
  // The loading page stays in pages_ but is no longer shown.
  pages_->setCurrentWidget(page);
}

void Settings::refreshControls() {
  // Every makeCombo box is reset from config_ with signals blocked; the other tabs get the same
  // values through their own setters.
  for (const auto& refresh : refreshers_) refresh();
  if (generalTab_) generalTab_->setValues(config_.saveLogsToFile, config_.saveCandumpToFile);
  // Rebuilds the hotkey rows, including which row, if any, is still capturing.
  if (hotkeysTab_) hotkeysTab_->setHotkeys(config_.hotkeys);
  if (appearanceTab_) appearanceTab_->setCurrentAccent(accentFromIndex(config_.accentColorIndex));
}

// config_ and the controls change first, so the screen shows the change whether or not the save
// later succeeds.
void Settings::commit(const AppConfig& record) {
  config_ = record;
  refreshControls();
  if (!storage_.save) return;
  // Each write holds the whole record after its change; writes start in change order
  // without waiting for earlier ones. A failed write is not reported to the user.
  [](QPointer<Settings> self, std::function<QCoro::Task<>(AppConfig)> save, AppConfig record) -> QCoro::Task<> {
    bool stored = true;
    try {
      co_await save(std::move(record));
    } catch (...) {
      stored = false;
    }
    // saveFinished is emitted only while the screen still exists.
    if (self) emit self->saveFinished(stored);
  }(QPointer<Settings>(this), storage_.save, record);
}

void Settings::applyConfigToTheme(AppTheme& theme, const AppConfig& record) {
  // Each stored index is clamped into its enum range before it reaches the theme.
  theme.setMode(themeModeFromIndex(record.themeModeIndex));
  theme.setDisplayMode(paneModeFromIndex(record.paneDisplayModeIndex));
  theme.setIndicator(indicatorFromIndex(record.navigationIndicatorIndex));
  theme.setColor(accentFromIndex(record.accentColorIndex));
  if (!platform::isWindowEffectsSupported()) return;
  WindowEffect effect = windowEffectFromIndex(record.windowEffectIndex);
  const auto& offered = AppTheme::windowsEffects();
  // An effect that the platform does not offer falls back to disabled.
  if (std::find(offered.begin(), offered.end(), effect) == offered.end()) effect = WindowEffect::disabled;
  theme.setWindowEffect(effect);
  // The theme is captured by reference, so it must still exist when the next pass runs; the timer
  // is cancelled only if this screen is destroyed.
  afterNextFrame([&theme, effect] { theme.setEffect(effect); });
}

// Out-of-range indices clamp to the ends: 5 gives 2, and -1 gives 0.
ThemeMode Settings::themeModeFromIndex(int index) { return static_cast<ThemeMode>(std::clamp(index, 0, 2)); }

PaneDisplayMode Settings::paneModeFromIndex(int index) {
  return static_cast<PaneDisplayMode>(std::clamp(index, 0, 4));
}

NavigationIndicators Settings::indicatorFromIndex(int index) {
  return static_cast<NavigationIndicators>(std::clamp(index, 0, 1));
}

ZelvoGridTheme Settings::gridThemeFromIndex(int index) { return static_cast<ZelvoGridTheme>(std::clamp(index, 0, 1)); }

WindowEffect Settings::windowEffectFromIndex(int index) {
  // Clamped to the platform's effect count, so any stored index names some effect, possibly one
  // that is not offered here.
  return static_cast<WindowEffect>(std::clamp(index, 0, platform::kWindowEffectCount - 1));
}

AccentColor Settings::accentFromIndex(int index) {
  // Negative indices mean the system accent; others clamp to 0..7, so 9 gives palette colour 7.
  if (index < 0) return AppTheme::systemAccentColor();
  return accentColors()[static_cast<std::size_t>(std::clamp(index, 0, 7))];
}

QString Settings::liveDataLabel(LiveDataDisplayMode mode) {
  switch (mode) {
    case LiveDataDisplayMode::showAsGauge: return QStringLiteral("Gauge");
    case LiveDataDisplayMode::showAsLabel: return QStringLiteral("Label");
    case LiveDataDisplayMode::custom: return QStringLiteral("Custom");
    case LiveDataDisplayMode::hide: return QStringLiteral("Hidden");
  }
  // Reached only for a value outside the four cases, which gets an empty label.
  return {};
}

const std::vector<int>& Settings::refreshRates() {
  // The choices appear in this order; a stored rate that is not in the list leaves the box on
  // "Select".
  static const std::vector<int> rates = {10, 30, 50, 60};
  return rates;
}

}  // namespace oskro
