/*
 * Edits one map's grid as a heatmap table: a scroll area holds a canvas that paints the headers,
 * value-coloured cells, a live crosshair and the titles or legend, while a `heatmap` grid model
 * (`grid_`) holds the values, selection and edit state. Canvas mouse and key events become the
 * grid's own pointer and key events and run inside `operate()`. `operate()` defers any `setParams`
 * that arrives meanwhile, then calls `refresh()`, which compares what was painted with the grid
 * and repaints only what changed. Line editors and popups sit over the canvas for cell and label
 * edits. An application-wide event filter ends an edit when the user presses elsewhere in the
 * window, and hotkeys and the grid theme load asynchronously, where only the newest load is
 * applied.
 */
#include "features/map_tuning/presentation/tuner_heatmap_table.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "components/controls/info_bar.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/storage/app_config_store.h"
#include "features/map_tuning/domain/heatmap/heatmap_axis_tools.h"
#include "features/map_tuning/presentation/axis_wizard_dialog.h"

namespace oskro {

using heatmap::CellIndex;
using heatmap::GridTheme;
using heatmap::MenuEntry;

// Ignores its argument: every `LiveIndicatorStyle` value gives the same crosshair text.
QString toString(LiveIndicatorStyle) { return QStringLiteral("LiveIndicatorStyle.crosshair"); }

namespace {

constexpr QRgb kTitleMagenta = 0xFF6F0061;
constexpr QRgb kInnerGreen = 0xFF094C09;
constexpr QRgb kXOrange = 0xFFFF7A00;
constexpr QRgb kYYellow = 0xFFFFD400;

// Copies the four channels one to one, alpha included.
QColor toColor(heatmap::Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

// Adapter from the grid's clipboard interface to the application clipboard. It holds no state, so
// copy and paste each create a temporary one.
class SystemClipboard : public heatmap::Clipboard {
 public:
  void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
  // Read on the next turn of the event loop, as a platform clipboard answers.
  void requestText(TextReady ready) override {
    // The callback is queued on `qApp` rather than on a table, so it still runs if the table has
    // been destroyed. That is why the paste handler guards its table with a `QPointer`.
    QTimer::singleShot(0, qApp, [ready = std::move(ready)] {
      const QString t = QGuiApplication::clipboard()->text();
      // A null text is passed on as nullopt, so the paste code can tell "no text" apart from a
      // text.
      ready(t.isNull() ? std::nullopt : std::optional<QString>(t));
    });
  }
};

// Starts from the application font and sets a pixel size and a numeric weight on Qt's scale, where
// 400 is normal and 700 is bold.
QFont pixelFont(int px, int weight) {
  QFont f = QApplication::font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Width of the vertical strip holding the y title, left of the table: 0 without a title, otherwise
// 26 in the `zelvoGrid` look and 22 in the other.
int yTitleWidth(GridTheme theme, const QString& yTitle) {
  if (yTitle.isEmpty()) return 0;
  return theme == GridTheme::zelvoGrid ? 26 : 22;
}

// Draws `text` in `box`, shrunk (never grown) so that it fits on one line.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QFontMetricsF& fm,
                Qt::Alignment align) {
  // Text that fits within the box width less 4, or has no width, is drawn as is with the given
  // alignment. Otherwise the painter is scaled about the box centre by s = room / w. For example,
  // a 60 wide box and an 80 wide text give room 56 and s = 0.7. The inner rectangle is the box
  // divided by s, so after scaling it covers the box exactly, and shrunk text is always centred.
  const double w = fm.horizontalAdvance(text);
  const double room = box.width() - 4;
  if (w <= room || w <= 0) {
    p.setFont(font);
    p.drawText(box, align | Qt::AlignVCenter, text);
    return;
  }
  const double s = room / w;
  p.save();
  p.setFont(font);
  p.translate(box.center());
  p.scale(s, s);
  const QRectF inner(-box.width() / (2 * s), -box.height() / (2 * s), box.width() / s, box.height() / s);
  p.drawText(inner, Qt::AlignCenter, text);
  p.restore();
}

// The flags picker: a popup list that stays open between choices; hiding it ends the edit.
class FlagsPopup : public QFrame {
 public:
  // `Qt::Popup` makes the frame a top-level popup that closes on a click outside it; the resulting
  // hide ends the edit through `onHidden`.
  explicit FlagsPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {}
  std::function<void()> onHidden;

 protected:
  void hideEvent(QHideEvent* event) override {
    QFrame::hideEvent(event);
    // `std::exchange` empties `onHidden` before calling it, so the callback runs at most once even
    // if the frame is hidden again.
    if (auto done = std::exchange(onHidden, nullptr)) done();
  }
};

}  // namespace

// Shows the warning as a warning-severity `InfoBar` on `host`, with the title and the message
// joined by ": ".
void showValidationWarning(QWidget* host, const QString& title, const QString& message) {
  InfoBar::showOn(host, title + QStringLiteral(": ") + message, InfoBarSeverity::warning);
}

// Builds the grid's key event from a Qt key event: its kind (up, repeat or down), the modifier
// flags, a key code and the typed character. Keys without a mapping become `Key::other`.
heatmap::KeyEvent toGridKeyEvent(const QKeyEvent& e) {
  using heatmap::Key;
  heatmap::KeyEvent out;
  // A release is always reported as up, even when it is auto-repeated; only presses are split into
  // repeat and down.
  out.type = e.type() == QEvent::KeyRelease ? heatmap::KeyEvent::Type::up
             : e.isAutoRepeat()              ? heatmap::KeyEvent::Type::repeat
                                             : heatmap::KeyEvent::Type::down;
  const auto mods = e.modifiers();
  out.ctrl = mods.testFlag(Qt::ControlModifier);
  out.shift = mods.testFlag(Qt::ShiftModifier);
  out.alt = mods.testFlag(Qt::AltModifier);
  // The keypad modifier separates the numpad digits, minus, plus and period from the main keyboard
  // keys.
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  const int k = e.key();
  // Relies on Qt's key codes being consecutive from A to Z and from 0 to 9; for example,
  // `Qt::Key_C` becomes `letterKey('c')`.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) out.key = heatmap::letterKey(char('a' + (k - Qt::Key_A)));
  else if (k >= Qt::Key_0 && k <= Qt::Key_9) out.key = keypad ? heatmap::numpadDigitKey(k - Qt::Key_0) : heatmap::digitKey(k - Qt::Key_0);
  else {
    switch (k) {
      case Qt::Key_Equal: out.key = Key::equal; break;
      case Qt::Key_Minus: out.key = keypad ? Key::numpadSubtract : Key::minus; break;
      case Qt::Key_Plus: out.key = keypad ? Key::numpadAdd : Key::plus; break;
      case Qt::Key_Underscore: out.key = Key::underscore; break;
      case Qt::Key_Period: out.key = keypad ? Key::numpadDecimal : Key::period; break;
      case Qt::Key_Up: out.key = Key::arrowUp; break;
      case Qt::Key_Down: out.key = Key::arrowDown; break;
      case Qt::Key_Left: out.key = Key::arrowLeft; break;
      case Qt::Key_Right: out.key = Key::arrowRight; break;
      case Qt::Key_Tab: out.key = Key::tab; break;
      // Backtab arrives for Shift+Tab and is folded into tab with shift set, so the grid handles a
      // single tab key.
      case Qt::Key_Backtab: out.key = Key::tab; out.shift = true; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: out.key = Key::enter; break;
      case Qt::Key_Escape: out.key = Key::escape; break;
      default: out.key = Key::other; break;
    }
  }
  // The typed character counts only when it is printable and no command modifier is held.
  const QString t = e.text();
  // Shift is allowed, so capitals and shifted symbols still type, but Ctrl or Alt combinations
  // never put text into a cell.
  if (t.size() == 1 && t.at(0).isPrint() && !out.ctrl && !out.alt) out.character = t;
  return out;
}

// --- the table -------------------------------------------------------------------------------

TunerHeatmapTable::TunerHeatmapTable(TunerHeatmapTableParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  // `objectName` is set on the table, scroll area, canvas, editors and menus so that each can be
  // found by name.
  setObjectName(QStringLiteral("heatmapTable"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("heatmapScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The canvas paints and receives all input; it forwards its events to this table.
  canvas_ = new HeatmapCanvas(this);
  scroll_->setWidget(canvas_);
  column->addWidget(scroll_);
  // Focusing the table focuses the canvas, where the key events arrive.
  setFocusProxy(canvas_);

  // Copy formats the selection with the table's `decimals`.
  grid_.onCopy = [this] {
    SystemClipboard clipboard;
    heatmap::copySelection(grid_, params_.decimals, clipboard);
  };
  grid_.onPaste = [this] {
    // `beginPaste` gives the cell where the paste will land, or nothing when there is nowhere to
    // paste. The corner is fixed now because the selection can change before the clipboard
    // answers.
    const auto corner = heatmap::beginPaste(grid_);
    if (!corner) return;
    QPointer<TunerHeatmapTable> self(this);
    SystemClipboard().requestText([self, corner = *corner](std::optional<QString> text) {
      // By the time the text arrives the table may be gone, or the user elsewhere.
      if (!self) return;
      // Tells `finishPaste` whether the table still has the focus, on its canvas or in its cell
      // editor.
      const bool focused = self->canvas_->hasFocus() || (self->cellEditor_ && self->cellEditor_->hasFocus());
      // Runs through `operate` so the pasted cells are repainted and any params deferred meanwhile
      // are applied.
      self->operate([&] { heatmap::finishPaste(self->grid_, corner, text, focused, self->params_.defaultValue); });
    });
  };
  // The step sizes and bounds are read from the current params on every increment through
  // `stepSettings()`.
  grid_.onIncrement = [this](heatmap::IncrementType type) { heatmap::applyIncrement(grid_, type, stepSettings()); };

  // Moves `livePos_` from the old live point to the new one when the live values change; see
  // `startLiveAnimation`.
  liveAnimation_ = new QVariantAnimation(this);
  liveAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(liveAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Only the strips the two lines cross, before and after the step.
    const QRegion before = liveRegion();
    livePos_ = v.toPointF();
    const QRegion region = before + liveRegion();
    canvas_->update(region);
    // `repaints_` collects every area asked to repaint until `takeRepaints()` hands them out.
    for (const QRect& r : region) repaints_.append(r);
  });

  // The order matters. `applyOptions` fills the grid, `measure` then sizes the columns from its
  // labels, and `relayout` uses those sizes. The live marker starts at its target without
  // animating, and `refresh` builds the first painted-look caches.
  applyOptions();
  measure();
  relayout();
  if (params_.showLive && (params_.liveX || params_.liveY)) livePos_ = liveTarget();
  refresh();

  // `watch()` may give no watch; then the settings are loaded only here, once.
  settingsWatch_ = AppConfigStore::watch();
  if (settingsWatch_) connect(settingsWatch_.get(), &AppConfigWatch::changed, this, [this] { loadSettings(); });
  loadSettings();
  // Watches presses anywhere in the application so `eventFilter` can treat a press beside the
  // table as a tap outside it. The filter is removed in the destructor.
  qApp->installEventFilter(this);
  // A change of the application theme repaints the whole canvas.
  connect(&appTheme(), &AppTheme::changed, this, [this] { canvas_->update(); });
}

TunerHeatmapTable::~TunerHeatmapTable() {
  // The application-wide filter is removed first, so no further event reaches an object being
  // destroyed.
  qApp->removeEventFilter(this);
  settingsWatch_.reset();
}

namespace {
// Runs as a coroutine. The table is held by a `QPointer` because the load finishes later, possibly
// after the table is gone.
QCoro::Task<> loadStoredSettings(QPointer<TunerHeatmapTable> table, quint64 generation) {
  const AppConfig config = co_await AppConfigStore::load();
  // The table may be gone meanwhile; a later load wins over an earlier one.
  if (!table) co_return;
  table->applyLoadedSettings(config, generation);
}
}  // namespace

// Each call raises `settingsGeneration_` and tags its load with the new number. For example, two
// quick changes start loads 5 and 6; if load 5 finishes last, `applyLoadedSettings` drops it
// because the generation is already 6.
void TunerHeatmapTable::loadSettings() { loadStoredSettings(QPointer<TunerHeatmapTable>(this), ++settingsGeneration_); }

void TunerHeatmapTable::applyLoadedSettings(const AppConfig& config, quint64 generation) {
  if (generation == settingsGeneration_) applySettings(config);
}

// Copies the stored hotkeys into a map keyed by id, where a repeated id keeps its last
// combination. These are merged through `hotkeysWithStored`, and the stored theme index is then
// applied, which re-measures and repaints everything.
void TunerHeatmapTable::applySettings(const AppConfig& config) {
  std::map<QString, QString> stored;
  for (const auto& [id, combo] : config.hotkeys) stored[id] = combo;
  grid_.setHotkeys(heatmap::hotkeysWithStored(stored));
  settingsLoaded_ = true;
  setGridTheme(heatmap::gridThemeFromIndex(config.gridThemeIndex));
}

// A theme has its own cell width and height, so widths, frame and layout are all recomputed before
// the whole canvas repaints.
void TunerHeatmapTable::setGridTheme(GridTheme theme) {
  grid_.setTheme(theme);
  measure();
  relayout();
  repaintAll();
}

// Collects the step sizes, bounds, default and label tables the increment code needs.
heatmap::StepSettings TunerHeatmapTable::stepSettings() const {
  heatmap::StepSettings s;
  s.stepSmall = params_.stepSmall;
  s.step = params_.step;
  s.stepBig = params_.stepBig;
  s.zMin = params_.zMin;
  s.zMax = params_.zMax;
  s.defaultValue = params_.defaultValue;
  s.decimals = params_.decimals;
  s.zLabels = params_.zLabels;
  s.zValues = params_.zValues;
  return s;
}

// Pushes labels, values, flags and decimals into the grid together with the cell values and the
// default value.
void TunerHeatmapTable::applyOptions() {
  heatmap::HeatmapGridOptions o;
  o.xLabels = params_.xLabels;
  o.yLabels = params_.yLabels;
  o.zLabels = params_.zLabels;
  o.zValues = params_.zValues;
  o.decimals = params_.decimals;
  o.flags = params_.flags;
  // Through the table, so that an owner reacting to a change never sees a half-done operation.
  o.onCellChanged = [this](int r, int c, double v, std::optional<heatmap::IncrementType> t) {
    // `params_` is read when the callback fires, so new params bring a new owner callback without
    // the grid being set up again.
    if (params_.onCellChanged) params_.onCellChanged(r, c, v, t);
  };
  grid_.update(params_.gridValues, o, params_.defaultValue);
}

// Params that arrive during `operate` are kept and applied when the outermost `operate` finishes;
// this happens when an owner answers a cell change with new params. Only the latest of such params
// is kept.
void TunerHeatmapTable::setParams(TunerHeatmapTableParams params) {
  if (operating_ > 0) {
    pendingParams_ = std::move(params);
    return;
  }
  // Takes snapshots before the params change: the grid shape, the edit state, the live target, and
  // tuples of the params grouped by what they affect (cell looks, label widths, text outside the
  // table, frame placement).
  const int rowsBefore = grid_.rows(), columnsBefore = grid_.columns();
  const bool wasEditing = grid_.editingCell().has_value();
  const QPointF oldTarget = liveTarget();
  const bool hadLive = params_.showLive && (params_.liveX || params_.liveY);
  const bool fitBefore = params_.fitToTab;
  const auto looksOf = [](const TunerHeatmapTableParams& p) {
    return std::make_tuple(p.colorMin, p.colorMax, p.heatmap, p.decimals, p.zLabels, p.zValues, p.flags);
  };
  const auto cellsBefore = looksOf(params_);
  const auto measuredBefore = std::make_tuple(params_.xLabels, params_.yLabels, params_.xAxisValues, params_.yAxisValues,
                                              params_.xDecimals, params_.yDecimals);
  const auto outsideBefore = std::make_tuple(params_.xTitle, params_.yTitle, liveText());
  const auto placeOf = [](const Frame& f) { return std::make_tuple(f.yw, f.top, f.h, f.bottom); };
  const auto placeBefore = placeOf(frame_);
  params_ = std::move(params);
  applyOptions();
  updateFrame();
  const bool reshaped = grid_.rows() != rowsBefore || grid_.columns() != columnsBefore;
  // If the new params ended the grid's edit, the overlaid editor is removed as well.
  if (wasEditing && !grid_.editingCell()) closeCellEditor();
  const auto widthsBefore = columnWidths_;
  const double headerBefore = rowHeaderWidth_;
  const auto measuredOf = [](const TunerHeatmapTableParams& p) {
    return std::make_tuple(p.xLabels, p.yLabels, p.xAxisValues, p.yAxisValues, p.xDecimals, p.yDecimals);
  };
  // Column and header widths come from the labels and axis values, so they are measured again only
  // when these, or the shape, change.
  if (reshaped || measuredBefore != measuredOf(params_)) measure();
  // Any change to geometry, or to how every cell is coloured or formatted, means a full relayout
  // and repaint. Otherwise `refresh` repaints just the cells the grid reports as changed.
  if (reshaped || widthsBefore != columnWidths_ || headerBefore != rowHeaderWidth_ || fitBefore != params_.fitToTab ||
      cellsBefore != looksOf(params_) || placeBefore != placeOf(frame_)) {
    relayout();
    repaintAll();
  } else {
    refresh();
    // Titles, live text and legend sit outside the cells: repainted when they change.
    if (outsideBefore != std::make_tuple(params_.xTitle, params_.yTitle, liveText())) {
      // The canvas minus the table's rectangle: the titles, live text and legend.
      QRegion outside(canvas_->rect());
      outside -= tableRectInCanvas();
      canvas_->update(outside);
    }
  }
  const bool hasLive = params_.showLive && (params_.liveX || params_.liveY);
  // Live display turned off: the marker's area is repainted and the animation stops.
  if (!hasLive) {
    if (livePos_) canvas_->update(tableRectInCanvas());
    livePos_.reset();
    liveAnimation_->stop();
  } else if (!hadLive || !livePos_) {
    livePos_ = liveTarget();
    canvas_->update(tableRectInCanvas());
  } else if (liveTarget() != oldTarget || liveAnimation_->state() == QAbstractAnimation::Running) {
    startLiveAnimation();
  }
}

// The counter lets calls nest, and only the outermost call applies deferred params. The step's
// changes are refreshed before those params are compared, so the painted caches already match the
// step.
void TunerHeatmapTable::operate(const std::function<void()>& step) {
  ++operating_;
  step();
  --operating_;
  if (operating_ == 0 && pendingParams_) {
    auto next = std::move(*pendingParams_);
    pendingParams_.reset();
    refresh();
    setParams(std::move(next));
    return;
  }
  refresh();
}

// The axis label shown for an index, built from the labels or axis values with the axis decimals.
QString TunerHeatmapTable::displayXLabel(int index) const {
  return heatmap::displayAxisLabel(index, params_.xLabels, params_.xAxisValues, params_.xDecimals);
}
QString TunerHeatmapTable::displayYLabel(int index) const {
  return heatmap::displayAxisLabel(index, params_.yLabels, params_.yAxisValues, params_.yDecimals);
}

// --- geometry --------------------------------------------------------------------------------

void TunerHeatmapTable::measure() {
  // Each column is at least the theme's cell width. It is widened to its label's width in the
  // wider of regular and bold type (a selected header is bold), rounded up, plus 12. For example,
  // a cell width of 50 and a bold label of 47.3 give 48 + 12 = 60. The row header is as wide as
  // the widest row label, found the same way.
  const GridTheme theme = grid_.theme();
  const double cw = heatmap::cellWidth(theme);
  QFontMetricsF regular(pixelFont(13, 400));
  QFontMetricsF bold(pixelFont(13, 700));
  columnWidths_.assign(std::size_t(grid_.columns()), cw);
  for (int c = 0; c < grid_.columns(); ++c) {
    const QString t = displayXLabel(c);
    columnWidths_[std::size_t(c)] = std::max(cw, std::ceil(std::max(regular.horizontalAdvance(t), bold.horizontalAdvance(t))) + 12);
  }
  double header = cw;
  for (int r = 0; r < grid_.rows(); ++r) {
    const QString t = displayYLabel(r);
    header = std::max(header, std::ceil(std::max(regular.horizontalAdvance(t), bold.horizontalAdvance(t))) + 12);
  }
  rowHeaderWidth_ = header;
  // The grid gets the measured widths as well, and the frame's column edges are rebuilt from them.
  grid_.setMeasuredWidths(columnWidths_, rowHeaderWidth_);
  updateFrame();
}

// The legend row: two 50 wide texts, gaps of 8 and a bar of at least 200 between them.
static double legendWidth(double tableWidth, GridTheme theme) {
  return theme == GridTheme::zelvoGrid ? std::max(tableWidth + 30, 50.0 + 8 + 200 + 8 + 50) : 0.0;
}

// Lays out the frame in table units: `yw` is the y-title strip, `top` is a 24 high title bar only
// in the `zelvoGrid` look with an x title, and `lefts` are the column left edges starting after
// the row header.
void TunerHeatmapTable::updateFrame() {
  Frame& f = frame_;
  const GridTheme theme = gridTheme();
  f.yw = yTitleWidth(theme, params_.yTitle);
  f.top = theme == GridTheme::zelvoGrid && !params_.xTitle.isEmpty() ? 24 : 0;
  f.lefts.resize(columnWidths_.size());
  double x = rowHeaderWidth_;
  for (std::size_t c = 0; c < columnWidths_.size(); ++c) {
    f.lefts[c] = x;
    x += columnWidths_[c];
  }
  // The table is at least 100 wide, even with few or no columns.
  f.w = std::max(100.0, x);
  // One extra row of height for the column header row.
  f.h = (grid_.rows() + 1) * heatmap::cellHeight(theme);
  // 42 leaves room below the table for the legend; the other look needs 22 only for an x title or
  // live text.
  if (theme == GridTheme::zelvoGrid) f.bottom = 42;
  else f.bottom = (!params_.xTitle.isEmpty() || liveText()) ? 22 : 0;
}

// The widest of table plus y title, table plus 30, and legend; the height stacks title bar, table
// and bottom. Both are rounded up.
QSize TunerHeatmapTable::naturalSize() const {
  const Frame& f = frame_;
  return QSize(int(std::ceil(std::max({f.w + f.yw, f.w + 30, legendWidth(f.w, gridTheme())}))), int(std::ceil(f.top + f.h + f.bottom)));
}

QSize TunerHeatmapTable::sizeHint() const {
  // An empty grid has a fixed hint; otherwise the natural size plus a margin of 20.
  if (grid_.rows() == 0 || grid_.columns() == 0) return QSize(200, 60);
  const QSize n = naturalSize();
  return QSize(n.width() + 20, n.height() + 20);
}

QSize TunerHeatmapTable::minimumSizeHint() const { return QSize(120, 60); }

// Only fit-to-tab mode scales, and only downward, to fit both ways. For example, a natural size of
// 800×400 in a 600×500 canvas gives min(1, 0.75, 1.25) = 0.75.
double TunerHeatmapTable::scale() const {
  if (!params_.fitToTab) return 1.0;
  const QSize n = naturalSize();
  // Guards the divisions below against a zero-sized natural size.
  if (n.isEmpty()) return 1.0;
  return std::min({1.0, canvas_->width() / double(n.width()), canvas_->height() / double(n.height())});
}

QPointF TunerHeatmapTable::tableOrigin() const { return {frame_.yw, frame_.top}; }

// Table units to canvas pixels: shifted past the title strip and the bar, then scaled. `toTable`
// below undoes both.
QRectF TunerHeatmapTable::toCanvas(QRectF r) const {
  const double s = scale();
  const QPointF o = tableOrigin();
  return QRectF((r.x() + o.x()) * s, (r.y() + o.y()) * s, r.width() * s, r.height() * s);
}

QPointF TunerHeatmapTable::toTable(QPointF p) const {
  const double s = scale();
  return p / s - tableOrigin();
}

QRect TunerHeatmapTable::tableRectInCanvas() const {
  // Padded by 2 pixels on each side so that lines on the table's edges fall inside; `pressed`
  // takes the padding back off.
  return toCanvas(QRectF(0, 0, frame_.w, frame_.h)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRect TunerHeatmapTable::cellRect(int row, int column) const {
  const double h = heatmap::cellHeight(grid_.theme());
  const auto& lefts = frame_.lefts;
  const std::size_t c = std::size_t(column);
  const double cw = heatmap::cellWidth(grid_.theme());
  // A column index past the last edge is placed just right of the last column, and right after the
  // row header when there are no columns.
  const double x = c < lefts.size() ? lefts[c] : lefts.empty() ? rowHeaderWidth_ : lefts.back() + columnWidths_.back();
  const double w = c < columnWidths_.size() ? columnWidths_[c] : cw;
  // Row 0 starts one cell height down, below the header row.
  return toCanvas(QRectF(x, h + row * h, w, h)).toAlignedRect();
}

QRect TunerHeatmapTable::columnHeaderRect(int column) const {
  const QRect cell = cellRect(0, column);
  const double h = heatmap::cellHeight(grid_.theme()) * scale();
  // The header cell is one scaled cell height directly above the column's row 0 cell; floor and
  // ceil make it cover partial pixels.
  return QRect(cell.x(), int(std::floor(cell.y() - h)), cell.width(), int(std::ceil(h)));
}

QRect TunerHeatmapTable::rowHeaderRect(int row) const {
  const double h = heatmap::cellHeight(grid_.theme());
  return toCanvas(QRectF(0, h + row * h, rowHeaderWidth_, h)).toAlignedRect();
}

QRect TunerHeatmapTable::cornerRect() const {
  return toCanvas(QRectF(0, 0, rowHeaderWidth_, heatmap::cellHeight(grid_.theme()))).toAlignedRect();
}

void TunerHeatmapTable::relayout() {
  // Fit mode: the canvas follows the viewport without scroll bars, and painting shrinks through
  // `scale()`.
  if (params_.fitToTab) {
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas_->setMinimumSize(0, 0);
    canvas_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    // Otherwise the canvas is fixed at its natural size, and the scroll bars appear when it
    // doesn't fit.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QSize n = grid_.rows() && grid_.columns() ? naturalSize() : QSize(0, 0);
    // "No data" fills the visible area.
    canvas_->setFixedSize(n.isEmpty() ? scroll_->viewport()->size().expandedTo(QSize(120, 40)) : n);
  }
  updateGeometry();
  // Cell and header rectangles may have moved, so any open editors are placed again.
  placeEditors();
}

void TunerHeatmapTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only fit mode and the "No data" view depend on the viewport size; a fixed-size canvas just
  // scrolls.
  if (params_.fitToTab || !grid_.rows() || !grid_.columns()) {
    relayout();
    canvas_->update();
  }
}

// --- repaint of what changed -----------------------------------------------------------------

void TunerHeatmapTable::repaintAll() {
  // With the caches empty, `refresh` sees a reshape, rebuilds them from the grid and repaints the
  // whole canvas.
  looks_.clear();
  rowHeads_.clear();
  columnHeads_.clear();
  refresh();
  canvas_->update();
  repaints_.append(canvas_->rect());
}

// Repaints what the grid reports as changed since the last time: a cell whose value, selection
// or edit flag differs from what was painted, a header whose highlight changed.
void TunerHeatmapTable::refresh() {
  const int rows = grid_.rows(), columns = grid_.columns();
  // `takeChanges` empties the grid's change record, so each change is repainted once.
  heatmap::GridChanges changes = grid_.takeChanges();
  // Caches that no longer match the grid's shape, for example after new params added rows, are
  // rebuilt in full, just as when the grid reports that everything changed.
  const bool reshaped = changes.all || int(looks_.size()) != rows || (rows > 0 && int(looks_[0].size()) != columns) ||
                        rowHeads_.size() != std::size_t(rows) || columnHeads_.size() != std::size_t(columns);
  const auto lookOf = [this](int r, int c) {
    const auto& s = grid_.cell(r, c);
    return CellLook{s.value, s.selected, s.editing};
  };
  if (reshaped) {
    looks_.assign(std::size_t(rows), std::vector<CellLook>(std::size_t(columns)));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) looks_[std::size_t(r)][std::size_t(c)] = lookOf(r, c);
    rowHeads_ = grid_.selectedRows();
    columnHeads_ = grid_.selectedColumns();
    canvas_->update();
    repaints_.append(canvas_->rect());
  } else {
    for (const heatmap::CellIndex& at : changes.cells) {
      const CellLook look = lookOf(at.row, at.column);
      auto& old = looks_[std::size_t(at.row)][std::size_t(at.column)];
      // A reported cell whose value, selection and edit flag all match what was painted is
      // skipped.
      if (old == look) continue;
      old = look;
      const QRect rect = cellRect(at.row, at.column);
      canvas_->update(rect);
      repaints_.append(rect);
    }
    // For each header index reported as changed, compares the painted highlight with the grid's
    // current one and repaints only the headers that flipped.
    const auto headers = [this](const std::vector<int>& changed, const std::vector<bool>& flags, std::vector<bool>& painted,
                                auto rectOf) {
      for (int i : changed) {
        if (painted[std::size_t(i)] == flags[std::size_t(i)]) continue;
        painted[std::size_t(i)] = flags[std::size_t(i)];
        const QRect rect = rectOf(i);
        canvas_->update(rect);
        repaints_.append(rect);
      }
    };
    headers(changes.rows, grid_.selectedRows(), rowHeads_, [this](int r) { return rowHeaderRect(r); });
    headers(changes.columns, grid_.selectedColumns(), columnHeads_, [this](int c) { return columnHeaderRect(c); });
  }
  // The editor follows the grid's edit state.
  if (grid_.editingCell() && !cellEditor_ && params_.zLabels.isEmpty()) openCellEditor();
  if (!grid_.editingCell() && cellEditor_) closeCellEditor();
}

QList<QRect> TunerHeatmapTable::takeRepaints() {
  QList<QRect> out;
  // Swaps the list out, so each recorded rectangle is handed out once.
  out.swap(repaints_);
  return out;
}

// --- live marker -----------------------------------------------------------------------------

QPointF TunerHeatmapTable::liveTarget() const {
  // Turns the live axis values into pixel positions in table units, using the current widths and
  // theme; a missing coordinate gives 0.
  heatmap::LiveGeometry g;
  g.columnWidths = columnWidths_;
  g.rowHeaderWidth = rowHeaderWidth_;
  g.theme = grid_.theme();
  g.columns = grid_.columns();
  g.rows = grid_.rows();
  const double x = params_.liveX ? g.liveXToPixel(*params_.liveX, params_.xAxisValues) : 0;
  const double y = params_.liveY ? g.liveYToPixel(*params_.liveY, params_.yAxisValues) : 0;
  return {x, y};
}

void TunerHeatmapTable::startLiveAnimation() {
  liveAnimation_->stop();
  // Starts from the marker's current position, or from the target itself when there is none, so
  // the marker doesn't move.
  liveAnimation_->setStartValue(livePos_.value_or(liveTarget()));
  liveAnimation_->setEndValue(liveTarget());
  // The duration is at least 1 ms, even when the params give 0 or less.
  liveAnimation_->setDuration(int(std::max<qint64>(1, params_.liveAnimationDuration.count())));
  liveAnimation_->start();
}

std::optional<QPointF> TunerHeatmapTable::liveMarkerPosition() const { return livePos_; }

// A 4-unit strip across the table around the horizontal line and another down it around the
// vertical line, in canvas pixels. Each covers a 2-unit line with one unit to spare.
QRegion TunerHeatmapTable::liveRegion() const {
  if (!livePos_) return {};
  const Frame& f = frame_;
  QRegion region;
  if (params_.liveY) region += toCanvas(QRectF(0, livePos_->y() - 1, f.w, 4)).toAlignedRect();
  if (params_.liveX) region += toCanvas(QRectF(livePos_->x() - 1, 0, 4, f.h)).toAlignedRect();
  return region;
}

// Formats the live values with the same label, flag and decimal rules as the cells.
std::optional<QString> TunerHeatmapTable::liveText() const {
  return heatmap::liveText(params_.liveX, params_.liveY, params_.liveZ, params_.xDecimals, params_.yDecimals,
                           heatmap::CellText{params_.zLabels, params_.zValues, params_.flags, params_.decimals});
}

// --- editors ---------------------------------------------------------------------------------

QLineEdit* TunerHeatmapTable::cellEditor() const { return cellEditor_; }
QLineEdit* TunerHeatmapTable::labelEditor() const { return labelEditor_; }
// `openMenu_` is a guarded pointer, empty once its menu is deleted.
QMenu* TunerHeatmapTable::openMenu() const { return openMenu_.data(); }

// Creates a line editor over the editing cell, starting with the grid's editor text. Every
// keystroke's text is pushed back into the grid, which holds the text it commits.
void TunerHeatmapTable::openCellEditor() {
  const auto at = grid_.editingCell();
  if (!at) return;
  cellEditor_ = new QLineEdit(canvas_);
  cellEditor_->setObjectName(QStringLiteral("cellEditor"));
  cellEditor_->setFrame(false);
  cellEditor_->setAlignment(Qt::AlignCenter);
  cellEditor_->setFont(pixelFont(12, 400));
  cellEditor_->setStyleSheet(QStringLiteral("QLineEdit{background:#FFFFFF;color:#000000;border:1px solid #00B294;padding:0;}"));
  // Accepts only digits, dots and minus signs, in any order.
  cellEditor_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), cellEditor_));
  cellEditor_->setText(grid_.editorText());
  // The filter catches Enter, Escape, arrows, Tab and double clicks; see `eventFilter`.
  cellEditor_->installEventFilter(this);
  connect(cellEditor_, &QLineEdit::textEdited, this, [this](const QString& t) { grid_.setEditorText(t); });
  placeEditors();
  cellEditor_->show();
  // After the frame: the editor takes the keys, the caret at the end, nothing selected.
  QPointer<QLineEdit> editor = cellEditor_;
  QTimer::singleShot(0, this, [editor] {
    if (!editor) return;
    editor->setFocus(Qt::OtherFocusReason);
    editor->deselect();
    editor->setCursorPosition(int(editor->text().size()));
  });
}

void TunerHeatmapTable::closeCellEditor() {
  if (!cellEditor_) return;
  // Focus returns to the canvas only if the editor had it, so focus the user moved elsewhere is
  // left alone.
  const bool hadFocus = cellEditor_->hasFocus();
  cellEditor_->removeEventFilter(this);
  cellEditor_->hide();
  // Deferred deletion, because this can run inside the editor's own key handling in `eventFilter`.
  cellEditor_->deleteLater();
  cellEditor_ = nullptr;
  if (hadFocus) canvas_->setFocus(Qt::OtherFocusReason);
}

void TunerHeatmapTable::placeEditors() {
  if (cellEditor_) {
    // The editor is placed over the grid's current editing cell.
    if (const auto at = grid_.editingCell()) cellEditor_->setGeometry(cellRect(at->row, at->column));
  }
  if (labelEditor_ && labelEditIndex_ >= 0)
    labelEditor_->setGeometry(labelEditX_ ? columnHeaderRect(labelEditIndex_) : rowHeaderRect(labelEditIndex_));
}

void TunerHeatmapTable::commitEdit() {
  // Through `operate`, so the committed cell repaints and `refresh` closes the editor. Focus goes
  // back to the canvas so the grid gets the next keys.
  operate([this] { grid_.commitEdit(); });
  measure();
  canvas_->setFocus(Qt::OtherFocusReason);
}

void TunerHeatmapTable::cancelEdit() {
  operate([this] { grid_.cancelEdit(); });
  canvas_->setFocus(Qt::OtherFocusReason);
}

void TunerHeatmapTable::beginEditFromCell(int row, int column) {
  // Numeric cells get the line editor through `refresh`. Labelled cells open a checkbox picker
  // when they hold flags, and a single-choice menu otherwise.
  operate([&] { grid_.startEdit(row, column); });
  if (params_.zLabels.isEmpty()) return;
  if (params_.flags) showFlagsPicker(row, column);
  else showLabelPicker(row, column);
}

// Offers one action for each label and value pair; choosing one puts that value into the cell and
// ends the edit.
void TunerHeatmapTable::showLabelPicker(int row, int column) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("labelPicker"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const heatmap::PickerItem& item : heatmap::labelPickerItems(params_.zLabels, params_.zValues)) {
    menu->addAction(item.label, this, [this, v = item.value] {
      operate([&] { grid_.pickLabel(v); });
      measure();
      canvas_->setFocus(Qt::OtherFocusReason);
    });
  }
  // The cancel waits a turn of the event loop, so a chosen action can end the edit first; the
  // check then finds no edit and changes nothing.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    // Closed without a choice: the edit ends without a change.
    QTimer::singleShot(0, this, [this] {
      if (grid_.editingCell()) cancelEdit();
    });
  });
  // While `picker_` holds a picker, `eventFilter` does not treat presses as taps outside the
  // table.
  picker_ = menu;
  menu->popup(canvas_->mapToGlobal(cellRect(row, column).bottomLeft()));
}

