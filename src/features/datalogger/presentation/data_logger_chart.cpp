/*
 * Plots named log series against the time window of a shared viewport controller, with a value
 * axis that follows the data's min/max unless overridden. The data logger holder comes from the
 * nearest ancestor carrying the property set by provideDataLoggerHolder, and it is looked up again
 * on show and on reparenting. setParams chooses between rebuilding the series buffers and only
 * rebuilding; both paths end in rebuild, which makes a new DataloggerPainter and updates the
 * no-data label and the legend overlay. Mouse, key, wheel, trackpad and touch input become
 * viewport pans and zooms, value-axis overrides, timestamp selection in the holder, and shift-drag
 * time-frame extraction.
 */
#include "features/datalogger/presentation/data_logger_chart.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineF>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "components/controls/info_bar.h"
#include "components/theme/theme_colors.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/presentation/legend_value_overlay.h"

namespace oskro {

namespace {

// Dynamic-property key under which provideDataLoggerHolder stores the holder on a scope widget.
constexpr char kHolderProperty[] = "oskroDataLoggerHolder";

QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// Flattens the overrides into a list so the stateChanged handler can compare them with ==.
QList<QPair<QString, quint32>> colorList(const ChannelColors& colors) {
  QList<QPair<QString, quint32>> out;
  for (const auto& [name, argb] : colors) out.append({name, argb});
  return out;
}

}  // namespace

void provideDataLoggerHolder(QWidget* scope, DataLoggerCubit* holder) {
  scope->setProperty(kHolderProperty, QVariant::fromValue(static_cast<QObject*>(holder)));
}

// The nearest ancestor carrying the property decides, or the widget itself if it carries it. If
// that value is not a DataLoggerCubit, the result is null and no further ancestor is tried.
DataLoggerCubit* findDataLoggerHolder(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kHolderProperty);
    if (v.isValid()) return qobject_cast<DataLoggerCubit*>(v.value<QObject*>());
  }
  return nullptr;
}

// --- DataLoggerChart ---------------------------------------------------------------------------

