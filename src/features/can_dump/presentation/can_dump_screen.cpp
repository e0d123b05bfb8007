/*
 * The CAN dump page: a status row and command bar on top, and below them a resizable split of a
 * side panel with the custom receive and transmit panels next to a tab widget. Tab 0 is the Live
 * tab, which cannot be closed and shows the bloc's streaming rows under a bus filter and a frame
 * identifier filter; the other tabs show imported dumps. expertModes_ holds one flag per tab at
 * the same index, and adding, closing and replacing tabs keep the two aligned, because applyLayout
 * and rebuildCommands look up the selected tab's flag. Capture is started and stopped as the
 * serial connection changes, and stopped when the page is destroyed. Bloc states redraw the live
 * table through a coalescing single-shot timer, and dialogs are opened non-modally and delete
 * themselves when closed.
 */
#include "features/can_dump/presentation/can_dump_screen.h"

#include <QAction>
#include <array>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "features/can_dump/data/candump_log_service.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_expert_view_seam.h"
#include "features/can_dump/presentation/can_frame_table.h"
#include "features/can_dump/presentation/can_panel_parts.h"
#include "features/can_dump/presentation/can_settings_dialog.h"
#include "features/can_dump/presentation/add_custom_input_dialog.h"
#include "features/can_dump/presentation/custom_inputs_panel.h"
#include "features/can_dump/presentation/custom_outputs_panel.h"
#include "features/can_dump/presentation/send_message_dialog.h"
#include "features/can_dump/presentation/import_candump_dialog.h"
#include "features/can_dump/presentation/imported_dump_tab.h"
#include "features/can_dump/presentation/resizable_split.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/kinds/canbus_network.h"

namespace oskro {

namespace {

// The tooltip of commands that are disabled while no device is connected.
const QString kConnectFirst = QStringLiteral("Please connect device");

bool streamingOf(const CandumpState& state) { return std::holds_alternative<CandumpStreaming>(state); }

}  // namespace

// A rounded pill with a coloured dot and "LABEL: VALUE".
class StatusChip : public QWidget {
 public:
  // A fixed size policy, so the chip keeps its sizeHint() width and does not stretch in the row.
  explicit StatusChip(const QString& name, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void set(const QColor& dot, const QString& label, const QString& value) {
    dot_ = dot;
    // The text decides the chip's width, so a new geometry hint is posted as well as a repaint.
    text_ = label + QStringLiteral(": ") + value;
    updateGeometry();
    update();
  }
  QString text() const { return text_; }
  QColor dot() const { return dot_; }
  QSize sizeHint() const override {
    // Text width plus 36 pixels leaves room for the dot and padding on both sides, and the height
    // gains 10 pixels; a 100-pixel text gives a 136-pixel chip.
    return {fontMetrics().horizontalAdvance(text_) + 36, fontMetrics().height() + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset keeps the one-pixel border inside the widget, and a corner radius of half
    // the height turns both ends into semicircles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(can_dump_theme::border(), 1));
    p.setBrush(can_dump_theme::zebra(true));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(dot_);
    // The dot has a radius of 4 and is centred 14 pixels from the left, and the text begins at x =
    // 24, just right of it.
    p.drawEllipse(QPointF(14, height() / 2.0), 4, 4);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRectF(24, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QColor dot_;
  QString text_;
};

CanDumpScreen::CanDumpScreen(CandumpBloc& bloc, SerialDeviceCubit& serial, ConfigurationCubit* configuration,
                             QWidget* parent)
    : QWidget(parent), bloc_(bloc), serial_(serial), configuration_(configuration), signals_(new CanSignalListNotifier(this)) {
  setObjectName(QStringLiteral("canDumpScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(8);
  auto* toolbarHost = new QWidget;
  buildToolbar(toolbarHost);
  layout->addWidget(toolbarHost);

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("canDumpTabs"));
  // Tabs are closable, but the Live tab's buttons are removed once it is added, and closeTab()
  // refuses index 0 as well.
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    applyLayout();
    rebuildCommands();
  });
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });

  QWidget* side = buildSidePanel();
  split_ = new ResizableSplit(side, tabs_, 0.0, 260, 320, 8);
  split_->setObjectName(QStringLiteral("canDumpSplit"));
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("canDumpCard"));
  can_dump_theme::follow(card, [card] {
    card->setStyleSheet(QStringLiteral("#canDumpCard { border: 1px solid %1; border-radius: 6px; }").arg(can_dump_theme::border().name()));
  });
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(4, 4, 4, 4);
  cardLayout->addWidget(split_);
  layout->addWidget(card, 1);

