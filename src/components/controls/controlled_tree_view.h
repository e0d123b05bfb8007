#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTreeView;

namespace oskro {

// One item of a ControlledTreeView. The caller owns the items; the expanded and selected
// flags live in them, so they survive a rebuild of the view.
struct ControlledTreeItem {
  QString text;
  std::vector<std::shared_ptr<ControlledTreeItem>> children;
  bool expanded = false;
  bool selected = false;
  bool loading = false;  // its children are being loaded
  std::function<void()> onPressed;
};
using ControlledTreeItems = std::vector<std::shared_ptr<ControlledTreeItem>>;

// The tree controller: a model over one list of items.
class TreeController : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TreeController(std::shared_ptr<ControlledTreeItems> items, QObject* parent = nullptr);

  const std::shared_ptr<ControlledTreeItems>& items() const { return items_; }
  ControlledTreeItem* itemAt(const QModelIndex& index) const;
  QModelIndex indexOf(const ControlledTreeItem* item) const;
  void expand(ControlledTreeItem* item);
  void collapse(ControlledTreeItem* item);
  // Re-reads the items (their children may have changed).
  void refresh();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void indexParents(const ControlledTreeItems& list, ControlledTreeItem* parent);
  const ControlledTreeItems& childrenOf(const ControlledTreeItem* item) const;

  std::shared_ptr<ControlledTreeItems> items_;
  QHash<const ControlledTreeItem*, ControlledTreeItem*> parents_;
};

// A tree of the caller's items, expanded and collapsed by double click. A click runs what
// the item carries; one item at a time is selected.
class ControlledTreeView : public QWidget {
  Q_OBJECT
 public:
  explicit ControlledTreeView(std::shared_ptr<ControlledTreeItems> items, QWidget* parent = nullptr);

  // A different list object gets a new controller; the same object keeps it.
  void setItems(std::shared_ptr<ControlledTreeItems> items);
  TreeController* controller() const { return controller_; }
  QTreeView* view() const { return view_; }

  void toggleExpand(ControlledTreeItem* item);
  // Shows the items' flags again.
  void rebuild();

 private:
  void syncExpansion(const ControlledTreeItems& list);

  std::shared_ptr<ControlledTreeItems> items_;
  TreeController* controller_ = nullptr;
  QTreeView* view_;
  bool syncing_ = false;
};

}  // namespace oskro
