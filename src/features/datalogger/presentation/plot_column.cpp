/*
 * Stacks plot cards in a column with draggable splitters between them and lets a card be moved by
 * dragging its header. MultiSplitColumn keeps the cards, built by a cardBuilder from its Params
 * and keyed by plot id, plus one SlotVeil per card and one VerticalSplitter between each pair.
 * setPlots reconciles these with a new plot list, and relayout gives each card a height by its
 * ratio. Splitter drags and header drops only report new ratios or a target slot through
 * onRatiosChanged and onMove; shown sizes and order change only on the next setPlots. PlotCard
 * attaches to a DataLoggerCubit and rebuilds its chart pane from the holder's series, filtered to
 * the plot's selected channels.
 */
#include "features/datalogger/presentation/plot_column.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/presentation/data_logger_chart.h"

namespace oskro {

namespace {

// The one highlight colour, used for the splitter while dragging and for the veil over a drop
// target.
const QColor kBlue(0x21, 0x96, 0xF3);

QColor withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// A veil over a card while a header drag runs; the pointer goes through it.
class SlotVeil : public QWidget {
 public:
  explicit SlotVeil(QWidget* parent) : QWidget(parent) {
    // The veil ignores the pointer; drag hit-testing goes by card geometry in slotAt, so the veil
    // never blocks it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("plotSlotVeil"));
  }
  void setLook(bool dragged, bool hovered) {
    dragged_ = dragged;
    hovered_ = hovered;
    // Hidden when neither look applies, so idle cards carry no overlay.
    setVisible(dragged || hovered);
    update();
  }
  bool hovered() const { return hovered_; }
  bool dragged() const { return dragged_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The dragged card is darkened by 12 %; the hovered target gets a blue tint and a 2 px frame
    // drawn 1 px inside its edge.
    if (dragged_) p.fillRect(rect(), withAlpha(Qt::black, 0.12));
    if (hovered_) {
      p.fillRect(rect(), withAlpha(kBlue, 0.08));
      p.setPen(QPen(withAlpha(kBlue, 0.7), 2));
      p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  bool dragged_ = false;
  bool hovered_ = false;
};

}  // namespace

// --- VerticalSplitter --------------------------------------------------------------------------

VerticalSplitter::VerticalSplitter(std::function<void(double)> onDrag, QWidget* parent)
    : QWidget(parent), onDrag_(std::move(onDrag)) {
  setObjectName(QStringLiteral("verticalSplitter"));
  setFixedHeight(kHeight);
  setCursor(Qt::SizeVerCursor);
}

void VerticalSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), dragging_ ? withAlpha(kBlue, 0.5) : withAlpha(Qt::gray, 0.3));
}

void VerticalSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // Global coordinates are used because the splitter itself moves as ratios change, which would
  // shift local y under the pointer.
  lastY_ = event->globalPosition().y();
  update();
}

void VerticalSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const double y = event->globalPosition().y();
  // Reports the change since the previous move, not since the press, and skips zero deltas.
  const double dy = y - lastY_;
  lastY_ = y;
  if (dy != 0 && onDrag_) onDrag_(dy);
}

void VerticalSplitter::mouseReleaseEvent(QMouseEvent*) {
  // Any button release ends the drag.
  dragging_ = false;
  update();
}

// --- PlotCard ----------------------------------------------------------------------------------