// Shows one checkbox per flag, labelled "label (value)". The shared `FlagsPicker` holds the
// checked state, starting from the cell's value. A click chooses that item and puts the picker's
// editor text into the grid. All boxes are then set again, since one choice can change the others.
void TunerHeatmapTable::showFlagsPicker(int row, int column) {
  auto* popup = new FlagsPopup(this);
  popup->setObjectName(QStringLiteral("flagsPicker"));
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setMinimumWidth(118);
  auto* list = new QVBoxLayout(popup);
  list->setContentsMargins(8, 6, 8, 6);
  list->setSpacing(2);
  auto picker = std::make_shared<heatmap::FlagsPicker>(params_.zLabels, params_.zValues, grid_.cell(row, column).value);
  std::vector<QCheckBox*> boxes;
  for (const heatmap::PickerItem& item : picker->items()) {
    auto* box = new QCheckBox(item.label + QStringLiteral(" (") + QString::number(std::int64_t(item.value)) + QStringLiteral(")"), popup);
    list->addWidget(box);
    boxes.push_back(box);
  }
  auto sync = [boxes, picker] {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // Blocks the box's signals while its check mark is set from the picker's state.
      const QSignalBlocker block(boxes[i]);
      boxes[i]->setChecked(picker->items()[i].checked);
    }
  };
  sync();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    connect(boxes[i], &QCheckBox::clicked, popup, [this, picker, i, sync] {
      picker->choose(int(i));
      grid_.setEditorText(picker->editorText());
      sync();
    });
  }
  // Closing the popup, also by clicking elsewhere, commits what the boxes chose, if the edit is
  // still open.
  popup->onHidden = [this] {
    if (grid_.editingCell()) commitEdit();
  };
  picker_ = popup;
  popup->move(canvas_->mapToGlobal(cellRect(row, column).bottomLeft()));
  popup->show();
}

