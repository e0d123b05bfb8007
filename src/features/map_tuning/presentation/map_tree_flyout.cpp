/*
 * Builds the map tree popup: a filter box, a divider and a scrolling column of group and map rows.
 * MapTreeFlyout::rebuild turns the configuration's map tree, filtered by the workspace's filter
 * text, into rows, and it runs again whenever the cubit, the configuration or the pending changes
 * signal. Rows are keyed so that a row still in the tree keeps its widget and only gets new state
 * through setState. Each row computes its look from its state through lookNow, and refreshLook
 * fades from the colours on screen to that look. A tap calls back into the cubit, which publishes
 * a new state, which in turn rebuilds the flyout.
 */
#include "features/map_tuning/presentation/map_tree_flyout.h"

#include <QAction>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/theme/theme_colors.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "features/map_tuning/domain/pending_maps_save.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro {

namespace {

// Every row has this fixed height; the icons and badges are centred in it by (30 - 18) / 2 = 6 px
// above and below.
constexpr int kRowHeight = 30;

QColor withAlpha(QColor color, double fraction) {
  color.setAlphaF(float(fraction));
  return color;
}

QColor mix(const QColor& a, const QColor& b, double t) {
  // Each channel moves linearly from a to b and is rounded. For example, alpha 0 to 56 at t = 0.5
  // gives 28. Starting from Qt::transparent, whose channels are all 0, the red, green and blue
  // rise from 0 as well as the alpha.
  const auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()), lerp(a.alpha(), b.alpha()));
}

// Blends all five colours with the same t, so the fill, border, icon and badge of a row move
// together during a fade.
MapTreeRowLook mixLook(const MapTreeRowLook& a, const MapTreeRowLook& b, double t) {
  return {mix(a.fill, b.fill, t), mix(a.border, b.border, t), mix(a.icon, b.icon, t), mix(a.badgeFill, b.badgeFill, t),
          mix(a.badgeBorder, b.badgeBorder, t)};
}

void paintBox(QPainter& p, const QRectF& box, const MapTreeRowLook& look) {
  // A border with alpha 0, as in the transparent idle looks, gets no pen at all, so nothing is
  // stroked around the box.
  p.setPen(look.border.alpha() ? QPen(look.border, 1) : QPen(Qt::NoPen));
  p.setBrush(look.fill);
  p.drawRoundedRect(box, 6, 6);
}

}  // namespace

MapTreeRowWidget::MapTreeRowWidget(QString label, int depth, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), depth_(depth), onTap_(std::move(onTap)), fade_(new QVariantAnimation(this)) {
  // WA_Hover is set so that the row gets its enter and leave events, which drive the hover look.
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The fade runs 0 to 1 over 120 ms. Each step stores the progress that shownLook blends with and
  // repaints the row.
  fade_->setDuration(120);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
}

QSize MapTreeRowWidget::sizeHint() const { return {240, kRowHeight}; }

// While a fade runs, this is the colour actually on screen. refreshLook starts the next fade from
// it, so a change in the middle of a fade does not jump.
MapTreeRowLook MapTreeRowWidget::shownLook() const { return mixLook(from_, to_, progress_); }

// This is called from the derived constructors and not from the base constructor, because lookNow
// is pure virtual and only the derived override can supply the look.
void MapTreeRowWidget::refreshLook() {
  const MapTreeRowLook next = lookNow();
  // A default-constructed QColor is invalid, so an invalid target fill means no look has been set
  // yet.
  if (!to_.fill.isValid()) {
    // The first look shows at once.
    from_ = to_ = next;
    progress_ = 1;
    return;
  }
  // The fade starts from the blended colours on screen, not from the previous target, and the
  // animation is restarted from 0.
  from_ = shownLook();
  to_ = next;
  progress_ = 0;
  fade_->stop();
  fade_->start();
  update();
}

void MapTreeRowWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  refreshLook();
}

void MapTreeRowWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  refreshLook();
}

void MapTreeRowWidget::mousePressEvent(QMouseEvent* event) {
  // Taken here, so that the release comes to the row.
  event->accept();
}

void MapTreeRowWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The tap fires only for a left-button release that lands inside the row. Pressing on a row and
  // releasing outside it does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    // The tap may rebuild the flyout: run a copy.
    const auto tap = onTap_;
    tap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

