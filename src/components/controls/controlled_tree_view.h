#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace oskro {

// One row of a ControlledTreeView: what it shows and the rows below it. Callers may make the
// items afresh on every build; the view keeps which rows are open by their key.
struct ControlledTreeItem {
  const void* key = nullptr;  // identity of the row for its open state
  std::function<QWidget*(QWidget* parent)> makeRow;
  std::vector<std::shared_ptr<ControlledTreeItem>> children;
};
using ControlledTreeItems = std::vector<std::shared_ptr<ControlledTreeItem>>;

// The caller's rows under each other, each with an arrow that opens and closes its children;
// a double click on a row does the same. The open rows stay open when new items of the same
// keys come. A long list builds its first rows at once and the others when they scroll into
// view (until then a row is an empty line of the first row's height).
class ControlledTreeView : public QWidget {
  Q_OBJECT
 public:
  // Rows built at once, enough to fill a tall window.
  static constexpr int kEagerRows = 32;

  explicit ControlledTreeView(QWidget* parent = nullptr);

  void setItems(ControlledTreeItems items);
  const ControlledTreeItems& items() const { return items_; }
  bool isExpanded(const void* key) const { return expanded_.contains(key); }
  void setExpanded(const void* key, bool expanded);
  // Opens a closed row and closes an open one; a row without rows below it stays as it is.
  void toggleExpand(const ControlledTreeItem& item);
  const QSet<const void*>& expandedKeys() const { return expanded_; }
  void setExpandedKeys(QSet<const void*> keys) { expanded_ = std::move(keys); }
  // Opens every row that has rows below it.
  void expandAll();
  static const void* keyOf(const ControlledTreeItem& item) { return item.key; }
  // The row widget of the item with that key while it is listed, built now if it was not.
  QWidget* rowFor(const void* key);
  // Whether the row of that key has been built.
  bool isRowBuilt(const void* key) const;

 signals:
  void expansionChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Line {
    QWidget* widget = nullptr;
    const ControlledTreeItem* item = nullptr;
    const void* key = nullptr;
    int depth = 0;
    bool built = false;
  };

  void rebuild();
  void addRows(QVBoxLayout* column, const ControlledTreeItems& items, int depth);
  void build(Line& line);
  void scheduleFill();
  // Builds the rows in and near the visible part.
  void fillVisible();

  ControlledTreeItems items_;
  QSet<const void*> expanded_;
  QWidget* body_ = nullptr;
  std::vector<Line> lines_;
  QHash<const void*, size_t> rows_;
  int placeholderHeight_ = 32;
  bool fillQueued_ = false;
};

}  // namespace oskro