void TunerHeatmapTable::beginLabelEdit(bool xAxis, int index) {
  // An open label edit is committed first, so there is at most one label editor.
  if (labelEditor_) commitLabelEdit();
  labelEditX_ = xAxis;
  labelEditIndex_ = index;
  // The header's label: its submit passes the axis check before the owner hears of it.
  label_ = heatmap::EditableLabelState(xAxis ? displayXLabel(index) : displayYLabel(index));
  // Keeps the grid's axis-label-editing flag in step with the label edit.
  label_.onEditingChanged = [this](bool on) { grid_.setAxisLabelEditing(on); };
  label_.onSubmitted = [this, xAxis, index](const QString& t) {
    const auto check = heatmap::validateAxisLabelValue(t, index, xAxis, xAxis ? params_.xLabels : params_.yLabels,
                                                       xAxis ? params_.xMin : params_.yMin, xAxis ? params_.xMax : params_.yMax);
    // A rejected value shows the check's warning, and the owner is not told.
    if (!check.accepted) {
      warn(check.warning);
      return;
    }
    const auto& callback = xAxis ? params_.onXLabelChanged : params_.onYLabelChanged;
    if (callback) callback(index, t);
  };
  label_.begin();
  labelEditor_ = new QLineEdit(canvas_);
  labelEditor_->setObjectName(QStringLiteral("labelEditor"));
  labelEditor_->setFrame(false);
  labelEditor_->setFont(pixelFont(13, 400));
  labelEditor_->setAlignment(xAxis ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
  // The border takes the axis colour, orange for x and yellow for y, as on the headers'
  // highlights.
  labelEditor_->setStyleSheet(QStringLiteral("QLineEdit{background:#202020;color:#FFFFFF;border:1px solid %1;padding:0 2px;}")
                                  .arg(QColor(xAxis ? kXOrange : kYYellow).name()));
  labelEditor_->setText(label_.editorText());
  // Enter commits; Escape cancels through `eventFilter`, and losing focus commits.
  connect(labelEditor_, &QLineEdit::returnPressed, this, [this] { commitLabelEdit(); });
  labelEditor_->installEventFilter(this);
  placeEditors();
  labelEditor_->show();
  QPointer<QLineEdit> editor = labelEditor_;
  QTimer::singleShot(0, this, [editor] {
    if (!editor) return;
    editor->setFocus(Qt::OtherFocusReason);
    // The whole label is selected, so typing replaces it.
    editor->selectAll();
  });
}

void TunerHeatmapTable::commitLabelEdit() {
  if (!labelEditor_) return;
  QLineEdit* editor = labelEditor_;
  // The pointer is cleared first, so a later commit, such as the deferred one after focus-out,
  // returns at once.
  labelEditor_ = nullptr;
  labelEditIndex_ = -1;
  editor->removeEventFilter(this);
  label_.setEditorText(editor->text());
  editor->hide();
  editor->deleteLater();
  canvas_->setFocus(Qt::OtherFocusReason);
  // `finish` ends the label edit with the editor's text, which may reach `onSubmitted` and its
  // axis check.
  label_.finish();
}

// Escape: the edit ends without a change.
void TunerHeatmapTable::cancelLabelEdit() {
  // Puts the label's own text back before committing, so the finish sees the label's text instead
  // of the typed one.
  if (labelEditor_) labelEditor_->setText(label_.text());
  commitLabelEdit();
}

void TunerHeatmapTable::warn(const std::optional<heatmap::AxisWarning>& warning) {
  // Without a warning nothing happens; otherwise it is shown as an InfoBar and announced through
  // `warningShown`.
  if (!warning) return;
  showValidationWarning(this, warning->title, warning->message);
  emit warningShown(warning->title, warning->message);
}

// --- menus -----------------------------------------------------------------------------------

void TunerHeatmapTable::showMenu(QPoint canvasPos, const heatmap::MenuRequest& request) {
  using heatmap::PointerTarget;
  // Builds and pops up the menu. Each action copies its entry and the request, so the action stays
  // valid after `showMenu` returns.
  const auto open = [this, canvasPos, request] {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("heatmapMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& e : request.entries) {
      if (e.action == MenuEntry::Action::separator) {
        menu->addSeparator();
        continue;
      }
      menu->addAction(e.text, this, [this, e, request] {
        // Editing from the menu starts the grid's edit directly on the clicked cell.
        if (e.action == MenuEntry::Action::edit && request.cell) {
          operate([&] { grid_.startEdit(request.cell->row, request.cell->column); });
        } else if (e.action == MenuEntry::Action::interpolate) {
          // A header's own interpolation: along its row, or down its column.
          operate([&] {
            if (request.target == PointerTarget::rowHeader) heatmap::interpolateHorizontal(grid_, request.index);
            else heatmap::interpolateVertical(grid_, request.index);
          });
        } else {
          runMenuEntry(e, request.cell, request.index);
        }
      });
    }
    // Each menu gets a serial number, so `menuSlot_` can match a late close to the menu that
    // opened it.
    const std::uint64_t id = ++menuSerial_;
    menuSlot_.opened(id);
    openMenu_ = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu, id] {
      menuSlot_.closed(id);
      // `openMenu_` is cleared only if it still points at this menu and not at a newer one.
      if (openMenu_ == menu) openMenu_ = nullptr;
      canvas_->setFocus(Qt::OtherFocusReason);
    });
    canvas_->setFocus(Qt::OtherFocusReason);
    menu->popup(canvas_->mapToGlobal(canvasPos));
  };
  // `menuSlot_` decides whether a menu may open at once.
  if (menuSlot_.request() == heatmap::MenuSlot::Opening::now) {
    open();
    return;
  }
  // The open menu closes; the new one opens one frame (16 ms) later, once the closing popup has
  // let go of the pointer.
  if (openMenu_) openMenu_->close();
  openMenu_ = nullptr;
  QPointer<TunerHeatmapTable> self(this);
  QTimer::singleShot(16, this, [self, open] {
    if (self) open();
  });
}