DataLoggerChart::DataLoggerChart(DataLoggerChartParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), data_(std::make_unique<ChartSeriesData>()) {
  setObjectName(QStringLiteral("dataLoggerChart"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Move events arrive only while a button is held, and that is all mouseMoveEvent handles.
  setMouseTracking(false);
  setMinimumSize(80, 60);
  // The legend sits at (50, 10); rebuild limits its width to the space left to the right of x =
  // 50.
  legend_ = new LegendValueOverlay(this);
  legend_->move(50, 10);
  legend_->hide();
  noData_ = new QLabel(QStringLiteral("No data for selected channels"), this);
  noData_->setObjectName(QStringLiteral("chartNoData"));
  noData_->setAlignment(Qt::AlignCenter);
  noData_->hide();
  // data_ reaches the holder through a QPointer, so a call made after the chart is gone gets null.
  data_->setHolderLookup([self = QPointer<DataLoggerChart>(this)] { return self ? self->holder_.data() : nullptr; });
  connect(data_.get(), &ChartSeriesData::rebuildRequested, this, [this] { rebuild(); });
  // The viewport is attached first, then the holder, then the buffers. Rebuilding the buffers
  // emits rebuildRequested, so the first frame is drawn with both already attached.
  attachViewport();
  attachHolder();
  rebuildBuffers();
}

DataLoggerChart::~DataLoggerChart() {
  data_->unmount();
  disconnect(holderConnection_);
  disconnect(viewportConnection_);
}

void DataLoggerChart::setParams(DataLoggerChartParams params) {
  // All of these comparisons use the old params_, before the move below.
  const bool resetAxis = params.resetViewCount != params_.resetViewCount;
  const bool newViewport = params.viewport != params_.viewport;
  // The series count as new data when the revision, viewport, count or key set differs, or when a
  // series no longer shares storage with its old value; two empty series count as the same.
  const bool newData = params.dataRevision != params_.dataRevision || params.viewport != params_.viewport ||
                       params.series.size() != params_.series.size() || params.series.keys() != params_.series.keys() ||
                       [&] {
                         for (const auto& [name, s] : params.series) {
                           const LogSeries* old = params_.series.find(name);
                           if (!old || !(old->sharesStorageWith(s) || (old->isEmpty() && s.isEmpty()))) return true;
                         }
                         return false;
                       }();
  const bool other = params.selectionEnabled != params_.selectionEnabled ||
                     params.axisScalingEnabled != params_.axisScalingEnabled;
  params_ = std::move(params);
  if (newViewport) attachViewport();
  if (resetAxis) resetYAxis();
  // rebuildBuffers ends in rebuild through rebuildRequested, so rebuild is called directly only
  // when the buffers stay.
  if (newData)
    rebuildBuffers();
  else if (resetAxis || other)
    rebuild();
}

void DataLoggerChart::attachViewport() {
  // Drops the old viewport's windowChanged connection first; with a null viewport no new one is
  // made.
  disconnect(viewportConnection_);
  data_->setViewport(params_.viewport);
  if (params_.viewport)
    viewportConnection_ = connect(params_.viewport, &SharedViewportController::windowChanged, this, [this] { rebuild(); });
}

void DataLoggerChart::attachHolder() {
  DataLoggerCubit* found = findDataLoggerHolder(this);
  // Nothing happens while the found holder is unchanged, so repeated calls from showEvent and
  // changeEvent add no connections.
  if (found == holder_) return;
  disconnect(holderConnection_);
  holder_ = found;
  if (!holder_) return;
  // Snapshots of selectedTs and the colour overrides make any other state change skip rebuild.
  lastSelectedTs_ = holder_->state().selectedTs;
  lastColors_ = colorList(holder_->state().channelColorOverrides);
  holderConnection_ = connect(holder_, &DataLoggerCubit::stateChanged, this, [this](const DataLoggerState& st) {
    const auto colors = colorList(st.channelColorOverrides);
    if (st.selectedTs == lastSelectedTs_ && colors == lastColors_) return;
    lastSelectedTs_ = st.selectedTs;
    lastColors_ = colors;
    rebuild();
  });
  rebuild();
}

void DataLoggerChart::rebuildBuffers() {
  ++bufferRebuilds_;
  // autoRange_ is the data min/max, used for any bound that has no override.
  autoRange_ = ChartSeriesData::minMax(params_.series);
  data_->rebuildBuffersAndTimeline(params_.series);  // emits rebuildRequested
}

std::pair<double, double> DataLoggerChart::valueRange() const {
  return {yMinOverride_.value_or(autoRange_.first), yMaxOverride_.value_or(autoRange_.second)};
}

bool DataLoggerChart::showsNoData() const { return !data_->firstTimestamp() || data_->buffers().isEmpty(); }

// A user colour override from the holder takes precedence over the hashed palette colour.
QColor DataLoggerChart::colorForName(const QString& name) const {
  if (holder_)
    if (const quint32* argbValue = holder_->state().channelColorOverrides.find(name))
      return QColor::fromRgba(*argbValue);
  return chart_texts::seriesColor(name);
}

void DataLoggerChart::rebuild() {
  // With no data the painter is dropped, so paintEvent draws nothing and only the label shows.
  const bool empty = showsNoData();
  noData_->setVisible(empty);
  noData_->setGeometry(rect());
  if (empty) {
    legend_->hide();
    painter_.reset();
    update();
    return;
  }
  const ThemeColors theme = ThemeColors::current();
  const bool dark = theme.isDark();
  const QColor accent = theme.accentBrush;
  const auto [yMin, yMax] = valueRange();
  // shownRange_ keeps the drawn range for valueAtY and for the pan and zoom code.
  shownRange_ = {yMin, yMax};
  const std::optional<qint64> selected = holder_ ? holder_->state().selectedTs : std::nullopt;
  const qint64 cross = data_->crosshairRelMsOrNull(selected, params_.selectionEnabled);
  // crosshairRelMsOrNull signals that there is no crosshair with -1.
  const std::optional<qint64> crosshair = cross == -1 ? std::nullopt : std::optional(cross);
  const ViewportWindow window = params_.viewport ? params_.viewport->window() : SharedChartViewport::empty();

  DataloggerPainter::Inputs in;
  in.buffers = &data_->buffers();
  for (const auto& [name, _] : params_.series) in.seriesOrder << name;
  in.startMs = window->startMs;
  in.endMs = window->endMs;
  in.yMin = yMin;
  in.yMax = yMax;
  in.crosshairRelMs = crosshair;
  // The highlight runs from the extract anchor to the crosshair.
  in.highlightFromRelMs = data_->relMsForTimestamp(extractAnchor_);
  in.highlightToRelMs = crosshair;
  in.axisColor = theme.text;
  in.gridColor = withOpacity(dark ? Qt::white : Qt::black, 0.12);
  in.labelColor = theme.secondaryText;
  in.crosshairColor = accent;
  in.highlightColor = accent;
  QPointer<DataLoggerChart> self(this);
  // Through the QPointer, the colour lookup falls back to the palette if the chart is gone.
  in.colorForName = [self](const QString& n) { return self ? self->colorForName(n) : chart_texts::seriesColor(n); };
  auto next = std::make_unique<DataloggerPainter>(std::move(in));
  // Repaints only when there was no painter yet, or when shouldRepaint says the new one differs
  // from the old one.
  if (!painter_ || next->shouldRepaint(*painter_)) update();
  painter_ = std::move(next);

  // The legend reads values at the crosshair, or at the window's end when there is no crosshair.
  const qint64 legendTime = crosshair.value_or(window->endMs);
  auto values = data_->legendValuesAtRel(legendTime);
  if (values.isEmpty()) {
    legend_->hide();
    return;
  }
  LegendValueOverlay::Params lp;
  lp.names = painter_->inputs().seriesOrder;
  lp.values = std::move(values);
  lp.colorForName = painter_->inputs().colorForName;
  lp.onColorChanged = [self](const QString& name, std::optional<QColor> color) {
    if (!self || !self->holder_) return;
    if (color)
      self->holder_->setChannelColor(name, color->rgba());
    else
      self->holder_->clearChannelColor(name);
  };
  lp.relMs = legendTime;
  const double H = height();
  // Below 130 px the legend shrinks in proportion, but no smaller than 0.68: height 100 gives
  // about 0.77, and height 60 gives 0.68.
  lp.scale = H >= 130 ? 1.0 : std::clamp(H / 130.0, 0.68, 1.0);
  // Keeps 18 px clear, but never goes below 44 px.
  lp.maxHeight = std::max(H - 18, 44.0);
  lp.backgroundColor = dark ? withOpacity(Qt::black, 0.55) : withOpacity(Qt::white, 0.82);
  lp.borderColor = withOpacity(dark ? Qt::white : Qt::black, 0.1);
  lp.textColor = theme.text;
  lp.headerColor = theme.secondaryText;
  legend_->setParams(std::move(lp));
  // Fits the space to the right of the legend's x = 50, capped at kMaxWidth and never negative.
  legend_->setMaximumWidth(std::min(LegendValueOverlay::kMaxWidth, std::max(0, width() - 50)));
  legend_->show();
}

void DataLoggerChart::paintEvent(QPaintEvent*) {
  if (!painter_) return;
  QPainter p(this);
  painter_->paint(p, size());
}

void DataLoggerChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds so the no-data label's geometry and the legend's scale follow the new size.
  rebuild();
}

void DataLoggerChart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Reattaches in case the ancestry changed while hidden; focus is taken only in the active
  // window, so arrow keys reach the chart.
  attachHolder();
  if (!hasFocus() && isActiveWindow()) setFocus(Qt::OtherFocusReason);
}

void DataLoggerChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Reparenting can change which ancestor provides the holder; palette and style changes alter the
  // theme colours that rebuild reads.
  if (event->type() == QEvent::ParentChange) attachHolder();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) rebuild();
}

// --- geometry ----------------------------------------------------------------------------------

qint64 DataLoggerChart::timeAtXInPlot(qint64 startMs, qint64 endMs, double x, double width) {
  // The plot spans x = 52 to width − 8, which is width − 60 px. With width 660 and x = 352, f =
  // 300 / 600 = 0.5, the middle of the span; an x outside the plot clamps to an end.
  const double pw = std::clamp(width - 60, 1.0, 1e18);
  const double px = std::clamp(x, 52.0, std::max(52.0, width - 8));
  const double f = std::clamp((px - 52) / pw, 0.0, 1.0);
  return startMs + std::llround(f * static_cast<double>(DataloggerPainter::clampedSpan(startMs, endMs)));
}

double DataLoggerChart::valueAtYInPlot(double y, double height, double yMin, double yMax) {
  // The plot spans y = 8 to height − 28, with yMax at the top. With height 236 and y = 108, f =
  // (208 − 108) / 200 = 0.5, the midpoint of the range.
  const double ph = std::clamp(height - 36, 1.0, 1e18);
  const double py = std::clamp(y, 8.0, std::max(8.0, height - 28));
  const double f = std::clamp((height - 28 - py) / ph, 0.0, 1.0);
  return yMin + f * (yMax - yMin);
}