PlotCard::PlotCard(Params params, QWidget* parent) : QWidget(parent), p_(std::move(params)) {
  setObjectName(QStringLiteral("plotCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 4, 6, 4);
  column->setSpacing(6);
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("plotCardHeader"));
  header_->setCursor(Qt::OpenHandCursor);
  // The filter below watches header presses for drag detection and always returns false, so the
  // icon buttons still get their clicks.
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* handle = new QLabel(header_);
  handle->setPixmap(iconPixmap(Icon::dragIndicator, ThemeColors::current().secondaryText, 16, devicePixelRatioF()));
  row->addWidget(handle);
  row->addSpacing(4);
  row->addWidget(iconButton(static_cast<int>(Icon::edit), QStringLiteral("Edit channels"), [this] {
    if (p_.onEditChannels) p_.onEditChannels();
  }));
  row->addWidget(iconButton(static_cast<int>(Icon::add), QStringLiteral("Clone below"), [this] {
    if (p_.onCloneBelow) p_.onCloneBelow();
  }));
  row->addWidget(iconButton(static_cast<int>(Icon::remove), QStringLiteral("Remove"), [this] {
    if (p_.onRemove) p_.onRemove();
  }));
  row->addStretch(1);
  column->addWidget(header_);
  DataLoggerChartParams cp;
  cp.viewport = p_.viewport;
  pane_ = new DataLoggerChartPane(cp, this);
  // updateVeils finds the pane by this name to blur it during a drag.
  pane_->setObjectName(QStringLiteral("ChartPane-") + p_.spec.id);
  // The pane is not treated as opaque, so the card behind it is painted first.
  pane_->setAttribute(Qt::WA_OpaquePaintEvent, false);
  column->addWidget(pane_, 1);
  // Called again from showEvent, since the holder found from this widget can differ once the card
  // is shown.
  attachHolder();
}

QToolButton* PlotCard::iconButton(int icon, const QString& tip, std::function<void()> action) {
  auto* b = new QToolButton(header_);
  b->setObjectName(tip);
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setIcon(themedIcon(static_cast<Icon>(icon), ThemeColors::current().text));
  b->setIconSize(QSize(12, 12));
  b->setFixedSize(22, 22);
  // Gives a plain arrow over the buttons, while the rest of the header shows the open hand.
  b->setCursor(Qt::ArrowCursor);
  connect(b, &QToolButton::clicked, this, std::move(action));
  return b;
}

void PlotCard::setParams(Params params) {
  p_ = std::move(params);
  rebuildChart();
}

void PlotCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  attachHolder();
}

void PlotCard::attachHolder() {
  DataLoggerCubit* found = findDataLoggerHolder(this);
  // An unchanged holder is a no-op, so repeated shows do not reconnect.
  if (found == holder_) return;
  disconnect(stateConnection_);
  disconnect(liveConnection_);
  holder_ = found;
  if (holder_) {
    // A snapshot shared with the lambda, so stateChanged rebuilds only when plots, series or
    // fromFile differ from the last state seen.
    auto last = std::make_shared<DataLoggerState>(holder_->state());
    stateConnection_ = connect(holder_, &DataLoggerCubit::stateChanged, this, [this, last](const DataLoggerState& st) {
      const bool changed = st.plots != last->plots || !(st.series == last->series) || st.fromFile != last->fromFile;
      *last = st;
      if (changed) rebuildChart();
    });
    liveConnection_ = connect(holder_, &DataLoggerCubit::liveRevisionChanged, this, [this] {
      // Live revision ticks matter only for live data; while showing a file they are ignored.
      if (holder_ && !holder_->state().fromFile) rebuildChart();
    });
  }
  // Rebuilds even without a holder, which empties the chart's series.
  rebuildChart();
}

PlotSpec PlotCard::shownPlot() const {
  // The holder's copy of this plot wins, so channel changes show before the next setParams; if the
  // id is not found, p_.spec is used.
  if (holder_)
    for (const auto& p : holder_->state().plots)
      if (p.id == p_.spec.id) return p;
  return p_.spec;
}

SeriesMap PlotCard::filteredSeries(const PlotSpec& plot, const SeriesMap& series) {
  SeriesMap out;
  for (const QString& name : plot.selectedChannels)
    if (const LogSeries* s = series.find(name); s && !s->isEmpty()) out.insertOrAssign(name, *s);
  return out;
}