// Every entry runs inside one `operate`, so its grid changes are repainted together at the end.
void TunerHeatmapTable::runMenuEntry(const MenuEntry& entry, std::optional<CellIndex> cell, int header) {
  using A = MenuEntry::Action;
  operate([&] {
    switch (entry.action) {
      case A::separator: break;
      case A::interpolateHorizontally:
        // With nothing selected, interpolation covers the whole grid.
        if (grid_.selection().empty()) grid_.selectAll();
        heatmap::interpolateHorizontal(grid_);
        break;
      case A::interpolateVertically:
        if (grid_.selection().empty()) grid_.selectAll();
        heatmap::interpolateVertical(grid_);
        break;
      case A::interpolateDiagonally:
        if (grid_.selection().empty()) grid_.selectAll();
        heatmap::interpolateDiagonal(grid_);
        break;
      case A::edit:
        if (cell) grid_.startEdit(cell->row, cell->column);
        break;
      case A::clear:
        if (cell) heatmap::clearCells(grid_, *cell, params_.defaultValue);
        break;
      case A::insertRowBefore:
        // "Before" passes the header index and "after" the next one; for example, row 3 gives 3
        // and 4. The owner changes the shape, which comes back through `setParams`.
        if (params_.onInsertRow) params_.onInsertRow(header);
        break;
      case A::insertRowAfter:
        if (params_.onInsertRow) params_.onInsertRow(header + 1);
        break;
      case A::deleteRow:
        if (const auto w = heatmap::validateDeleteRow(grid_.rows(), params_.minRows)) {
          warn(w);
        } else if (params_.onDeleteRow) {
          // Deletion waits a turn, so the menu action and `operate` finish before the owner
          // removes the row; the `QPointer` covers a table deleted meanwhile.
          QPointer<TunerHeatmapTable> self(this);
          QTimer::singleShot(0, this, [self, header] {
            if (self && self->params_.onDeleteRow) self->params_.onDeleteRow(header);
          });
        }
        break;
      case A::yAxisWizard:
        // The wizard opens on the next turn of the event loop, after the menu action and `operate`
        // have finished.
        QTimer::singleShot(0, this, [this] { showAxisWizard(false); });
        break;
      case A::xAxisWizard:
        QTimer::singleShot(0, this, [this] { showAxisWizard(true); });
        break;
      case A::interpolate:  // the header menus run theirs themselves: along the row or down the column
        break;
      case A::insertColumnBefore:
      case A::insertColumnAfter: {
        // For column 2, "before" gives 2 and "after" gives 3. The position is checked against the
        // axis values, the column limit and the x range before the owner hears of it.
        const int at = entry.action == A::insertColumnBefore ? header : header + 1;
        const auto check = heatmap::validateInsertColumn(at, params_.xAxisValues, params_.maxColumns, params_.xMin, params_.xMax);
        if (!check.allowed) warn(check.warning);
        else if (params_.onInsertColumn) params_.onInsertColumn(at);
        break;
      }
      case A::deleteColumn:
        if (const auto w = heatmap::validateDeleteColumn(grid_.columns(), params_.minColumns)) warn(w);
        else if (params_.onDeleteColumn) params_.onDeleteColumn(header);
        break;
    }
  });
  canvas_->setFocus(Qt::OtherFocusReason);
}