MapTreeGroupRow::MapTreeGroupRow(QString label, bool expanded, bool containsOpen, std::function<void()> onTap, int depth,
                                 QWidget* parent)
    : MapTreeRowWidget(std::move(label), depth, std::move(onTap), parent), expanded_(expanded), containsOpen_(containsOpen) {
  setObjectName(QStringLiteral("mapTreeGroupRow"));
  // A group shows its first look at once, without a fade.
  refreshLook();
}

void MapTreeGroupRow::setState(bool expanded, bool containsOpen, std::function<void()> onTap) {
  // The tap is always replaced, even when the look stays the same, so the callback matches the row
  // that was just built.
  onTap_ = std::move(onTap);
  if (expanded == expanded_ && containsOpen == containsOpen_) return;
  expanded_ = expanded;
  containsOpen_ = containsOpen;
  refreshLook();
}

MapTreeRowLook MapTreeGroupRow::lookNow() const {
  const ThemeColors c = ThemeColors::current();
  const QColor accent = c.accentBrush;
  // The checks are in priority order: holding an open map beats expanded, and expanded beats
  // hovered. Only the fill strength tells these states apart, because expanded and hovered share
  // the 0.38 border. An idle group has no box and a grey icon.
  if (containsOpen_) return {withAlpha(accent, 0.22), withAlpha(accent, 0.84), accent, Qt::transparent, Qt::transparent};
  if (expanded_) return {withAlpha(accent, 0.12), withAlpha(accent, 0.38), accent, Qt::transparent, Qt::transparent};
  if (hovered_) return {withAlpha(accent, 0.08), withAlpha(accent, 0.38), accent, Qt::transparent, Qt::transparent};
  return {Qt::transparent, Qt::transparent, c.secondaryText, Qt::transparent, Qt::transparent};
}

void MapTreeGroupRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const MapTreeRowLook look = shownLook();
  // indent() is 6 + 12 per depth level. At depth 2 it is 30, so the box starts at x = 26 and stops
  // 2 px short of the right edge and of the top and bottom.
  const QRectF box = QRectF(rect()).adjusted(indent() - 4, 2, -2, -2);
  paintBox(p, box, look);
  const QRectF icon(indent() + 2, (height() - 18) / 2.0, 18, 18);
  paintIcon(p, expanded_ ? Icon::folderOpen : Icon::folder, icon, look.icon);
  QFont font = p.font();
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(ThemeColors::current().text);
  // The label starts 8 px after the icon and ends 6 px before the box's right edge. For a 240 px
  // row at depth 0, the icon ends at 26, so the text runs from 34 over 238 - 26 - 14 = 198 px and
  // is elided to fit.
  const QRectF text(icon.right() + 8, 0, box.right() - icon.right() - 14, height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(label_, Qt::ElideRight, int(text.width())));
}

MapTreeLeafRow::MapTreeLeafRow(QString label, bool open, bool pending, std::function<void()> onTap, int depth,
                               QWidget* parent)
    : MapTreeRowWidget(std::move(label), depth, std::move(onTap), parent), open_(open), pending_(pending) {
  setObjectName(QStringLiteral("mapTreeLeafRow"));
  refreshLook();
}

void MapTreeLeafRow::setState(bool open, bool pending, std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // onTap_ is already replaced above; the look is recomputed only when open or pending actually
  // changed.
  if (open == open_ && pending == pending_) return;
  open_ = open;
  pending_ = pending;
  refreshLook();
  update();
}

MapTreeRowLook MapTreeLeafRow::lookNow() const {
  const ThemeColors c = ThemeColors::current();
  const QColor accent = c.accentBrush;
  // The idle map row has no box, a grey plus and an outlined badge in the control border colour.
  MapTreeRowLook look{Qt::transparent, Qt::transparent, c.secondaryText, Qt::transparent, c.controlBorder};
  if (open_) {
    look.fill = withAlpha(accent, 0.22);
    look.border = withAlpha(accent, 0.84);
  } else if (hovered_) {
    look.fill = withAlpha(accent, 0.10);
    look.border = withAlpha(accent, 0.42);
  }
  // An open or hovered map gets a filled accent badge with a white icon. An open map also keeps
  // the stronger open box while hovered.
  if (open_ || hovered_) {
    look.badgeFill = accent;
    look.badgeBorder = accent;
    look.icon = Qt::white;
  }
  return look;
}

void MapTreeLeafRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors c = ThemeColors::current();
  const MapTreeRowLook look = shownLook();
  const QRectF box = QRectF(rect()).adjusted(indent() - 4, 2, -2, -2);
  paintBox(p, box, look);
  const QRectF badge(indent() + 2, (height() - 18) / 2.0, 18, 18);
  p.setPen(QPen(look.badgeBorder, 1));
  p.setBrush(look.badgeFill);
  p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  paintIcon(p, open_ ? Icon::check : Icon::add, badge.adjusted(2, 2, -2, -2), look.icon);

  QFont font = p.font();
  font.setPixelSize(12);
  font.setBold(open_);
  p.setFont(font);
  const QFontMetrics metrics(font);
  // The 22 px reserved for the pending mark are the 16 px circle plus its 6 px gap, so the elided
  // label always leaves room for it.
  const int pendingWidth = pending_ ? 22 : 0;
  const QRectF text(badge.right() + 8, 0, box.right() - badge.right() - 14 - pendingWidth, height());
  const QString shown = metrics.elidedText(label_, Qt::ElideRight, int(text.width()));
  p.setPen(c.text);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
  if (pending_) {
    // The pending mark: a small accent badge with "1" after the label.
    const double x = text.left() + metrics.horizontalAdvance(shown) + 6;
    const QRectF mark(x, (height() - 16) / 2.0, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accentBrush);
    p.drawEllipse(mark);
    QFont small = font;
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.setPen(c.onAccent);
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("1"));
  }
}

