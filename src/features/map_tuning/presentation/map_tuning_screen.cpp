/*
 * Builds the map tuning screen: a command bar above either a waiting ring or a dock host built
 * from the workspace layout. The screen rebuilds the bar and the content on each workspace state,
 * configuration and pending-change signal, and it keeps the open map tabs in line with the maps
 * that are loaded. Once a configuration has maps, it restores the last saved layout once and only
 * then starts saving. A save runs 350 ms after each state change, and every second a check saves
 * again if the exported text differs. It also hosts the map tree flyout, the perspective load and
 * save, the pending save and discard, and the dialog for adding custom screens.
 */
#include "features/map_tuning/presentation/map_tuning_screen.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/controls/info_bar.h"
#include "components/controls/overflow_command_bar.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/perspective_dialogs.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/routing/router.h"
#include "core/storage/perspective_store.h"
#include "docking/view/dock_host_view.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "features/map_tuning/domain/pending_maps_save.h"
#include "features/map_tuning/presentation/map_tree_flyout.h"
#include "features/map_tuning/presentation/map_tuner_live_panel.h"
#include "features/map_tuning/presentation/tuner_page.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro {

namespace {

const QString kCategory = QStringLiteral("mapTune");

// The info type maps to the info severity; the return after the switch covers it.
InfoBarSeverity severityOf(NotificationType type) {
  switch (type) {
    case NotificationType::error: return InfoBarSeverity::error;
    case NotificationType::success: return InfoBarSeverity::success;
    case NotificationType::warning: return InfoBarSeverity::warning;
    case NotificationType::info: break;
  }
  return InfoBarSeverity::info;
}

// The save and the discard of pending maps, shown on this screen.
class ScreenForPendingMaps final : public PendingMapsScreen {
 public:
  ScreenForPendingMaps(QPointer<QWidget> screen, QPointer<Router> router)
      : screen_(std::move(screen)), router_(std::move(router)) {}
  // The screen is held through a guarded pointer, so once it is gone it is not shown, and notices
  // and repaints do nothing.
  bool isShown() const override { return screen_ && screen_->isVisible(); }
  void showNotice(NotificationType type, const QString& title, const QString& text) override {
    // The title and text are joined with ": ". For example, "Save failed" and "timeout" give "Save
    // failed: timeout". An empty text shows the title alone.
    if (screen_) InfoBar::showOn(screen_, text.isEmpty() ? title : title + QStringLiteral(": ") + text, severityOf(type));
  }
  void rebuild() override {
    if (screen_) screen_->update();
  }
  QCoro::Task<bool> confirmControllerAssignments(std::shared_ptr<ConfigDeserialize> config, QString confirmText) override {
    co_return co_await showInvalidControllerAssignmentsDialog(screen_, config, confirmText, router_);
  }
  QCoro::Task<bool> confirmWriteDespiteReadProblems(std::shared_ptr<ConfigDeserialize> config) override {
    co_return co_await oskro::confirmWriteDespiteReadProblems(screen_, config);
  }

 private:
  QPointer<QWidget> screen_;
  QPointer<Router> router_;
};

// The panels of the workspace, built by the screen that shows them; none once it is gone.
class ScreenPanelBuilders final : public MapTuningPanelBuilders {
 public:
  explicit ScreenPanelBuilders(std::function<QWidget*(const QString&, QWidget*)> build) : build_(std::move(build)) {}
  DockPanelBuilder livePanel(const QString& mapId) override {
    auto build = build_;
    // Each builder captures a copy of the build function and the map id, and builds on each call
    // from the dock.
    return [build, mapId](QWidget* parent) { return build(mapId, parent); };
  }
  // A tuner page is built as the live panel of the map's id, so the panel follows the id and can
  // find a new map object after a reload.
  DockPanelBuilder tunerPage(MapDataTableModel* map) override { return livePanel(map->meta().mapId); }

