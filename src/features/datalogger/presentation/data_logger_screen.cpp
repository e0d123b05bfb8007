/*
 * Hosts the data logger page: one "Live" tab bound to the live holder and one tab per imported
 * log, each shown by its own tab body in a stacked widget. The page state (file tabs, selected
 * tab, live flags, import progress) lives in a process-wide session that outlives any one screen,
 * so a rebuilt screen finds its tabs again. Most state changes end in refresh(), which rebuilds
 * the tab bar and bodies from the session, refreshes the bodies and re-places the overlays.
 * Imports from the file dialog, a drop or a pending request all pass through beginImport(), which
 * allows one import at a time, then importLogContentIntoNewTab(), then finishImport(). The
 * liveRunning and loggingArmed flags are driven by start/stop, live data states and tab changes;
 * packets are appended only while logging is armed.
 */
#include "features/datalogger/presentation/data_logger_screen.h"

#include <QCoro/QCoroSignal>
#include <QDragEnterEvent>
#include <QLabel>
#include <QSet>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "core/storage/app_config_store.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/datalogger/data/semicolon_log_parser.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_export.h"
#include "features/datalogger/domain/data_logger_last_state.h"
#include "features/datalogger/presentation/data_logger_tab_body.h"
#include "features/datalogger/presentation/log_import_overlays.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/log/log_channel_builder.h"

namespace oskro {

// --- files ---------------------------------------------------------------------------------------

namespace {

// Export prompts backed by native file dialogs; the parent is held through a QPointer, so a
// destroyed parent leaves dialogs without a parent instead of with a dangling one.
class NativeExportDialogs : public ExportLogsDialogs {
 public:
  explicit NativeExportDialogs(QWidget* parent) : parent_(parent) {}
  // Each extension becomes a glob, e.g. {"csv","txt"} gives the filter "*.csv *.txt"; a cancelled
  // dialog returns an empty path, which becomes nullopt.
  QCoro::Task<std::optional<QString>> saveFile(QString title, QString proposedName, QStringList extensions) override {
    QStringList patterns;
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    const QString path = QFileDialog::getSaveFileName(parent_, title, proposedName, patterns.join(u' '));
    co_return path.isEmpty() ? std::nullopt : std::optional(path);
  }
  // The QPointer lets the button lambda and the await see the dialog as null once WA_DeleteOnClose
  // has deleted it; the coroutine resumes only when the dialog has ended.
  QCoro::Task<> showMessage(QString title, QString body, QString button) override {
    QPointer<ContentDialog> d = new ContentDialog(title, parent_);
    auto* text = new QLabel(body, d);
    text->setWordWrap(true);
    d->body()->addWidget(text);
    d->addButton(button, true, [d] { d->accept(); });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    co_await untilDialogEnded(d.data());
  }

 private:
  QPointer<QWidget> parent_;
};

// Default dialogs: reads the picked file whole into memory and hands out export dialogs on
// request.
class NativeLogFileDialogs : public LogFileDialogs {
 public:
  QCoro::Task<std::optional<PickedLogFile>> openLog(QWidget* parent) override {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Open Logs"), QString(),
                                                      QStringLiteral("Logs (*.csv *.log *.txt)"));
    // Cancelling the picker is no error: it yields nullopt and no tab is made.
    if (path.isEmpty()) co_return std::nullopt;
    QFile file(path);
    // An unreadable file throws; the import coroutines catch std::exception and show its text in
    // the failure dialog.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("Cannot read " + path + ": " + file.errorString()).toStdString());
    co_return PickedLogFile{QFileInfo(path).fileName(), file.readAll()};
  }
  // Each call replaces the previous export dialogs, so a reference from an earlier call is valid
  // only until the next call.
  ExportLogsDialogs& exportDialogs(QWidget* parent) override {
    export_ = std::make_unique<NativeExportDialogs>(parent);
    return *export_;
  }

 private:
  std::unique_ptr<NativeExportDialogs> export_;
};

// Function-local static, so the shared dialogs exist only after the first shared() or setShared()
// call.
std::shared_ptr<LogFileDialogs>& sharedDialogs() {
  static std::shared_ptr<LogFileDialogs> dialogs;
  return dialogs;
}

}  // namespace