  // The Live tab.
  addTab(buildLiveTab(), QStringLiteral("Live"), new BoolNotifier(false, this));
  tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);

  // A single-shot timer, restarted only when idle, merges bursts of bloc states into at most one
  // table refresh per kRefreshMs.
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { refreshLive(); });
  connect(&bloc_, &CandumpBloc::stateChanged, this, [this](const CandumpState& state) {
    // Most states are new frames: the bar follows only the three flags.
    const auto* streaming = std::get_if<CandumpStreaming>(&state);
    // Streaming, paused and recording; the chips and commands are rebuilt only when one of these
    // changes, not on every frame.
    const std::array<bool, 3> flags{streaming != nullptr, streaming && streaming->paused, streaming && streaming->recording};
    if (flags != shownFlags_) {
      shownFlags_ = flags;
      updateChips();
      rebuildCommands();
    }
    // The next frame clears an error again: a new error is shown at once, not coalesced away.
    const auto* s = std::get_if<CandumpStreaming>(&state);
    // An error that differs from the shown text redraws at once; everything else waits for the
    // timer.
    if (s && s->lastError && *s->lastError != errorText_->text()) refreshLive();
    else scheduleLiveRefresh();
  });
  if (configuration_) {
    connect(configuration_, &ConfigurationCubit::stateChanged, this, [this] {
      refreshNetworks();
      rebuildCommands();
    });
  }

  // Capture follows the connection while the page lives.
  QPointer<CanDumpScreen> self(this);
  // Deferred to the next event loop turn so the start follows construction; with this as context
  // the call is dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (isConnected(serial_.state())) bloc_.add(CandumpStart{});
  });
  // Each later connection change goes through onConnection(), which starts or stops capture.
  connectionSubscription_ = connect(&serial_, &SerialDeviceCubit::stateChanged, this, [this] { onConnection(); });
  pendingSubscription_ =
      connect(&pendingImportRequest(), &PendingImportNotifier::changed, this, [this] { onPendingImportRequest(); });
  // A file import requested before this page existed is taken from the shared request and handled
  // once construction is done.
  if (auto waiting = pendingImportRequest().take()) {
    QTimer::singleShot(0, this, [this, waiting] { handleIncomingImport(waiting); });
  }

  // Networks, chips, commands, the live table and the layout are all drawn once from the current
  // state, since no signal has fired yet.
  refreshNetworks();
  updateChips();
  rebuildCommands();
  refreshLive();
  applyLayout();
}

CanDumpScreen::~CanDumpScreen() {
  disconnect(pendingSubscription_);
  disconnect(connectionSubscription_);
  refreshTimer_.stop();
  // The tabs' flags lose their connections, so a flag change during teardown no longer calls
  // applyLayout or rebuildCommands on this page.
  for (BoolNotifier* flag : expertModes_) flag->disconnect();
  // Capture is stopped when the page goes, matching the starts made while it was connected.
  bloc_.add(CandumpStop{});
}