 private:
  std::function<QWidget*(const QString&, QWidget*)> build_;
};

// The set holds each pending map id once, however many changes it has.
QSet<QString> pendingIds(const MapTuningPendingChangesController& pending) {
  QSet<QString> ids;
  for (const PendingMapChange& change : pending.pendingChanges()) ids.insert(change.mapId);
  return ids;
}

QToolButton* commandButton(QWidget* parent, const QString& name, const QString& text, Icon icon, const QColor& color) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  // Without text the button shows its icon only.
  button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->setIcon(themedIcon(icon, color));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

MapTuningScreen::MapTuningScreen(Holders holders, QWidget* parent)
    : QWidget(parent), holders_(std::move(holders)), pending_(new MapTuningPendingChangesController(this)) {
  setObjectName(QStringLiteral("mapTuningScreen"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  MapTuningCubit& cubit = *holders_.mapTuning;
  QPointer<MapTuningScreen> self(this);
  // The builders outlive nothing of the screen. Once the screen is deleted, they return an empty
  // widget instead of a panel.
  cubit.setPanelBuilders(std::make_shared<ScreenPanelBuilders>([self](const QString& mapId, QWidget* parent) -> QWidget* {
    if (!self) return new QWidget(parent);
    return self->buildMapPanel(mapId, parent);
  }));

  // The map filter, kept in line with the holder both ways.
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("mapFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter maps…"));
  filter_->setClearButtonEnabled(true);
  filter_->setText(cubit.state().filterText);
  filter_->hide();
  lastFilterText_ = cubit.state().filterText;
  // Every edit sets the filter text on the workspace, an empty edit included.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { holders_.mapTuning->setFilterText(text); });

  connect(pending_, &MapTuningPendingChangesController::changed, this, [this] {
    rebuildCommandBar();
    // A change in what is pending also resyncs the open tabs, but only while a configuration is
    // loaded.
    if (loadedConfiguration()) syncWithMaps(loadedMaps());
  });
  connect(&cubit, &MapTuningCubit::stateChanged, this, &MapTuningScreen::onState);
  connect(holders_.configuration, &ConfigurationCubit::stateChanged, this, &MapTuningScreen::onConfiguration);

  // Each workspace state restarts this single-shot timer, so the forced save runs 350 ms after the
  // last of a burst of changes.
  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(350);
  connect(debounce_, &QTimer::timeout, this, [this] { saveLastStateIfChanged(true); });
  // The one-second check saves only when the exported layout differs from the last text saved.
  check_ = new QTimer(this);
  check_->setInterval(1000);
  connect(check_, &QTimer::timeout, this, [this] { saveLastStateIfChanged(false); });

  rebuildCommandBar();
  rebuildContent();
  // This runs the same path as a later configuration change, so a configuration already loaded
  // gets its tabs synced and its restore started.
  onConfiguration();
}

MapTuningScreen::~MapTuningScreen() {
  // No last save: the timers and the subscriptions end with the screen.
  debounce_->stop();
  check_->stop();
  // This disconnects only the workspace signals. After it, no published state reaches onState
  // while the screen is being destroyed.
  disconnect(holders_.mapTuning, nullptr, this, nullptr);
}

std::shared_ptr<ConfigDeserialize> MapTuningScreen::loadedConfiguration() const {
  return holders_.configuration ? ConfigurationStateX::config(holders_.configuration->state()) : nullptr;
}

std::vector<MapDataTableModel*> MapTuningScreen::loadedMaps() const {
  const auto config = loadedConfiguration();
  return config ? mapsOf(*config) : std::vector<MapDataTableModel*>{};
}

void MapTuningScreen::onState(const MapTuningState& state) {
  // lastFilterText_ tracks what the workspace last published. The box is written only when that
  // changed and still differs, with its signal blocked so the write is not sent back. The cursor
  // then goes to the end.
  if (state.filterText != lastFilterText_) {
    lastFilterText_ = state.filterText;
    if (filter_->text() != state.filterText) {
      const QSignalBlocker block(filter_);
      filter_->setText(state.filterText);
      filter_->setCursorPosition(int(state.filterText.size()));
    }
  }
  rebuildCommandBar();
  rebuildContent();
  // Every state restarts the debounced save.
  scheduleLastStateSave();
}

void MapTuningScreen::onConfiguration() {
  rebuildCommandBar();
  rebuildContent();
  // Without a configuration, only the waiting ring and an empty bar remain, and no sync or restore
  // starts.
  if (!loadedConfiguration()) return;
  const auto maps = loadedMaps();
  syncWithMaps(maps);
  // The returned task is not awaited. It runs until its first suspension, and the rest continues
  // when the store answers.
  restoreLastStateIfNeeded(maps);
  // After the frame: the maps signature.
  QPointer<MapTuningScreen> self(this);
  // The deferred pass goes through a guarded pointer, so it does nothing if the screen is deleted
  // first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->syncLoadedMapsAndRestoreIfNeeded();
  });
}