// The parse task is a child of this object and reports progress through onProgress; ended is
// emitted when the task is done or when `page` is destroyed. In that case cancelled_ is set first
// and ended is queued, so awaiters resume from the event loop rather than inside the destruction.
LogImportParse::LogImportParse(QByteArray bytes, QObject* page, std::function<void(double)> onProgress)
    : task_(new LogParseTask(std::move(bytes), this)) {
  connect(task_, &LogParseTask::progress, this, std::move(onProgress));
  connect(task_, &LogParseTask::done, this, &LogImportParse::ended);
  connect(page, &QObject::destroyed, this, [this] {
    cancelled_ = true;
    task_->cancel();
    QMetaObject::invokeMethod(this, &LogImportParse::ended, Qt::QueuedConnection);
  });
  task_->start();
}

// Created lazily with the native dialogs unless setShared() installed others first.
std::shared_ptr<LogFileDialogs> LogFileDialogs::shared() {
  if (!sharedDialogs()) sharedDialogs() = std::make_shared<NativeLogFileDialogs>();
  return sharedDialogs();
}

// Passing null makes the next shared() call create the native dialogs again.
void LogFileDialogs::setShared(std::shared_ptr<LogFileDialogs> dialogs) { sharedDialogs() = std::move(dialogs); }

// Case-insensitive suffix test: "DATA.CSV" passes, "data.csv.bak" does not.
bool isSupportedLogFilename(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(QStringLiteral(".csv")) || lower.endsWith(QStringLiteral(".log")) || lower.endsWith(QStringLiteral(".txt"));
}

// Accepts any drop carrying at least one format, so the cursor shows a copy target; which entries
// really are logs is decided in readDroppedLogs().
bool dropHasReadableLog(const QMimeData* data) {
  if (!data) return false;
  return data->hasUrls() || data->hasText() || data->hasFormat(QStringLiteral("text/csv")) ||
         data->hasFormat(QStringLiteral("application/octet-stream")) || !data->formats().isEmpty();
}

// Returns an empty list for null data or when no URL has a supported suffix; the caller turns an
// empty list into a warning.
std::vector<DroppedLog> readDroppedLogs(const QMimeData* data) {
  std::vector<DroppedLog> out;
  if (!data) return out;
  // Content without a file behind it carries no name of its own: it reads as "Dropped log",
  // which is no supported name, so only file addresses give logs.
  for (const QUrl& url : data->urls()) {
    if (!isSupportedLogFilename(url.toString())) continue;
    // Non-local URLs fall back to their path component; an empty path is skipped.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (path.isEmpty()) continue;
    QFile file(path);
    // The first unreadable file throws, so logs read before it in the same drop are dropped as
    // well.
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    // Display name is the URL's file name, else the full path.
    const QString name = url.fileName().isEmpty() ? path : url.fileName();
    out.push_back(DroppedLog{name, file.readAll()});
  }
  return out;
}

// --- records -------------------------------------------------------------------------------------

LogTabSession::LogTabSession(QString t, std::unique_ptr<DataLoggerCubit> h, std::unique_ptr<SharedViewportController> v)
    : title(std::move(t)), holder(std::move(h)), viewport(std::move(v)) {}

// dispose() keeps the pointers, so the explicit dispose() in closeFileTab() is followed by a
// second one here.
LogTabSession::~LogTabSession() { dispose(); }

// Closes the holder and disposes the viewport; null members are skipped.
void LogTabSession::dispose() {
  if (holder) holder->close();
  if (viewport) viewport->dispose();
}

// The live params keep a raw pointer to the viewport the session owns, so both must live as long
// as the session.
DataLoggerScreenSession::DataLoggerScreenSession() : liveViewport(std::make_unique<SharedViewportController>()) {
  live.viewport = liveViewport.get();
}

DataLoggerScreenSession::~DataLoggerScreenSession() = default;

namespace {
// Static slot: the session survives screen destruction and is only dropped by
// resetSessionForTests().
std::unique_ptr<DataLoggerScreenSession>& sessionSlot() {
  static std::unique_ptr<DataLoggerScreenSession> s;
  return s;
}
}  // namespace

DataLoggerScreenSession& DataLoggerScreen::session() {
  if (!sessionSlot()) sessionSlot() = std::make_unique<DataLoggerScreenSession>();
  return *sessionSlot();
}

