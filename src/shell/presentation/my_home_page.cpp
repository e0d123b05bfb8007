/*
 * Builds the main window page: a title bar with a sideways-scrolling row of device commands, a
 * navigation pane placed either on top or beside the body, the routed child page above an optional
 * transmission bar, and a status strip at the bottom. The serial device, configuration status and
 * router signals all lead to rebuildCommands and updateBody, which rebuild from current state
 * instead of patching. The page fills empty ShellActions slots with its own actions and clears
 * them again in its destructor. A ticker requests live data while a unit is connected, at a rate
 * read from the stored app config and followed as it changes. Route changes are merged per
 * event-loop turn before cleanup runs.
 */
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/global_file_drop.h"
#include "shell/presentation/update_check.h"

#include "core/base/firmware_upload_flag.h"
#include "features/live_data/domain/file_logging_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/icons/icons.h"
#include "components/window/app_window.h"
#include "components/window/close_confirmation.h"
#include "components/window/title_bar.h"
#include "components/theme/theme_colors.h"
#include "core/di/locator.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "core/storage/app_config_store.h"
#include "core/utils/ticker.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/presentation/progress_dialog.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/shell_rules.h"
#include "shell/presentation/navigation_pane.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/firmware_selection.h"
#include "core/preferences/app_theme.h"

namespace oskro {

namespace {

// The title bar's command area has this fixed width; wider command rows scroll horizontally inside
// it.
constexpr int kCommandAreaWidth = 220;
constexpr int kStatusBarHeight = 25;

// Lies over the page while the collapsed pane is opened over it; a press on it closes the pane.
class PaneScrim : public QWidget {
 public:
  // Starts hidden; placePane shows it only while the pane overlay is open.
  PaneScrim(std::function<void()> pressed, QWidget* parent) : QWidget(parent), pressed_(std::move(pressed)) {
    setObjectName("paneScrim");
    hide();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The press is accepted so it does not also reach the widgets underneath.
    event->accept();
    pressed_();
  }