void MapTuningScreen::syncWithMaps(const std::vector<MapDataTableModel*>& maps) {
  holders_.mapTuning->syncOpenTabsWithLatestMaps(maps, pendingIds(*pending_));
}

void MapTuningScreen::syncLoadedMapsAndRestoreIfNeeded() {
  // The pass is skipped while the screen is hidden, without a configuration, or with no maps.
  if (!isVisible() || !loadedConfiguration()) return;
  const auto maps = loadedMaps();
  if (maps.empty()) return;
  QStringList ids;
  for (auto* map : maps) ids << map->meta().mapId;
  // The ids are joined in load order, for example "a,b" and then "a,b,c". The tabs resync only
  // when this list changes, but the restore check runs on every pass.
  const QString signature = ids.join(',');
  if (signature != mapsSignature_) {
    mapsSignature_ = signature;
    syncWithMaps(maps);
  }
  restoreLastStateIfNeeded(maps);
}

QCoro::Task<> MapTuningScreen::restoreLastStateIfNeeded(std::vector<MapDataTableModel*> maps) {
  MapTuningCubit* cubit = holders_.mapTuning;
  // If the workspace's last state was already restored, for example while another screen was open,
  // this screen only turns saving on.
  if (cubit->lastStateRestored()) {
    restoreAttempted_ = true;
    lastStateReady_ = true;
    startLastStatePolling();
    co_return;
  }
  // An empty map list does not set restoreAttempted_, so a later call that has maps still tries.
  if (restoreAttempted_ || maps.empty()) co_return;
  restoreAttempted_ = true;
  QPointer<MapTuningScreen> self(this);
  const std::optional<QString> text = co_await PerspectiveStore::getLastStateJson(kCategory);
  // The screen may have been deleted while the store was being read.
  if (!self) co_return;
  // When nothing is stored, the fresh layout counts as restored, and saving starts from it.
  if (!text || text->isEmpty()) {
    cubit->markLastStateRestored();
    lastStateReady_ = true;
    startLastStatePolling();
    co_return;
  }
  try {
    // The maps are fetched again rather than taken from the argument, because the configuration
    // may have changed during the await.
    importWithLoading(*text, loadedMaps(), true);
  } catch (const std::exception& e) {
    // The restore ends here; the next screen tries again.
    qWarning() << "[MapTuningScreen] last state not restored:" << e.what();
    InfoBar::showOn(this, QStringLiteral("The last map layout could not be restored."), InfoBarSeverity::warning);
    // lastStateReady_ stays false here. No save ever runs from this screen, so the stored layout
    // is not overwritten by the one in use.
    co_return;
  }
  cubit->markLastStateRestored();
  // The restored layout counts as saved, so the first check does not write it back unchanged.
  lastSaved_ = cubit->exportLastState();
  lastStateReady_ = true;
  startLastStatePolling();
}

void MapTuningScreen::importWithLoading(const QString& text, const std::vector<MapDataTableModel*>& maps, bool lastState) {
  // The overlay is shown only on a visible screen. An import while hidden runs without it.
  if (isVisible()) showLoadingOverlay(true);
  QPointer<MapTuningScreen> self(this);
  const auto clear = [self] {
    // Two frames, then 500 ms.
    QTimer::singleShot(0, self, [self] {
      QTimer::singleShot(16, self, [self] {
        QTimer::singleShot(500, self, [self] {
          if (self && self->isVisible()) self->showLoadingOverlay(false);
        });
      });
    });
  };
  try {
    if (lastState)
      holders_.mapTuning->importLastState(text, maps, pendingIds(*pending_));
    else
      holders_.mapTuning->importPerspective(text, maps, pendingIds(*pending_));
  } catch (...) {
    // The overlay is cleared on failure as well, and the error is passed on to the caller.
    clear();
    throw;
  }
  clear();
}