void PlotCard::rebuildChart() {
  // Starts from the pane's current params, so fields this method does not set are kept.
  DataLoggerChartParams cp = pane_->chart()->params();
  const PlotSpec plot = shownPlot();
  if (holder_ && holder_->state().fromFile) {
    cp.series = filteredSeries(plot, holder_->state().series);
    // File data uses revision 0, while live data carries liveRevision. When the holder has frozen
    // series, they are shown instead of the live ones.
    cp.dataRevision = 0;
  } else if (holder_) {
    const SeriesMap& source = holder_->frozenSeries() ? *holder_->frozenSeries() : holder_->liveSeries();
    cp.series = filteredSeries(plot, source);
    cp.dataRevision = holder_->liveRevision();
  } else {
    cp.series = {};
  }
  cp.viewport = p_.viewport;
  // Selection is turned off while live logging runs.
  cp.selectionEnabled = !p_.liveRunning;
  cp.axisScalingEnabled = p_.axisScalingEnabled;
  cp.resetViewCount = p_.resetViewCount;
  cp.onTimeFrameExtracted = p_.onTimeFrameExtracted;
  pane_->setParams(std::move(cp));
}

bool PlotCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != header_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Only a left press arms a drag; the drag starts once the pointer has moved
      // startDragDistance, measured as Manhattan length.
      if (e->button() == Qt::LeftButton) pressAt_ = e->globalPosition().toPoint();
      return false;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (pressAt_ && !headerDragging_ &&
          (e->globalPosition().toPoint() - *pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        headerDragging_ = true;
        header_->setCursor(Qt::ClosedHandCursor);
        // headerDragging_ makes onDragStarted fire once per press.
        if (p_.onDragStarted) p_.onDragStarted(p_.spec.id);
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      // Any release disarms the press, and onDragEnded fires only if a drag had started.
      pressAt_.reset();
      if (headerDragging_) {
        headerDragging_ = false;
        header_->setCursor(Qt::OpenHandCursor);
        if (p_.onDragEnded) p_.onDragEnded();
      }
      return false;
    }
    default: return false;
  }
}

// --- MultiSplitColumn --------------------------------------------------------------------------

MultiSplitColumn::MultiSplitColumn(Params params, QWidget* parent) : QWidget(parent), p_(std::move(params)) {
  setObjectName(QStringLiteral("multiSplitColumn"));
  const auto plots = p_.plots;
  // cards_ is empty here, so setPlots builds a card and veil for every plot.
  p_.plots.clear();
  setPlots(plots);
}

std::vector<double> MultiSplitColumn::cardHeights(const QList<PlotSpec>& plots, double h) {
  const auto n = static_cast<double>(plots.size());
  // Splitter heights come off first, and each card gets its share of the rest by ratio. Example:
  // ratios 0.6 and 0.2 with 400 px available give 300 and 100. A ratio of 0 or less gets no
  // height.
  const double available = h - (n - 1) * VerticalSplitter::kHeight;
  double sum = 0;
  for (const auto& p : plots)
    if (p.ratio > 0) sum += p.ratio;
  // With no positive ratios, the sum falls back to 1 to avoid dividing by zero.
  if (!(sum > 0)) sum = 1;
  std::vector<double> out;
  // If the splitters take all the height, the full height is split instead.
  for (const auto& p : plots) out.push_back((available > 0 ? available : h) * (p.ratio > 0 ? p.ratio : 0) / sum);
  return out;
}

QWidget* MultiSplitColumn::cardFor(const QString& plotId) const {
  const auto it = cards_.find(plotId);
  return it == cards_.end() ? nullptr : it->second;
}