 private:
  std::function<void()> pressed_;
};

// Started without being awaited; the repository is held by value so it stays alive across the
// await, and a failure is logged rather than propagated.
QCoro::Task<> disposeLoader(std::shared_ptr<LoaderRepository> repository) {
  try {
    co_await repository->dispose();
  } catch (const std::exception& e) {
    qDebug() << "[MyHomePage.routeCleanup]" << e.what();
  }
}

}  // namespace

MyHomePage::MyHomePage(ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("myHomePage");
  installDefaultActions();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Without an application window, the title bar acts on this page instead.
  QWidget* windowWidget = context_.window ? static_cast<QWidget*>(context_.window) : this;
  titleBar_ = new TitleBar(windowWidget, this);
  titleBar_->setBarHeight(50);
  titleBar_->setTitle(QStringLiteral("Zelvo Oskro"));
  auto* scroller = commandScroller_ = new QScrollArea(titleBar_->commandArea());
  scroller->setObjectName("commandScroller");
  scroller->setFrameShape(QFrame::NoFrame);
  // The commands widget keeps its own size, set in rebuildCommands, so it can be wider than the
  // area and scroll.
  scroller->setWidgetResizable(false);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:horizontal { height: 6px; margin: 0px; }"
                                         "QScrollBar::handle:horizontal { margin: 1px 0px; }"));
  // The wheel scrolls the commands sideways: the area has no other direction to go.
  scroller->viewport()->installEventFilter(this);
  commands_ = new QWidget;
  commands_->setObjectName("titleCommands");
  commandsLayout_ = new QHBoxLayout(commands_);
  commandsLayout_->setContentsMargins(0, 0, 0, 0);
  commandsLayout_->setSpacing(2);
  scroller->setWidget(commands_);
  titleBar_->commandArea()->layout()->addWidget(scroller);
  titleBar_->commandArea()->setFixedWidth(kCommandAreaWidth);
  root->addWidget(titleBar_);

  topPaneHolder_ = new QWidget(this);
  topPaneHolder_->setObjectName("topPaneHolder");
  auto* topLayout = new QVBoxLayout(topPaneHolder_);
  topLayout->setContentsMargins(0, 0, 0, 0);
  root->addWidget(topPaneHolder_);

  auto* row = new QWidget(this);
  row->setObjectName("navigationRow");
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(0);
  // Reserves width for the pane, which is a child of the row but not in its layout and is
  // positioned by placePane.
  paneSpace_ = new QWidget(row);
  rowLayout->addWidget(paneSpace_);
  body_ = new QWidget(row);
  body_->setObjectName("pageBody");
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  transmissionSlot_ = new QWidget(body_);
  transmissionSlot_->setObjectName("transmissionBarSlot");
  new QVBoxLayout(transmissionSlot_);
  transmissionSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  transmissionSlot_->hide();
  bodyLayout_->addWidget(transmissionSlot_);
  rowLayout->addWidget(body_, 1);
  root->addWidget(row, 1);

  scrim_ = new PaneScrim([this] { pane_->closeOverlay(); }, row);
  // Created after the scrim; placePane raises them in order so the pane stays above the scrim.
  pane_ = new NavigationPane(context_, row);
  connect(pane_, &NavigationPane::overlayChanged, this, &MyHomePage::placePane);
  connect(pane_, &NavigationPane::layoutModeChanged, this, &MyHomePage::placePane);
  // Needs pane_ to exist, since it sets the pane's layout mode and colours.
  applyTheme();
  connect(&appTheme(), &AppTheme::changed, this, &MyHomePage::applyTheme);

  statusSlot_ = new QWidget(this);
  statusSlot_->setObjectName("statusBarSlot");
  statusSlot_->setAttribute(Qt::WA_StyledBackground, true);
  statusSlot_->setFixedHeight(kStatusBarHeight);
  auto* statusLayout = new QHBoxLayout(statusSlot_);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  if (context_.actions.makeStatusBar) statusLayout->addWidget(context_.actions.makeStatusBar(statusSlot_));
  root->addWidget(statusSlot_);
  // Files dropped anywhere on the window, pane and status strip included.
  fileDrop_ = new GlobalFileDrop(this, context_);
  updateCheck_ = new AppUpdateCheck(this);

  // The ticker is created stopped and paused; connecting a unit starts it.
  ticker_ = std::make_unique<Ticker>(
      [this](std::chrono::microseconds) {
        // The turn is skipped while a firmware upload owns the unit.
        if (isVisible() && context_.actions.requestLiveData && unitPollingAllowed()) context_.actions.requestLiveData();
      },
      50);

  if (context_.window) connect(context_.window, &AppWindow::closeRequested, this, &MyHomePage::onCloseRequested);
  if (context_.router) {
    connect(context_.router, &Router::locationChanged, this, [this](const RouterLocation& location) {
      scheduleRouteCleanup(location.full());
      updateBody();
    });
    // Runs once for the starting location, so it becomes the last handled route.
    scheduleRouteCleanup(context_.router->location().full());
  }
  comparisonTimer_.setSingleShot(true);
  connect(&comparisonTimer_, &QTimer::timeout, this, [this] {
    // Does nothing when the comparison already finished and hid its loading state.
    if (!comparisonLoadingShown_) return;
    _hideComparisonLoading();
    _showInfoBar(QStringLiteral("Device config check timeout (10s)."), InfoBarSeverity::warning);
    // The read may still answer: its answer is then compared too, never loaded unasked.
    if (comparisonReadInFlight_) {
      lateLocalConfig_ = pendingLocalConfig_;
      lateLocalCanonical_ = pendingLocalCanonical_;
    }
    _resetPendingConfigComparison();
  });
  restartTimer_.setSingleShot(true);
  connect(&restartTimer_, &QTimer::timeout, this, [this] {
    if (restartingDialog_) _hideRestartingDialog();
  });

  if (context_.holders) {
    connect(&context_.holders->serialDeviceCubit(), &SerialDeviceCubit::stateChanged, this,
            [this](const SerialDeviceState& state) {
              // Commands are rebuilt and the body updated before the state-specific handler runs.
              rebuildCommands();
              updateBody();
              _handleSerialDeviceStateChange(state);
            });
    if (ConfigurationStatus* status = context_.holders->configurationStatus())
      connect(status, &ConfigurationStatus::changed, this, [this] {
        rebuildCommands();
        updateBody();
      });
    if (ConfigurationCubit* configuration = configurationCubit())
      connect(configuration, &ConfigurationCubit::stateChanged, this,
              [this](const ConfigurationState& state) { _handleConfigurationStateChange(state); });
    connect(deviceConfigurationCubit(), &DeviceConfigurationCubit::stateChanged, this,
            [this](const DeviceConfigurationState& state) { _handleDeviceConfigurationStateChange(state); });
  }
  // Builds the initial commands, body and pane placement from the state at construction.
  rebuildCommands();
  updateBody();
  placePane();
  // The refresh rate setup is deferred to the event loop, so the constructor does not wait on the
  // stored config.
  QTimer::singleShot(0, this, &MyHomePage::setUpRefreshRate);
}