void MapTuningScreen::scheduleLastStateSave() { debounce_->start(); }

void MapTuningScreen::startLastStatePolling() {
  // Polling starts once per screen and only while it is visible. A hidden screen starts it later
  // from showEvent.
  if (pollingStarted_ || !isVisible()) return;
  pollingStarted_ = true;
  check_->start();
}

void MapTuningScreen::saveLastStateIfChanged(bool force) {
  // Nothing is saved before the restore has finished, or while the screen is hidden.
  if (!lastStateReady_ || !isVisible()) return;
  const QString text = holders_.mapTuning->exportLastState();
  // The debounced save passes force and writes even an unchanged text. The one-second check writes
  // only a changed one.
  if (!force && text == lastSaved_) return;
  lastSaved_ = text;
  PerspectiveStore::saveLastState(kCategory, text);
}

void MapTuningScreen::rebuildCommandBar() {
  if (commandBar_) {
    // Out of the tree at once; deleted later, as its button may be the one being clicked.
    layout_->removeWidget(commandBar_);
    commandBar_->hide();
    // Setting the parent to null takes the bar off the screen at once. The actual deletion waits
    // for the event loop.
    commandBar_->setParent(nullptr);
    commandBar_->deleteLater();
    commandBar_ = nullptr;
  }
  // Without a configuration there is no command bar at all.
  if (!loadedConfiguration()) return;
  const ThemeColors colors = ThemeColors::current();
  auto* bar = new OverflowCommandBar(this);
  commandBar_ = bar;
  commandBar_->setObjectName(QStringLiteral("mapTuningCommandBar"));

  auto* tree = commandButton(commandBar_, QStringLiteral("mapTreeButton"), QString(), Icon::list, colors.text);
  tree->setFixedWidth(36);
  tree->setToolTip(QStringLiteral("Maps"));
  connect(tree, &QToolButton::clicked, this, &MapTuningScreen::openMapTree);
  bar->addPinned(tree);

  if (pending_->hasPendingChanges()) {
    const bool saving = pending_->isSaving();
    // The badge shows the pending count from the controller.
    auto* badge = new QLabel(QString::number(pending_->pendingCount()), commandBar_);
    badge->setObjectName(QStringLiteral("pendingBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(22);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 7px; font-weight: 600; }")
                             .arg(colors.accentBrush.name(), colors.onAccent.name()));
    bar->addPinned(badge);
    bar->addSpacing(8);
    auto* save = commandButton(commandBar_, QStringLiteral("savePending"), QStringLiteral("Save Pending"), Icon::upload, colors.text);
    // During a save, both Save and Discard are disabled, and the save icon is replaced by a pinned
    // 14 px ring.
    save->setEnabled(!saving);
    if (saving) {
      // The icon's place holds a 14 px ring while the save runs.
      save->setIcon(QIcon());
      auto* ring = new ProgressRing(14, commandBar_);
      ring->setObjectName(QStringLiteral("savingRing"));
      bar->addPinned(ring);
    }
    connect(save, &QToolButton::clicked, this, &MapTuningScreen::savePending);
    bar->addCommand(save);
    auto* discard = commandButton(commandBar_, QStringLiteral("discardPending"), QStringLiteral("Discard Pending"), Icon::close, colors.text);
    discard->setEnabled(!saving);
    connect(discard, &QToolButton::clicked, this, &MapTuningScreen::discardPending);
    bar->addCommand(discard);
  }

  auto* perspective = commandButton(commandBar_, QStringLiteral("perspectiveButton"), QStringLiteral("Perspective"), Icon::bookmarks, colors.text);
  perspective->setToolTip(QStringLiteral("Perspective"));
  perspective->setArrowType(Qt::NoArrow);
  perspective->setText(QStringLiteral("Perspective  ⌄"));
  // Moved into the overflow menu, the perspective menu opens at the "more" button.
  connect(perspective, &QToolButton::clicked, this, [this, perspective, bar] {
    // A command moved into the overflow menu is hidden, so isVisible decides whether the menu
    // opens at this button or at the overflow button.
    showPerspectiveMenu(perspective->isVisible() ? perspective : bar->overflowButton());
  });
  bar->addCommand(perspective);

  auto* reset = commandButton(commandBar_, QStringLiteral("resetButton"), QStringLiteral("Reset"), Icon::refresh, colors.text);
  // Reset asks the workspace for its default layout. The new state then rebuilds this screen.
  connect(reset, &QToolButton::clicked, this, [this] { holders_.mapTuning->resetLayout(); });
  bar->addCommand(reset);

  const bool fit = holders_.mapTuning->state().fitHeatmapToTab;
  auto* fitButton = commandButton(commandBar_, QStringLiteral("fitTableButton"), QStringLiteral("Fit Table"), Icon::collapse,
                                  fit ? colors.accentBrush : colors.text);
  fitButton->setProperty("fitOn", fit);
  // The value captured is the setting when the bar was built. Each state rebuilds the bar, so the
  // click always flips what the button shows.
  connect(fitButton, &QToolButton::clicked, this, [this, fit] { holders_.mapTuning->setFitHeatmapToTab(!fit); });
  bar->addCommand(fitButton);

  auto* add = commandButton(commandBar_, QStringLiteral("addScreenButton"), QStringLiteral("Add Screen"), Icon::add, colors.text);
  connect(add, &QToolButton::clicked, this, &MapTuningScreen::openAddScreenDialog);
  bar->addCommand(add);
  // The bar goes in at index 0, so it stays above the content.
  layout_->insertWidget(0, commandBar_);
}