// The next session() call creates a fresh session with no file tabs.
void DataLoggerScreen::resetSessionForTests() { sessionSlot().reset(); }

// --- page ----------------------------------------------------------------------------------------

DataLoggerScreen::DataLoggerScreen(Services services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName(QStringLiteral("dataLoggerScreen"));
  setAcceptDrops(true);
  DataLoggerScreenSession& s = session();
  // Saves and restores the live arrangement through the session's live params, parented to this
  // screen.
  lastState_ = new DataLoggerLastState(*services_.live, s.live, DataLoggerLastState::perspectiveStore(), this);
  // An imported arrangement may change the selected channels, so armed and running are re-derived
  // from their union before refreshing.
  connect(lastState_, &DataLoggerLastState::liveArrangementImported, this, [this] {
    syncDeviceLoggingUnion();
    refresh();
  });
  connect(lastState_, &DataLoggerLastState::viewReset, this, [this] { refresh(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  tabBar_ = new QTabBar(this);
  tabBar_->setObjectName(QStringLiteral("dataLoggerTabs"));
  tabBar_->setExpanding(true);
  tabBar_->setDocumentMode(true);
  tabBar_->setTabsClosable(true);
  tabBar_->setElideMode(Qt::ElideRight);
  column->addWidget(tabBar_);
  stack_ = new QStackedWidget(this);
  column->addWidget(stack_, 1);
  // The live body gets pointers into the session's flag and reset counter, so its changes persist
  // with the session rather than with this screen.
  DataLoggerTabBody::Context liveContext{services_.live, s.liveViewport.get(), &s.axisScalingEnabled,
                                         &s.live.resetViewCount, true};
  liveBody_ = new DataLoggerTabBody(*this, liveContext, stack_);
  stack_->addWidget(liveBody_);
  // syncingTabs_ keeps the add, remove and setCurrentIndex calls inside syncTabs() from
  // re-entering selectTab() and refresh().
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
    if (!syncingTabs_ && i >= 0) selectTab(i);
  });
  // Tab 0 is Live and has no close action; tab i maps to fileTabs[i - 1].
  connect(tabBar_, &QTabBar::tabCloseRequested, this, [this](int i) {
    if (i > 0) closeFileTab(i - 1);
  });

  // Clicking the hint starts a file import; QCoro::connect with an empty callback runs the task
  // tied to this screen's lifetime.
  dropHint_ = new LogDropHintPanel([this] { QCoro::connect(importFromFileIntoNewTab(), this, [] {}); }, this);
  dropOverlay_ = new LogDropOverlay(this);
  importOverlay_ = new LogImportOverlay(this);

  // Every state of the live holder schedules a last-state save.
  connect(services_.live, &DataLoggerCubit::stateChanged, this, [this] {
    // Plot channel changes also decide whether the drop hint is shown, so overlays are re-placed
    // too.
    lastState_->scheduleSave();
    placeOverlays();
  });
  // The live data, configuration and serial services are optional; without them the matching
  // reactions are absent.
  if (services_.liveData) connect(services_.liveData, &DeviceLiveDataBloc::stateChanged, this, [this] { onLiveDataState(); });
  if (services_.configuration)
    connect(services_.configuration, &ConfigurationCubit::stateChanged, this, [this] {
      onConfiguration();
      refresh();
    });
  if (services_.serial) connect(services_.serial, &SerialDeviceCubit::stateChanged, this, [this] { refresh(); });
  connect(&pendingImportRequest(), &PendingImportNotifier::changed, this, [this] { onPendingImportRequest(); });

  // The config loads asynchronously, so the callback checks the screen still exists before
  // applying the refresh rate.
  QPointer<DataLoggerScreen> self(this);
  QCoro::connect(AppConfigStore::load(), this, [self](const AppConfig& config) {
    if (!self) return;
    self->refreshRateHz_ = config.loggerRefreshRateHz;
    self->refresh();
  });
  // A request left before this screen existed is consumed now and imported on the next event loop
  // turn, after construction and the first refresh are done.
  if (auto waiting = pendingImportRequest().take())
    QTimer::singleShot(0, this, [this, waiting] { QCoro::connect(importPendingDroppedLog(waiting), this, [] {}); });

  onConfiguration();
  refresh();
}

DataLoggerScreen::~DataLoggerScreen() = default;

const ConfigurationState* DataLoggerScreen::configurationState() const {
  return services_.configuration ? &services_.configuration->state() : nullptr;
}

bool DataLoggerScreen::unitConnected() const { return services_.serial && isConnected(services_.serial->state()); }

// Null when the current stacked widget is not a tab body.
DataLoggerTabBody* DataLoggerScreen::currentBody() const { return qobject_cast<DataLoggerTabBody*>(stack_->currentWidget()); }

// Started marks live running and, unless the live holder shows file data, widens the live viewport
// to the full recording; Stopped clears both flags and lifts suppression; each received packet is
// appended only when logging is armed and the holder is not showing file data.
void DataLoggerScreen::onLiveDataState() {
  DataLoggerScreenSession& s = session();
  const bool fromFile = services_.live->state().fromFile;
  const DeviceLiveDataState& state = services_.liveData->state();
  if (std::holds_alternative<DeviceLiveDataStarted>(state)) {
    s.liveRunning = true;
    if (!fromFile) s.liveViewport->startFullRangeUntilUserInteracts();
    refresh();
  } else if (std::holds_alternative<DeviceLiveDataStopped>(state)) {
    services_.live->setLiveUpdatesSuppressed(false);
    s.liveRunning = false;
    s.loggingArmed = false;
    refresh();
  } else if (const auto* received = std::get_if<DeviceLiveDataReceived>(&state)) {
    if (!fromFile && s.loggingArmed && received->data) services_.live->appendPacket(*received->data);
  }
}

// Only a loaded configuration builds a catalogue. Flat channels come first, then grouped channels
// once per name: groups A{x,y} and B{y,z} append x, y, z.
void DataLoggerScreen::onConfiguration() {
  const ConfigurationState* state = configurationState();
  if (!state || !std::holds_alternative<ConfigurationLoaded>(*state)) return;
  QList<LogChannel> catalogue = LogChannelBuilder::flat(*state);
  QSet<QString> met;
  for (const auto& [_, channels] : LogChannelBuilder::grouped(*state))
    for (const LogChannel& c : channels) {
      if (met.contains(c.name)) continue;
      met.insert(c.name);
      catalogue.append(c);
    }
  services_.live->setChannelCatalog(catalogue);
  QPointer<DataLoggerScreen> self(this);
  // Restoring the last state runs after the catalogue is set; the guarded callback refreshes if
  // the screen still exists.
  QCoro::connect(lastState_->restoreIfNeeded(), this, [self] {
    if (self) self->refresh();
  });
}

// Brings the tab bar and body stack in line with the session without triggering selectTab().
void DataLoggerScreen::syncTabs() {
  DataLoggerScreenSession& s = session();
  syncingTabs_ = true;
  const int wanted = static_cast<int>(s.fileTabs.size()) + 1;
  while (tabBar_->count() > wanted) tabBar_->removeTab(tabBar_->count() - 1);
  if (tabBar_->count() == 0) tabBar_->addTab(QStringLiteral("Live"));
  for (int i = 1; i < wanted; ++i) {
    const QString& title = s.fileTabs[static_cast<std::size_t>(i - 1)]->title;
    if (i < tabBar_->count())
      tabBar_->setTabText(i, title);
    else
      tabBar_->addTab(title);
  }
  // "Live" cannot be closed.
  if (auto* b = tabBar_->tabButton(0, QTabBar::RightSide)) b->hide();
  if (auto* b = tabBar_->tabButton(0, QTabBar::LeftSide)) b->hide();
  // One body per file tab, made on first show and dropped with its tab.
  std::map<LogTabSession*, DataLoggerTabBody*> kept;
  for (const auto& tab : s.fileTabs) {
    if (auto it = fileBodies_.find(tab.get()); it != fileBodies_.end()) {
      kept[tab.get()] = it->second;
      fileBodies_.erase(it);
    } else {
      DataLoggerTabBody::Context c{tab->holder.get(), tab->viewport.get(), &tab->axisScalingEnabled, &tab->resetViewCount, false};
      auto* body = new DataLoggerTabBody(*this, c, stack_);
      stack_->addWidget(body);
      kept[tab.get()] = body;
    }
  }
  for (auto& [_, body] : fileBodies_) {
    stack_->removeWidget(body);
    // deleteLater, since the sync may run from a signal of that body.
    body->deleteLater();
  }
  fileBodies_ = std::move(kept);
  // Keeps the selection in range, e.g. selected 3 with one file tab gives wanted 2 and selection
  // 1.
  s.selectedTabIndex = std::clamp(s.selectedTabIndex, 0, wanted - 1);
  tabBar_->setCurrentIndex(s.selectedTabIndex);
  stack_->setCurrentWidget(s.selectedTabIndex == 0
                               ? static_cast<QWidget*>(liveBody_)
                               : fileBodies_.at(s.fileTabs[static_cast<std::size_t>(s.selectedTabIndex - 1)].get()));
  syncingTabs_ = false;
}

// The current body is refreshed first; the live body is refreshed even while hidden so it stays
// current when reselected.
void DataLoggerScreen::refresh() {
  syncTabs();
  if (auto* body = currentBody()) body->refresh();
  if (currentBody() != liveBody_) liveBody_->refresh();
  placeOverlays();
}

// The hint shows only when idle: no import, no drag, no file tabs and no plot with a selected
// channel. Raising in this order puts the import overlay on top, then the drop overlay, then the
// hint.
void DataLoggerScreen::placeOverlays() {
  const DataLoggerScreenSession& s = session();
  const auto& plots = services_.live->state().plots;
  const bool anyChannel = std::any_of(plots.begin(), plots.end(), [](const PlotSpec& p) { return !p.selectedChannels.isEmpty(); });
  dropHint_->setVisible(!s.isImporting && !isDragOver_ && s.fileTabs.empty() && !anyChannel);
  dropHint_->place();
  dropHint_->raise();
  dropOverlay_->setGeometry(rect());
  dropOverlay_->setVisible(isDragOver_ && !s.isImporting);
  dropOverlay_->raise();
  importOverlay_->setGeometry(rect());
  importOverlay_->setProgress(s.importProgress, s.importFileName);
  importOverlay_->setVisible(s.isImporting);
  importOverlay_->raise();
}

void DataLoggerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// Choosing a file tab while live is running or armed disarms logging and sends a stop to the live
// data service; choosing Live changes only the index.
void DataLoggerScreen::selectTab(int index) {
  DataLoggerScreenSession& s = session();
  s.selectedTabIndex = index;
  if (index != 0 && (s.liveRunning || s.loggingArmed)) {
    s.loggingArmed = false;
    services_.live->setLiveUpdatesSuppressed(false);
    if (services_.liveData) services_.liveData->add(DeviceLiveDataStop{});
  }
  refresh();
}

void DataLoggerScreen::closeFileTab(int fileIndex) {
  DataLoggerScreenSession& s = session();
  // Out-of-range indexes are ignored.
  if (fileIndex < 0 || fileIndex >= static_cast<int>(s.fileTabs.size())) return;
  s.fileTabs[static_cast<std::size_t>(fileIndex)]->dispose();
  s.fileTabs.erase(s.fileTabs.begin() + fileIndex);
  // Keeps the selection on a valid tab: with two file tabs and tab 2 selected, closing either
  // leaves one tab and selection 1; closing a later tab leaves the selection alone.
  if (s.selectedTabIndex > static_cast<int>(s.fileTabs.size())) s.selectedTabIndex = static_cast<int>(s.fileTabs.size());
  refresh();
}

// Without a connected unit or any selected channel, everything stops; when running it pauses;
// otherwise it starts or resumes.
void DataLoggerScreen::toggleStartStop() {
  DataLoggerScreenSession& s = session();
  const auto& plots = services_.live->state().plots;
  const bool anyChannel = std::any_of(plots.begin(), plots.end(), [](const PlotSpec& p) { return !p.selectedChannels.isEmpty(); });
  if (!unitConnected()) {
    services_.live->setLiveUpdatesSuppressed(false);
    s.liveRunning = false;
    s.loggingArmed = false;
  } else if (s.liveRunning) {
    // A pause suppresses live updates but keeps loggingArmed, so the next toggle is a resume that
    // skips the full-range reset.
    services_.live->setLiveUpdatesSuppressed(true);
    s.liveRunning = false;
  } else if (!anyChannel) {
    services_.live->setLiveUpdatesSuppressed(false);
    s.liveRunning = false;
    s.loggingArmed = false;
  } else {
    // A start (not a resume) shows the whole recording until the user zooms, as a start of
    // acquisition does: acquisition that began before this page existed left the live window
    // at the empty one.
    if (!s.loggingArmed && !services_.live->state().fromFile) s.liveViewport->startFullRangeUntilUserInteracts();
    s.loggingArmed = true;
    s.liveRunning = true;
    services_.live->setLiveUpdatesSuppressed(false);
  }
  refresh();
}

// Does nothing without a connected unit; otherwise logging runs exactly when some plot selects a
// channel.
void DataLoggerScreen::syncDeviceLoggingUnion() {
  if (!unitConnected()) return;
  DataLoggerScreenSession& s = session();
  const bool any = !services_.live->selectedChannelIdsUnion().empty();
  s.loggingArmed = any;
  s.liveRunning = any;
  services_.live->setLiveUpdatesSuppressed(false);
}

void DataLoggerScreen::onRefreshRateChanged(int hz) {
  refreshRateHz_ = hz;
  refresh();
  // The rate is applied at once and saved in the background; it is passed as a parameter because a
  // coroutine lambda's parameters are copied into its frame while its captures would die with the
  // temporary lambda.
  QCoro::connect([](int rate) -> QCoro::Task<> {
    AppConfig config = co_await AppConfigStore::load();
    config.loggerRefreshRateHz = rate;
    co_await AppConfigStore::save(config);
  }(hz), this, [] {});
}

// --- imports -------------------------------------------------------------------------------------

bool DataLoggerScreen::beginImport() {
  // The single import gate: a second import while one runs is refused and leaves the session
  // untouched.
  DataLoggerScreenSession& s = session();
  if (s.isImporting) return false;
  s.isImporting = true;
  s.importProgress = 0;
  s.importFileName.reset();
  refresh();
  return true;
}

void DataLoggerScreen::endImport() {
  session().isImporting = false;
  refresh();
}

// Parses in a task that is cancelled if this screen is destroyed; progress fractions update the
// overlay. On success a new holder is filled from the parsed inputs and marked as from file, and a
// fresh viewport shows the full range.
QCoro::Task<> DataLoggerScreen::importLogContentIntoNewTab(QByteArray bytes, QString name) {
  DataLoggerScreenSession& s = session();
  s.importFileName = name;
  s.importProgress = 0;
  placeOverlays();
  QPointer<DataLoggerScreen> self(this);
  auto* parse = new LogImportParse(std::move(bytes), this, [self](double fraction) {
    if (!self) return;
    session().importProgress = fraction;
    self->placeOverlays();
  });
  co_await qCoro(parse, &LogImportParse::ended);
  // Deferred deletion, since `ended` may still be dispatching when the coroutine resumes.
  parse->deleteLater();
  // A destroyed screen or cancelled parse returns without a tab and without an error.
  if (!self || parse->cancelled()) co_return;
  // A non-empty error text is thrown so the caller shows it in the failure dialog.
  if (!parse->task()->errorText().isEmpty()) throw LogParseError(parse->task()->errorText().toStdString());
  auto holder = std::make_unique<DataLoggerCubit>();
  holder->clearData();
  holder->setFileInputs(parse->task()->result());
  holder->setFromFile();
  auto viewport = std::make_unique<SharedViewportController>();
  viewport->startFullRangeUntilUserInteracts();
  s.fileTabs.push_back(std::make_shared<LogTabSession>(name, std::move(holder), std::move(viewport)));
  // The import selects its own tab: that is no user's choice and leaves live logging alone.
  s.selectedTabIndex = static_cast<int>(s.fileTabs.size());
  refresh();
}

// Shows the failure text selectable in a dialog on the window and resumes when it closes.
QCoro::Task<> DataLoggerScreen::showImportFailed(QString text) {
  QPointer<ContentDialog> d = new ContentDialog(QStringLiteral("Import failed"), window());
  d->setObjectName(QStringLiteral("importFailedDialog"));
  auto* label = new QLabel(text, d);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  d->body()->addWidget(label);
  d->addButton(QStringLiteral("OK"), true, [d] { d->accept(); });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->open();
  co_await untilDialogEnded(d.data());
}

// Static and given a guarded pointer, so it can still clear isImporting on the session after the
// screen is gone.
QCoro::Task<> DataLoggerScreen::finishImport(QPointer<DataLoggerScreen> self, std::optional<QString> failure) {
  if (failure && self) co_await self->showImportFailed(*failure);
  if (self)
    self->endImport();
  else
    session().isImporting = false;
}

// Picks a file and imports it as a tab; read and parse errors are caught and shown, and import
// state is cleared on every path.
QCoro::Task<> DataLoggerScreen::importFromFileIntoNewTab() {
  if (!beginImport()) co_return;
  QPointer<DataLoggerScreen> self(this);
  std::optional<QString> failure;
  try {
    const auto picked = co_await LogFileDialogs::shared()->openLog(this);
    if (!self) {
      session().isImporting = false;
      co_return;
    }
    // Only the file name part of the picked name becomes the tab title.
    if (picked) co_await importLogContentIntoNewTab(picked->bytes, QFileInfo(picked->name).fileName());
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  co_await finishImport(self, std::move(failure));
}

// The request is taken even when another import is running, so it is not retried later; the user
// is told instead.
void DataLoggerScreen::onPendingImportRequest() {
  if (!pendingImportRequest().value()) return;
  auto file = pendingImportRequest().take();
  if (session().isImporting) {
    // Consumed as before, but said: the file is not imported.
    InfoBar::showOn(this, QStringLiteral("%1 was not opened: another log is being imported.").arg(file->name),
                    InfoBarSeverity::warning);
    return;
  }
  QCoro::connect(importPendingDroppedLog(std::move(file)), this, [] {});
}

QCoro::Task<> DataLoggerScreen::importPendingDroppedLog(std::shared_ptr<const PendingFileImport> file) {
  // A null request or a running import ends the coroutine without touching import state.
  if (!file || !beginImport()) co_return;
  QPointer<DataLoggerScreen> self(this);
  std::optional<QString> failure;
  try {
    co_await importLogContentIntoNewTab(file->bytes, file->name);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  co_await finishImport(self, std::move(failure));
}

// Logs are imported one after another into new tabs; the first failure stops the rest, and tabs
// already made remain.
QCoro::Task<> DataLoggerScreen::importDroppedLogs(std::vector<DroppedLog> logs) {
  if (!beginImport()) co_return;
  QPointer<DataLoggerScreen> self(this);
  std::optional<QString> failure;
  int imported = 0;
  try {
    for (auto& log : logs) {
      co_await importLogContentIntoNewTab(std::move(log.bytes), log.name);
      if (!self) {
        session().isImporting = false;
        co_return;
      }
      ++imported;
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) {
    session().isImporting = false;
    co_return;
  }
  // Zero tabs without an error means no dropped entry had a supported name.
  if (!failure && imported == 0)
    InfoBar::showOn(this, QStringLiteral("Unsupported file: Drop a .csv, .log, or .txt log file."), InfoBarSeverity::warning);
  co_await finishImport(self, std::move(failure));
}

void DataLoggerScreen::dragEnterEvent(QDragEnterEvent* event) {
  // Busy or unreadable drops are refused, so no drop overlay appears.
  if (session().isImporting || !dropHasReadableLog(event->mimeData())) return event->ignore();
  // Copy is used whenever the source allows it, else the proposed action.
  event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : event->proposedAction());
  event->accept();
  isDragOver_ = true;
  placeOverlays();
}

void DataLoggerScreen::dragMoveEvent(QDragMoveEvent* event) {
  if (session().isImporting || !dropHasReadableLog(event->mimeData())) return event->ignore();
  event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : event->proposedAction());
  event->accept();
}

void DataLoggerScreen::dragLeaveEvent(QDragLeaveEvent*) {
  isDragOver_ = false;
  placeOverlays();
}

// The drop is accepted even if reading then fails; a read error still goes through beginImport()
// and finishImport(), so it is shown like any other import failure.
void DataLoggerScreen::dropEvent(QDropEvent* event) {
  isDragOver_ = false;
  placeOverlays();
  if (session().isImporting) return event->ignore();
  event->acceptProposedAction();
  std::vector<DroppedLog> logs;
  try {
    logs = readDroppedLogs(event->mimeData());
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    if (beginImport()) QCoro::connect(finishImport(this, text), this, [] {});
    return;
  }
  QCoro::connect(importDroppedLogs(std::move(logs)), this, [] {});
}

}  // namespace oskro