void TunerHeatmapTable::showAxisWizard(bool xAxis) {
  // The wizard needs a callback, current axis values, a range and point limits for its axis; if
  // any of them is missing, nothing opens.
  const auto& values = xAxis ? params_.xAxisValues : params_.yAxisValues;
  const auto& done = xAxis ? params_.onXAxisValuesChanged : params_.onYAxisValuesChanged;
  const auto lo = xAxis ? params_.xMin : params_.yMin;
  const auto hi = xAxis ? params_.xMax : params_.yMax;
  const auto least = xAxis ? params_.minColumns : params_.minRows;
  const auto most = xAxis ? params_.maxColumns : params_.maxRows;
  if (!done || !values || !lo || !hi || !least || !most) return;
  heatmap::AxisWizard::Inputs in;
  in.adjustableSize = params_.adjustableSize;
  in.axisTitle = xAxis ? params_.xTitle : params_.yTitle;
  in.dialogTitle = xAxis ? QStringLiteral("X Axis Wizard") : QStringLiteral("Y Axis Wizard");
  in.currentValues = *values;
  in.maxPoints = *most;
  in.minPoints = *least;
  in.highest = *hi;
  in.lowest = *lo;
  in.digits = xAxis ? params_.xDecimals : params_.yDecimals;
  QPointer<TunerHeatmapTable> self(this);
  // The result arrives through a callback; the table may be gone by then, hence the `QPointer`.
  runAxisWizardDialog(this, in, [self, xAxis](QList<double> result) {
    if (!self) return;
    const auto& callback = xAxis ? self->params_.onXAxisValuesChanged : self->params_.onYAxisValuesChanged;
    if (callback) callback(std::move(result));
  });
}