void MapTuningScreen::rebuildContent() {
  const bool loaded = loadedConfiguration() != nullptr;
  const MapTuningState& state = holders_.mapTuning->state();
  // With a configuration loaded and a host already showing this revision, the view is kept. Any
  // other case rebuilds it.
  if (loaded && host_ && shownRevision_ == state.revision) return;
  if (content_) {
    layout_->removeWidget(content_);
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
    content_ = nullptr;
    host_ = nullptr;
  }
  if (loaded) {
    // Keyed by revision: every published state gives a new view built from the layout.
    host_ = new DockHostView(state.layout, this);
    host_->setObjectName(QStringLiteral("mapTuningDockHost"));
    content_ = host_;
    // The waiting view stores revision -1, so the first loaded state always builds a host.
    shownRevision_ = state.revision;
  } else {
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("mapTuningWaiting"));
    auto* centre = new QVBoxLayout(content_);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(32, content_), 0, Qt::AlignCenter);
    centre->addStretch(1);
    shownRevision_ = -1;
  }
  layout_->addWidget(content_, 1);
  // The new content is added after the overlay, so the overlay is raised again to stay on top.
  if (loadingOverlay_) loadingOverlay_->raise();
}

QWidget* MapTuningScreen::buildMapPanel(const QString& mapId, QWidget* parent) {
  QPointer<MapTuningScreen> self(this);
  return new MapTunerLivePanel(mapId, holders_.configuration, [self](MapDataTableModel* map, QWidget* parent) {
    TunerPageContext context;
    // The page factory runs later, for each new map object, and the screen may be gone by then.
    // Every value is read through the guarded pointer, and without a screen the page starts fitted
    // to its tab and with no pending controller.
    QPointer<SerialDeviceCubit> serial = self ? self->holders_.serialDevice : nullptr;
    context.connected = [serial] { return serial && isConnected(serial->state()); };
    context.pending = self ? self->pending_ : nullptr;
    context.fitToTab = self ? self->holders_.mapTuning->state().fitHeatmapToTab : true;
    auto* page = new TunerPage(map, context, parent);
    // The connection listener follows the application's connection holder.
    if (serial)
      connect(serial, &SerialDeviceCubit::stateChanged, page, [page](const SerialDeviceState& state) { page->setConnected(isConnected(state)); });
    return page;
  }, parent);
}

