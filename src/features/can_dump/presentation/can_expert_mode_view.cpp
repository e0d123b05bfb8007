/*
 * Shows a signal-analysis view over a buffer of CAN frames: a toolbar, a stack of plots sharing
 * one time window, and a signal table below them. Frames come from the arguments and, when a live
 * bloc is given, from its frameCaptured signal. Live frames only mark the view dirty, and a timer
 * redraws at most once per tick. Edits from the table, the add button or a loaded perspective
 * replace signals_, push the list to the shared notifier and queue one recompute for the next
 * event-loop turn. recompute decodes every signal against the buffer, groups the series by plot,
 * and then rebuilds the plot panes and the table.
 */
#include "features/can_dump/presentation/can_expert_mode_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "components/dialogs/content_dialog.h"
#include "components/dialogs/perspective_dialogs.h"
#include "components/icons/icons.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/can_signal_formats.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_signal_table.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "features/datalogger/presentation/data_logger_chart.h"

namespace oskro {

namespace {

// The red dot before "LIVE".
class LiveDot : public QWidget {
 public:
  LiveDot() { setFixedSize(8, 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x3A, 0x3A));
    p.drawEllipse(rect());
  }
};

// Dividers carry this object name so that rebuildPlots can find and delete the ones left out of
// the plots layout.
QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setObjectName(QStringLiteral("expertDivider"));
  return line;
}

QToolButton* toolIcon(const QString& name, Icon icon, const QString& tip) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setToolTip(tip);
  // The icon is tinted with the palette's text colour now and again on each theme change.
  can_dump_theme::follow(b, [b, icon] { b->setIcon(themedIcon(icon, QApplication::palette().color(QPalette::Text))); });
  return b;
}

}  // namespace

CanExpertModeView::CanExpertModeView(CanExpertViewArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), live_(args_.live != nullptr) {
  setObjectName(QStringLiteral("canExpertModeView"));
  // The view's own holder, in file mode, and one time window for all its plots.
  cubit_ = new DataLoggerCubit(this);
  cubit_->setFromFile();
  viewport_ = new SharedViewportController(this);
  viewport_->startFullRangeUntilUserInteracts();
  // The initial frames move into the view's own buffer, and the argument's copy is released so
  // that only buffer_ holds them.
  buffer_ = args_.frames;
  args_.frames.clear();
  args_.frames.shrink_to_fit();
  recomputeBusIndex();

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  // Toolbar.
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("expertToolbar"));
  auto* t = new QHBoxLayout(bar);
  t->setContentsMargins(6, 4, 8, 4);
  t->setSpacing(8);
  auto* back = toolIcon(QStringLiteral("back"), Icon::chevronLeft, QStringLiteral("Back"));
  connect(back, &QToolButton::clicked, this, [this] {
    if (args_.onClose) args_.onClose();
  });
  t->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Expert Mode — Signal Analysis"));
  title->setObjectName(QStringLiteral("expertTitle"));
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  t->addWidget(title);
  if (live_) {
    t->addWidget(new LiveDot);
    auto* liveText = new QLabel(QStringLiteral("LIVE"));
    liveText->setObjectName(QStringLiteral("liveMarker"));
    QFont small = liveText->font();
    small.setPixelSize(12);
    liveText->setFont(small);
    t->addWidget(liveText);
  }
  t->addStretch(1);
  plotsLabel_ = new QLabel;
  plotsLabel_->setObjectName(QStringLiteral("plotCount"));
  QFont small = plotsLabel_->font();
  small.setPixelSize(12);
  plotsLabel_->setFont(small);
  t->addWidget(plotsLabel_);
  removePlot_ = toolIcon(QStringLiteral("removePlot"), Icon::remove, QStringLiteral("Remove plot"));
  connect(removePlot_, &QToolButton::clicked, this, [this] { removePlot(); });
  t->addWidget(removePlot_);
  auto* addPlotButton = toolIcon(QStringLiteral("addPlot"), Icon::add, QStringLiteral("Add plot"));
  connect(addPlotButton, &QToolButton::clicked, this, [this] { addPlot(); });
  t->addWidget(addPlotButton);
  auto* save = new QPushButton(QStringLiteral("Save Signals"));
  save->setObjectName(QStringLiteral("saveSignals"));
  connect(save, &QPushButton::clicked, this, [this] { saveSignalsPerspective(); });
  auto* load = new QPushButton(QStringLiteral("Load Signals"));
  load->setObjectName(QStringLiteral("loadSignals"));
  connect(load, &QPushButton::clicked, this, [this] { loadSignalsPerspective(); });
  t->addWidget(save);
  t->addWidget(load);
  layout_->addWidget(bar);

  // Plots, then the table.
  plotsArea_ = new QWidget;
  plotsArea_->setObjectName(QStringLiteral("expertPlots"));
  provideDataLoggerHolder(plotsArea_, cubit_);
  plotsLayout_ = new QVBoxLayout(plotsArea_);
  plotsLayout_->setContentsMargins(0, 0, 0, 0);
  plotsLayout_->setSpacing(0);
  layout_->addWidget(plotsArea_, 3);
  layout_->addWidget(divider());
  table_ = new CanSignalTable({});
  layout_->addWidget(table_, 2);

  // The first signal list: the page's, or one default signal.
  if (args_.sharedSignals && !args_.sharedSignals->value().empty()) {
    signals_ = args_.sharedSignals->value();
    // New ids continue after the highest "sig-N" already in the list, so added signals do not
    // reuse a number.
    idCounter_ = nextIdAfter(signals_);
    recompute();
  } else {
    addSignal();
  }
  if (live_) {
    liveSubscription_ = connect(args_.live, &CandumpBloc::frameCaptured, this, [this](const CanFrame& f) { onLiveFrame(f); });
    // Redraws happen at most every kRefreshMs, and only when a frame arrived since the last tick.
    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
      if (!dirty_) return;
      dirty_ = false;
      recomputeBusIndex();
      recompute();
    });
    refreshTimer_.start();
  }
  rebuildPlots();
  refreshToolbar();
  refreshTable();
}