MyHomePage::~MyHomePage() {
  // Stopped first so the tick callback cannot run against a page being torn down.
  ticker_->stop();
  refreshRateSubscription_.reset();
  restartTimer_.stop();
  comparisonTimer_.stop();
  _resetPendingConfigComparison();
  // Clears the file logging setter that installDefaultActions put in.
  if (context_.holders) context_.holders->fileLoggingSwitch().setSetter({});
  // The next main window installs its own.
  for (std::function<void()>* action : installedActions_) *action = nullptr;
  // Each open dialog is only scheduled for deletion; guarded pointers that are already null are
  // skipped.
  for (QDialog* dialog : {static_cast<QDialog*>(loadingDialog_.data()), static_cast<QDialog*>(restartingDialog_.data()),
                          static_cast<QDialog*>(mismatchDialog_.data())})
    if (dialog) dialog->deleteLater();
  if (confirmation_) confirmation_->deleteLater();
}

void MyHomePage::installDefaultActions() {
  if (!context_.holders) return;
  // What the commands run unless the application was started with other actions. They are
  // taken out again when this window goes, so they may refer to it directly.
  ShellActions& a = context_.actions;
  // Fills a slot only when it is empty and records its address, so the destructor can clear
  // exactly the actions this page installed.
  auto install = [this](std::function<void()>& slot, std::function<void()> action) {
    if (slot) return;
    slot = std::move(action);
    installedActions_.push_back(&slot);
  };
  install(a.writeConfiguration, [this] {
    confirmWriteDialog(configurationState(), QPointer<QWidget>(this), deviceConfigurationCubit(),
                       QPointer<Router>(context_.router));
  });
  install(a.readConfiguration, [this] {
    dialogForDownloadFirmwareFromDevice(configurationState(), QPointer<QWidget>(this), deviceConfigurationCubit());
  });
  install(a.backupRestore, [this] {
    dialogFoBackupRestoreDevice(configurationState(), QPointer<QWidget>(this), deviceConfigurationCubit());
  });
  install(a.restartDevice, [this] { deviceConfigurationCubit()->resetDevice(); });
  install(a.toggleLiveLogSaving, [this] { _toggleLiveLogFileSaving(); });
  if (context_.holders) {
    QPointer<MyHomePage> self(this);
    // The setter holds a guarded pointer, so a call after the page is gone passes a null page to
    // applyLiveLogSaving.
    context_.holders->fileLoggingSwitch().setSetter([self](bool on) { return applyLiveLogSaving(self, on); });
  }
  install(a.requestLiveData, [this] { context_.holders->deviceLiveDataBloc().add(DeviceLiveDataRequestLogData{}); });
}

ConfigurationState MyHomePage::configurationState() const {
  ConfigurationCubit* configuration = configurationCubit();
  // Without a configuration cubit, dialogs are given an initial, empty configuration state.
  return configuration ? configuration->state() : ConfigurationState{ConfigurationInitial{}};
}