void MapTuningScreen::showLoadingOverlay(bool shown) {
  if (!shown) {
    // Hiding deletes the overlay at once; a later show builds a new one.
    delete loadingOverlay_;
    loadingOverlay_ = nullptr;
    return;
  }
  // Showing it again while it is already up does nothing.
  if (loadingOverlay_) return;
  const ThemeColors colors = ThemeColors::current();
  loadingOverlay_ = new QWidget(this);
  loadingOverlay_->setObjectName(QStringLiteral("perspectiveLoadingOverlay"));
  loadingOverlay_->setAttribute(Qt::WA_StyledBackground);
  // Alpha 89 of 255 dims the screen to about 35 %.
  loadingOverlay_->setStyleSheet(QStringLiteral("#perspectiveLoadingOverlay { background: rgba(0, 0, 0, 89); }"));
  auto* centre = new QVBoxLayout(loadingOverlay_);
  auto* card = new QFrame(loadingOverlay_);
  card->setObjectName(QStringLiteral("loadingCard"));
  card->setStyleSheet(QStringLiteral("#loadingCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                          .arg(colors.card.name(), colors.faintStroke.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 14, 20, 14);
  row->setSpacing(12);
  row->addWidget(new ProgressRing(18, card));
  auto* text = new QLabel(QStringLiteral("Loading perspective..."), card);
  text->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  row->addWidget(text);
  centre->addWidget(card, 0, Qt::AlignCenter);
  // The overlay covers the whole screen, and resizeEvent keeps it that size.
  loadingOverlay_->setGeometry(rect());
  loadingOverlay_->show();
  loadingOverlay_->raise();
}

void MapTuningScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore decided before the screen was first shown starts the check now.
  if (lastStateReady_) startLastStatePolling();
}

void MapTuningScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (loadingOverlay_) loadingOverlay_->setGeometry(rect());
}

void MapTuningScreen::showPerspectiveMenu(QToolButton* anchor) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("perspectiveMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("Load Perspective"), this, [this] { loadPerspective(); });
  menu->addAction(QStringLiteral("Save Perspective"), this, [this] { savePerspective(); });
  // The menu pops up under the anchor's bottom-left corner and deletes itself when it closes.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void MapTuningScreen::loadPerspective() {
  QPointer<MapTuningScreen> self(this);
  const std::vector<MapDataTableModel*> maps = loadedMaps();
  // Started, not awaited: the dialog's own task runs until it closes.
  showImportPerspectiveDialog(this, PerspectiveEnum::mapTune, [self, maps](const QString& text) {
    if (!self) return;
    try {
      self->importWithLoading(text, maps, false);
    } catch (const std::exception& e) {
      // The layout in use stays; the dialog stays open.
      InfoBar::showOn(self, QStringLiteral("The perspective could not be applied: ") + QString::fromUtf8(e.what()),
                      InfoBarSeverity::warning);
      throw;
    }
  });
}

void MapTuningScreen::savePerspective() {
  showExportPerspectiveDialog(this, PerspectiveEnum::mapTune, holders_.mapTuning->state().layout->exportPerspectiveJson());
}

void MapTuningScreen::savePending() {
  auto config = loadedConfiguration();
  if (!config) return;
  QPointer<DeviceConfigurationCubit> device = holders_.deviceConfiguration;
  QPointer<ConfigurationCubit> configuration = holders_.configuration;
  // The unit asks the configuration cubit each time it needs the configuration, so it sees
  // whatever is loaded at that moment, or null once the cubit is gone.
  auto unit = std::make_shared<DeviceConfigurationUnit>(device, [configuration] {
    return configuration ? ConfigurationStateX::config(configuration->state()) : nullptr;
  });
  // The screen adapter is shared with the save, which can outlive this call.
  auto screen = std::make_shared<ScreenForPendingMaps>(QPointer<QWidget>(this), QPointer<Router>(holders_.router));
  savePendingMaps(pending_, mapsOf(*config), std::move(screen), unit);
}

