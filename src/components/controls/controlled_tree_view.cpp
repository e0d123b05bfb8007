#include "components/controls/controlled_tree_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "components/theme/theme_colors.h"

namespace oskro {

namespace {

constexpr int kLoadingRole = Qt::UserRole + 1;

// Draws a 12-pixel progress ring after the text of an item that is loading its children.
class TreeItemDelegate : public QStyledItemDelegate {
 public:
  explicit TreeItemDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, view, [this] {
      angle_ = (angle_ + 30) % 360;
      view_->viewport()->update();
    });
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 30));
    return size;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    if (!index.data(kLoadingRole).toBool()) return;
    if (!timer_.isActive()) const_cast<QTimer&>(timer_).start();
    const QFontMetrics metrics(option.font);
    const int x = option.rect.left() + 8 + metrics.horizontalAdvance(index.data().toString()) + 8;
    const QRectF ring(x, option.rect.center().y() - 6, 12, 12);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(ThemeColors::current().accentBrush, 1.5, Qt::SolidLine, Qt::RoundCap));
    p->drawArc(ring.adjusted(1, 1, -1, -1), (90 - angle_) * 16, -100 * 16);
    p->restore();
  }

 private:
  QTreeView* view_;
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace

TreeController::TreeController(std::shared_ptr<ControlledTreeItems> items, QObject* parent)
    : QAbstractItemModel(parent), items_(std::move(items)) {
  if (!items_) items_ = std::make_shared<ControlledTreeItems>();
  indexParents(*items_, nullptr);
}

void TreeController::indexParents(const ControlledTreeItems& list, ControlledTreeItem* parent) {
  for (const auto& item : list) {
    parents_.insert(item.get(), parent);
    indexParents(item->children, item.get());
  }
}

void TreeController::refresh() {
  beginResetModel();
  parents_.clear();
  indexParents(*items_, nullptr);
  endResetModel();
}

const ControlledTreeItems& TreeController::childrenOf(const ControlledTreeItem* item) const {
  return item ? item->children : *items_;
}

ControlledTreeItem* TreeController::itemAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<ControlledTreeItem*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeController::indexOf(const ControlledTreeItem* item) const {
  if (!item || !parents_.contains(item)) return {};
  const ControlledTreeItem* parent = parents_.value(item);
  const auto& siblings = childrenOf(parent);
  for (std::size_t row = 0; row < siblings.size(); ++row)
    if (siblings[row].get() == item) return createIndex(static_cast<int>(row), 0, const_cast<ControlledTreeItem*>(item));
  return {};
}

void TreeController::expand(ControlledTreeItem* item) {
  if (item) item->expanded = true;
}

void TreeController::collapse(ControlledTreeItem* item) {
  if (item) item->expanded = false;
}

QModelIndex TreeController::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto& list = childrenOf(itemAt(parent));
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, 0, list[static_cast<std::size_t>(row)].get());
}

QModelIndex TreeController::parent(const QModelIndex& child) const {
  const ControlledTreeItem* item = itemAt(child);
  if (!item) return {};
  return indexOf(parents_.value(item));
}

int TreeController::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(childrenOf(itemAt(parent)).size());
}

QVariant TreeController::data(const QModelIndex& index, int role) const {
  const ControlledTreeItem* item = itemAt(index);
  if (!item) return {};
  if (role == Qt::DisplayRole) return item->text;
  if (role == kLoadingRole) return item->loading;
  return {};
}

ControlledTreeView::ControlledTreeView(std::shared_ptr<ControlledTreeItems> items, QWidget* parent)
    : QWidget(parent), view_(new QTreeView(this)) {
  setObjectName("controlledTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setHeaderHidden(true);
  view_->setExpandsOnDoubleClick(false);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setUniformRowHeights(true);
  view_->setItemDelegate(new TreeItemDelegate(view_));
  connect(view_, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { toggleExpand(controller_->itemAt(index)); });
  connect(view_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    if (ControlledTreeItem* item = controller_->itemAt(index); item && item->onPressed) item->onPressed();
  });
  // The branch arrows expand and collapse through the controller too.
  connect(view_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (!syncing_) controller_->expand(controller_->itemAt(index));
  });
  connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (!syncing_) controller_->collapse(controller_->itemAt(index));
  });
  setItems(std::move(items));
}

void ControlledTreeView::setItems(std::shared_ptr<ControlledTreeItems> items) {
  if (controller_ && items == items_) {
    rebuild();
    return;
  }
  items_ = std::move(items);
  auto* old = controller_;
  controller_ = new TreeController(items_, this);
  view_->setModel(controller_);
  if (old) old->deleteLater();
  rebuild();
}

void ControlledTreeView::toggleExpand(ControlledTreeItem* item) {
  if (!item || item->children.empty()) return;
  if (item->expanded)
    controller_->collapse(item);
  else
    controller_->expand(item);
  rebuild();
}

void ControlledTreeView::rebuild() {
  controller_->refresh();
  syncing_ = true;
  syncExpansion(*controller_->items());
  syncing_ = false;
}

void ControlledTreeView::syncExpansion(const ControlledTreeItems& list) {
  for (const auto& item : list) {
    const QModelIndex index = controller_->indexOf(item.get());
    view_->setExpanded(index, item->expanded);
    if (item->selected) view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    syncExpansion(item->children);
  }
}

}  // namespace oskro