qint64 DataLoggerChart::timeAtX(double x) const {
  const auto& w = params_.viewport ? params_.viewport->window() : SharedChartViewport::empty();
  return timeAtXInPlot(w->startMs, w->endMs, x, width());
}

// Uses the range last drawn, not any override set since then.
double DataLoggerChart::valueAtY(double y) const { return valueAtYInPlot(y, height(), shownRange_.first, shownRange_.second); }

qint64 DataLoggerChart::zoomFocusMs(std::optional<double> cursorX, bool preferCursor) const {
  // Zoom focus goes to the cursor when it is preferred, then to the crosshair, then to the cursor
  // or the window centre, clamped to the data's relative range.
  if (preferCursor && cursorX) return timeAtX(*cursorX);
  const std::optional<qint64> selected = holder_ ? holder_->state().selectedTs : std::nullopt;
  const qint64 cross = data_->crosshairRelMsOrNull(selected, params_.selectionEnabled);
  if (cross != -1) return cross;
  const auto& w = params_.viewport ? params_.viewport->window() : SharedChartViewport::empty();
  const qint64 t = cursorX ? timeAtX(*cursorX) : (w->startMs + w->endMs) / 2;
  return std::clamp<qint64>(t, 0, data_->maxRelMs());
}

// --- value axis --------------------------------------------------------------------------------

void DataLoggerChart::zoomYAxis(double factor, double anchor, double yMax, double yMin) {
  // The arguments come in the order yMax, yMin. The anchor keeps its fraction of the range: range
  // 0..100, anchor 25 and factor 2 give newR 50, f 0.25 and a new range of 12.5..62.5. A range
  // that is not finite or is under 1e-9 is left alone.
  const double r = std::abs(yMax - yMin);
  if (!std::isfinite(r) || r <= 1e-9) return;
  const double newR = std::clamp(r / factor, std::max(r * 1e-5, 1e-6), 1e12);
  const double f = std::clamp((anchor - yMin) / r, 0.0, 1.0);
  yMinOverride_ = anchor - f * newR;
  yMaxOverride_ = *yMinOverride_ + newR;
  rebuild();
}

void DataLoggerChart::panYAxisByPixels(double dy) {
  const auto [yMin, yMax] = shownRange_;
  const double r = std::abs(yMax - yMin);
  if (!std::isfinite(r) || r <= 1e-9) return;
  // One pixel moves both bounds by range / plot height: range 0..100 with a 200 px plot and dy 20
  // shifts by 10, to 10..110.
  const double shift = dy * r / std::clamp(height() - 36.0, 1.0, 1e18);
  yMinOverride_ = yMin + shift;
  yMaxOverride_ = yMax + shift;
  rebuild();
}

// Does not rebuild; setParams rebuilds afterwards.
void DataLoggerChart::resetYAxis() {
  yMinOverride_.reset();
  yMaxOverride_.reset();
}

void DataLoggerChart::panXAxisByPixels(double dx) {
  if (!params_.viewport) return;
  const double duration = std::clamp(static_cast<double>(params_.viewport->window()->durationMs()), 1.0, 1e18);
  // Dragging right moves the window earlier by dx × duration / width: with 10 s shown over 500 px,
  // dx 50 gives −1000 ms. Free mode pans without bounds.
  const qint64 ms = std::llround(-dx * duration / std::clamp(static_cast<double>(width()), 1.0, 1e9));
  if (params_.axisScalingEnabled)
    params_.viewport->panByMsUnbounded(ms);
  else
    params_.viewport->panByMs(ms);
}

// --- selection ---------------------------------------------------------------------------------

