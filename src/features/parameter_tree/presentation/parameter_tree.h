#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QWidget>
#include <QAbstractButton>
#include <functional>
#include <memory>
#include <vector>

#include "core/storage/database_models.h"

class QVBoxLayout;

namespace oskro {

class DeviceParameter;
class IODevice;
class IODeviceModel;

// One row of a parameter tree: what it shows and the rows below it. Items are made
// afresh on every build; the view keeps which rows are open by their key.
struct ParameterTreeItem {
  DeviceParameter* parameter = nullptr;  // the item's value; null for a group row
  const void* key = nullptr;             // identity of the row for its open state
  std::function<QWidget*(QWidget* parent)> makeRow;
  std::vector<std::shared_ptr<ParameterTreeItem>> children;
};
using ParameterTreeItems = std::vector<std::shared_ptr<ParameterTreeItem>>;

// The round delete button of device and group rows: 25 x 25, dark red at rest, the
// toolkit's red under the pointer and while pressed, with a light delete icon.
class CircleDeleteButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CircleDeleteButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {25, 25}; }
  QColor fillColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

// The rows of parameter tree items under each other, each with an arrow that opens and
// closes its children. The open rows stay open when new items of the same keys come.
// A long list builds its first rows at once and the others when they scroll into view
// (until then a row is an empty line of the first row's height).
class ParameterTreeView : public QWidget {
  Q_OBJECT
 public:
  // Rows built at once, enough to fill a tall window.
  static constexpr int kEagerRows = 32;

  explicit ParameterTreeView(QWidget* parent = nullptr);

  void setItems(ParameterTreeItems items);
  const ParameterTreeItems& items() const { return items_; }
  bool isExpanded(const void* key) const { return expanded_.contains(key); }
  void setExpanded(const void* key, bool expanded);
  const QSet<const void*>& expandedKeys() const { return expanded_; }
  void setExpandedKeys(QSet<const void*> keys) { expanded_ = std::move(keys); }
  // Opens every row that has rows below it.
  void expandAll();
  // The key a row's open state is kept by: the item's own, else its parameter.
  static const void* keyOf(const ParameterTreeItem& item) { return item.key ? item.key : item.parameter; }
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
    const ParameterTreeItem* item = nullptr;
    const void* key = nullptr;
    int depth = 0;
    bool built = false;
  };

  void rebuild();
  void addRows(QVBoxLayout* column, const ParameterTreeItems& items, int depth);
  void build(Line& line);
  void scheduleFill();
  // Builds the rows in and near the visible part.
  void fillVisible();

  ParameterTreeItems items_;
  QSet<const void*> expanded_;
  QWidget* body_ = nullptr;
  std::vector<Line> lines_;
  QHash<const void*, size_t> rows_;
  int placeholderHeight_ = 32;
  bool fillQueued_ = false;
};

// How an item of a device setting is built: a device's own row in a list of devices
// (top-level, with its delete button when removable) or a row below one.
struct ParameterTreeItemOptions {
  bool isTopLevel = false;
  std::function<void(DeviceParameter* parameter)> onRemove;
  bool removable = true;
};

// Builds the tree items of device settings.
class ParameterTreeItemBuilder {
 public:
  using OnRename = std::function<void(IODevice* device, const QString& name)>;
  using OnRemove = std::function<void(DeviceParameter* parameter)>;
  using Options = ParameterTreeItemOptions;

  // The item of `parameter` and, below it, the items of its children (by their
  // position, never top-level). Even rows are filled with backgroundColor, odd ones
  // are clear. A setting the kind does not store is shown greyed out with its subtree.
  static std::shared_ptr<ParameterTreeItem> build(QColor backgroundColor, int index, IODeviceModel* model,
                                                  OnRename onRename, DeviceParameter* parameter,
                                                  QList<ConnectorPin> pins, Options options = {});

 private:
  static std::shared_ptr<ParameterTreeItem> buildItem(QColor backgroundColor, int index, IODeviceModel* model,
                                                      const OnRename& onRename, DeviceParameter* parameter,
                                                      const QList<ConnectorPin>& pins, const Options& options,
                                                      bool enabled);
};

// The fill of a row at `index`: `color` at even positions, clear at odd ones.
QColor alternatingRowFill(const QColor& color, int index);
// The look's neutral fill of tree rows: its text colour at 5 %.
QColor neutralRowFill();

}  // namespace oskro
