#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QWidget>
#include <QAbstractButton>
#include <functional>
#include <memory>
#include <vector>

#include "components/controls/controlled_tree_view.h"
#include "core/storage/database_models.h"


namespace oskro {

class DeviceParameter;
class IODevice;
class IODeviceModel;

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
  static std::shared_ptr<ControlledTreeItem> build(QColor backgroundColor, int index, IODeviceModel* model,
                                                  OnRename onRename, DeviceParameter* parameter,
                                                  QList<ConnectorPin> pins, Options options = {});

 private:
  static std::shared_ptr<ControlledTreeItem> buildItem(QColor backgroundColor, int index, IODeviceModel* model,
                                                      const OnRename& onRename, DeviceParameter* parameter,
                                                      const QList<ConnectorPin>& pins, const Options& options,
                                                      bool enabled);
};

// The fill of a row at `index`: `color` at even positions, clear at odd ones.
QColor alternatingRowFill(const QColor& color, int index);
// The look's neutral fill of tree rows: its text colour at 5 %.
QColor neutralRowFill();

}  // namespace oskro