// --- pointer and keys ------------------------------------------------------------------------

namespace {
// Middle and extra buttons are all reported as `other`.
heatmap::PointerButton buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::NoButton: return heatmap::PointerButton::none;
    case Qt::LeftButton: return heatmap::PointerButton::primary;
    case Qt::RightButton: return heatmap::PointerButton::secondary;
    default: return heatmap::PointerButton::other;
  }
}
}  // namespace

heatmap::PointerOutcome TunerHeatmapTable::route(QMouseEvent* event, heatmap::PointerEvent::Type type) {
  heatmap::PointerEvent e;
  e.type = type;
  // The position goes back into table units, removing the scale and the title offsets.
  const QPointF t = toTable(event->position());
  e.x = t.x();
  e.y = t.y();
  e.button = buttonOf(event->button());
  e.primaryHeld = event->buttons().testFlag(Qt::LeftButton);
  e.othersHeld = bool(event->buttons() & ~Qt::MouseButtons(Qt::LeftButton));
  // A press without a device, or from a mouse, counts as mouse input; other devices do not.
  e.mouse = event->pointingDevice() == nullptr || event->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
  heatmap::MenuConditions menus;
  menus.adjustableSize = params_.adjustableSize;
  // The axis wizards are offered in menus only when the owner takes their result.
  menus.xWizard = bool(params_.onXAxisValuesChanged);
  menus.yWizard = bool(params_.onYAxisValuesChanged);
  heatmap::PointerOutcome out;
  const bool editorFocused = cellEditor_ && cellEditor_->hasFocus();
  // The grid's pointer router handles the event inside `operate`, so any change repaints.
  operate([&] { out = pointer_.handle(grid_, e, editorFocused, menus); });
  if (out.takeFocus) canvas_->setFocus(Qt::MouseFocusReason);
  return out;
}

void TunerHeatmapTable::pressed(QMouseEvent* event) {
  // An empty grid ignores presses.
  if (!grid_.rows() || !grid_.columns()) return;
  if (labelEditor_) commitLabelEdit();
  // A press beside the table (on a title or the legend) is a tap outside it.
  if (!tableRectInCanvas().adjusted(2, 2, -2, -2).contains(event->position().toPoint())) {
    // Only a left press there clears the selection; other buttons do nothing.
    if (event->button() == Qt::LeftButton) operate([this] { heatmap::PointerRouter::tapOutside(grid_); });
    return;
  }
  const auto out = route(event, heatmap::PointerEvent::Type::down);
  // A menu opens at the press point, in canvas coordinates.
  if (out.menu) showMenu(event->position().toPoint(), *out.menu);
}

void TunerHeatmapTable::moved(QMouseEvent* event) { route(event, heatmap::PointerEvent::Type::move); }

void TunerHeatmapTable::released(QMouseEvent* event) { route(event, heatmap::PointerEvent::Type::up); }

