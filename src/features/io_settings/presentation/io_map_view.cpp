/*
 * Button row and table dialog for an input/output map. IoMapView keeps its own copy of the
 * device's breakpoint lists in table_. It takes that copy from the IoMapWidget when built, on the
 * widget's value signals while visible, and on show when the widget's lists differ from synced_.
 * Grid edits change table_ through the io_map rules, and edited() then writes both lists back into
 * the widget, refreshes the button and rebuilds the dialog. openDialog builds the dialog once;
 * destroying it nulls the grid, chart, series and label pointers, so rebuildDialog and
 * rebuildChart do nothing while it is closed. Packet-feed values move only the grid's marker,
 * never the curve.
 */
#include "features/io_settings/presentation/io_map_view.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "components/params/number_text.h"
#include "components/theme/theme_colors.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"
#include "features/parameter_tree/domain/live_packet_feed.h"
#include "link/discovery/serial_device_cubit.h"
#include "link/discovery/serial_device_state.h"
#include "model/controllers/io_map_widget.h"

namespace oskro {

namespace {
// These serve as both the maximum content size and the first size, so the dialog opens at its
// largest.
constexpr int kDialogWidth = 680;
constexpr int kDialogHeight = 360;

// Texts come back in the same order as the values; the grid's column labels and the chart's axis
// labels both use this, so they read alike.
QStringList shownTexts(const QList<double>& values) {
  QStringList texts;
  for (double v : values) texts << io_map::formatDisplayValue(v);
  return texts;
}

// Room one label of the axis takes along it: a line for the vertical axis, the widest text
// for the horizontal one, with a little air.
double labelExtent(const QCategoryAxis* axis, const QList<double>& values) {
  const QFontMetricsF metrics(axis->labelsFont());
  // Vertical labels stack, so their height counts; horizontal ones stand side by side, so the
  // widest text counts. The 4 and 8 are the air.
  if (axis->orientation() == Qt::Vertical) return metrics.height() + 4;
  double widest = 0;
  for (double v : values) widest = std::max(widest, metrics.horizontalAdvance(io_map::formatDisplayValue(v)));
  return widest + 8;
}

// Category axis with a label at each distinct value (within 0.001), thinned to what fits
// along SPANPIXELS (none thinned while the span is not known yet). Untouched when its labels
// and range would stay the same, so that a change of the plot area settles at once.
void labelAt(QCategoryAxis* axis, QList<double> values, double spanPixels) {
  // The list is sorted here, so first and last are the ends. An empty list gets the range 0 to 1
  // and no labels.
  std::sort(values.begin(), values.end());
  double min = values.isEmpty() ? 0 : values.first();
  double max = values.isEmpty() ? 1 : values.last();
  // A little room beyond the end points, so that their labels and dots are not cut: on the
  // vertical axis at least half a label, whose text stands centred on its value.
  const double extent = labelExtent(axis, values);
  // Example: values 0 to 100 on a vertical span of 200 px with extent 15 give pad = max(4, 100 ×
  // 7.5 / 185 ≈ 4.05) ≈ 4.05. That is the pad which, once added at both ends, maps to exactly half
  // a label in pixels.
  double pad = std::max((max - min) * 0.04, 0.5);
  if (spanPixels > extent && axis->orientation() == Qt::Vertical)
    pad = std::max(pad, (max - min) * (extent / 2) / (spanPixels - extent));
  min -= pad;
  max += pad;
  // Value units one label covers at this span. Example: padded range 108.1 over 200 px with extent
  // 15 gives about 8.1.
  const double minGap = spanPixels > 0 ? (max - min) * extent / spanPixels : 0;
  const QList<double> shown = io_map::spacedAxisValues(values, minGap);
  const QStringList texts = shownTexts(shown);
  if (axis->categoriesLabels() == texts && axis->min() == min && axis->max() == max) return;
  // Old categories are removed by label before the new range is set, and each new label is then
  // appended at its own value.
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(min);
  axis->setRange(min, max);
  for (qsizetype i = 0; i < shown.size(); ++i) axis->append(texts[i], shown[i]);
}
}  // namespace

// A null map leaves table_ empty; syncFromWidget still normalizes it and sets the button text.
IoMapView::IoMapView(IoMapWidget* map, LivePacketFeed* feed, bool connected, QWidget* parent)
    : QWidget(parent), map_(map), feed_(feed), connected_(connected) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("editMapButton"));
  button_->setProperty("accent", true);
  button_->setIcon(themedIcon(Icon::edit, ThemeColors::current().onAccent));
  button_->setCursor(Qt::PointingHandCursor);
  row->addWidget(button_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addStretch(1);
  connect(button_, &QPushButton::clicked, this, &IoMapView::openDialog);
  if (map_) {
    const auto changed = [this] {
      // pushing_ skips the signals caused by this view's own writes. A hidden view skips the rest,
      // and showEvent catches up.
      if (!pushing_ && isVisible()) syncFromWidget();
    };
    connect(map_, &IoMapWidget::inputValuesChanged, this, changed);
    connect(map_, &IoMapWidget::outputValuesChanged, this, changed);
    connect(map_, &IoMapWidget::titleChanged, this, [this] {
      // The title follows even while no dialog is open; rebuildDialog returns at once then.
      title_ = map_->title();
      rebuildDialog();
    });
  }
  if (feed_)
    connect(feed_, &LivePacketFeed::packetChanged, this, [this] {
      // takeLiveValue(false) does not clear on disconnect; setConnected drops the value itself.
      if (connected_) takeLiveValue(false);
    });
  syncFromWidget();
}

