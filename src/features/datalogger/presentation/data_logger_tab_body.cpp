/*
 * Builds the body of one data logger tab: a toolbar of commands, in the live tab also a rate
 * selector and a strip of live plot tabs, and a stacked area that shows either a "No plots" notice
 * or the plot column. Each command works on the context's holder and shared viewport, then asks
 * the screen to refresh, and the screen calls refresh() on the body again. The holder's
 * stateChanged signal also redraws the plots and the toolbar. The live tab filters the holder's
 * plots through the page record's live plot tabs, while a file tab shows every plot of its holder.
 * Commands that await a dialog keep a QPointer to the body and stop if it was destroyed during the
 * wait.
 */
#include "features/datalogger/presentation/data_logger_tab_body.h"

#include <QCoro/QCoroTimer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "components/controls/overflow_command_bar.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/dialogs/perspective_dialogs.h"
#include "components/theme/theme_colors.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_export.h"
#include "features/datalogger/domain/data_logger_last_state.h"
#include "features/datalogger/domain/live_plot_tabs.h"
#include "features/datalogger/presentation/channel_picker_dialog.h"
#include "features/datalogger/presentation/data_logger_chart.h"
#include "features/datalogger/presentation/data_logger_screen.h"
#include "features/datalogger/presentation/live_plot_tab_strip.h"
#include "features/datalogger/presentation/plot_column.h"