void DataLoggerChart::setSelectedRelMs(qint64 t, bool throttled) {
  // Throttled calls drop any update that comes closer than kSelectionThrottleMs to the last
  // accepted throttled one; unthrottled calls neither wait nor reset that time.
  if (throttled) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastSelectionMs_ < kSelectionThrottleMs) return;
    lastSelectionMs_ = now;
  }
  // Nothing is selected when no timestamp maps to t or when there is no holder.
  if (const auto stamp = data_->timestampAtRelMs(t); stamp && holder_) holder_->setSelectedTimestamp(*stamp);
}

void DataLoggerChart::moveSelectionBy(int delta) {
  const auto& timeline = data_->timeline();
  if (timeline.empty() || !holder_) return;
  const auto selected = holder_->state().selectedTs;
  // With nothing selected, either arrow selects the last timestamp.
  if (!selected) {
    holder_->setSelectedTimestamp(timeline.back());
    return;
  }
  const qsizetype i = ChartSeriesData::nearestIndex(*selected, timeline);
  // Steps from the timestamp nearest the selection, clamped to the timeline: index 0 with delta -1
  // stays at 0.
  const qsizetype j = std::clamp<qsizetype>(i + delta, 0, static_cast<qsizetype>(timeline.size()) - 1);
  holder_->setSelectedTimestamp(timeline[static_cast<std::size_t>(j)]);
}

void DataLoggerChart::beginShiftExtractSelection(qint64 t) {
  const auto stamp = data_->timestampAtRelMs(t);
  if (!stamp) return;
  // The anchor is kept as an absolute timestamp, and the next rebuild draws it as the start of the
  // highlight.
  extractAnchor_ = stamp;
  extracting_ = true;
  rebuild();
  if (holder_) holder_->setSelectedTimestamp(*stamp);
}

void DataLoggerChart::updateShiftExtractSelection(qint64 t) { setSelectedRelMs(t, true); }

void DataLoggerChart::finishShiftExtractSelection(qint64 t) {
  const auto stamp = data_->timestampAtRelMs(t);
  // Without an anchor, or without a timestamp at t, the drag just ends.
  if (!extractAnchor_ || !stamp) return cancelShiftExtractSelection();
  const qint64 anchor = *extractAnchor_;
  if (holder_) holder_->setSelectedTimestamp(*stamp);
  // The extraction state is cleared and redrawn before extractTimeFrame runs.
  extractAnchor_.reset();
  extracting_ = false;
  rebuild();
  const auto a = data_->relMsForTimestamp(anchor);
  const auto b = data_->relMsForTimestamp(*stamp);
  // The viewport is told which range to show before the extraction happens.
  if (a && b && params_.viewport) params_.viewport->showRangeAfterNextDataEnd(*a, *b);
  if (!holder_) return;
  QPointer<DataLoggerChart> self(this);
  const bool ok = holder_->extractTimeFrame(anchor, *stamp);
  // The QPointer stops the method here if the chart was destroyed during extractTimeFrame.
  if (!self) return;
  if (ok) {
    showChartInfo(QStringLiteral("Time frame extracted"));
    if (params_.onTimeFrameExtracted) params_.onTimeFrameExtracted();
  } else {
    // On failure the viewport returns to the full range and a warning is shown.
    if (params_.viewport) params_.viewport->showFullRange();
    showChartInfo(QStringLiteral("No samples in range"), true);
  }
}

void DataLoggerChart::cancelShiftExtractSelection() {
  if (!extractAnchor_ && !extracting_) return;
  extractAnchor_.reset();
  extracting_ = false;
  rebuild();
}

void DataLoggerChart::showChartInfo(const QString& text, bool warning) {
  // No info bar is shown while the chart is hidden.
  if (!isVisible() || !window()) return;
  InfoBar::showOn(this, text, warning ? InfoBarSeverity::warning : InfoBarSeverity::info);
}

// --- input -------------------------------------------------------------------------------------

void DataLoggerChart::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: moveSelectionBy(-1); break;
    case Qt::Key_Right: moveSelectionBy(+1); break;
    case Qt::Key_Up:
      if (params_.viewport) params_.viewport->zoom(zoomFocusMs(std::nullopt, false), kZoomIn);
      break;
    case Qt::Key_Down:
      if (params_.viewport) params_.viewport->zoom(zoomFocusMs(std::nullopt, false), kZoomOut);
      break;
    // Other keys go to QWidget and are not accepted here.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void DataLoggerChart::keyReleaseEvent(QKeyEvent* event) { QWidget::keyReleaseEvent(event); }

void DataLoggerChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPointF at = event->position();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  mouseDown_ = true;
  // A shift-press starts an extract only when selection is enabled; with selection disabled, a
  // shift-press neither extracts nor selects.
  if (shift && params_.selectionEnabled) {
    beginShiftExtractSelection(timeAtX(at.x()));
    setFocus(Qt::MouseFocusReason);
  }
  if (!shift && !extracting_) {
    setSelectedRelMs(timeAtX(at.x()), false);
    setFocus(Qt::MouseFocusReason);
  }
  // Always primes the drag state; scaleGestureStart ignores the call while extracting.
  scaleGestureStart(at);
  event->accept();
}

void DataLoggerChart::mouseMoveEvent(QMouseEvent* event) {
  if (!mouseDown_) return;
  if (extracting_) {
    updateShiftExtractSelection(timeAtX(event->position().x()));
    return;
  }
  // Passing the unchanged scale makes scaleGestureUpdate pan by the movement.
  scaleGestureUpdate(event->position(), lastGestureScale_);
}

void DataLoggerChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouseDown_) return QWidget::mouseReleaseEvent(event);
  mouseDown_ = false;
  if (extracting_) finishShiftExtractSelection(timeAtX(event->position().x()));
  scaleGestureEnd();
}

void DataLoggerChart::scaleGestureStart(QPointF focal) {
  if (extracting_) return;
  lastFocalPoint_ = focal;
  lastGestureScale_ = 1.0;
}

void DataLoggerChart::scaleGestureUpdate(QPointF focal, double scale) {
  if (extracting_) return;
  // A scale within 0.001 of the last one counts as a pan: x always pans, y only in free mode.
  if (std::abs(scale - lastGestureScale_) <= 0.001) {
    if (lastFocalPoint_) {
      const double dx = focal.x() - lastFocalPoint_->x();
      const double dy = focal.y() - lastFocalPoint_->y();
      if (dx != 0) panXAxisByPixels(dx);
      if (params_.axisScalingEnabled && dy != 0) panYAxisByPixels(dy);
    }
    lastFocalPoint_ = focal;
    return;
  }
  lastFocalPoint_ = focal;
  // Each step's zoom is clamped to 0.85..1.18. A jump from 1.0 to 1.5 zooms by only 1.18, since
  // lastGestureScale_ still becomes 1.5.
  const double ratio = std::clamp(scale / lastGestureScale_, 0.85, 1.18);
  if (params_.viewport) {
    // Free mode zooms both axes about the focal point; otherwise only time zooms, about the
    // crosshair or the window centre.
    if (params_.axisScalingEnabled) {
      params_.viewport->zoomUnbounded(zoomFocusMs(focal.x(), true), ratio);
      zoomYAxis(ratio, valueAtY(focal.y()), shownRange_.second, shownRange_.first);
    } else {
      params_.viewport->zoom(zoomFocusMs(std::nullopt, false), ratio);
    }
  }
  lastGestureScale_ = scale;
}

void DataLoggerChart::scaleGestureEnd() {
  lastFocalPoint_.reset();
  lastGestureScale_ = 1.0;
}

void DataLoggerChart::panZoomStart() {
  lastPanZoomScale_ = 1.0;
  panZooming_ = true;
  setFocus(Qt::OtherFocusReason);
}

void DataLoggerChart::panZoomUpdate(QPointF at, QPointF panDelta, double scale) {
  // The pan deltas move both axes; this path is reached only in free mode.
  if (panDelta.x() != 0) panXAxisByPixels(panDelta.x());
  if (panDelta.y() != 0) panYAxisByPixels(panDelta.y());
  const double ratio = std::clamp(scale / lastPanZoomScale_, 0.85, 1.18);
  if (std::abs(ratio - 1) > 0.001 && params_.viewport) {
    params_.viewport->zoomUnbounded(zoomFocusMs(at.x(), true), ratio);
    zoomYAxis(ratio, valueAtY(at.y()), shownRange_.second, shownRange_.first);
  }
  lastPanZoomScale_ = scale;
}