void TunerHeatmapTable::doubleClicked(QMouseEvent* event) {
  const auto out = route(event, heatmap::PointerEvent::Type::doubleTap);
  // A double tap may start a cell edit, or a label edit given as an x-axis flag and an index.
  if (out.editCell) beginEditFromCell(out.editCell->row, out.editCell->column);
  else if (out.editLabel) beginLabelEdit(out.editLabel->first, out.editLabel->second);
}

bool TunerHeatmapTable::keyPressed(QKeyEvent* event) {
  const heatmap::KeyEvent e = toGridKeyEvent(*event);
  bool used = false;
  const bool focused = canvas_->hasFocus() || (cellEditor_ && cellEditor_->hasFocus());
  // The grid gets each key first; `focused` tells it whether the table holds the focus.
  operate([&] { used = grid_.handleKey(e, focused); });
  if (used) return true;
  // Typed before the editor took the focus (it does so after the frame): the keys go on to it.
  if (cellEditor_ && grid_.editingCell() && event->type() == QEvent::KeyPress) {
    // The event already arrived here, so a copy with the same key, modifiers, text and repeat flag
    // is sent to the editor.
    QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
    QApplication::sendEvent(cellEditor_, &copy);
    return true;
  }
  return false;
}

bool TunerHeatmapTable::eventFilter(QObject* watched, QEvent* event) {
  // Events come from the cell editor, the label editor, or, through the application filter, any
  // other object.
  if (cellEditor_ && watched == cellEditor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Enter commits the value and Escape drops it; both return focus to the canvas.
          commitEdit();
          return true;
        case Qt::Key_Escape:
          cancelEdit();
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
          // Commits, then replays the arrow to the grid, so the selection moves on from the
          // committed cell.
          commitEdit();
          QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
          keyPressed(&again);
          return true;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
          // Shift+Tab may arrive either as Backtab or as Tab with shift held.
          const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
          operate([&] {
            // The start cell is taken before the commit, because the commit clears the editing
            // cell; without one, the anchor or top-left cell is used.
            const CellIndex from = grid_.editingCell().value_or(grid_.anchorOrTopLeft());
            grid_.commitEdit();
            grid_.moveSelection(from.row, from.column, back);
          });
          canvas_->setFocus(Qt::OtherFocusReason);
          return true;
        }
        default: break;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      // A double click inside the editor selects its text and stops there.
      cellEditor_->selectAll();
      return true;
    }
    return false;
  }
  if (labelEditor_ && watched == labelEditor_) {
    // Focus-out commits a turn later, after the focus change ends; if the label was already
    // committed, the call returns at once.
    if (event->type() == QEvent::FocusOut) QTimer::singleShot(0, this, [this] { commitLabelEdit(); });
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancelLabelEdit();
      return true;
    }
    return false;
  }
  // A press outside the table commits an open edit and clears the selection.
  if (event->type() == QEvent::MouseButtonPress && isVisible() &&
      (grid_.editingCell() || !grid_.selection().empty())) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Acts only on presses in this window outside the canvas and its editors, and only while no
    // menu or picker is open.
    if (widget && widget->window() == window() && widget != canvas_ && !canvas_->isAncestorOf(widget) &&
        !(openMenu_ && openMenu_->isVisible()) && !picker_) {
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QRect table(canvas_->mapToGlobal(tableRectInCanvas().topLeft()), tableRectInCanvas().size());
      const QRect visible(scroll_->viewport()->mapToGlobal(QPoint(0, 0)), scroll_->viewport()->size());
      // A press counts as outside unless it is on the table and inside the visible viewport. A
      // press on a scroll bar over the table is outside the viewport, so it clears.
      if (!(table.contains(global) && visible.contains(global))) {
        operate([this] { heatmap::PointerRouter::tapOutside(grid_); });
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- the canvas ------------------------------------------------------------------------------

HeatmapCanvas::HeatmapCanvas(TunerHeatmapTable* table) : QWidget(table), table_(table) {
  setObjectName(QStringLiteral("heatmapCanvas"));
  // Takes focus by click and by tab.
  setFocusPolicy(Qt::StrongFocus);
  // Move events arrive only while a button is held.
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Prefers the table's natural size.
QSize HeatmapCanvas::sizeHint() const { return table_->naturalSize(); }

void HeatmapCanvas::mousePressEvent(QMouseEvent* e) { table_->pressed(e); }
void HeatmapCanvas::mouseMoveEvent(QMouseEvent* e) { table_->moved(e); }
void HeatmapCanvas::mouseReleaseEvent(QMouseEvent* e) { table_->released(e); }
void HeatmapCanvas::mouseDoubleClickEvent(QMouseEvent* e) { table_->doubleClicked(e); }
void HeatmapCanvas::keyPressEvent(QKeyEvent* e) {
  // Keys the table does not use are ignored, so parent widgets can take them.
  if (!table_->keyPressed(e)) e->ignore();
}
// Tab belongs to the grid, not to the focus chain.
bool HeatmapCanvas::focusNextPrevChild(bool) { return false; }

void HeatmapCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Only the asked region is painted.
  p.setClipRegion(event->region());
  const auto& t = *table_;
  const auto& params = t.params();
  const auto& grid = t.grid();
  const ThemeColors colors = ThemeColors::current();
  if (grid.rows() == 0 || grid.columns() == 0) {
    p.setPen(colors.secondaryText);
    p.setFont(pixelFont(14, 400));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No data"));
    return;
  }
  const GridTheme theme = grid.theme();
  // `classic` is the `zelvoGrid` look, with a title bar and a legend.
  const bool classic = theme == GridTheme::zelvoGrid;
  const double s = t.scale();
  const auto& f = t.frame();
  const double ch = heatmap::cellHeight(theme);
  const double rhw = t.rowHeaderWidth();
  const auto live = t.liveText();
  // Everything below is drawn in table units; the scale is applied once here.
  p.scale(s, s);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);

  // Title bar (classic look) and the y title.
  if (f.top > 0) {
    // As wide as the table, or as the legend below it when that is wider, so the title keeps room.
    const QRectF bar(0, 0, std::max(f.w + f.yw, legendWidth(f.w, theme)), 24);
    p.fillRect(bar, QColor(kTitleMagenta));
    p.setPen(Qt::white);
    p.setFont(pixelFont(14, 700));
    QRectF textBox = bar.adjusted(8, 0, -8, 0);
    // Live text sits at the right of the bar, and the title's box loses its width plus a 12 gap,
    // so the title elides before it would overlap.
    if (live) {
      p.setFont(pixelFont(13, 600));
      const double lw = QFontMetricsF(p.font()).horizontalAdvance(*live);
      p.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, *live);
      textBox.setRight(textBox.right() - lw - 12);
      p.setFont(pixelFont(14, 700));
    }
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(params.xTitle, Qt::ElideRight, textBox.width()));
  }
  if (f.yw > 0) {
    const QRectF col(0, f.top, f.yw, f.h);
    // The new look's yellow title sits on the header grey, readable on light pages too.
    p.fillRect(col, classic ? QColor(kTitleMagenta) : QColor(0xFF414141));
    p.save();
    // Turned -90 degrees about the strip's centre, so the y title reads bottom to top.
    p.translate(col.left() + col.width() / 2, col.top() + col.height() / 2);
    p.rotate(-90);
    QFont font = pixelFont(classic ? 14 : 13, 700);
    QString text = params.yTitle;
    // The room leaves 8 for padding and, in the new look, 18 for the chevron.
    double room = col.height() - 8 - (classic ? 0 : 18);
    const double tw = QFontMetricsF(font).horizontalAdvance(text);
    if (tw > room && tw > 0) p.scale(room / tw, room / tw);
    const double k = tw > room && tw > 0 ? room / tw : 1.0;
    // When the text is too long, k = room / tw; for example, room 100 and tw 125 give k = 0.8. The
    // line's height is divided by k, so after scaling it spans the strip. In the new look it
    // shifts left by 9, making space for the chevron.
    const QRectF line(-tw / 2 - (classic ? 0 : 9), -col.width() / (2 * k), tw + 1, col.width() / k);
    p.setFont(font);
    p.setPen(classic ? QColor(Qt::white) : QColor(kYYellow));
    p.drawText(line, Qt::AlignCenter, text);
    if (!classic) paintIcon(p, Icon::chevronRight, QRectF(line.right() + 2, -8, 16, 16), QColor(kYYellow));
    p.restore();
  }

  // The table.
  p.save();
  // From here the table is drawn with its top-left corner at the origin.
  p.translate(f.yw, f.top);
  const QColor headerBg(classic ? 0xFF323130 : 0xFF414141);
  p.fillRect(QRectF(0, 0, f.w, ch), headerBg);
  // Header grey across the top row and down the left column below it.
  p.fillRect(QRectF(0, ch, rhw, f.h - ch), headerBg);
  const QFont regular = pixelFont(13, 400);
  const QFont bold = pixelFont(13, 700);
  const auto& widths = t.columnWidths();
  const auto& lefts = f.lefts;
  // Against the region, not its bounding box: a moving crosshair asks for two thin strips.
  const QRegion& region = event->region();
  const auto onScreen = [&](const QRectF& r) {
    // A table-unit box in canvas pixels, padded by 1, tested against the region's rectangles.
    return region.intersects(QRectF(((r.topLeft() + QPointF(f.yw, f.top)) * s), r.size() * s).toAlignedRect().adjusted(-1, -1, 1, 1));
  };
  for (int c = 0; c < grid.columns(); ++c) {
    const QRectF box(lefts[std::size_t(c)], 0, widths[std::size_t(c)], ch);
    if (!onScreen(box)) continue;
    // A selected column header is orange with bold black text, a selected row header yellow.
    const bool on = grid.selectedColumns()[std::size_t(c)];
    if (on) p.fillRect(box, QColor(kXOrange));
    p.setPen(on ? Qt::black : Qt::white);
    p.setFont(on ? bold : regular);
    p.drawText(box.adjusted(3, 0, -3, 0), Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(t.displayXLabel(c), Qt::ElideRight, box.width() - 6));
  }
  for (int r = 0; r < grid.rows(); ++r) {
    const QRectF box(0, ch + r * ch, rhw, ch);
    if (!onScreen(box)) continue;
    const bool on = grid.selectedRows()[std::size_t(r)];
    if (on) p.fillRect(box, QColor(kYYellow));
    p.setPen(on ? Qt::black : Qt::white);
    p.setFont(on ? bold : regular);
    p.drawText(box.adjusted(6, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(t.displayYLabel(r), Qt::ElideRight, box.width() - 9));
  }
  const QFont cellRegular = pixelFont(13, 400);
  const QFont cellChanged = pixelFont(13, 600);
  const QFontMetricsF regularMetrics(cellRegular), changedMetrics(cellChanged);
  // Scaled below a readable size the cells show their colours only.
  const bool cellTexts = ch * s >= 6;
  const QColor teal = toColor(heatmap::kSelectedCell);
  // Only the cells under each rectangle of the region (one cell, or the crosshair's strips).
  for (const QRect& area : region) {
    // Each region rectangle is converted back to table units with a 1-unit margin.
    const double tx0 = area.left() / s - f.yw - 1, tx1 = (area.right() + 1) / s - f.yw + 1;
    const double ty0 = area.top() / s - f.top - 1, ty1 = (area.bottom() + 1) / s - f.top + 1;
    // The header row takes the first cell height. For example, with ch 20, y 65 gives floor(45 /
    // 20) = row 2; the range is clamped to the grid.
    const int r0 = std::max(0, int(std::floor((ty0 - ch) / ch)));
    const int r1 = std::min(grid.rows() - 1, int(std::floor((ty1 - ch) / ch)));
    // `upper_bound` finds the first left edge beyond x, and the column before it holds x. For
    // example, with edges 50, 110, 170 and x 120, it points at 170, giving column 1.
    const auto firstColumn = std::upper_bound(lefts.begin(), lefts.end(), tx0);
    const int c0 = std::max(0, int(firstColumn - lefts.begin()) - 1);
    const int c1 = std::min(grid.columns() - 1, int(std::upper_bound(lefts.begin(), lefts.end(), tx1) - lefts.begin()) - 1);
    for (int r = r0; r <= r1; ++r) {
      const double y = ch + r * ch;
      for (int c = c0; c <= c1; ++c) {
        const QRectF box(lefts[std::size_t(c)], y, widths[std::size_t(c)], ch);
        const auto& cell = grid.cell(r, c);
        // Selected cells are teal; the others are coloured by value between `colorMin` and
        // `colorMax`.
        p.fillRect(box, cell.selected ? teal : toColor(heatmap::mapColor(cell.value, params.colorMin, params.colorMax, params.heatmap)));
        if (!cellTexts) continue;
        p.setPen(Qt::black);
        // Cells the grid marks as changed are drawn semibold.
        const bool changed = grid.cellChanged(r, c);
        drawFitted(p, box, grid.cellText(r, c), changed ? cellChanged : cellRegular, changed ? changedMetrics : regularMetrics,
                   Qt::AlignCenter);
      }
    }
  }
  // Borders: the inner lines, then the outer frame.
  const QPen inner = classic ? QPen(QColor(kInnerGreen), 0.5) : QPen(QColor(0x8F, 0x8F, 0x8F, 0x66), 0.7);
  const QPen outer = classic ? QPen(QColor(kTitleMagenta), 0.5) : QPen(QColor(0x8F, 0x8F, 0x8F), 0.8);
  p.setPen(inner);
  // A vertical line at each column's left edge, the first one closing the row header, then a line
  // at each row boundary.
  for (std::size_t c = 0; c < lefts.size(); ++c) p.drawLine(QPointF(lefts[c], 0), QPointF(lefts[c], f.h));
  for (int r = 1; r <= grid.rows(); ++r) p.drawLine(QPointF(0, r * ch), QPointF(f.w, r * ch));
  p.setPen(outer);
  p.drawRect(QRectF(0, 0, f.w, f.h));

  // The live marker: a crosshair with gaps around the live point.
  if (const auto pos = t.liveMarkerPosition(); pos && params.showLive && (params.liveX || params.liveY)) {
    const double X = pos->x(), Y = pos->y();
    const QColor c = params.liveColor;
    if (params.liveY && !params.liveX) {
      // The horizontal line starts after the row header; the vertical one starts below the header
      // row.
      p.fillRect(QRectF(rhw, Y, f.w - rhw, 2), c);
    } else if (params.liveX && !params.liveY) {
      p.fillRect(QRectF(X, ch, 2, f.h - ch), c);
    } else {
      p.fillRect(QRectF(rhw, Y, std::max(0.0, X - 22 - rhw), 2), c);
      p.fillRect(QRectF(X + 22, Y, std::max(0.0, f.w - (X + 22)), 2), c);
      p.fillRect(QRectF(X, ch, 2, std::max(0.0, Y - 9 - ch)), c);
      p.fillRect(QRectF(X, Y + 9, 2, std::max(0.0, f.h - (Y + 9))), c);
    }
  }
  p.restore();

  // Below the table: the bar of the new look, or the legend of the classic one.
  const double below = f.top + f.h;
  // Below the new look's table: live text at the right, and the x title with its chevron centred
  // in the rest.
  if (!classic && f.bottom > 0) {
    const QRectF bar(f.yw, below, f.w, 22);
    QRectF titleBox = bar;
    if (live) {
      p.setFont(pixelFont(12, 600));
      p.setPen(colors.text);
      const double lw = QFontMetricsF(p.font()).horizontalAdvance(*live);
      p.drawText(bar.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, *live);
      titleBox.setRight(bar.right() - lw - 8);
    }
    if (!params.xTitle.isEmpty()) {
      QFont font = pixelFont(13, 700);
      // `tw` includes 20 for the chevron. The title shrinks to fit, but never below a tenth of its
      // size.
      const double tw = QFontMetricsF(font).horizontalAdvance(params.xTitle) + 20;
      const double k = tw > titleBox.width() && tw > 0 ? std::max(0.1, titleBox.width() / tw) : 1.0;
      p.save();
      p.translate(titleBox.center());
      p.scale(k, k);
      p.setFont(font);
      p.setPen(QColor(kXOrange));
      // The chevron takes the first 20 units, and the title text follows it.
      p.drawText(QRectF(-tw / 2 + 20, -11, tw - 20, 22), Qt::AlignCenter, params.xTitle);
      paintIcon(p, Icon::chevronRight, QRectF(-tw / 2, -8, 16, 16), QColor(kXOrange));
      p.restore();
    }
  } else if (classic) {
    // The minimum value is written at the left, the maximum at the right, and a rounded bar fills
    // the space between, with 58 kept free at each end.
    const double y = below + 6;
    const double width = legendWidth(f.w, theme);
    p.setPen(colors.text);
    p.setFont(pixelFont(12, 400));
    p.drawText(QRectF(0, y, 50, 36), Qt::AlignCenter, heatmap::legendText(params.colorMin));
    p.drawText(QRectF(width - 50, y, 50, 36), Qt::AlignCenter, heatmap::legendText(params.colorMax));
    const QRectF barBox(58, y + 12, width - 116, 12);
    QPainterPath path;
    path.addRoundedRect(barBox, 6, 6);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (params.heatmap) {
      QLinearGradient g(barBox.topLeft(), barBox.topRight());
      const auto& stops = heatmap::colorStops();
      // The stops are spread evenly along the bar; five stops sit at 0, 0.25, 0.5, 0.75 and 1.
      for (qsizetype i = 0; i < stops.size(); ++i) g.setColorAt(double(i) / double(stops.size() - 1), toColor(stops[i]));
      p.fillPath(path, g);
    } else {
      // Without heatmap colouring, the bar is filled with the first stop's colour.
      p.fillPath(path, toColor(heatmap::colorStops().first()));
    }
    p.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
    p.drawPath(path);
  }
}

}  // namespace oskro
