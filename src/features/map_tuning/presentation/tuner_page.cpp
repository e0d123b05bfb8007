/*
 * Shows one map as a live-value log strip above a stack that holds the heatmap table and, once the
 * data allows it, a 3D surface. rebuild is the single refresh path: it turns the model's data and
 * meta into table, surface and log parameters, and it runs after model changes, pending-change
 * changes, poll answers and user actions. Cell edits coming back from the table or the surface
 * pass through storeCell into writeCell, which sends the one value to the unit. Axis and size
 * edits pass through applyAxisChange and are only marked pending. A timer polls the unit for the
 * map's last live value while the page is connected.
 */
#include "features/map_tuning/presentation/tuner_page.h"

#include <QBoxLayout>
#include <QDebug>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>

#include "components/controls/info_bar.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "features/map_tuning/presentation/live_value_log_panel.h"
#include "features/map_tuning/presentation/map_surface_3d_view.h"
#include "model/controllers/map_data_table_model.h"
#include "model/conversions.h"

namespace oskro {

using namespace std::chrono_literals;

TunerPage::TunerPage(MapDataTableModel* model, TunerPageContext context, QWidget* parent)
    : QWidget(parent), model_(model), context_(std::move(context)) {
  setObjectName(QStringLiteral("tunerPage"));
  // The default resolver yields null when no repository is registered; pollOnce and writeCell then
  // do nothing.
  if (!context_.repository) {
    context_.repository = [] { return locator().isRegistered<IMapTunerRepository>() ? locator().get<IMapTunerRepository>() : nullptr; };
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // Top to bottom: the live log strip, then the table or, while 3D is on, the surface.
  logPanel_ = new LiveValueLogPanel(this);
  column->addWidget(logPanel_);
  stack_ = new QStackedWidget(this);
  // The table gets its first parameters here, before the timer or any connection exists, so
  // rebuild can always assume table_ is set.
  table_ = new TunerHeatmapTable(tableParams(), stack_);
  stack_->addWidget(table_);
  column->addWidget(stack_, 1);
  pollTimer_ = new QTimer(this);
  connect(pollTimer_, &QTimer::timeout, this, [this] { pollOnce(); });
  if (context_.pending) connect(context_.pending, &MapTuningPendingChangesController::changed, this, [this] { rebuild(); });
  connect(model_, &MapDataTableModel::changed, this, [this] { rebuild(); });
  // Read once here; setConnected compares against this value to ignore repeated notices.
  connected_ = context_.connected && context_.connected();
  startPolling();
  rebuild();
}

TunerPage::~TunerPage() { stopPolling(); }

bool TunerPage::polling() const { return pollTimer_->isActive(); }

void TunerPage::startPolling() {
  // The repository is resolved again on every start, so a reconnect works with whatever the
  // resolver returns then.
  repository_ = context_.repository();
  // A map whose number the unit did not give may name another map there: it is not polled.
  if (!model_->hasUnitMapId()) return;
  timing::start(*pollTimer_, 50ms);
}

void TunerPage::stopPolling() {
  pollTimer_->stop();
  // Cleared so that a later start is not held back by the flag of an earlier request.
  requestInFlight_ = false;
}

void TunerPage::setConnected(bool connected) {
  if (connected == connected_) return;
  connected_ = connected;
  if (connected) {
    qInfo().noquote() << QStringLiteral("🔋 Serial device connected — restarting polling.");
    startPolling();
    return;
  }
  qInfo().noquote() << QStringLiteral("❌ Serial device disconnected — stopping polling.");
  // Only the timer stops; the live value is dropped and the page rebuilt so the marker and live
  // text disappear. On reconnect no rebuild runs until the next poll answer arrives.
  pollTimer_->stop();
  lastLive_.reset();
  rebuild();
}

void TunerPage::setFitToTab(bool fit) {
  if (context_.fitToTab == fit) return;
  context_.fitToTab = fit;
  rebuild();
}

QCoro::Task<> TunerPage::pollOnce() {
  // At most one fetch at a time: timer ticks that arrive while an answer is awaited are skipped.
  if (requestInFlight_) co_return;
  // The connected callback is checked on every tick as well, so polling stops even if setConnected
  // was never called.
  if (!(context_.connected && context_.connected())) {
    pollTimer_->stop();
    qInfo().noquote() << QStringLiteral("🔌 Serial device disconnected — polling stopped.");
    co_return;
  }
  auto repository = repository_;
  if (!repository) co_return;
  // The page may be destroyed while the fetch is suspended; after each resume nothing of the page
  // is touched unless self is still valid.
  QPointer<TunerPage> self(this);
  requestInFlight_ = true;
  const std::int64_t id = model_->getMapId();
  try {
    const MapValueModel answer = co_await repository->getMapLastValue(id);
    if (!self) co_return;
    requestInFlight_ = false;
    lastLive_ = answer;
    const auto& meta = model_->meta();
    // The log stores the answer with the axis scalings of the current meta and the current time.
    log_.record(answer, meta.xScaling, meta.yScaling, timing::now());
    rebuild();
  } catch (const std::exception& e) {
    if (!self) co_return;
    requestInFlight_ = false;
    qWarning().noquote() << QStringLiteral("⚠️ Error while fetching map value: ") + QString::fromUtf8(e.what());
  }
}

bool TunerPage::mapPending() const { return context_.pending && context_.pending->containsMap(model_->meta().mapId); }

QCoro::Task<> TunerPage::writeCell(int row, int column) {
  const auto& meta = model_->meta();
  // storeCell has already clamped the value into the model, so what is sent is the stored value,
  // not the value the table asked for.
  const double stored = model_->data().rows[row][column];
  // While the map has pending axis or size edits its indexes name other cells on the unit: the
  // value stays in memory and the save sends the whole map. A map the unit did not number may
  // name another map: never written.
  if (mapPending() || !model_->hasUnitMapId() || !(context_.connected && context_.connected()) || !repository_) {
    emit cellWriteFinished(false);
    co_return;
  }
  QPointer<TunerPage> self(this);
  auto repository = repository_;
  // The cell is addressed as (x = column, y = row), with the shown value turned back into the
  // unit's integer by meta.scaling.
  const MapValueModel cell{model_->getMapId(), column, row, conversion::scaleToInt(stored, meta.scaling)};
  ++writesInFlight_;
  bool written = false;
  QString failure;
  try {
    const ResponseStatus status = co_await repository->setMapValue(cell);
    written = status.isSuccess();
    if (!written) {
      failure = status.error.value_or(QString());
      qWarning().noquote() << QStringLiteral("⚠️ Error while setting map value: ") + failure;
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // A destroyed page neither decrements the counter nor emits the result.
  if (!self) co_return;
  --writesInFlight_;
  // writesInFlight_ counts overlapping writes. For example, with three writes in flight of which
  // two fail, only the first failure shows a bar; the flag resets when the count returns to zero.
  if (!written && !burstWarned_) {
    // The value stays on screen although the unit does not hold it: say so, once per burst.
    burstWarned_ = true;
    InfoBar::showOn(this, QStringLiteral("The unit did not take the new value of ") + meta.name + QStringLiteral(": ") + failure,
                    InfoBarSeverity::warning);
  }
  if (writesInFlight_ == 0) burstWarned_ = false;
  emit cellWriteFinished(written);
}

void TunerPage::applyAxisChange(const std::function<void()>& change) {
  // Both the pending state and the snapshot are taken before the change, so the pending record
  // holds the earlier axes and the info bar appears only when the map first becomes pending.
  const bool wasPending = mapPending();
  const MapAxisSnapshot snapshot = MapAxisSnapshot::capture(*model_);
  change();
  // Runs on the changed data with the map's default value before the change is marked pending and
  // shown.
  tuner_page::syncMapShapeToAxes(model_->data(), model_->meta().defaultValue);
  if (context_.pending) context_.pending->markPending(*model_, snapshot);
  rebuild();
  if (!wasPending)
    InfoBar::showOn(this, QStringLiteral("Pending changes: Axis and map size changes are kept locally until you click Save pending changes."),
                    InfoBarSeverity::info);
}

void TunerPage::insertRow(int index) {
  const auto& meta = model_->meta();
  if (!meta.adjustableSize) return;
  const int n = int(model_->data().yValues.size());
  // Only the row maximum is checked here; inserting at n + 1 > maxRows shows the warning and
  // changes nothing.
  if (n + 1 > meta.maxRows) {
    showValidationWarning(this, QStringLiteral("Limit reached"),
                          QStringLiteral("Maximum rows limit is ") + QString::number(meta.maxRows) + QStringLiteral("."));
    return;
  }
  // An index past the end appends: with n = 4 and index 7, k = 4.
  const int k = std::clamp(index, 0, n);
  applyAxisChange([this, k] {
    auto& data = model_->data();
    auto& meta = model_->meta();
    // The new row's cells are computed from the existing rows before the breakpoint is inserted.
    const QList<double> cells = tuner_page::insertedRowCells(data.rows, k, int(data.xValues.size()), meta.defaultValue,
                                                             meta.zMin, meta.zMax);
    data.yValues.insert(k, tuner_page::insertedRowBreakpoint(data.yValues, k));
    meta.yValues = data.yValues;
    // rows may be shorter than yValues, so the insert position is bounded by rows.size() as well.
    data.rows.insert(std::min<qsizetype>(k, data.rows.size()), cells);
  });
}

void TunerPage::insertColumn(int index) {
  const auto& meta = model_->meta();
  // With no x breakpoints there is nothing to place a column between, so the call is ignored.
  if (!meta.adjustableSize || model_->data().xValues.isEmpty()) return;
  const int k = std::clamp(index, 0, int(model_->data().xValues.size()));
  applyAxisChange([this, k] {
    auto& data = model_->data();
    auto& meta = model_->meta();
    // The width of the first row is handed to the cell builder as the column count.
    const int c = data.rows.isEmpty() ? 0 : int(data.rows.first().size());
    data.xValues.insert(k, tuner_page::insertedColumnBreakpoint(data.xValues, k));
    meta.xValues = data.xValues;
    for (auto& row : data.rows) row.insert(std::min<qsizetype>(k, row.size()), tuner_page::insertedColumnCell(row, k, c, meta.zMin, meta.zMax));
  });
}

void TunerPage::deleteColumn(int index) {
  // The index is checked against the x axis; each row is checked on its own below because rows can
  // be shorter.
  if (!model_->meta().adjustableSize || index < 0 || index >= model_->data().xValues.size()) return;
  applyAxisChange([this, index] {
    auto& data = model_->data();
    data.xValues.removeAt(index);
    model_->meta().xValues = data.xValues;
    for (auto& row : data.rows)
      if (index < row.size()) row.removeAt(index);
  });
}

void TunerPage::deleteRow(int index) {
  // Here the index is checked against rows, and yValues separately, since the two lengths can
  // differ.
  if (!model_->meta().adjustableSize || index < 0 || index >= model_->data().rows.size()) return;
  applyAxisChange([this, index] {
    auto& data = model_->data();
    if (index < data.yValues.size()) data.yValues.removeAt(index);
    model_->meta().yValues = data.yValues;
    data.rows.removeAt(index);
  });
}

void TunerPage::setXLabel(int index, const QString& text) { setAxisLabel(true, index, text); }
void TunerPage::setYLabel(int index, const QString& text) { setAxisLabel(false, index, text); }

void TunerPage::setAxisLabel(bool xAxis, int index, const QString& text) {
  bool ok = false;
  // Surrounding spaces are ignored; text that parses to infinity or NaN is refused like
  // non-numeric text.
  const double v = text.trimmed().toDouble(&ok);
  // A label that is no number changes nothing.
  const auto& values = xAxis ? model_->data().xValues : model_->data().yValues;
  if (!ok || !std::isfinite(v) || index < 0 || index >= values.size()) return;
  applyAxisChange([this, xAxis, index, v] {
    auto& axis = xAxis ? model_->data().xValues : model_->data().yValues;
    axis[index] = v;
    (xAxis ? model_->meta().xValues : model_->meta().yValues) = axis;
  });
}

void TunerPage::applyXAxisValues(QList<double> values) {
  // The whole axis is replaced; applyAxisChange then brings the rows into line with the new
  // length.
  applyAxisChange([this, values] {
    model_->data().xValues = values;
    model_->meta().xValues = values;
  });
}

void TunerPage::applyYAxisValues(QList<double> values) {
  applyAxisChange([this, values] {
    model_->data().yValues = values;
    model_->meta().yValues = values;
  });
}

// Not const: syncMapShapeToAxes may change the model's rows before they are copied out.
TunerHeatmapTableParams TunerPage::tableParams() {
  auto& data = model_->data();
  const auto& meta = model_->meta();
  tuner_page::syncMapShapeToAxes(data, meta.defaultValue);
  TunerHeatmapTableParams p;
  p.xLabels = tuner_page::buildDisplayAxisLabels(data.xValues, meta.xDecimals, meta.xLabels);
  p.yLabels = tuner_page::buildDisplayAxisLabels(data.yValues, meta.yDecimals, meta.yLabels);
  p.zLabels = meta.zLabels;
  p.zValues = meta.zValues;
  p.xTitle = meta.xLabel;
  p.yTitle = meta.yLabel;
  p.gridValues = data.rows;
  p.colorMin = meta.zMin;
  p.colorMax = meta.zMax;
  p.decimals = meta.decimals;
  p.defaultValue = meta.defaultValue;
  // The steps come in shown units (see cellSteps).
  const CellSteps steps = cellSteps();
  p.stepSmall = steps.small;
  p.step = steps.normal;
  p.stepBig = steps.big;
  p.zMin = meta.zMin;
  p.zMax = meta.zMax;
  p.heatmap = meta.heatmap;
  p.xAxisValues = data.xValues;
  p.yAxisValues = data.yValues;
  p.xMin = meta.xMin;
  p.xMax = meta.xMax;
  p.yMin = meta.yMin;
  p.yMax = meta.yMax;
  p.minColumns = meta.minColumns;
  p.maxColumns = meta.maxColumns;
  p.minRows = meta.minRows;
  p.maxRows = meta.maxRows;
  p.xDecimals = meta.xDecimals;
  p.yDecimals = meta.yDecimals;
  p.adjustableSize = meta.adjustableSize;
  p.fitToTab = context_.fitToTab;
  p.flags = meta.flags;
  p.showLive = true;
  if (lastLive_) {
    // The live result is shown as the unit reports it (raw); the inputs in axis units.
    p.liveX = double(lastLive_->x) / meta.xScaling;
    p.liveY = double(lastLive_->y) / meta.yScaling;
    p.liveZ = double(lastLive_->value);
  }
  p.liveColor = QColor(0xF7, 0x63, 0x0C, 150);
  p.liveAnimationDuration = 300ms;
  QPointer<TunerPage> self(this);
  // Every callback holds a QPointer, so one the table calls after the page is gone does nothing.
  p.onCellChanged = [self](int row, int column, double value, std::optional<heatmap::IncrementType>) {
    if (!self) return;
    self->storeCell(row, column, value);
    // The value is stored at once, but the rebuild is queued so the table is not given new
    // parameters while it is still inside its own change callback.
    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
  };
  p.onInsertRow = [self](int i) { if (self) self->insertRow(i); };
  p.onInsertColumn = [self](int i) { if (self) self->insertColumn(i); };
  p.onDeleteRow = [self](int i) { if (self) self->deleteRow(i); };
  p.onDeleteColumn = [self](int i) {
    // After the table has finished with its menu.
    QMetaObject::invokeMethod(self, [self, i] { if (self) self->deleteColumn(i); }, Qt::QueuedConnection);
  };
  p.onXAxisValuesChanged = [self](QList<double> v) { if (self) self->applyXAxisValues(std::move(v)); };
  p.onYAxisValuesChanged = [self](QList<double> v) { if (self) self->applyYAxisValues(std::move(v)); };
  p.onXLabelChanged = [self](int i, QString t) { if (self) self->setXLabel(i, t); };
  p.onYLabelChanged = [self](int i, QString t) { if (self) self->setYLabel(i, t); };
  return p;
}

void TunerPage::rebuild() {
  if (!table_) return;
  table_->setParams(tableParams());
  const auto& data = model_->data();
  const auto& meta = model_->meta();
  // Without surface data the 3D view is forced off even if the user had chosen it.
  const bool can3D = tuner_page::surfaceAvailable(data);
  if (!can3D) show3D_ = false;
  // The surface is made once, on first need, and kept; the page filters its key presses to step
  // the selected cell.
  if (can3D && !surface_) {
    surface_ = new MapSurface3DView(stack_);
    surface_->installEventFilter(this);
    stack_->addWidget(surface_);
  }
  if (surface_) {
    // The same header texts and live values as the table.
    const TunerHeatmapTableParams& shown = table_->params();
    MapSurface3DView::Params p;
    p.xLabels = shown.xLabels;
    p.yLabels = shown.yLabels;
    p.rows = data.rows;
    p.zMin = meta.zMin;
    p.zMax = meta.zMax;
    p.xValues = data.xValues;
    p.yValues = data.yValues;
    p.liveX = shown.liveX;
    p.liveY = shown.liveY;
    p.liveZ = shown.liveZ;
    p.hasLiveValue = lastLive_.has_value();
    QPointer<TunerPage> self(this);
    // A tap only selects a cell and focuses the surface; the arrow and step keys then change it
    // through handle3DMapIncrement.
    p.onCellTap = [self](int row, int column, double) {
      if (!self) return;
      self->surface_->setFocus(Qt::MouseFocusReason);
      self->selectedSurfaceCell_ = heatmap::CellIndex{row, column};
      self->rebuild();
    };
    surface_->setParams(std::move(p));
  }
  // Focus moves to the surface only on the switch to it, not on every rebuild, which would
  // otherwise take focus at each poll answer.
  const bool wasSurface = stack_->currentWidget() == surface_ && surface_;
  stack_->setCurrentWidget(can3D && show3D_ ? static_cast<QWidget*>(surface_) : table_);
  if (!wasSurface && show3D_ && surface_) surface_->setFocus(Qt::OtherFocusReason);

  LiveValueLogPanel::Params log;
  log.entries = log_.entries();
  log.hasLiveValue = lastLive_.has_value();
  log.expanded = logExpanded_;
  log.show3D = show3D_;
  log.can3D = can3D;
  QPointer<TunerPage> self(this);
  log.onToggleLog = [self] {
    if (self) self->toggleLog();
  };
  log.on3DChanged = [self](bool on) {
    if (self) self->setShow3D(on);
  };
  // Left unset while the log is empty, so there is no clear action when there is nothing to clear.
  if (!log_.empty())
    log.onClear = [self] {
      if (self) self->clearLog();
    };
  logPanel_->setParams(std::move(log));
}

TunerPage::CellSteps TunerPage::cellSteps() const {
  // In shown units; enumerated values step one by one.
  const auto& meta = model_->meta();
  // Meta steps are in raw units; dividing by scaling gives shown units. For example, step 10 with
  // scaling 10 gives 1.0.
  if (!meta.zLabels.isEmpty()) return {1, 1, 1};
  return {meta.stepSmall / meta.scaling, meta.step / meta.scaling, meta.stepBig / meta.scaling};
}

void TunerPage::setShow3D(bool on) {
  show3D_ = on;
  rebuild();
}

void TunerPage::toggleLog() {
  logExpanded_ = !logExpanded_;
  rebuild();
}

void TunerPage::clearLog() {
  log_.clear();
  rebuild();
}

bool TunerPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == surface_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Key repeats step as well.
    if (const auto type = tuner_page::surfaceKeyIncrement(key->key(), key->modifiers() & Qt::ShiftModifier,
                                                          key->modifiers() & Qt::KeypadModifier)) {
      handle3DMapIncrement(*type);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TunerPage::handle3DMapIncrement(heatmap::IncrementType type) {
  if (!selectedSurfaceCell_) return;
  const auto [row, column] = *selectedSurfaceCell_;
  const auto& rows = model_->data().rows;
  // The selection may outlive a deleted row or column, so it is checked against the current rows
  // first.
  if (row < 0 || column < 0 || row >= rows.size() || column >= rows[row].size()) return;
  const auto& meta = model_->meta();
  const CellSteps steps = cellSteps();
  const double current = rows[row][column];
  const double next = tuner_page::apply3DMapIncrementValue(type, meta.zValues, current, steps.big, meta.zMax, meta.zMin,
                                                           steps.small, steps.normal);
  // A step that leaves the value unchanged, as at zMax or zMin, sends no write.
  if (std::abs(next - current) < 1e-9) return;
  storeCell(row, column, next);
  rebuild();
}

void TunerPage::storeCell(int row, int column, double value) {
  auto& rows = model_->data().rows;
  // Cells outside the grid are ignored quietly; the value is clamped into zMin and zMax before it
  // is stored and written.
  if (row >= rows.size() || column >= rows[row].size()) return;
  const auto& meta = model_->meta();
  rows[row][column] = tuner_page::clampCell(value, meta.zMin, meta.zMax);
  writeCell(row, column);
}

}  // namespace oskro