CanExpertModeView::~CanExpertModeView() {
  // The timer and the live subscription stop first, so no tick or frame reaches the view while the
  // holder and viewport are being closed.
  refreshTimer_.stop();
  disconnect(liveSubscription_);
  cubit_->close();
  viewport_->dispose();
}

void CanExpertModeView::onLiveFrame(const CanFrame& frame) {
  buffer_.push_back(frame);
  // Trimming happens in batches: once the buffer passes kBufferLimit, the oldest frames are erased
  // and only the newest kBufferKeep remain.
  if (buffer_.size() > kBufferLimit) buffer_.erase(buffer_.begin(), buffer_.end() - std::ptrdiff_t(kBufferKeep));
  dirty_ = true;
}

// Rebuilds the list of buses seen in the buffer and, for each bus, its distinct frame identifiers.
// Ordered containers sort both ascending, so frames on buses 2 and 1 give buses_ = {1, 2}.
void CanExpertModeView::recomputeBusIndex() {
  std::map<std::int64_t, std::set<std::int64_t>> seen;
  for (const CanFrame& f : buffer_) seen[f.canId].insert(f.msgId);
  buses_.clear();
  framesByBus_.clear();
  for (const auto& [bus, ids] : seen) {
    buses_.push_back(bus);
    framesByBus_[bus] = std::vector<std::int64_t>(ids.begin(), ids.end());
  }
}

void CanExpertModeView::recompute() {
  // Each signal reads only the frames of its bus and identifier.
  const CanFrameIndex index(buffer_);
  QHash<QString, QString> analysis;
  for (const auto& s : signals_) analysis.insert(s->id, summarizeAnalysis(index, *s));
  // One signal group per plot.
  std::vector<CanSignalList> groups(static_cast<std::size_t>(plotCount_));
  for (const auto& s : signals_) {
    // A plot index outside the current plots is clamped. For example, index 5 with 2 plots lands
    // on the last plot, and a negative index lands on the first.
    const auto index = std::clamp<std::int64_t>(s->plotIndex, 0, plotCount_ - 1);
    groups[std::size_t(index)].push_back(s);
  }
  std::vector<SeriesMap> series;
  series.reserve(groups.size());
  for (const auto& group : groups) series.push_back(buildSeries(index, group));
  // Both swap in one redraw.
  analysis_ = std::move(analysis);
  seriesByPlot_ = std::move(series);
  rebuildPlots();
  refreshTable();
}