void MapTuningScreen::discardPending() {
  auto config = loadedConfiguration();
  if (!config) return;
  // This adapter lives only for the duration of the discard call.
  ScreenForPendingMaps screen{QPointer<QWidget>(this), QPointer<Router>(holders_.router)};
  discardPendingMaps(*pending_, mapsOf(*config), screen);
}

void MapTuningScreen::openAddScreenDialog() {
  auto* dialog = new ContentDialog(QStringLiteral("Add Screen"), window());
  dialog->setObjectName(QStringLiteral("addScreenDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(368, 756);
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("addScreenList"));
  list->setFixedWidth(300);
  // Each entry holds the label shown, the class name of the screen and its factory from the
  // holders.
  const std::vector<std::pair<QString, std::pair<QString, std::function<QWidget*(QWidget*)>>>> entries = {
      {QStringLiteral("Controller Screen"), {QStringLiteral("ControllerPage"), holders_.customScreens.controller}},
      {QStringLiteral("I/O Settings"), {QStringLiteral("IoSettingsScreen"), holders_.customScreens.ioSettings}},
      {QStringLiteral("Data Logger"), {QStringLiteral("DataLoggerScreen"), holders_.customScreens.dataLogger}},
  };
  list->setSpacing(4);
  for (const auto& entry : entries) list->addItem(entry.first);
  // The list is sized for its three entries. Each row takes its hint plus 8, for the spacing of 4
  // on both sides, and 12 more is added.
  list->setFixedHeight((list->sizeHintForRow(0) + 8) * 3 + 12);
  QPointer<MapTuningScreen> self(this);
  connect(list, &QListWidget::itemClicked, dialog, [dialog, list, entries, self](QListWidgetItem* item) {
    // The row of the clicked item indexes the entries in the order they were added.
    const auto& entry = entries[size_t(list->row(item))];
    // The dialog closes before the screen opens, and nothing opens if the map screen is already
    // gone.
    dialog->close();
    if (!self) return;
    std::function<QWidget*(QWidget*)> make = entry.second.second;
    const QString className = entry.second.first;
    self->holders_.mapTuning->openCustomScreen(className, [make, className](QWidget* parent) -> QWidget* {
      // A screen without a factory opens as a centred label showing its class name.
      if (make) return make(parent);
      auto* none = new QLabel(className, parent);
      none->setAlignment(Qt::AlignCenter);
      return none;
    });
  });
  dialog->body()->addWidget(list);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->close(); });
  dialog->open();
}

void MapTuningScreen::openMapTree() {
  auto* flyout = new MapTreeFlyout(holders_.mapTuning, holders_.configuration, pending_, this);
  // 260 to 360 px wide, 83 % of the window high; to the left of the tree button and centred on
  // it where the window leaves room, else beside it to the right; kept inside the window.
  QWidget* frame = window();
  const QRect area(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  // The width is a quarter of the window, kept between 260 and 360. For example, 1200 px gives
  // 300, 800 px gives 260 and 2000 px gives 360. The height is never under 160.
  const int width = std::clamp(frame->width() / 4, 260, 360);
  const int height = std::max(160, int(frame->height() * 0.83));
  flyout->resize(width, height);
  QWidget* anchor = commandBar_ ? commandBar_->findChild<QWidget*>(QStringLiteral("mapTreeButton")) : nullptr;
  // Without the tree button, the flyout is placed from the screen's own top-left corner, as a
  // zero-size anchor.
  const QRect button = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : QRect(mapToGlobal(QPoint(0, 0)), QSize(0, 0));
  int x = button.left() - width - 4;
  // When the flyout would start left of the window, it goes 4 px right of the button instead. Its
  // horizontal place is not clamped further.
  if (x < area.left()) x = button.right() + 4;
  int y = button.center().y() - height / 2;
  // The outer max keeps the clamp range valid when the window is shorter than the flyout. The
  // flyout then sits at the window's top.
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height));
  flyout->move(x, y);
  flyout->show();
  // Focus goes to the filter box, so typing filters at once.
  flyout->filterBox()->setFocus();
}

}  // namespace oskro