void MultiSplitColumn::setPlots(const QList<PlotSpec>& plots) {
  std::map<QString, QWidget*> kept;
  for (const auto& p : plots) {
    // Existing cards move into kept, so whatever is left in cards_ after the loop belongs to plots
    // no longer listed.
    if (auto it = cards_.find(p.id); it != cards_.end()) {
      kept[p.id] = it->second;
      cards_.erase(it);
      continue;
    }
    QPointer<MultiSplitColumn> self(this);
    // Callbacks hold a QPointer, so a card that outlives the column calls nothing.
    QWidget* card = p_.cardBuilder(
        p, [self](const QString& id) { if (self) self->onDragStart(id); }, [self] { if (self) self->onDragEnd(); });
    card->setParent(this);
    card->show();
    kept[p.id] = card;
    // The veil is a child of the card, so it is deleted with the card.
    auto* veil = new SlotVeil(card);
    veil->hide();
    veils_[p.id] = veil;
  }
  for (auto& [id, card] : cards_) {
    veils_.erase(id);
    // Hidden at once but destroyed later by the event loop, so a removed card stays valid for the
    // rest of the current call chain.
    card->deleteLater();
    card->hide();
  }
  cards_ = std::move(kept);
  p_.plots = plots;
  while (splitters_.size() > std::max<qsizetype>(plots.size() - 1, 0)) delete splitters_.takeLast();
  while (splitters_.size() < plots.size() - 1) {
    const int upper = static_cast<int>(splitters_.size());
    auto* s = new VerticalSplitter([this, upper](double dy) { resizePair(upper, dy); }, this);
    s->show();
    splitters_ << s;
  }
  // A drag whose card was just removed is ended.
  if (draggingPlotId_ && !cards_.count(*draggingPlotId_)) onDragEnd();
  relayout();
}

void MultiSplitColumn::relayout() {
  const double h = height();
  const auto heights = cardHeights(p_.plots, h);
  const auto n = static_cast<double>(p_.plots.size());
  // Cached for resizePair, which needs the same available height and ratio sum to turn a pixel
  // delta into a ratio change.
  lastAvailable_ = h - (n - 1) * VerticalSplitter::kHeight;
  lastSum_ = 0;
  for (const auto& p : p_.plots)
    if (p.ratio > 0) lastSum_ += p.ratio;
  if (!(lastSum_ > 0)) lastSum_ = 1;
  double y = 0;
  for (qsizetype i = 0; i < p_.plots.size(); ++i) {
    QWidget* card = cards_.at(p_.plots[i].id);
    const int top = static_cast<int>(std::lround(y));
    y += heights[static_cast<std::size_t>(i)];
    // Ends are rounded from the running total, not per height, so cards and splitters tile with no
    // gaps or drift from rounding.
    card->setGeometry(0, top, width(), static_cast<int>(std::lround(y)) - top);
    if (QWidget* veil = veils_.at(p_.plots[i].id)) veil->setGeometry(card->rect());
    if (i < splitters_.size()) {
      splitters_[i]->setGeometry(0, static_cast<int>(std::lround(y)), width(), VerticalSplitter::kHeight);
      // Splitters are raised so they stay above the cards they border.
      splitters_[i]->raise();
      y += VerticalSplitter::kHeight;
    }
  }
}

void MultiSplitColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void MultiSplitColumn::resizePair(int upper, double dy) {
  if (lastAvailable_ <= 0 || upper + 1 >= p_.plots.size()) return;
  // Converts pixels to ratio units: with 400 px available and a ratio sum of 0.8, a 20 px drag
  // shifts 0.04 from the lower card to the upper one.
  const double shift = dy / lastAvailable_ * lastSum_;
  const PlotSpec& a = p_.plots[upper];
  const PlotSpec& b = p_.plots[upper + 1];
  // Each side is clamped to 0.1..0.8 on its own, so at a limit the pair's total can change.
  const double up = std::clamp(a.ratio + shift, 0.1, 0.8);
  const double low = std::clamp(b.ratio - shift, 0.1, 0.8);
  if (p_.onRatiosChanged) p_.onRatiosChanged({{a.id, up}, {b.id, low}});
}

std::optional<int> MultiSplitColumn::slotAt(QPoint globalPos) const {
  const QPoint at = mapFromGlobal(globalPos);
  for (qsizetype i = 0; i < p_.plots.size(); ++i)
    if (cards_.at(p_.plots[i].id)->geometry().contains(at)) return static_cast<int>(i);
  return std::nullopt;
}