// Coalesces several edits within one event-loop turn into a single recompute. The flag blocks
// further timers until the queued one has run, and the self check skips the call if the view is
// gone.
void CanExpertModeView::scheduleEditRecompute() {
  if (editRecomputePending_) return;
  editRecomputePending_ = true;
  QPointer<CanExpertModeView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->editRecomputePending_ = false;
    self->recompute();
  });
}

QString CanExpertModeView::generateId() { return QStringLiteral("sig-%1").arg(idCounter_++); }

// Returns one more than the largest number that follows "sig-" in any id, or 0 when none parses.
// For example, sig-3 and sig-10 give 11. Only the first "sig-" is removed, and the remainder must
// parse as an integer.
int CanExpertModeView::nextIdAfter(const CanSignalList& list) {
  int best = -1;
  for (const auto& s : list) {
    QString rest = s->id;
    const int at = rest.indexOf(QStringLiteral("sig-"));
    if (at < 0) continue;
    rest.remove(at, 4);
    bool ok = false;
    const int n = rest.toInt(&ok);
    if (ok) best = std::max(best, n);
  }
  return best + 1;
}

void CanExpertModeView::addSignal() {
  auto signal = std::make_shared<CanSignalDefinition>();
  signal->id = generateId();
  // A new signal starts on the bus and identifier of the oldest buffered frame, when there is one.
  if (!buffer_.empty()) {
    signal->bus = buffer_.front().canId;
    signal->frame = buffer_.front().msgId;
  }
  signals_.push_back(signal);
  refreshTable();
  syncSharedSignals();
  scheduleEditRecompute();
}

void CanExpertModeView::onSignalsChanged(const CanSignalList& list) {
  signals_ = list;
  refreshTable();
  syncSharedSignals();
  scheduleEditRecompute();
}

void CanExpertModeView::syncSharedSignals() {
  if (args_.sharedSignals) args_.sharedSignals->setValue(signals_);
}

void CanExpertModeView::addPlot() {
  ++plotCount_;
  refreshToolbar();
  refreshTable();
  scheduleEditRecompute();
}

void CanExpertModeView::removePlot() {
  // removePlot never goes below one plot.
  if (plotCount_ <= 1) return;
  --plotCount_;
  refreshToolbar();
  refreshTable();
  scheduleEditRecompute();
}

void CanExpertModeView::refreshToolbar() {
  plotsLabel_->setText(QStringLiteral("Plots: %1").arg(plotCount_));
  removePlot_->setEnabled(plotCount_ >= 2);
}

void CanExpertModeView::refreshTable() {
  // The table receives a fresh parameter set on every refresh, and its callbacks route edits and
  // the collapse toggle back into this view.
  CanSignalTableParams p;
  p.signalList = signals_;
  p.analysis = analysis_;
  p.buses = buses_;
  p.framesByBus = framesByBus_;
  p.onChanged = [this](const CanSignalList& list) { onSignalsChanged(list); };
  p.onAdd = [this] { addSignal(); };
  p.plotCount = plotCount_;
  p.collapsed = collapsed_;
  p.onToggleCollapsed = [this] {
    collapsed_ = !collapsed_;
    refreshTable();
  };
  table_->setParams(std::move(p));
  // Collapsed, the table keeps only its title row and the plots take the rest.
  layout_->setStretchFactor(table_, collapsed_ ? 0 : 2);
  table_->setSizePolicy(QSizePolicy::Preferred, collapsed_ ? QSizePolicy::Maximum : QSizePolicy::Preferred);
}