namespace oskro {

namespace {
// The ring of "Opening..." sits in the 18-pixel glyph box, a little smaller than a glyph.
constexpr int kGlyphBox = 18;
// Used together with kGlyphBox for both the first ring icon and every spin frame, so the ring
// keeps the same size while it turns.
constexpr int kOpeningRingInset = 2;
}  // namespace

// Caps the badge at three characters: 42 gives "42", while 100 and anything larger give "99+".
QString toolbarBadgeText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

// A count below 1 returns the plain themed glyph, which matches the 18 x 18 icon size that
// refreshToolbar sets in that case. Otherwise the icon is painted into a 40 x 30 logical pixmap.
QIcon toolbarBadgeIcon(Icon icon, const QColor& color, int count) {
  if (count < 1) return themedIcon(icon, color);
  // The glyph left-aligned in a 24 x 22 box, the badge 4 px above and 2 px right of the box.
  const qreal dpr = 2.0;
  // The pixmap is 80 x 60 device pixels at ratio 2, so every coordinate below is in logical pixels
  // and the result stays sharp on high-density screens.
  QPixmap pm(QSize(40, 30) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The glyph starts 6 px down, which leaves its upper part free for the badge to overlap.
  paintIcon(p, icon, QRectF(0, 6, 20, 20), color);
  QFont f;
  f.setPointSizeF(9);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  const QString text = toolbarBadgeText(count);
  const QFontMetricsF fm(f);
  // The width is the text advance plus 6 px of padding, but never below 14, so a single digit
  // gives a 14 x 14 circle and wider text stretches it into a pill.
  const double w = std::max(14.0, fm.horizontalAdvance(text) + 6);
  // 24 + 2 - w + 6 reduces to 32 - w, so the badge's right edge always sits at x = 32. For w = 14
  // the badge spans x 18 to 32 and y 0 to 14.
  const QRectF badge(24 + 2 - w + 6, 0, w, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(ThemeColors::current().accentBrush);
  // A radius of 7 is half of the 14 px height, so both ends are fully round.
  p.drawRoundedRect(badge, 7, 7);
  p.setPen(ThemeColors::current().onAccent);
  p.drawText(badge, Qt::AlignCenter, text);
  p.end();
  return QIcon(pm);
}

// A depth below 1 gives the plain text. A depth of 1 gives "(1 extract)" and a depth of 3 gives
// "(3 extracts)".
QString originalTooltip(int extractDepth) {
  if (extractDepth < 1) return QStringLiteral("Restore original time frame");
  return QStringLiteral("Restore original time frame (%1 extract%2)").arg(extractDepth).arg(extractDepth == 1 ? "" : "s");
}

// The order of steps matters. The toolbar goes first, then the strip (live tab only), then the
// plot area. The holder connection and the first refresh come last, so refresh finds every widget
// already created.
DataLoggerTabBody::DataLoggerTabBody(DataLoggerScreen& screen, Context context, QWidget* parent)
    : QWidget(parent), screen_(screen), context_(context) {
  setObjectName(context_.live ? QStringLiteral("liveTabBody") : QStringLiteral("fileTabBody"));
  provideDataLoggerHolder(this, context_.holder);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The commands that do not fit move into the toolbar's overflow menu.
  toolbar_ = new OverflowCommandBar(this);
  toolbar_->setObjectName(QStringLiteral("dataLoggerToolbar"));
  column->addWidget(toolbar_);

  // Each tick advances the ring 12 degrees every 33 ms, so one full turn takes 30 ticks, about one
  // second. The modulo keeps the angle between 0 and 359.
  openingSpin_ = new QTimer(this);
  // The same turning speed as the application's other rings, at half their frame rate: each
  // turn gives the item a new icon.
  openingSpin_->setInterval(33);
  connect(openingSpin_, &QTimer::timeout, this, [this] {
    openingAngle_ = (openingAngle_ + 12) % 360;
    // The item is looked up again on every tick, and nothing is drawn if it is missing.
    if (auto* b = toolbarItem(QStringLiteral("openLogs"))) b->setIcon(progressRingIcon(kGlyphBox, openingAngle_, kOpeningRingInset));
  });

  const bool live = context_.live;
  // QCoro::connect starts the coroutine and ties its completion to this body. The empty callback
  // ignores the result.
  addItem(QStringLiteral("addPlot"), Icon::add, QStringLiteral("Add Plot"), [this] { QCoro::connect(addPlot(), this, [] {}); });
  if (live) {
    addItem(QStringLiteral("startStop"), Icon::playArrow, QStringLiteral("Start"), [this] { screen_.toggleStartStop(); });
    rate_ = new QComboBox(toolbar_);
    rate_->setObjectName(QStringLiteral("refreshRate"));
    for (int hz : DataLoggerScreen::kRefreshRates) rate_->addItem(QStringLiteral("%1 Hz").arg(hz), hz);
    // Only activated is connected, and it fires on user choices alone. That way refreshToolbar's
    // own setCurrentIndex does not call back into onRefreshRateChanged. The item data holds the
    // rate in Hz.
    connect(rate_, &QComboBox::activated, this, [this](int i) { screen_.onRefreshRateChanged(rate_->itemData(i).toInt()); });
    toolbar_->addPinned(rate_);
  }
  addSeparator();
  addItem(QStringLiteral("openLogs"), Icon::folderOpen, QStringLiteral("Open Logs"),
          [this] { QCoro::connect(screen_.importFromFileIntoNewTab(), this, [] {}); });
  if (live) {
    addItem(QStringLiteral("exportLogs"), Icon::download, QStringLiteral("Export Logs"), [this] { QCoro::connect(exportLogs(), this, [] {}); });
    addItem(QStringLiteral("clearLogs"), Icon::trash, QStringLiteral("Clear Logs"), [this] { QCoro::connect(clearLogs(), this, [] {}); });
  }
  addItem(QStringLiteral("resetView"), Icon::refresh, QStringLiteral("Reset View"), [this] { resetView(); });
  if (live)
    addItem(QStringLiteral("followLive"), Icon::myLocation, QStringLiteral("Follow Live"),
            [this] { setFollow(!context_.holder->state().followLatest); });
  addItem(QStringLiteral("original"), Icon::history, QStringLiteral("Original"), [this] { original(); });
  addSeparator();
  addItem(QStringLiteral("perspective"), Icon::viewQuilt, QStringLiteral("Perspective"), [this] { showPerspectiveMenu(); });
  addSeparator();
  addItem(QStringLiteral("zoomOut"), Icon::zoomOut, QStringLiteral("Zoom Out"), [this] { zoomOut(); });
  addItem(QStringLiteral("zoomIn"), Icon::zoomIn, QStringLiteral("Zoom In"), [this] { zoomIn(); });
  addItem(QStringLiteral("scaleAxis"), Icon::aspectRatio, QStringLiteral("Scale Axis"), [this] { toggleAxisScaling(); });
  column->addSpacing(8);

  if (live) {
    DataLoggerScreenSession& s = DataLoggerScreen::session();
    LivePlotTabStrip::Actions a;
    // Every strip action changes the page record's live tabs and then refreshes the whole screen.
    // Rename, close and add also schedule a save when a last-state store exists.
    a.select = [this](int i) {
      DataLoggerScreen::session().live.tabs.selectTab(i);
      screen_.refresh();
    };
    a.startRename = [this](int i) {
      DataLoggerScreen::session().live.tabs.startRename(i);
      screen_.refresh();
    };
    a.rename = [this](int i, const QString& text) {
      auto& tabs = DataLoggerScreen::session().live.tabs;
      // An index at or past the end of liveTabs renames nothing. renameTab is keyed by the tab's
      // id, not its position.
      if (i < tabs.liveTabs.size()) tabs.renameTab(tabs.liveTabs[i].id, text);
      if (screen_.lastState()) screen_.lastState()->scheduleSave();
      screen_.refresh();
    };
    a.cancelRename = [this](int i) {
      auto& tabs = DataLoggerScreen::session().live.tabs;
      if (i < tabs.liveTabs.size()) tabs.cancelRename(tabs.liveTabs[i].id);
      screen_.refresh();
    };
    a.close = [this](int i) {
      // A save is scheduled only when closeTab reports that it closed something.
      if (DataLoggerScreen::session().live.tabs.closeTab(i, *context_.holder) && screen_.lastState())
        screen_.lastState()->scheduleSave();
      screen_.refresh();
    };
    a.add = [this] {
      DataLoggerScreen::session().live.tabs.addTab();
      if (screen_.lastState()) screen_.lastState()->scheduleSave();
      screen_.refresh();
    };
    strip_ = new LivePlotTabStrip(a, this);
    (void)s;
    column->addWidget(strip_);
  }

  auto* area = new QWidget(this);
  // The stacked layout holds two pages, noPlots_ added first and column_ second. refreshPlots
  // switches between them.
  plotArea_ = new QStackedLayout(area);
  noPlots_ = new QWidget(area);
  noPlots_->setObjectName(QStringLiteral("noPlots"));
  auto* notice = new QVBoxLayout(noPlots_);
  notice->addStretch(1);
  auto* title = new QLabel(QStringLiteral("No plots"), noPlots_);
  title->setObjectName(QStringLiteral("noPlotsTitle"));
  QFont tf = title->font();
  tf.setWeight(QFont::DemiBold);
  tf.setPointSizeF(tf.pointSizeF() * 1.2);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  notice->addWidget(title);
  noPlotsText_ = new QLabel(live ? QStringLiteral("Add a plot to this tab from the toolbar above.")
                                 : QStringLiteral("Add a plot from the toolbar above."),
                            noPlots_);
  noPlotsText_->setObjectName(QStringLiteral("noPlotsText"));
  noPlotsText_->setAlignment(Qt::AlignCenter);
  notice->addWidget(noPlotsText_);
  notice->addStretch(1);
  plotArea_->addWidget(noPlots_);

  MultiSplitColumn::Params cp;
  // Each card copies the flags and the reset counter by value when it is built. refreshPlots
  // pushes newer values into existing cards through setParams.
  cp.cardBuilder = [this](const PlotSpec& spec, auto dragStart, auto dragEnd) {
    PlotCard::Params p;
    p.spec = spec;
    p.viewport = context_.viewport;
    p.axisScalingEnabled = *context_.axisScalingEnabled;
    p.resetViewCount = *context_.resetViewCount;
    p.liveRunning = context_.live && DataLoggerScreen::session().liveRunning;
    p.onDragStarted = dragStart;
    p.onDragEnded = dragEnd;
    const QString id = spec.id;
    QPointer<DataLoggerTabBody> body(this);
    // The QPointer guard means a card whose body is gone does nothing when its edit command fires.
    p.onEditChannels = [body, id] {
      if (body) QCoro::connect(body->editChannels(id), body.data(), [] {});
    };
    // A clone lands in the active live tab next to its source. The refresh is posted with a
    // zero-time timer, so it runs after the card's handler returns rather than while that card is
    // still on the call stack.
    p.onCloneBelow = [this, id] {
      const auto copy = context_.holder->clonePlotBelow(id);
      if (copy && context_.live) DataLoggerScreen::session().live.tabs.assignPlotToActiveTab(*copy, id);
      if (copy) QTimer::singleShot(0, this, [this] { screen_.refresh(); });
    };
    // The plot leaves the live tabs before the holder drops it, so the tabs never refer to a plot
    // the holder no longer has.
    p.onRemove = [this, id] {
      if (context_.live) DataLoggerScreen::session().live.tabs.removePlotFromTabs(id);
      context_.holder->removePlot(id);
      QTimer::singleShot(0, this, [this] { screen_.refresh(); });
    };
    p.onTimeFrameExtracted = [this] { QTimer::singleShot(0, this, [this] { screen_.refresh(); }); };
    return new PlotCard(p, nullptr);
  };
  cp.onRatiosChanged = [this](const QList<QPair<QString, double>>& ratios) { context_.holder->setPlotRatios(ratios); };
  // In the live tab, plot order is kept per live tab in the page record and saved. In a file tab,
  // the plot is reordered inside the holder itself.
  cp.onMove = [this](const QString& id, int index) {
    if (context_.live) {
      if (DataLoggerScreen::session().live.tabs.movePlotInActiveTab(id, index) && screen_.lastState())
        screen_.lastState()->scheduleSave();
      QTimer::singleShot(0, this, [this] { screen_.refresh(); });
    } else {
      context_.holder->movePlotToIndex(id, index);
    }
  };
  column_ = new MultiSplitColumn(cp, area);
  plotArea_->addWidget(column_);
  column->addWidget(area, 1);

  // This path does not resync the live strip, which happens only through refresh().
  connect(context_.holder, &DataLoggerCubit::stateChanged, this, [this] { refreshPlots(); refreshToolbar(); });
  refresh();
}

// Creates one command button and records it in items_ by name for toolbarItem. The "glyph"
// property stores the icon as an int.
QToolButton* DataLoggerTabBody::addItem(const QString& name, Icon icon, const QString& text, std::function<void()> action) {
  auto* b = new QToolButton(toolbar_);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(text);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setAutoRaise(true);
  b->setIcon(themedIcon(icon, ThemeColors::current().text));
  b->setIconSize(QSize(18, 18));
  b->setProperty("glyph", static_cast<int>(icon));
  connect(b, &QToolButton::clicked, this, std::move(action));
  toolbar_->addCommand(b);
  items_[name] = b;
  return b;
}

void DataLoggerTabBody::addSeparator() {
  auto* line = new QFrame(toolbar_);
  line->setFrameShape(QFrame::VLine);
  line->setFixedHeight(24);
  toolbar_->addSeparator(line);
}

// Returns null for names this tab never added, such as "startStop" in a file tab. Callers rely on
// that to skip live-only items.
QToolButton* DataLoggerTabBody::toolbarItem(const QString& objectName) const {
  const auto it = items_.find(objectName);
  return it == items_.end() ? nullptr : it->second;
}

QList<PlotSpec> DataLoggerTabBody::shownPlots() {
  if (context_.live) return DataLoggerScreen::session().live.tabs.plotsForActiveTab(context_.holder->state().plots);
  return context_.holder->state().plots;
}

// The live tabs are synced with the holder's current plot list before the strip and the column
// read them, so shownPlots never sees a stale tab layout.
void DataLoggerTabBody::refresh() {
  refreshToolbar();
  if (strip_) {
    auto& tabs = DataLoggerScreen::session().live.tabs;
    tabs.syncWithPlots(context_.holder->state().plots);
    strip_->sync(tabs);
  }
  refreshPlots();
}

void DataLoggerTabBody::refreshPlots() {
  const QList<PlotSpec> plots = shownPlots();
  // The column still gets setPlots when the list is empty, so it also lets go of the cards of
  // removed plots.
  plotArea_->setCurrentWidget(plots.isEmpty() ? noPlots_ : static_cast<QWidget*>(column_));
  column_->setPlots(plots);
  const bool liveRunning = context_.live && DataLoggerScreen::session().liveRunning;
  for (const PlotSpec& plot : plots)
    if (auto* card = qobject_cast<PlotCard*>(column_->cardFor(plot.id))) {
      PlotCard::Params p = card->params();
      p.axisScalingEnabled = *context_.axisScalingEnabled;
      p.resetViewCount = *context_.resetViewCount;
      p.liveRunning = liveRunning;
      card->setParams(p);
    }
}

void DataLoggerTabBody::refreshToolbar() {
  const ThemeColors theme = ThemeColors::current();
  const DataLoggerScreenSession& s = DataLoggerScreen::session();
  const auto& st = context_.holder->state();
  if (auto* b = toolbarItem(QStringLiteral("startStop"))) {
    const bool connected = screen_.unitConnected();
    const bool anyChannel = std::any_of(st.plots.begin(), st.plots.end(), [](const PlotSpec& p) { return !p.selectedChannels.isEmpty(); });
    // The label shows "Pause" while running, "Resume" when logging is armed but paused, and
    // "Start" otherwise.
    b->setText(s.liveRunning ? QStringLiteral("Pause") : s.loggingArmed ? QStringLiteral("Resume") : QStringLiteral("Start"));
    const QColor glyph = connected ? theme.success : theme.disabledText;
    b->setIcon(themedIcon(s.liveRunning ? Icon::pause : Icon::playArrow, glyph, glyph));
    QString tip;
    // The tooltip conditions are checked in order, and the first one that holds wins. For example,
    // a connected device with no plot channels and live stopped gives "Add a plot and select
    // channels first".
    if (!connected)
      tip = QStringLiteral("Please connect device");
    else if (s.liveRunning)
      tip = QStringLiteral("Pause live view and keep receiving data");
    else if (!anyChannel)
      tip = QStringLiteral("Add a plot and select channels first");
    else if (s.loggingArmed)
      tip = QStringLiteral("Resume live view");
    else
      tip = QStringLiteral("Start logging");
    b->setToolTip(tip);
    // Pausing is always allowed while connected. Starting also needs at least one plot with
    // channels selected.
    b->setEnabled(connected && (s.liveRunning || anyChannel));
  }
  if (rate_) {
    // findData returns -1 for a rate that is not in kRefreshRates, and then the selector is left
    // as it is.
    const int i = rate_->findData(screen_.refreshRateHz());
    if (i >= 0 && rate_->currentIndex() != i) rate_->setCurrentIndex(i);
  }
  if (auto* b = toolbarItem(QStringLiteral("openLogs"))) {
    b->setText(s.isImporting ? QStringLiteral("Opening...") : QStringLiteral("Open Logs"));
    b->setToolTip(b->text());
    b->setEnabled(!s.isImporting);
    b->setProperty("busyRing", s.isImporting);
    // The timer starts or stops only when the import state changes. The first ring is set right
    // away so it appears before the first tick. openingAngle_ is not reset, so the next import
    // continues from the last angle.
    if (s.isImporting && !openingSpin_->isActive()) {
      b->setIcon(progressRingIcon(kGlyphBox, openingAngle_, kOpeningRingInset));
      openingSpin_->start();
    } else if (!s.isImporting && openingSpin_->isActive()) {
      openingSpin_->stop();
      b->setIcon(themedIcon(Icon::folderOpen, theme.text));
    }
  }
  if (auto* b = toolbarItem(QStringLiteral("followLive"))) {
    b->setIcon(themedIcon(Icon::myLocation, st.followLatest ? theme.accentBrush : theme.text));
    b->setToolTip(st.followLatest ? QStringLiteral("Disable follow live") : QStringLiteral("Follow latest live data"));
  }
  if (auto* b = toolbarItem(QStringLiteral("original"))) {
    const int depth = context_.holder->extractDepth();
    b->setIcon(toolbarBadgeIcon(Icon::history, theme.text, depth));
    // With a badge, the larger 30 x 22 box gives the badge room. Without one, the normal 18 px
    // glyph size comes back.
    b->setIconSize(depth < 1 ? QSize(18, 18) : QSize(30, 22));
    b->setProperty("badgeText", depth < 1 ? QString() : toolbarBadgeText(depth));
    b->setToolTip(originalTooltip(depth));
  }
  if (auto* b = toolbarItem(QStringLiteral("scaleAxis"))) {
    const bool on = *context_.axisScalingEnabled;
    b->setIcon(themedIcon(Icon::aspectRatio, on ? theme.accentBrush : theme.text));
    b->setToolTip(on ? QStringLiteral("Disable mouse/touchpad axis scaling") : QStringLiteral("Enable mouse/touchpad axis scaling"));
  }
}

// If the picker is cancelled, returns no channels, or the body is destroyed, no plot is created.
// The zero-length sleep lets the event loop run once before the new plot is put into the active
// live tab, which is why self is checked again afterwards.
QCoro::Task<> DataLoggerTabBody::addPlot() {
  QPointer<DataLoggerTabBody> self(this);
  const QString title = QString::fromLatin1("Select Channels");
  const auto chosen = co_await showChannelPickerDialog(this, *context_.holder, screen_.configurationState(), {}, title);
  if (!self || !chosen || chosen->isEmpty()) co_return;
  const QString id = context_.holder->addPlot();
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self) co_return;
  if (context_.live) DataLoggerScreen::session().live.tabs.assignPlotToActiveTab(id);
  screen_.refresh();
  context_.holder->setChannelsForPlot(id, *chosen);
  // This runs only while live is not running, so adding a plot can start the live view but never
  // pauses it.
  if (context_.live && !DataLoggerScreen::session().liveRunning) screen_.toggleStartStop();
  screen_.refresh();
}

// If more than one plot matches, the last one wins. An unknown id returns before any dialog opens.
// Unlike addPlot, an empty selection is applied here.
QCoro::Task<> DataLoggerTabBody::editChannels(QString plotId) {
  QPointer<DataLoggerTabBody> self(this);
  PlotSpec plot;
  for (const auto& p : context_.holder->state().plots)
    if (p.id == plotId) plot = p;
  if (plot.id.isEmpty()) co_return;
  const QString title = QString::fromUtf8("Select Channels • ") + plot.title;
  const auto chosen =
      co_await showChannelPickerDialog(this, *context_.holder, screen_.configurationState(), plot.selectedChannels, title);
  if (!self || !chosen) co_return;
  context_.holder->setChannelsForPlot(plotId, *chosen);
  // Only a holder that is not showing a file updates the union of channels the device logs.
  if (!context_.holder->state().fromFile) screen_.syncDeviceLoggingUnion();
  context_.viewport->startFullRangeUntilUserInteracts();
  screen_.refresh();
}

QCoro::Task<> DataLoggerTabBody::clearLogs() {
  // With no live samples there is nothing to clear, and no question is asked.
  if (!context_.holder->hasLiveSamples()) co_return;
  QPointer<DataLoggerTabBody> self(this);
  QPointer<ConfirmationDialog> ask = new ConfirmationDialog(
      QStringLiteral("Clear Logs?"), QStringLiteral("This will remove all recorded data and reset the plots."),
      QStringLiteral("Yes"), QStringLiteral("No"), window());
  // Turning off delete-on-close keeps the dialog alive after it closes, so its answer can still be
  // read. It is then deleted explicitly with deleteLater.
  ask->setAttribute(Qt::WA_DeleteOnClose, false);
  ask->open();
  co_await untilDialogEnded(ask.data());
  const bool yes = ask && ask->answer();
  if (ask) ask->deleteLater();
  // The clear is also skipped if the body was hidden while the question was open.
  if (!self || !yes || !self->isVisible()) co_return;
  context_.holder->clearData();
  context_.viewport->clearAndRearmLiveFullRange();
  screen_.refresh();
}

QCoro::Task<> DataLoggerTabBody::exportLogs() {
  QPointer<DataLoggerTabBody> self(this);
  auto dialogs = LogFileDialogs::shared();
  // The body is passed as a QPointer so the export can notice if this body goes away.
  co_await oskro::exportLogs(*context_.holder, dialogs->exportDialogs(window()), QPointer<QObject>(this));
}

void DataLoggerTabBody::resetView() {
  context_.holder->setFollowLatest(false);
  context_.viewport->startFullRangeUntilUserInteracts();
  // The counter lives outside the body. refreshPlots copies it into every card, which tells each
  // card that a reset happened.
  ++*context_.resetViewCount;
  screen_.refresh();
}

void DataLoggerTabBody::setFollow(bool follow) {
  context_.holder->setFollowLatest(follow);
  // Turning follow on jumps the window to the newest data. Turning it off marks a user
  // interaction, so the window stops moving on its own.
  if (follow)
    context_.viewport->resetToEnd();
  else
    context_.viewport->userInteracted();
  screen_.refresh();
}

void DataLoggerTabBody::original() {
  context_.holder->setFollowLatest(false);
  context_.viewport->startFullRangeUntilUserInteracts();
  // When the holder has an extraction to undo, the screen refreshes. Otherwise the window is
  // simply shown over its full range.
  if (context_.holder->restoreOriginalTimeFrame())
    screen_.refresh();
  else
    context_.viewport->showFullRange();
}

void DataLoggerTabBody::zoomOut() {
  context_.holder->setFollowLatest(false);
  context_.viewport->zoomOutOrFullRange();
  screen_.refresh();
}

void DataLoggerTabBody::zoomIn() {
  context_.holder->setFollowLatest(false);
  // Each press zooms by a factor of 1.1 around the window's center.
  context_.viewport->zoomAtCenter(1.1);
  screen_.refresh();
}

void DataLoggerTabBody::toggleAxisScaling() {
  *context_.axisScalingEnabled = !*context_.axisScalingEnabled;
  screen_.refresh();
}

void DataLoggerTabBody::showPerspectiveMenu() {
  QToolButton* anchor = toolbarItem(QStringLiteral("perspective"));
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("perspectiveMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool fileHolder = !context_.live;
  QPointer<DataLoggerTabBody> self(this);
  // Saving exports the holder's perspective as JSON. The file-holder flag tells the exporter
  // whether this is a file tab or the live tab.
  menu->addAction(QStringLiteral("Save Perspective"), this, [this, fileHolder] {
    const QString json = screen_.lastState()->exportPerspective(*context_.holder, fileHolder);
    QCoro::connect(showExportPerspectiveDialog(QPointer<QWidget>(this), PerspectiveEnum::datalogger, json), this, [] {});
  });
  menu->addAction(QStringLiteral("Load Perspective"), this, [this, self, fileHolder] {
    // apply may run after the menu is gone, so it holds the body through a QPointer. It reports an
    // import problem by throwing its text to showImportPerspectiveDialog.
    auto apply = [self, fileHolder](const QString& text) {
      if (!self) return;
      if (const auto problem = self->screen_.lastState()->importPerspective(*self->context_.holder, text, fileHolder))
        throw std::runtime_error(problem->toStdString());
      self->screen_.refresh();
    };
    QCoro::connect(showImportPerspectiveDialog(QPointer<QWidget>(this), PerspectiveEnum::datalogger, apply), this, [] {});
  });
  // The menu deletes itself on close and opens just below the anchor's bottom-left corner.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

}  // namespace oskro