void MultiSplitColumn::onDragStart(const QString& plotId) {
  draggingPlotId_ = plotId;
  hoverIndex_.reset();
  // An application-wide filter lets the column see moves, the release and Escape anywhere while a
  // drag runs; onDragEnd removes it.
  qApp->installEventFilter(this);
  // The drag image: the handle and the plot's title, held at the pointer.
  delete dragImage_;
  // Parented to the window so the label can float over every card and follow the pointer.
  dragImage_ = new QLabel(window());
  dragImage_->setObjectName(QStringLiteral("plotDragImage"));
  QString title = plotId;
  for (const auto& p : p_.plots)
    if (p.id == plotId) title = p.title;
  auto* label = static_cast<QLabel*>(dragImage_);
  label->setText(QStringLiteral("⠿  ") + title);
  QFont f = label->font();
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setMargin(6);
  const ThemeColors theme = ThemeColors::current();
  label->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border:1px solid %3;border-radius:6px;}")
                           .arg(theme.card.name(QColor::HexArgb), theme.text.name(), theme.faintStroke.name(QColor::HexArgb)));
  label->adjustSize();
  label->move(window()->mapFromGlobal(QCursor::pos()));
  label->show();
  label->raise();
  updateVeils();
}

void MultiSplitColumn::onDragEnd() {
  qApp->removeEventFilter(this);
  draggingPlotId_.reset();
  hoverIndex_.reset();
  delete dragImage_;
  dragImage_ = nullptr;
  updateVeils();
}

bool MultiSplitColumn::eventFilter(QObject* watched, QEvent* event) {
  if (!draggingPlotId_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      if (dragImage_) dragImage_->move(window()->mapFromGlobal(g) + QPoint(8, 8));
      const auto slot = slotAt(g);
      // Veils are redrawn only when the slot under the pointer changes.
      if (slot != hoverIndex_) {
        hoverIndex_ = slot;
        updateVeils();
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QString id = *draggingPlotId_;
      const auto slot = slotAt(g);
      QPointer<MultiSplitColumn> self(this);
      // A drop over a card reports onMove. That call may replace or delete this column, so
      // onDragEnd runs only if the QPointer survives.
      if (slot && p_.onMove) p_.onMove(id, *slot);
      if (self) onDragEnd();
      // Returning false lets the release reach its target too, including the header filter that
      // ends the card's own drag.
      return false;
    }
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        onDragEnd();
        // Escape cancels without onMove and is consumed.
        return true;
      }
      return false;
    default: return false;
  }
}

void MultiSplitColumn::updateVeils() {
  for (qsizetype i = 0; i < p_.plots.size(); ++i) {
    const QString& id = p_.plots[i].id;
    const bool dragged = draggingPlotId_ == id;
    // The dragged card's own slot can also be the hovered one, in which case both looks apply.
    const bool hovered = draggingPlotId_ && hoverIndex_ == i;
    auto* veil = static_cast<SlotVeil*>(veils_.at(id));
    veil->setLook(dragged, hovered);
    veil->raise();
    QWidget* card = cards_.at(id);
    // Blur the card's content under the veil; the veil itself stays sharp.
    if (dragged || hovered) {
      // A new effect is made on each call; setGraphicsEffect deletes a widget's previous effect
      // when a new one is set. Only the chart pane is blurred, 4 px when dragged and 3 px when
      // hovered, so the header and veil stay sharp.
      auto* blur = new QGraphicsBlurEffect(card);
      blur->setBlurRadius(dragged ? 4 : 3);
      if (auto* chartPane = card->findChild<QWidget*>(QStringLiteral("ChartPane-") + id)) chartPane->setGraphicsEffect(blur);
      else delete blur;
    } else if (auto* chartPane = card->findChild<QWidget*>(QStringLiteral("ChartPane-") + id)) {
      // Clearing the effect when neither look applies removes the blur from cards that are no
      // longer involved.
      chartPane->setGraphicsEffect(nullptr);
    }
  }
}

}  // namespace oskro