IoMapView::~IoMapView() {
  // The dialog's parent is the window, not this view, so it would outlive the view. It is deleted
  // later because this destructor may run inside its events.
  if (dialog_) dialog_->deleteLater();
}

IoMapView* IoMapView::create(IoMapWidget* map, SerialDeviceCubit* serial, QWidget* parent) {
  // The starting state is read now. Later changes arrive through stateChanged, with the view as
  // context, so the connection ends with the view.
  auto* view = new IoMapView(map, &LivePacketFeed::shared(), serial && oskro::isConnected(serial->state()), parent);
  if (serial)
    connect(serial, &SerialDeviceCubit::stateChanged, view,
            [view](const SerialDeviceState& state) { view->setConnected(oskro::isConnected(state)); });
  return view;
}

void IoMapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The comparison is with synced_, not table_, so changes made while hidden, whose signals were
  // skipped, are picked up.
  if (map_ && (map_->inputValues() != synced_.inputs || map_->outputValues() != synced_.outputs)) syncFromWidget();
}

void IoMapView::setConnected(bool connected) {
  if (connected == connected_) return;
  connected_ = connected;
  // A value from the old connection would be stale. rebuildDialog then recomputes showLive for the
  // grid.
  if (!connected_) liveValue_.reset();
  rebuildDialog();
}

void IoMapView::syncFromWidget() {
  if (map_) {
    table_ = {map_->inputValues(), map_->outputValues()};
    // synced_ is the widget's lists before normalize, so the comparison in showEvent matches the
    // widget exactly.
    synced_ = table_;
    title_ = map_->title();
  }
  io_map::normalize(table_);
  refreshButton();
  rebuildDialog();
}

void IoMapView::pushData() {
  if (!map_) return;
  // Without the flag, the widget's input-changed signal could re-read the lists after inputs are
  // written but before outputs are.
  pushing_ = true;
  map_->setInputValues(table_.inputs);
  map_->setOutputValues(table_.outputs);
  pushing_ = false;
  synced_ = table_;
}

void IoMapView::edited() {
  pushData();
  refreshButton();
  rebuildDialog();
}

void IoMapView::refreshButton() {
  const qsizetype points = table_.inputs.size();
  // Example: five breakpoints give "Edit Map (5)"; none gives "Edit Map".
  button_->setText(points > 0 ? QStringLiteral("Edit Map (%1)").arg(points) : QStringLiteral("Edit Map"));
}

bool IoMapView::liveShown() const {
  const std::optional<qint64> channel = map_ ? map_->channelId() : std::nullopt;
  return connected_ && channel && *channel > 0;
}

void IoMapView::takeLiveValue(bool opening) {
  const std::optional<qint64> channel = map_ ? map_->channelId() : std::nullopt;
  // Opening while disconnected, or with no positive channel, clears the marker.
  if (!channel || *channel <= 0 || (opening && !connected_)) {
    setLiveValue(std::nullopt);
    return;
  }
  // With no values received yet, the last marker is kept rather than cleared.
  if (!feed_ || !feed_->hasValues()) return;
  const std::optional<int> raw = feed_->valueOf(*channel);
  if (!raw) {
    setLiveValue(std::nullopt);
    return;
  }
  // An empty table keeps the previous value.
  if (table_.hasData()) setLiveValue(io_map::rawToDisplay(*raw));
}

void IoMapView::setLiveValue(std::optional<double> value) {
  // An unchanged value leaves the grid alone, so each packet does not reset its params.
  if (value == liveValue_) return;
  liveValue_ = value;
  // The grid follows the marker alone; the rest of the dialog stays.
  if (!grid_) return;
  TunerHeatmapTableParams params = grid_->params();
  params.showLive = liveShown();
  params.liveX = params.showLive ? liveValue_ : std::nullopt;
  // Row 0 is the grid's single "Output" row.
  params.liveY = params.showLive ? std::optional<double>(0.0) : std::nullopt;
  grid_->setParams(std::move(params));
}