void CanDumpScreen::buildToolbar(QWidget* host) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* statusRow = new QFrame;
  statusRow->setObjectName(QStringLiteral("canStatusRow"));
  can_dump_theme::follow(statusRow, [statusRow] {
    statusRow->setStyleSheet(QStringLiteral("#canStatusRow { border: none; border-bottom: 1px solid %1; }")
                                 .arg(can_dump_theme::border().name()));
  });
  auto* chips = new QHBoxLayout(statusRow);
  chips->setContentsMargins(0, 2, 0, 6);
  chips->setSpacing(8);
  runChip_ = new StatusChip(QStringLiteral("candumpChip"));
  recChip_ = new StatusChip(QStringLiteral("recChip"));
  chips->addWidget(runChip_);
  chips->addWidget(recChip_);
  chips->addStretch(1);
  layout->addWidget(statusRow);

  commands_ = new QToolBar;
  commands_->setObjectName(QStringLiteral("canCommandBar"));
  commands_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  commands_->setIconSize(QSize(16, 16));
  // Each action's object name is its first text; rebuildCommands finds actions by that name,
  // because their shown texts change.
  auto add = [&](const QString& name, Icon icon, std::function<void()> pressed) {
    QAction* a = commands_->addAction(name);
    a->setObjectName(name);
    // The icon is recoloured from the palette's text colour each time the theme changes.
    can_dump_theme::follow(commands_, [a, icon] { a->setIcon(themedIcon(icon, QApplication::palette().color(QPalette::Text))); });
    connect(a, &QAction::triggered, this, std::move(pressed));
    return a;
  };
  add(QStringLiteral("record"), Icon::record, [this] { bloc_.toggleRecording(); });
  add(QStringLiteral("pause"), Icon::stop, [this] { bloc_.add(CandumpTogglePause{}); });
  commands_->addSeparator();
  add(QStringLiteral("settings"), Icon::settings, [this] { openSettings(); });
  commands_->addSeparator();
  add(QStringLiteral("customInput"), Icon::add, [this] { openRxGroupDialog(std::nullopt, std::nullopt, std::nullopt, false); });
  commands_->addSeparator();
  add(QStringLiteral("importDump"), Icon::download, [this] { openImportDialog(); });
  commands_->addSeparator();
  // Toggles the flag of the selected tab; applyLayout and rebuildCommands then follow through the
  // connection made in watchExpertFlag.
  add(QStringLiteral("expertMode"), Icon::expert, [this] {
    if (BoolNotifier* flag = expertMode(selectedTab())) flag->setValue(!flag->value());
  });
  layout->addWidget(commands_);
}

QAction* CanDumpScreen::action(const QString& text) const {
  // Matches the shown text, so it depends on rebuildCommands: "Record" is not found while
  // recording, when the action reads "Stop recording".
  for (QAction* a : commands_->actions())
    if (a->text() == text) return a;
  return nullptr;
}

void CanDumpScreen::rebuildCommands() {
  const bool streaming = streamingOf(bloc_.state());
  const auto* s = std::get_if<CandumpStreaming>(&bloc_.state());
  const bool paused = s && s->paused;
  const bool recording = s && s->recording;
  const bool connected = isConnected(serial_.state());
  const BoolNotifier* flag = expertMode(selectedTab());
  const bool expert = flag && flag->value();
  const bool configReady = configuration_ && ConfigurationStateX::isReady(configuration_->state());

  auto* record = commands_->findChild<QAction*>(QStringLiteral("record"));
  record->setText(recording ? QStringLiteral("Stop recording") : QStringLiteral("Record"));
  // Recording needs a connected device; pause is shown only while streaming.
  record->setEnabled(connected);
  record->setToolTip(connected ? record->text() : kConnectFirst);
  auto* pause = commands_->findChild<QAction*>(QStringLiteral("pause"));
  pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  pause->setVisible(streaming);
  auto* settings = commands_->findChild<QAction*>(QStringLiteral("settings"));
  settings->setText(QStringLiteral("CAN Settings"));
  settings->setEnabled(connected);  // set-up goes nowhere without a running capture
  settings->setToolTip(connected ? settings->text() : kConnectFirst);
  auto* custom = commands_->findChild<QAction*>(QStringLiteral("customInput"));
  custom->setText(QStringLiteral("Custom Input"));
  // Adding a custom input needs a ready configuration.
  custom->setEnabled(configReady);
  commands_->findChild<QAction*>(QStringLiteral("importDump"))->setText(QStringLiteral("Import Dump"));
  commands_->findChild<QAction*>(QStringLiteral("expertMode"))
      ->setText(expert ? QStringLiteral("Exit Expert Mode") : QStringLiteral("Expert Mode"));
}