MapTreeFlyout::MapTreeFlyout(MapTuningCubit* cubit, ConfigurationCubit* configuration,
                             MapTuningPendingChangesController* pending, QWidget* parent)
    : QFrame(parent, Qt::Popup), cubit_(cubit), configuration_(configuration), pending_(pending) {
  setObjectName(QStringLiteral("mapTreeFlyout"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  const ThemeColors c = ThemeColors::current();
  setStyleSheet(QStringLiteral("#mapTreeFlyout { background: %1; border: 1px solid %2; border-radius: 8px; }")
                    .arg(c.surface.name(), c.controlBorder.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(6);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("mapTreeFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter maps…"));
  filter_->addAction(themedIcon(Icon::search, c.secondaryText), QLineEdit::LeadingPosition);
  // The clear button shows while there is text; clearing empties the workspace's filter.
  filter_->setClearButtonEnabled(true);
  // The box starts with the workspace's present filter. Without a cubit it starts empty and edits
  // go nowhere.
  filter_->setText(cubit ? cubit->state().filterText : QString());
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!cubit_) return;
    // An empty box clears the workspace filter rather than setting it to empty text.
    if (text.isEmpty())
      cubit_->clearFilter();
    else
      cubit_->setFilterText(text);
  });
  column->addWidget(filter_);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("mapTreeDivider"));
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(c.divider.name(QColor::HexArgb)));
  column->addWidget(divider);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("mapTreeRows"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll_);
  list_->setObjectName(QStringLiteral("mapTreeList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(2);
  // The stretch stays last in the layout. Rows are inserted ahead of it, so they pack at the top
  // of the scroll area.
  listLayout_->addStretch(1);
  scroll_->setWidget(list_);
  column->addWidget(scroll_, 1);

  if (cubit) {
    connect(cubit, &MapTuningCubit::stateChanged, this, [this](const MapTuningState& state) {
      // The text is written only when it differs, and the signal is blocked while it is written.
      // Otherwise the echo would go back to the cubit as a new filter.
      if (filter_->text() != state.filterText) {
        const QSignalBlocker block(filter_);
        filter_->setText(state.filterText);
      }
      rebuild();
    });
  }
  if (configuration) connect(configuration, &ConfigurationCubit::stateChanged, this, &MapTreeFlyout::rebuild);
  if (pending) connect(pending, &MapTuningPendingChangesController::changed, this, &MapTreeFlyout::rebuild);
  rebuild();
}

// Returns a copy of the rows in the order rebuild placed them.
std::vector<MapTreeRowWidget*> MapTreeFlyout::rows() const { return shown_; }

// Returns the first shown row with this exact label, or null when no row has it.
MapTreeRowWidget* MapTreeFlyout::row(const QString& label) const {
  for (MapTreeRowWidget* row : shown_)
    if (row->label() == label) return row;
  return nullptr;
}

void MapTreeFlyout::rebuild() {
  std::vector<MapTreeNode> tree;
  const auto config = configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
  // Without a configuration or a cubit the tree stays empty. The loop below then makes no rows and
  // deletes any existing ones.
  if (config && cubit_) tree = filterTreeByText(buildRecursiveTree(mapsOf(*config), mapTreeTopItems(*config)), cubit_->state().filterText);
  QSet<QString> pendingIds;
  if (pending_)
    for (const PendingMapChange& change : pending_->pendingChanges()) pendingIds.insert(change.mapId);
  // The expanded groups and the open panel ids both come from the cubit. Without a cubit the
  // initial state is used and no panel counts as open.
  const MapTuningState state = cubit_ ? cubit_->state() : MapTuningState::initial();
  const QStringList openIds = cubit_ ? cubit_->collectOpenPanelIds() : QStringList();
  const std::vector<MapTreeRow> rows = buildTreeRows(tree, pendingIds, state.expandedKeys, openIds);

  // Rows that stay keep their widget, so that a change of look fades.
  QHash<QString, MapTreeRowWidget*> previous;
  // previous takes the old widgets and byKey_ starts empty. Each widget reused below is taken out
  // of previous, so whatever remains at the end is gone from the tree.
  previous.swap(byKey_);
  shown_.clear();
  QPointer<MapTuningCubit> cubit = cubit_;
  int index = 0;
  for (const MapTreeRow& row : rows) {
    // The prefix keeps a group and a map that share a key from sharing a widget.
    const QString key = (row.kind == MapTreeRow::Kind::group ? QStringLiteral("g:") : QStringLiteral("m:")) + row.key;
    MapTreeRowWidget* widget = previous.take(key);
    if (row.kind == MapTreeRow::Kind::group) {
      // The tap holds a guarded cubit and the key, not the flyout, so it does nothing once the
      // cubit is gone.
      auto tap = [cubit, key = row.key] {
        if (cubit) cubit->toggleExpanded(key);
      };
      // A widget is reused only when it is of the right kind and at the same depth. The indent
      // comes from depth_, which is fixed at construction, so a row at a new depth needs a new
      // widget.
      if (auto* group = qobject_cast<MapTreeGroupRow*>(widget); group && group->property("depth").toInt() == row.depth)
        group->setState(row.expanded, row.containsOpen, tap);
      else {
        if (widget) widget->deleteLater();
        widget = new MapTreeGroupRow(row.label, row.expanded, row.containsOpen, tap, row.depth, list_);
      }
    } else {
      // The map is guarded as well, so a tap after its model is deleted does nothing.
      QPointer<MapDataTableModel> map = row.map;
      auto tap = [cubit, map, key = row.key] {
        if (cubit && map) cubit->toggleMapTab(*map, key);
      };
      if (auto* leaf = qobject_cast<MapTreeLeafRow*>(widget); leaf && leaf->property("depth").toInt() == row.depth)
        leaf->setState(row.open, row.pending, tap);
      else {
        if (widget) widget->deleteLater();
        widget = new MapTreeLeafRow(row.label, row.open, row.pending, tap, row.depth, list_);
      }
    }
    // The depth is stored as a property so that the next rebuild can compare it when deciding
    // whether to reuse this widget.
    widget->setProperty("depth", row.depth);
    widget->setProperty("treeKey", row.key);
    // Each row is placed at its position in the list, so a reused widget moves to its new place.
    listLayout_->insertWidget(index++, widget);
    widget->show();
    byKey_.insert(key, widget);
    shown_.push_back(widget);
  }
  // Rows gone from the tree; deleted later, as one of them may be the one being clicked.
  for (MapTreeRowWidget* gone : previous) {
    gone->hide();
    gone->deleteLater();
  }
}

}  // namespace oskro
