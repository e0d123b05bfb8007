/*
 * Shows a tree of caller-made rows as one column of widgets and rebuilds that column on every
 * change. setItems and each open or close call run rebuild(), which discards the old body widget
 * and walks the items depth first. It adds a line for each item and recurses only into the
 * children of open keys. lines_ keeps the lines in display order and rows_ maps each key to its
 * index. The first kEagerRows lines are built at once; the rest stay placeholders until
 * fillVisible, queued after show, move, resize and rebuild, builds the ones near the visible area.
 */
#include "components/controls/controlled_tree_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"

namespace oskro {

namespace {
constexpr int kIndent = 18;

// One row of the tree; a double click that its content leaves unhandled opens or closes it.
class TreeLine : public QWidget {
 public:
  using QWidget::QWidget;
  // Set only for rows that have children; without it, a double click gets QWidget's default
  // handling.
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onDoubleClick) {
      event->accept();
      onDoubleClick();
      return;
    }
    QWidget::mouseDoubleClickEvent(event);
  }
};
}  // namespace

ControlledTreeView::ControlledTreeView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

void ControlledTreeView::setItems(ControlledTreeItems items) {
  items_ = std::move(items);
  rebuild();
}

void ControlledTreeView::setExpanded(const void* key, bool expanded) {
  // Nothing is rebuilt and no signal goes out when the row is already in the requested state.
  if (expanded == expanded_.contains(key)) return;
  if (expanded)
    expanded_.insert(key);
  else
    expanded_.remove(key);
  rebuild();
  emit expansionChanged();
}

void ControlledTreeView::toggleExpand(const ControlledTreeItem& item) {
  if (item.children.empty()) return;
  setExpanded(keyOf(item), !isExpanded(keyOf(item)));
}

void ControlledTreeView::expandAll() {
  // Walks every level, including the children of closed rows, so the whole tree opens at once; it
  // rebuilds and signals even when every row was already open.
  const std::function<void(const ControlledTreeItems&)> open = [&](const ControlledTreeItems& items) {
    for (const auto& item : items) {
      if (item->children.empty()) continue;
      expanded_.insert(keyOf(*item));
      open(item->children);
    }
  };
  open(items_);
  rebuild();
  emit expansionChanged();
}

QWidget* ControlledTreeView::rowFor(const void* key) {
  const auto it = rows_.constFind(key);
  // A key with no line gives nullptr, whether it sits under a closed row or is not in the items at
  // all. When two items share a key, rows_ holds the later one.
  if (it == rows_.constEnd()) return nullptr;
  Line& line = lines_[*it];
  if (!line.built) build(line);
  return line.widget;
}

bool ControlledTreeView::isRowBuilt(const void* key) const {
  const auto it = rows_.constFind(key);
  return it != rows_.constEnd() && lines_[*it].built;
}