void MyHomePage::setChild(QWidget* child) {
  if (child_) {
    // The old child is removed from the layout and deleted later, so it can still finish any event
    // it is handling.
    bodyLayout_->removeWidget(child_);
    child_->deleteLater();
  }
  child_ = child;
  if (child_) {
    child_->setParent(body_);
    // Inserting at index 0 with stretch 1 keeps the child above the transmission slot and gives it
    // the spare height; a null child just clears the body.
    bodyLayout_->insertWidget(0, child_, 1);
    child_->show();
  }
  updateBody();
}

QToolButton* MyHomePage::command(const QString& label) const {
  // The bar's current buttons: replaced ones may linger until their deferred deletion.
  for (int i = 0; i < commandsLayout_->count(); ++i)
    if (auto* button = qobject_cast<QToolButton*>(commandsLayout_->itemAt(i)->widget()))
      if (button->property("commandLabel").toString() == label) return button;
  return nullptr;
}

void MyHomePage::setLiveLogSaving(bool saving) {
  // No-op when unchanged; otherwise the bar is rebuilt to swap Start Logging and Stop Logging.
  if (liveLogSaving_ == saving) return;
  liveLogSaving_ = saving;
  rebuildCommands();
}

void MyHomePage::setOfflineBackupLoaded(bool loaded) {
  offlineBackupLoaded_ = loaded;
  // The pane is told as well, so its items follow the offline backup state.
  pane_->setOfflineBackupLoaded(loaded);
}

void MyHomePage::rebuildCommands() {
  // Empties the bar first, so when the unit is not connected the bar stays empty and command()
  // finds nothing.
  while (QLayoutItem* old = commandsLayout_->takeAt(0)) {
    if (old->widget()) old->widget()->deleteLater();
    delete old;
  }
  const bool connected = context_.holders && isConnected(context_.holders->serialDeviceCubit().state());
  if (!connected) return;
  ConfigurationStatus* status = context_.holders->configurationStatus();
  const bool ready = status && status->isReady();
  const QColor text = palette().color(QPalette::Text);
  auto add = [&](const QString& label, const QString& tooltip, Icon icon, const QColor& iconColor,
                 const std::function<void()>& action, bool enabled) {
    auto* button = new QToolButton(commands_);
    button->setText(label);
    button->setToolTip(tooltip);
    button->setProperty("commandLabel", label);
    button->setIcon(themedIcon(icon, iconColor));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // A button whose action slot is empty is shown disabled; the logging button also waits for a
    // ready configuration.
    button->setEnabled(enabled && static_cast<bool>(action));
    // The click calls the copy of the action taken at this rebuild, so a later change to the slot
    // applies only after the next rebuild.
    if (action) connect(button, &QToolButton::clicked, this, [action] { action(); });
    commandsLayout_->addWidget(button);
  };
  const ShellActions& a = context_.actions;
  add("Write", "Write to device", Icon::upload, text, a.writeConfiguration, true);
  add("Read", "Read from device", Icon::download, text, a.readConfiguration, true);
  add("Backup", "Device backup / restore", Icon::backup, text, a.backupRestore, true);
  add("Restart", "Restart device", Icon::restart, text, a.restartDevice, true);
  if (liveLogSaving_)
    add("Stop Logging", "Stop saving live log to file", Icon::stop, text, a.toggleLiveLogSaving, ready);
  else
    add("Start Logging", "Start saving live log to file", Icon::record, QColor(0xe8, 0x11, 0x23), a.toggleLiveLogSaving,
        ready);
  // The bar keeps its natural width inside the area, which scrolls when it is wider.
  commands_->resize(commands_->sizeHint());
  // Resized again on the next event-loop turn, so a size hint that changes once the new buttons
  // are shown is also picked up.
  QTimer::singleShot(0, commands_, [this] { commands_->resize(commands_->sizeHint()); });
}