QString IoMapView::pointTip(double input, double output) {
  return QStringLiteral("In: ") + io_map::formatDisplayValue(input) + QStringLiteral("\nOut: ") +
         io_map::formatDisplayValue(output);
}

TunerHeatmapTableParams IoMapView::gridParams() const {
  TunerHeatmapTableParams p;
  // One display list feeds both the column texts and xAxisValues, so labels and positions agree.
  const QList<double> inputs = io_map::displayValues(table_.inputs);
  p.xLabels = shownTexts(inputs);
  p.yLabels = {QStringLiteral("Output")};
  p.xTitle = map_ && map_->channelLabel() ? *map_->channelLabel() : QStringLiteral("Input");
  p.yTitle = QStringLiteral("Output");
  p.gridValues = {io_map::displayValues(table_.outputs)};
  p.colorMin = 0;
  p.colorMax = 100;
  p.heatmap = true;
  p.decimals = 1;
  p.defaultValue = 0;
  p.stepSmall = 0.1;
  p.step = 1;
  p.stepBig = 10;
  p.zMin = io_map::kDisplayMin;
  p.zMax = io_map::kDisplayMax;
  p.xAxisValues = inputs;
  p.xMin = io_map::kDisplayMin;
  p.xMax = io_map::kDisplayMax;
  p.minColumns = 1;
  p.maxColumns = 256;
  p.xDecimals = 1;
  p.yDecimals = 0;
  p.adjustableSize = true;
  p.fitToTab = false;
  p.flags = false;
  p.showLive = liveShown();
  if (p.showLive) {
    p.liveX = liveValue_;
    p.liveY = 0.0;
  }
  p.liveIndicatorStyle = LiveIndicatorStyle::crosshair;
  p.liveColor = QColor(0xFF, 0xA5, 0x00);
  p.liveAnimationDuration = std::chrono::milliseconds(200);
  // The callbacks change table_ and are stored in the grid. The QPointer makes them do nothing
  // once the view is gone.
  QPointer<IoMapView> self(const_cast<IoMapView*>(this));
  p.onCellChanged = [self](int, int column, double value, std::optional<heatmap::IncrementType>) {
    if (!self) return;
    // The column index is the breakpoint index; edited() writes the change into the widget at
    // once.
    io_map::setOutput(self->table_, column, value);
    self->edited();
  };
  p.onXLabelChanged = [self](int index, const QString& text) {
    if (!self) return;
    const std::optional<double> value = parseRealText(text);
    // Text that does not parse, or an index outside the table, is ignored.
    if (!value || index < 0 || index >= self->table_.inputs.size()) return;
    io_map::setInput(self->table_, index, *value);
    self->edited();
  };
  p.onInsertColumn = [self](int index) {
    if (!self) return;
    io_map::insertPoint(self->table_, index);
    self->edited();
  };
  p.onDeleteColumn = [self](int index) {
    if (!self) return;
    io_map::removePoint(self->table_, index);
    self->edited();
  };
  p.onXAxisValuesChanged = [self](QList<double> values) {
    if (!self) return;
    io_map::applyXAxisValues(self->table_, values);
    self->edited();
  };
  return p;
}