void CanExpertModeView::rebuildPlots() {
  // A pane is a chart when its plot has series, else a centred text; charts are reused.
  while (int(panes_.size()) > plotCount_) {
    QWidget* pane = panes_.back();
    panes_.pop_back();
    delete pane;
  }
  while (plotsLayout_->count() > 0) delete plotsLayout_->takeAt(0);
  for (int i = 0; i < plotCount_; ++i) {
    const SeriesMap empty;
    const SeriesMap& series = std::size_t(i) < seriesByPlot_.size() ? seriesByPlot_[std::size_t(i)] : empty;
    QWidget* pane = std::size_t(i) < panes_.size() ? panes_[std::size_t(i)] : nullptr;
    bool anySample = false;
    for (const auto& entry : series)
      if (!entry.second.isEmpty()) anySample = true;
    // A pane of the wrong kind is replaced: a chart becomes a label when its plot has no samples,
    // and a label becomes a chart once samples exist.
    if (!anySample) {
      const QString text = plotCount_ == 1 ? QStringLiteral("No decoded samples yet.")
                                           : QStringLiteral("Plot %1: no decoded samples yet.").arg(i + 1);
      auto* label = qobject_cast<QLabel*>(pane);
      if (!label) {
        delete pane;
        label = new QLabel;
        label->setObjectName(QStringLiteral("expertPlotEmpty"));
        label->setAlignment(Qt::AlignCenter);
        pane = label;
      }
      label->setText(text);
    } else {
      DataLoggerChartParams params;
      params.series = series;
      params.viewport = viewport_;
      params.selectionEnabled = true;
      params.axisScalingEnabled = false;
      auto* chartPane = qobject_cast<DataLoggerChart*>(pane);
      if (chartPane) {
        chartPane->setParams(std::move(params));
      } else {
        delete pane;
        chartPane = new DataLoggerChart(std::move(params));
        pane = chartPane;
      }
      chartPane->setObjectName(QStringLiteral("expert-plot-%1").arg(i));
    }
    if (std::size_t(i) < panes_.size()) panes_[std::size_t(i)] = pane;
    else panes_.push_back(pane);
    // Each rebuild adds a new divider between consecutive panes; the old ones are cleaned up after
    // the loop.
    if (i > 0) plotsLayout_->addWidget(divider());
    plotsLayout_->addWidget(pane, 1);
  }
  // Dividers taken out of the layout above are no longer needed.
  for (QFrame* line : plotsArea_->findChildren<QFrame*>(QStringLiteral("expertDivider"), Qt::FindDirectChildrenOnly))
    if (plotsLayout_->indexOf(line) < 0) line->deleteLater();
}

// Returns the text of a pane shown as a label, or an empty string for a chart or an out-of-range
// index.
QString CanExpertModeView::paneText(int index) const {
  if (index < 0 || index >= int(panes_.size())) return {};
  auto* label = qobject_cast<QLabel*>(panes_[std::size_t(index)]);
  return label ? label->text() : QString();
}

DataLoggerChart* CanExpertModeView::chart(int index) const {
  if (index < 0 || index >= int(panes_.size())) return nullptr;
  return qobject_cast<DataLoggerChart*>(panes_[std::size_t(index)]);
}

QToolButton* CanExpertModeView::toolButton(const QString& name) const { return findChild<QToolButton*>(name); }

void CanExpertModeView::saveSignalsPerspective() {
  QString json;
  try {
    json = encodeSignalsToJson(signals_);
  } catch (const std::exception& e) {
    // A multiplier or add that JSON cannot hold: say so, store nothing.
    QPointer<ContentDialog> d = new ContentDialog(QStringLiteral("Save failed"), this);
    d->setObjectName(QStringLiteral("saveSignalsFailed"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QLabel(QString::fromUtf8(e.what()));
    text->setWordWrap(true);
    d->body()->addWidget(text);
    d->addButton(QStringLiteral("OK"), true, [d] {
      if (d) d->accept();
    });
    d->open();
    return;
  }
  // The export dialog receives the encoded JSON, and the result of the task is ignored.
  QCoro::connect(showExportPerspectiveDialog(QPointer<QWidget>(this), PerspectiveEnum::canDumpSignals, json), this, [] {});
}

void CanExpertModeView::loadSignalsPerspective() {
  QPointer<CanExpertModeView> self(this);
  QCoro::connect(showImportPerspectiveDialog(QPointer<QWidget>(this), PerspectiveEnum::canDumpSignals,
                                             [self](const QString& json) {
                                               // Skips applying when the view has been destroyed by
                                               // the time the dialog delivers its JSON.
                                               if (self) self->applySignalsJson(json);
                                             }),
                 this, [] {});
}

void CanExpertModeView::applySignalsJson(const QString& json) {
  const int base = idCounter_;
  // Any ids the decoder generates are numbered from the current counter onward. Afterwards the
  // counter moves past the highest id in the loaded list.
  CanSignalList decoded = decodeSignalsFromJson(json, [base](int i) { return QStringLiteral("sig-%1").arg(base + i); });
  // An empty decode result leaves the current signals untouched.
  if (decoded.empty()) return;
  signals_ = std::move(decoded);
  refreshTable();
  idCounter_ = nextIdAfter(signals_);
  syncSharedSignals();
  scheduleEditRecompute();
}

}  // namespace oskro