void ControlledTreeView::rebuild() {
  rows_.clear();
  lines_.clear();
  if (body_) {
    // The old body is taken out of the layout and hidden at once, then deleted on a later pass of
    // the event loop.
    layout()->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  addRows(column, items_, 0);
  column->addStretch(1);
  layout()->addWidget(body_);
  scheduleFill();
}

void ControlledTreeView::addRows(QVBoxLayout* column, const ControlledTreeItems& items, int depth) {
  for (const auto& item : items) {
    const void* key = keyOf(*item);
    auto* widget = new TreeLine(body_);
    if (!item->children.empty())
      widget->onDoubleClick = [this, key] {
        // Rebuilding deletes the row: do it once the click is over.
        QMetaObject::invokeMethod(this, [this, key] { setExpanded(key, !expanded_.contains(key)); }, Qt::QueuedConnection);
      };
    // Rows keep their height; the view scrolls instead of squeezing them.
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The index is taken before push_back, so it points at the line added next.
    rows_.insert(key, lines_.size());
    lines_.push_back({widget, item.get(), key, depth, false});
    // The count runs across all depths: the 33rd line in display order starts as a placeholder of
    // placeholderHeight_, whatever its level.
    if (lines_.size() <= static_cast<size_t>(kEagerRows))
      build(lines_.back());
    else
      widget->setFixedHeight(placeholderHeight_);
    column->addWidget(widget);
    // Children of closed rows get no lines at all, so they cost nothing until they are opened.
    if (expanded_.contains(key)) addRows(column, item->children, depth + 1);
  }
}

void ControlledTreeView::build(Line& entry) {
  entry.built = true;
  QWidget* line = entry.widget;
  const ControlledTreeItem* item = entry.item;
  const void* key = entry.key;
  auto* row = new QHBoxLayout(line);
  // Indentation grows with depth, so a row two levels down starts 36 px in.
  row->setContentsMargins(entry.depth * kIndent, 0, 0, 0);
  row->setSpacing(2);
  auto* arrow = new QToolButton(line);
  arrow->setAutoRaise(true);
  arrow->setFixedSize(20, 20);
  const bool open = expanded_.contains(key);
  if (item->children.empty()) {
    // Leaves keep a blank, disabled button of the same size, so their content lines up with rows
    // that have arrows.
    arrow->setEnabled(false);
    arrow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  } else {
    const ThemeColors colors = ThemeColors::current();
    arrow->setIcon(themedIcon(open ? Icon::chevronDown : Icon::chevronRight, colors.secondaryText));
    arrow->setToolTip(open ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    // open is captured at build time; every change rebuilds the rows, so the captured value stays
    // current.
    connect(arrow, &QToolButton::clicked, this, [this, key, open] {
      // Rebuilding deletes this button: do it once the click is over.
      QMetaObject::invokeMethod(this, [this, key, open] { setExpanded(key, !open); }, Qt::QueuedConnection);
    });
  }
  row->addWidget(arrow, 0, Qt::AlignVCenter);
  QWidget* content = item->makeRow ? item->makeRow(line) : new QWidget(line);
  row->addWidget(content, 1);
  // A row is as tall as its styled controls ask; the names wrap by width, which a scroll
  // area does not ask for: hold the height.
  line->ensurePolished();
  // A placeholder's setFixedHeight set both limits; clearing them lets the built row take its
  // content's height, with the size hint as its floor.
  line->setMinimumHeight(0);
  line->setMaximumHeight(QWIDGETSIZE_MAX);
  line->setMinimumHeight(line->sizeHint().height());
  // The first top-level row, once built, sets the height for later placeholders; lines already
  // added keep the old height.
  if (entry.depth == 0 && &entry == &lines_.front()) placeholderHeight_ = line->minimumHeight();
}

void ControlledTreeView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  scheduleFill();
}

void ControlledTreeView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  scheduleFill();
}

void ControlledTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scheduleFill();
}

void ControlledTreeView::scheduleFill() {
  // Many events collapse into one queued fill; a list of kEagerRows lines or fewer is already
  // fully built.
  if (fillQueued_ || lines_.size() <= static_cast<size_t>(kEagerRows)) return;
  fillQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fillQueued_ = false;
        fillVisible();
      },
      Qt::QueuedConnection);
}

void ControlledTreeView::fillVisible() {
  if (!isVisible() || !body_) return;
  // visibleRegion is in this widget's coordinates, while line geometry is relative to body_.
  const QRect seen = visibleRegion().boundingRect();
  if (seen.isEmpty()) return;
  // A quarter of a screen above and below what is seen, so that scrolling finds rows ready.
  const QRect wanted = seen.adjusted(0, -seen.height() / 4, 0, seen.height() / 4);
  // Line rectangles are shifted by body_'s position before they are compared with wanted; with 400
  // px visible, the band reaches 100 px past each edge.
  const QPoint offset = body_->pos();
  for (Line& line : lines_)
    if (!line.built && line.widget->geometry().translated(offset).intersects(wanted)) build(line);
}

}  // namespace oskro