void IoMapView::openDialog() {
  // Only one dialog exists per view; a second click brings it forward.
  if (dialog_) {
    dialog_->raise();
    return;
  }
  // The value is read before the grid is built, so gridParams already places the marker.
  takeLiveValue(true);
  auto* dialog = new ContentDialog(title_.toUpper(), window());
  dialog->setObjectName(QStringLiteral("ioMapDialog"));
  // Closing destroys the dialog. Its destroyed handler below clears the child pointers, and
  // dialog_ clears itself as a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(kDialogWidth, kDialogHeight);
  dialog->resize(kDialogWidth, kDialogHeight);
  dialog_ = dialog;
  auto* content = new QWidget(dialog);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  grid_ = new TunerHeatmapTable(gridParams(), content);
  grid_->setObjectName(QStringLiteral("ioMapGrid"));
  // The grid above, the curve below; the curve gets two fifths so that its labels stay readable
  // in the dialog's 360 pixels.
  column->addWidget(grid_, 3);
  auto* chartBox = new QWidget(content);
  auto* stack = new QStackedLayout(chartBox);
  // Page shown instead of the curve when the table has no data.
  emptyChart_ = new QLabel(QStringLiteral("0"), chartBox);
  emptyChart_->setObjectName(QStringLiteral("ioMapEmptyChart"));
  emptyChart_->setAlignment(Qt::AlignCenter);
  stack->addWidget(emptyChart_);

  const ThemeColors colors = ThemeColors::current();
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->setBackgroundRoundness(0);
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setAnimationOptions(QChart::SeriesAnimations);
  chart->setAnimationDuration(150);
  chart->setAnimationEasingCurve(QEasingCurve::Linear);
  series_ = new QLineSeries;
  series_->setObjectName(QStringLiteral("ioMapCurve"));
  series_->setPen(QPen(colors.accentBrush, 2));
  series_->setPointsVisible(true);
  chart->addSeries(series_);
  auto* xAxis = new QCategoryAxis;
  auto* yAxis = new QCategoryAxis;
  // Both axes share one look: labels on their values, faint grid lines and 9 px text.
  for (QCategoryAxis* axis : {xAxis, yAxis}) {
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsColor(colors.secondaryText);
    axis->setGridLineVisible(true);
    axis->setGridLinePen(QPen(colors.faintStroke, 1));
    axis->setLinePen(QPen(colors.faintStroke, 1));
    QFont f = axis->labelsFont();
    f.setPixelSize(9);
    axis->setLabelsFont(f);
    // The labels are thinned to what fits; the toolkit's own cut would leave only "…".
    axis->setTruncateLabels(false);
  }
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  series_->attachAxis(xAxis);
  series_->attachAxis(yAxis);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setPlotAreaBackgroundBrush(Qt::NoBrush);
  chart->setPlotAreaBackgroundPen(QPen(colors.faintStroke, 1));
  connect(series_, &QLineSeries::hovered, this, [this](const QPointF& at, bool state) {
    if (!state || !series_ || series_->count() == 0) {
      QToolTip::hideText();
      return;
    }
    // The point nearest to the pointer along the input axis.
    const QList<QPointF> points = series_->points();
    // Only the input axis is compared. count() > 0 was checked, so nearest is a valid point.
    const auto nearest = std::min_element(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
      return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
    });
    QToolTip::showText(QCursor::pos(), pointTip(nearest->x(), nearest->y()), chart_);
  });
  // Many points crowd the axes: fewer labels as the plot gets smaller.
  connect(chart, &QChart::plotAreaChanged, this, [this] { relabelAxes(); });
  chart_ = new QChartView(chart, chartBox);
  chart_->setObjectName(QStringLiteral("ioMapChart"));
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setStyleSheet(QStringLiteral("background: transparent;"));
  chart_->setRubberBand(QChartView::NoRubberBand);
  stack->addWidget(chart_);
  column->addWidget(chartBox, 2);
  dialog->body()->addWidget(content, 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->reject(); });
  // The children die with the dialog. Clearing these makes rebuildChart, relabelAxes and
  // setLiveValue skip them afterwards.
  connect(dialog, &QObject::destroyed, this, [this] {
    grid_ = nullptr;
    chart_ = nullptr;
    series_ = nullptr;
    emptyChart_ = nullptr;
  });
  // Picks the curve or the "0" page before the dialog is first shown.
  rebuildChart();
  dialog->open();
}

void IoMapView::rebuildDialog() {
  if (!dialog_ || !grid_) return;
  dialog_->setWindowTitle(title_.toUpper());
  // The dialog's title label is found by its "role" property and renamed along with the window
  // title.
  for (auto* label : dialog_->findChildren<QLabel*>())
    if (label->property("role").toString() == QLatin1String("dialogTitle")) label->setText(title_.toUpper());
  grid_->setParams(gridParams());
  rebuildChart();
}

void IoMapView::rebuildChart() {
  if (!chart_ || !series_) return;
  // The parent's layout is the QStackedLayout made in openDialog.
  auto* stack = static_cast<QStackedLayout*>(chart_->parentWidget()->layout());
  if (!table_.hasData()) {
    series_->clear();
    stack->setCurrentWidget(emptyChart_);
    return;
  }
  QList<QPointF> points;
  for (qsizetype i = 0; i < table_.inputs.size(); ++i)
    points.append({io_map::rawToDisplay(table_.inputs[i]), io_map::rawToDisplay(table_.outputs[i])});
  // Axes get their range and labels from the same display values before the series takes the new
  // points.
  relabelAxes();
  series_->replace(points);
  stack->setCurrentWidget(chart_);
}

void IoMapView::relabelAxes() {
  if (!chart_ || !table_.hasData()) return;
  QList<double> inputs;
  QList<double> outputs;
  for (qsizetype i = 0; i < table_.inputs.size(); ++i) {
    inputs.append(io_map::rawToDisplay(table_.inputs[i]));
    outputs.append(io_map::rawToDisplay(table_.outputs[i]));
  }
  // Pixel size of the plot: width is the span for the horizontal axis, height for the vertical
  // one.
  const QRectF area = chart_->chart()->plotArea();
  const auto axes = chart_->chart()->axes();
  for (QAbstractAxis* axis : axes) {
    auto* category = qobject_cast<QCategoryAxis*>(axis);
    if (!category) continue;
    const bool vertical = axis->orientation() == Qt::Vertical;
    labelAt(category, vertical ? outputs : inputs, vertical ? area.height() : area.width());
  }
}

}  // namespace oskro