void CanDumpScreen::updateChips() {
  const auto* s = std::get_if<CandumpStreaming>(&bloc_.state());
  const QColor grey(0x9E, 0x9E, 0x9E);
  // Green RUNNING and grey IDLE follow whether the bloc is streaming; the REC chip is red only
  // while streaming and recording.
  runChip_->set(s ? QColor(0x2E, 0xB8, 0x4B) : grey, QStringLiteral("CANDUMP"),
                s ? QStringLiteral("RUNNING") : QStringLiteral("IDLE"));
  const bool rec = s && s->recording;
  recChip_->set(rec ? QColor(0xE0, 0x3A, 0x3A) : grey, QStringLiteral("REC"), rec ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

QWidget* CanDumpScreen::buildLiveTab() {
  liveStack_ = new QStackedWidget;
  liveStack_->setObjectName(QStringLiteral("liveTab"));
  liveTablePage_ = new QWidget;
  auto* page = new QVBoxLayout(liveTablePage_);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(8);

  const auto error = can_panel::errorBar(QStringLiteral("liveErrorBar"), QStringLiteral("Error"), QStringLiteral("liveErrorText"));
  errorBar_ = error.bar;
  errorText_ = error.text;
  auto* errorIcon = new QLabel;
  errorIcon->setPixmap(iconPixmap(Icon::error, QColor(0xE0, 0x4F, 0x4F), 16, devicePixelRatioF()));
  error.layout->insertWidget(0, errorIcon);
  page->addWidget(errorBar_);

  // Page 0 holds the filter row and the table; emptyCard_ is shown instead while the stream has no
  // rows at all.
  liveBody_ = new QStackedWidget;
  // Rows: the filter row, then the table or the no-match text.
  auto* rowsPage = new QWidget;
  auto* rows = new QVBoxLayout(rowsPage);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  filterRow_ = new QWidget;
  auto* filters = new QHBoxLayout(filterRow_);
  filters->setContentsMargins(0, 0, 0, 0);
  filters->setSpacing(8);
  networkChoice_ = new QComboBox;
  networkChoice_->setObjectName(QStringLiteral("networkFilter"));
  networkChoice_->setPlaceholderText(QStringLiteral("CAN Network ID"));
  networkChoice_->setFixedWidth(220);
  frameIdFilter_ = new QLineEdit;
  frameIdFilter_->setObjectName(QStringLiteral("frameIdFilter"));
  frameIdFilter_->setPlaceholderText(QStringLiteral("Frame ID contains"));
  frameIdFilter_->setFixedWidth(180);
  allNetworks_ = new QPushButton(QStringLiteral("All Networks"));
  allNetworks_->setObjectName(QStringLiteral("allNetworks"));
  clearFilters_ = new QPushButton(QStringLiteral("Clear Filters"));
  clearFilters_->setObjectName(QStringLiteral("clearFilters"));
  filters->addWidget(networkChoice_);
  filters->addWidget(frameIdFilter_);
  filters->addWidget(allNetworks_);
  filters->addWidget(clearFilters_);
  filters->addStretch(1);
  rows->addWidget(filterRow_);
  connect(networkChoice_, &QComboBox::activated, this, [this](int index) {
    // The item data is the network's pin, so the filter holds a bus number, not a combo index.
    setBusFilter(networkChoice_->itemData(index).toInt());
  });
  connect(frameIdFilter_, &QLineEdit::textChanged, this, [this] { refreshLive(); });
  connect(allNetworks_, &QPushButton::clicked, this, [this] { setBusFilter(std::nullopt); });
  connect(clearFilters_, &QPushButton::clicked, this, [this] { clearLiveFilters(); });

  auto* tableOrText = new QStackedWidget;
  tableOrText->setObjectName(QStringLiteral("liveTableOrText"));
  liveTable_ = new CanFrameTableView;
  liveModel_ = new FastCanRowModel(this);
  liveTable_->setModel(liveModel_);
  noMatch_ = new QLabel(QStringLiteral("No live frames match the current filters."));
  noMatch_->setObjectName(QStringLiteral("noMatch"));
  noMatch_->setAlignment(Qt::AlignCenter);
  tableOrText->addWidget(liveTable_);
  tableOrText->addWidget(noMatch_);
  rows->addWidget(tableOrText, 1);
  liveBody_->addWidget(rowsPage);

  emptyCard_ = new QWidget;
  emptyCard_->setObjectName(QStringLiteral("liveEmptyCard"));
  auto* empty = new QVBoxLayout(emptyCard_);
  empty->addStretch(1);
  auto* emptyIcon = new QLabel;
  emptyIcon->setAlignment(Qt::AlignCenter);
  can_dump_theme::follow(emptyIcon, [emptyIcon] {
    emptyIcon->setPixmap(iconPixmap(Icon::canDump, can_dump_theme::accent(), 48, emptyIcon->devicePixelRatioF()));
  });
  auto* emptyTitle = can_panel::boldLabel(QStringLiteral("NO CAN FRAMES RECEIVED YET"));
  emptyTitle->setAlignment(Qt::AlignCenter);
  auto* emptyDetail = new QLabel(QStringLiteral("WAITING FOR DATA ON THE BUS"));
  emptyDetail->setAlignment(Qt::AlignCenter);
  can_dump_theme::follow(emptyDetail, [emptyDetail] {
    emptyDetail->setStyleSheet(QStringLiteral("color: %1;").arg(FastCanRowModel::emptyColor().name()));
  });
  empty->addWidget(emptyIcon);
  empty->addWidget(emptyTitle);
  empty->addWidget(emptyDetail);
  empty->addStretch(2);
  liveBody_->addWidget(emptyCard_);
  page->addWidget(liveBody_, 1);
  liveStack_->addWidget(liveTablePage_);
  return liveStack_;
}

void CanDumpScreen::scheduleLiveRefresh() {
  // A pending refresh is not restarted, so a steady stream of states cannot postpone it
  // indefinitely.
  if (!refreshTimer_.isActive()) refreshTimer_.start();
}

QString CanDumpScreen::liveFrameIdFilter() const { return frameIdFilter_->text().trimmed(); }

void CanDumpScreen::setBusFilter(std::optional<int> bus) {
  busFilter_ = bus;
  // A bus with no matching item gives index -1: the combo then shows nothing, while the filter
  // still applies to the rows.
  const int index = bus ? networkChoice_->findData(*bus) : -1;
  networkChoice_->setCurrentIndex(index);
  refreshLive();
}

void CanDumpScreen::clearLiveFilters() {
  busFilter_.reset();
  networkChoice_->setCurrentIndex(-1);
  frameIdFilter_->clear();
  refreshLive();
}

void CanDumpScreen::refreshLive() {
  // Stops the timer, so a refresh already waiting does not redo this work.
  refreshTimer_.stop();
  const auto* s = std::get_if<CandumpStreaming>(&bloc_.state());
  const bool hasRows = s && !s->order.isEmpty();
  errorBar_->setVisible(s && s->lastError.has_value());
  errorText_->setText(s && s->lastError ? *s->lastError : QString());
  allNetworks_->setEnabled(busFilter_.has_value());
  // Clear Filters is enabled while any filter is active; All Networks only while a bus filter is
  // set.
  clearFilters_->setEnabled(busFilter_.has_value() || !liveFrameIdFilter().isEmpty());
  liveBody_->setCurrentWidget(hasRows ? liveBody_->widget(0) : emptyCard_);
  std::vector<FrameRow> rows;
  if (hasRows) {
    const QString filter = liveFrameIdFilter();
    rows.reserve(s->order.size());
    // Rows keep the stream's order; an identifier without a latest row, on another bus, or not
    // matching the identifier text is skipped.
    for (std::size_t i = 0; i < s->order.size(); ++i) {
      const FrameRow* row = s->latestByMsgId.find(s->order.at(i));
      if (!row) continue;
      if (busFilter_ && row->canId != *busFilter_) continue;
      if (!matchesFrameIdFilter(row->msgId, filter)) continue;
      rows.push_back(*row);
    }
  }
  liveModel_->setRows(std::move(rows));
  auto* tableOrText = static_cast<QStackedWidget*>(noMatch_->parentWidget());
  // The table is shown when rows remain, or when there are no frames at all (the empty card covers
  // that case); the no-match text appears only when frames exist but the filters drop them all.
  tableOrText->setCurrentWidget(liveModel_->rowCount() > 0 || !hasRows ? static_cast<QWidget*>(liveTable_) : noMatch_);
}

QString CanDumpScreen::liveEmptyText() const {
  // The empty card takes precedence; otherwise an empty table means the filters hid every row.
  if (liveBody_->currentWidget() == emptyCard_) return QStringLiteral("NO CAN FRAMES RECEIVED YET");
  if (liveModel_->rowCount() == 0) return noMatch_->text();
  return {};
}

bool CanDumpScreen::errorBarShown() const { return !errorBar_->isHidden(); }
QString CanDumpScreen::errorBarText() const { return errorText_->text(); }

std::shared_ptr<ConfigDeserialize> CanDumpScreen::loadedConfig() const {
  return configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
}

void CanDumpScreen::refreshNetworks() {
  const auto config = loadedConfig();
  // The combo is filled again from the loaded configuration on every configuration change, and
  // then the current bus filter is selected again.
  networkChoice_->clear();
  for (CanbusNetwork* network : getCanNetworks(config.get()))
    networkChoice_->addItem(network->itemName(), int(network->getPin()));
  // With no networks the combo is disabled.
  networkChoice_->setEnabled(networkChoice_->count() > 0);
  networkChoice_->setCurrentIndex(busFilter_ ? networkChoice_->findData(*busFilter_) : -1);
}

void CanDumpScreen::onConnection() {
  const SerialDeviceState& state = serial_.state();
  // A connected device starts capture; a loading state leaves it as it is, and any other state
  // stops it.
  if (std::holds_alternative<SerialDeviceConnected>(state)) {
    bloc_.add(CandumpStart{});
  } else if (!std::holds_alternative<SerialDeviceLoading>(state)) {
    bloc_.add(CandumpStop{});
  }
  rebuildCommands();
}

int CanDumpScreen::selectedTab() const { return tabs_->currentIndex(); }
int CanDumpScreen::tabCount() const { return tabs_->count(); }
QWidget* CanDumpScreen::tab(int index) const { return tabs_->widget(index); }

QStringList CanDumpScreen::tabTitles() const {
  QStringList out;
  for (int i = 0; i < tabs_->count(); ++i) out << tabs_->tabText(i);
  return out;
}

BoolNotifier* CanDumpScreen::expertMode(int index) const {
  if (expertModes_.empty()) return nullptr;
  // The index is clamped to the flag list, so no current tab (-1) gives the Live tab's flag, and
  // with three flags an index of 5 gives the last.
  const int clamped = std::clamp(index, 0, int(expertModes_.size()) - 1);
  return expertModes_[std::size_t(clamped)];
}

void CanDumpScreen::addTab(QWidget* body, const QString& title, BoolNotifier* flag) {
  // The flag goes in before the tab, so the currentChanged that addTab may fire finds this tab's
  // flag at the same index.
  expertModes_.push_back(flag);
  watchExpertFlag(flag);
  tabs_->addTab(body, title);
}

void CanDumpScreen::watchExpertFlag(BoolNotifier* flag) {
  connect(flag, &BoolNotifier::changed, this, [this] {
    applyLayout();
    rebuildCommands();
  });
}

void CanDumpScreen::applyLayout() {
  const BoolNotifier* flag = expertMode(selectedTab());
  const bool expert = flag && flag->value();
  split_->setCollapsed(expert);
  // The Live tab shows the expert view over the live stream while its flag is on.
  const bool liveExpert = !expertModes_.empty() && expertModes_[0]->value();
  // The live expert view is created once, when the flag first turns on, and is kept in the stack
  // after that.
  if (liveExpert && !liveExpert_) {
    CanExpertViewArgs args;
    args.live = &bloc_;
    // Closing the expert view turns the Live flag off, which runs applyLayout again and shows the
    // table page.
    args.onClose = [this] { expertModes_[0]->setValue(false); };
    args.sharedSignals = signals_;
    liveExpert_ = canExpertViewFactory()(args, nullptr);
    liveStack_->addWidget(liveExpert_);
  }
  liveStack_->setCurrentWidget(liveExpert && liveExpert_ ? liveExpert_ : liveTablePage_);
}

void CanDumpScreen::closeTab(int index) {
  // The Live tab (index 0) and indexes out of range are ignored.
  if (index <= 0 || index >= tabs_->count()) return;
  QWidget* body = tabs_->widget(index);
  BoolNotifier* flag = expertModes_[std::size_t(index)];
  // The flag is erased before removeTab, since removeTab can fire currentChanged and applyLayout
  // must then see lists of equal length.
  expertModes_.erase(expertModes_.begin() + index);
  tabs_->removeTab(index);
  tabs_->setCurrentIndex(0);
  // The body and the flag are deleted only after the tab is removed and the selection has moved to
  // the Live tab.
  delete body;
  delete flag;
  applyLayout();
  rebuildCommands();
}

void CanDumpScreen::openImported(const QFileInfo& file) {
  auto* flag = new BoolNotifier(false, this);
  addTab(new ImportedDumpTab(file, std::nullopt, flag, signals_), file.fileName(), flag);
  tabs_->setCurrentIndex(tabs_->count() - 1);
}

void CanDumpScreen::openImportedBytes(const QString& name, const QByteArray& bytes) {
  auto* flag = new BoolNotifier(false, this);
  addTab(new ImportedDumpTab(std::nullopt, bytes, flag, signals_, nullptr, name), name, flag);
  tabs_->setCurrentIndex(tabs_->count() - 1);
}

void CanDumpScreen::replaceCurrentImportedTab(const QString& name, const QByteArray& bytes) {
  const int index = selectedTab();
  // With the Live tab or no tab selected, the import opens as a new tab instead.
  if (index <= 0) return openImportedBytes(name, bytes);
  auto* flag = new BoolNotifier(false, this);
  // The new flag replaces the old one in place, so only its connection is made here; addTab would
  // append a second entry.
  watchExpertFlag(flag);
  QWidget* old = tabs_->widget(index);
  BoolNotifier* oldFlag = expertModes_[std::size_t(index)];
  expertModes_[std::size_t(index)] = flag;
  // Signals are blocked while the tab is swapped, so no currentChanged runs applyLayout in
  // between; applyLayout runs once the swap is done.
  tabs_->blockSignals(true);
  tabs_->removeTab(index);
  tabs_->insertTab(index, new ImportedDumpTab(std::nullopt, bytes, flag, signals_, nullptr, name), name);
  tabs_->setCurrentIndex(index);
  tabs_->blockSignals(false);
  delete old;
  delete oldFlag;
  applyLayout();
  rebuildCommands();
}

void CanDumpScreen::onPendingImportRequest() {
  // The request is taken only while it holds a value; take() removes it, so the same file is not
  // imported twice.
  if (!pendingImportRequest().value()) return;
  if (auto pending = pendingImportRequest().take()) handleIncomingImport(pending);
}

void CanDumpScreen::handleIncomingImport(const std::shared_ptr<const PendingFileImport>& pending) {
  if (!pending) return;
  const int index = selectedTab();
  // With only the Live tab, or the Live tab selected, the file opens in a new tab without asking;
  // with an imported tab selected, the user chooses to replace it or add a new one.
  if (!(tabs_->count() > 1 && index >= 1 && index < tabs_->count())) {
    openImportedBytes(pending->name, pending->bytes);
    return;
  }
  auto* dialog = new ContentDialog(QStringLiteral("Import CAN dump"), this);
  dialog->setObjectName(QStringLiteral("replaceOrAddDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* text = new QLabel(QStringLiteral("Replace the current tab with \"%1\", or open it in a new tab?").arg(pending->name));
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  // Each button checks the QPointer, so a page destroyed while the dialog is open is never used.
  QPointer<CanDumpScreen> self(this);
  dialog->addButton(QStringLiteral("Cancel"), false, [dialog] { dialog->reject(); });
  dialog->addButton(QStringLiteral("Add new tab"), false, [self, dialog, pending] {
    dialog->accept();
    if (self) self->openImportedBytes(pending->name, pending->bytes);
  });
  dialog->addButton(QStringLiteral("Replace current"), true, [self, dialog, pending] {
    dialog->accept();
    if (self) self->replaceCurrentImportedTab(pending->name, pending->bytes);
  });
  dialog->open();
}

QWidget* CanDumpScreen::buildSidePanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("canSidePanel"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  inputsPanel_ = new CustomInputsPanel(
      bloc_, configuration_, [this] { openRxGroupDialog(std::nullopt, std::nullopt, std::nullopt, false); },
      [this](CanbusSignalInput* input) { openInputDialog(input); },
      [this](qint64 canId, qint64 frameId, FrameType type) { openRxGroupDialog(canId, frameId, type, true); });
  outputsPanel_ = new CustomOutputsPanel(
      bloc_, configuration_, [this] { openTxFrameDialog({}); },
      [this](const std::vector<CanbusOutput*>& group) { openTxFrameDialog(group); });
  layout->addWidget(inputsPanel_, 1);
  layout->addWidget(outputsPanel_, 1);
  return panel;
}

void CanDumpScreen::afterDialog(QDialog* dialog, std::function<bool()> changed) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CanDumpScreen> self(this);
  connect(dialog, &QDialog::finished, this, [self, changed = std::move(changed)] {
    // The predicate is evaluated when the dialog finishes; nothing is redrawn when it reports no
    // change.
    if (!self || !changed()) return;
    // The holder applies its events on a later turn: redraw after it.
    QTimer::singleShot(0, self, [self] {
      if (!self) return;
      self->inputsPanel_->refresh();
      self->outputsPanel_->refresh();
      self->refreshNetworks();
    });
  });
  dialog->open();
}

void CanDumpScreen::openRxGroupDialog(std::optional<qint64> canNetwork, std::optional<qint64> frameId,
                                      std::optional<FrameType> frameType, bool isEdit) {
  // Needs both the cubit and a loaded configuration.
  if (!configuration_ || !loadedConfig()) return;
  auto* dialog = new AddCanRxDialog(bloc_, *configuration_, canNetwork, frameId, frameType, isEdit, this);
  // An accepted dialog, or one that reports changes even though it was cancelled, triggers the
  // redraw.
  afterDialog(dialog, [dialog] { return dialog->result() == QDialog::Accepted || dialog->changed(); });
}

void CanDumpScreen::openInputDialog(CanbusSignalInput* input) {
  if (!configuration_ || !loadedConfig() || !input) return;
  AddCustomInputOptions options;
  options.input = input;
  auto* dialog = new AddCustomInputDialog(bloc_, *configuration_, options, this);
  // resultName() holds a value only after Save or Update, so a cancelled dialog redraws nothing.
  afterDialog(dialog, [dialog] { return dialog->resultName().has_value(); });
}

void CanDumpScreen::openTxFrameDialog(const std::vector<CanbusOutput*>& outputs) {
  if (!configuration_) return;
  auto* dialog = new SendMessageDialog(bloc_, *configuration_, getCanNetworks(loadedConfig().get()), outputs, this);
  afterDialog(dialog, [dialog] { return dialog->result() == QDialog::Accepted; });
}

void CanDumpScreen::openSettings() {
  auto* dialog = new CanSettingsDialog(bloc_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void CanDumpScreen::openImportDialog() {
  CandumpBloc* bloc = &bloc_;
  QPointer<CanDumpScreen> self(this);
  // The file list is read through the bloc's log service when the dialog asks for it; choosing a
  // file opens it in a new tab only if the page still exists.
  auto* dialog = new ImportCandumpDialog([bloc] { return bloc->logService().listCandumpFiles(); },
                                         [self](const QFileInfo& file) {
                                           if (self) self->openImported(file);
                                         },
                                         this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace oskro