void DataLoggerChart::panZoomEnd() {
  lastPanZoomScale_ = 1.0;
  panZooming_ = false;
}

void DataLoggerChart::wheelEvent(QWheelEvent* event) {
  event->accept();
  // A trackpad scrolls in phases: its pans and pinches are handled in free mode only.
  if (event->phase() != Qt::NoScrollPhase) {
    if (!params_.axisScalingEnabled || extracting_) return;
    const QPointF at = event->position();
    switch (event->phase()) {
      case Qt::ScrollBegin: panZoomStart(); break;
      case Qt::ScrollUpdate:
      case Qt::ScrollMomentum:
        if (!panZooming_) panZoomStart();
        // Passing lastPanZoomScale_ gives a ratio of 1, so a scroll phase only pans.
        panZoomUpdate(at, QPointF(event->pixelDelta()), lastPanZoomScale_);
        break;
      case Qt::ScrollEnd: panZoomEnd(); break;
      default: break;
    }
    return;
  }
  if (!params_.viewport) return;
  // Any vertical delta that is not positive, including 0, zooms out.
  const double factor = event->angleDelta().y() > 0 ? kZoomIn : kZoomOut;
  if (params_.axisScalingEnabled) {
    const QPointF at = event->position();
    params_.viewport->zoomUnbounded(zoomFocusMs(at.x(), true), factor);
    zoomYAxis(factor, valueAtY(at.y()), shownRange_.second, shownRange_.first);
  } else {
    params_.viewport->zoom(zoomFocusMs(std::nullopt, false), factor);
  }
}

bool DataLoggerChart::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::NativeGesture: {
      // Trackpad pinch: its scale accumulates from 1 over the gesture.
      auto* g = static_cast<QNativeGestureEvent*>(event);
      if (!params_.axisScalingEnabled || extracting_) return true;
      const QPointF at = mapFromGlobal(g->globalPosition());
      switch (g->gestureType()) {
        case Qt::BeginNativeGesture: panZoomStart(); break;
        case Qt::ZoomNativeGesture:
          if (!panZooming_) panZoomStart();
          // Native gestures give an increment: 1 + value multiplies the running scale, so value
          // 0.1 from 1.0 gives 1.1 and a ratio of 1.1.
          panZoomUpdate(at, QPointF(), lastPanZoomScale_ * (1 + g->value()));
          break;
        case Qt::EndNativeGesture: panZoomEnd(); break;
        default: break;
      }
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(event);
      const auto& points = t->points();
      QPointF focal;
      // The focal point is the centroid of all touch points; the pinch distance is measured
      // between the first two.
      for (const auto& p : points) focal += p.position();
      if (!points.isEmpty()) focal /= static_cast<double>(points.size());
      const double distance = points.size() >= 2 ? QLineF(points[0].position(), points[1].position()).length() : 0;
      if (event->type() == QEvent::TouchBegin) {
        touchStartDistance_ = distance;
        scaleGestureStart(focal);
      } else if (event->type() == QEvent::TouchUpdate) {
        if (touchStartDistance_ <= 0 && distance > 0) {
          touchStartDistance_ = distance;  // the second finger came down: a pinch from here
          scaleGestureStart(focal);
        }
        // Without a pinch the last scale is reused, so a single finger pans.
        const double scale = touchStartDistance_ > 0 && distance > 0 ? distance / touchStartDistance_ : lastGestureScale_;
        scaleGestureUpdate(focal, scale);
      } else {
        // A cancelled touch also abandons any shift-extract in progress.
        if (event->type() == QEvent::TouchCancel) cancelShiftExtractSelection();
        touchStartDistance_ = 0;
        scaleGestureEnd();
      }
      event->accept();
      return true;
    }
    default: return QWidget::event(event);
  }
}

// --- DataLoggerChartPane -----------------------------------------------------------------------

DataLoggerChartPane::DataLoggerChartPane(DataLoggerChartParams params, QWidget* parent) : QWidget(parent) {
  // Zero margins make the chart fill the pane; setParams is forwarded unchanged.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  chart_ = new DataLoggerChart(std::move(params), this);
  layout->addWidget(chart_);
}

void DataLoggerChartPane::setParams(DataLoggerChartParams params) { chart_->setParams(std::move(params)); }

}  // namespace oskro