void MyHomePage::updateBody() {
  bool connected = false;
  bool fromDevice = false;
  if (context_.holders) {
    connected = isConnected(context_.holders->serialDeviceCubit().state());
    if (ConfigurationStatus* status = context_.holders->configurationStatus()) fromDevice = status->isLoadedFromDevice();
  }
  // Without a router the page is treated as being at the home route.
  const QString location = context_.router ? context_.router->location().full() : routes::home;
  const bool show = showsTransmissionBar(connected, fromDevice, location) &&
                    static_cast<bool>(context_.actions.makeTransmissionStatusBar);
  // The bar is made only while the slot is empty, so repeated updates never add a second one.
  if (show && transmissionSlot_->layout()->count() == 0)
    transmissionSlot_->layout()->addWidget(context_.actions.makeTransmissionStatusBar(transmissionSlot_));
  // The bar goes while it is not shown and is made afresh when it returns.
  if (!show) {
    while (QLayoutItem* item = transmissionSlot_->layout()->takeAt(0)) {
      if (QWidget* bar = item->widget()) {
        // Hidden at once, because deleteLater removes it only later.
        bar->hide();
        bar->deleteLater();
      }
      delete item;
    }
  }
  transmissionSlot_->setVisible(show);
}

void MyHomePage::placePane() {
  auto* topLayout = static_cast<QVBoxLayout*>(topPaneHolder_->layout());
  if (pane_->layoutMode() == PaneLayout::top) {
    // In top mode the pane sits in the holder above the row, so the side space takes no width and
    // no scrim is needed.
    paneSpace_->setFixedWidth(0);
    if (topLayout->indexOf(pane_) < 0) topLayout->addWidget(pane_);
    topPaneHolder_->show();
    scrim_->hide();
    return;
  }
  if (topLayout->indexOf(pane_) >= 0) {
    topLayout->removeWidget(pane_);
    // Moved back into the row as a free-floating child, placed by geometry rather than by the
    // layout.
    pane_->setParent(paneSpace_->parentWidget());
    pane_->show();
  }
  topPaneHolder_->hide();
  const bool expanded = pane_->layoutMode() == PaneLayout::expanded;
  // Expanded reserves the pane's full width; compact and minimal reserve 48 px, and an opened pane
  // then lies over the body.
  paneSpace_->setFixedWidth(expanded ? pane_->width() : 48);
  QWidget* row = paneSpace_->parentWidget();
  pane_->setGeometry(0, 0, pane_->width(), row->height());
  scrim_->setGeometry(row->rect());
  // The scrim covers the whole row, but only while the overlay is open.
  scrim_->setVisible(pane_->isOverlayOpen());
  scrim_->raise();
  // Raised after the scrim so the pane sits on top of it.
  pane_->raise();
}

void MyHomePage::applyTheme() {
  const AppTheme& theme = appTheme();
  switch (theme.displayMode()) {
    case PaneDisplayMode::top:
      pane_->setLayoutMode(PaneLayout::top);
      break;
    case PaneDisplayMode::compact:
      pane_->setLayoutMode(PaneLayout::compact);
      break;
    case PaneDisplayMode::minimal:
      pane_->setLayoutMode(PaneLayout::minimal);
      break;
    case PaneDisplayMode::expanded:
    // Automatic mode is laid out the same as expanded.
    case PaneDisplayMode::automatic:
      pane_->setLayoutMode(PaneLayout::expanded);
      break;
  }
  pane_->setStickyIndicator(theme.indicator() == NavigationIndicators::sticky);
  const ThemeColors colors = ThemeColors::of(theme);
  pane_->setAccentColor(colors.accentBrush);
  pane_->setBackgroundColors(colors.window, colors.surface, colors.divider);
  // With a window effect the pane lets the backdrop through.
  pane_->setAttribute(Qt::WA_StyledBackground, theme.windowEffect() == WindowEffect::disabled);
  placePane();
}

void MyHomePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The command icons are drawn in the text colour of the palette they were made with.
  if (event->type() == QEvent::PaletteChange && !commandsRebuildPending_) {
    // The flag merges a burst of palette changes into one rebuild on the next turn.
    commandsRebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
      commandsRebuildPending_ = false;
      rebuildCommands();
    });
  }
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == commandScroller_->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    QScrollBar* bar = commandScroller_->horizontalScrollBar();
    // A plain vertical wheel scrolls the bar sideways when there is no horizontal delta; for
    // example, one notch down (y = -120) moves the bar 30 px right.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // Only consumed when the bar can scroll; otherwise the event goes on unchanged.
    if (step != 0 && bar->maximum() > 0) {
      bar->setValue(bar->value() - step / 4);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MyHomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Deferred so the row already has its new height when the pane and scrim are sized to it.
  QTimer::singleShot(0, this, &MyHomePage::placePane);
}

void MyHomePage::applyRefreshRate(int hz) {
  // The configured rate in Hz becomes the ticker interval in milliseconds; listeners receive the
  // interval.
  const int interval = liveDataIntervalMs(hz);
  ticker_->setIntervalMs(interval);
  emit refreshRateApplied(interval);
}

void MyHomePage::setUpRefreshRate() {
  QPointer<MyHomePage> self(this);
  [](QPointer<MyHomePage> page) -> QCoro::Task<> {
    const AppConfig config = co_await AppConfigStore::load();
    // The page may be destroyed while the config loads, so the guarded pointer is checked after
    // the await.
    if (!page) co_return;
    page->applyRefreshRate(config.loggerRefreshRateHz);
    // Kept in a member so the watch stays subscribed for the page's lifetime.
    page->refreshRateSubscription_ = AppConfigStore::watch();
    connect(page->refreshRateSubscription_.get(), &AppConfigWatch::changed, page, [page](const KvEvent& event) {
      // Events that carry no value are ignored; a value that fails to parse is logged and the
      // current rate is kept.
      if (!page || !event.value) return;
      try {
        page->applyRefreshRate(AppConfig::fromMap(*event.value).loggerRefreshRateHz);
      } catch (const std::exception& e) {
        qDebug() << "[MyHomePage.refreshRate]" << e.what();
      }
    });
  }(self);
}

void MyHomePage::scheduleRouteCleanup(const QString& location) {
  // Repeats are merged: a location that is already pending or already handled is ignored, so two
  // locationChanged signals for the same path in one turn lead to one handleRoute call.
  if (location == pendingRouteLocation_ || location == lastRouteLocation_) return;
  pendingRouteLocation_ = location;
  QTimer::singleShot(0, this, [this, location] {
    pendingRouteLocation_.reset();
    handleRoute(location);
  });
}

void MyHomePage::handleRoute(const QString& location) {
  if (location == lastRouteLocation_) return;
  const std::optional<QString> previous = lastRouteLocation_;
  lastRouteLocation_ = location;
  // Leaving the firmware loader clears the selected firmware version and disposes the registered
  // loader repository.
  if (previous == routes::firmwareLoader && location != routes::firmwareLoader &&
      locator().isRegistered<LoaderRepository>()) {
    lastSelectedFirmwareVersion() = QString();
    disposeLoader(locator().get<LoaderRepository>());
  }
  // Emitted once for each newly handled location.
  emit routeHandled(location);
}

void MyHomePage::onCloseRequested() {
  // Ignored while closing, without a window, when the window does not intercept closing, or while
  // a confirmation is already open.
  if (isClosing_ || !context_.window || !context_.window->isCloseIntercepted() || confirmation_) return;
  QPointer<MyHomePage> self(this);
  confirmation_ = CloseConfirmationDialog::ask(context_.window, [self](bool yes) {
    // The answer may arrive after the page is gone, and a second yes after closing has started
    // does nothing.
    if (!self || !yes || self->isClosing_) return;
    self->isClosing_ = true;
    self->ticker_->stop();
    if (self->confirmation_) self->confirmation_->close();
    QPointer<AppWindow> window = self->context_.window;
    if (!window) return;
    // Interception is turned off first, so this close is not sent back to the confirmation again.
    window->setCloseIntercepted(false);
    // If the window refuses to close, it is deleted later instead.
    if (!window->close()) window->deleteLater();
  });
}

}  // namespace oskro
