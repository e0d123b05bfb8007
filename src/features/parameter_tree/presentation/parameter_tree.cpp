/*
 * Builds the rows of the device-settings tree. Each ControlledTreeItem carries a makeRow factory
 * that, when called, lays out a filled RowFrame holding the setting's name and a control chosen
 * from the node's place and kind. Top-level rows can also get a live-value badge and a
 * CircleDeleteButton. ParameterTreeItemBuilder::build starts the recursion with editing allowed,
 * and buildItem walks the children depth-first, passing the enabled state down so that a
 * non-editable node greys out its whole subtree. The row widgets are made only when makeRow runs,
 * so each call makes a fresh set under the given parent.
 */
#include "features/parameter_tree/presentation/parameter_tree.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/parameter_tree/presentation/editable_device_name.h"
#include "features/parameter_tree/presentation/live_value_badge.h"
#include "features/parameter_tree/presentation/parameter_editor.h"
#include "model/device_parameter.h"
#include "model/io_device.h"
#include "model/parameter_hints.h"

namespace oskro {

namespace {
const QColor kDeleteRest(0xA8, 0x00, 0x00);
const QColor kToolkitRed(0xE8, 0x11, 0x23);

// Paints its whole rectangle in one fill behind the row's widgets; a fully transparent fill paints
// nothing, which is what odd rows get from alternatingRowFill.
class RowFrame : public QWidget {
 public:
  RowFrame(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (fill_.alpha() == 0) return;
    QPainter p(this);
    p.fillRect(rect(), fill_);
  }

 private:
  QColor fill_;
};
}  // namespace

// The index is the position among siblings, so numbering restarts at 0 below each parent: rows 0
// and 2 get the colour, row 1 stays clear.
QColor alternatingRowFill(const QColor& color, int index) { return index % 2 == 0 ? color : QColor(Qt::transparent); }

QColor neutralRowFill() {
  QColor c = ThemeColors::current().text;
  c.setAlphaF(0.05f);
  return c;
}

// ---------------------------------------------------------------------------------------

CircleDeleteButton::CircleDeleteButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(25, 25);
  setToolTip(QStringLiteral("Delete"));
}

// Pressed wins over hovered: the toolkit red at 80 % while down, at 90 % under the pointer, else
// the resting red.
QColor CircleDeleteButton::fillColor() const {
  if (isDown()) {
    QColor c = kToolkitRed;
    c.setAlphaF(0.8f);
    return c;
  }
  if (hovered_) {
    QColor c = kToolkitRed;
    c.setAlphaF(0.9f);
    return c;
  }
  return kDeleteRest;
}

void CircleDeleteButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColor());
  // The half-pixel inset keeps the antialiased edge of the circle inside the widget's rectangle.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  const QColor ink = (hovered_ || isDown()) ? QColor(Qt::white) : QColor(0xD6, 0xD6, 0xD6);
  // A 10 x 10 icon box centred in the button; at 25 x 25 its corner sits at 7.5, 7.5.
  const QRectF box((width() - 10) / 2.0, (height() - 10) / 2.0, 10, 10);
  paintIcon(p, Icon::trash, box, ink);
}

// The hover flag only drives painting, so each change asks for a repaint.
void CircleDeleteButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CircleDeleteButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------

std::shared_ptr<ControlledTreeItem> ParameterTreeItemBuilder::build(QColor backgroundColor, int index,
                                                                   IODeviceModel* model, OnRename onRename,
                                                                   DeviceParameter* parameter,
                                                                   QList<ConnectorPin> pins, Options options) {
  return buildItem(backgroundColor, index, model, onRename, parameter, pins, options, true);
}

std::shared_ptr<ControlledTreeItem> ParameterTreeItemBuilder::buildItem(QColor backgroundColor, int index,
                                                                       IODeviceModel* model, const OnRename& onRename,
                                                                       DeviceParameter* parameter,
                                                                       const QList<ConnectorPin>& pins,
                                                                       const Options& options, bool enabled) {
  auto item = std::make_shared<ControlledTreeItem>();
  item->key = parameter;
  // A child is enabled only when every ancestor is and its own hints allow editing, since the flag
  // handed to a child is this combined value.
  enabled = enabled && parameterHints(parameter).editable;
  const bool topLevel = options.isTopLevel;
  // The lambda copies what it needs, so the row can be built after this call has returned; the
  // item keeps only the factory, its children and the parameter as its key.
  item->makeRow = [=](QWidget* parent) -> QWidget* {
    auto* frame = new RowFrame(alternatingRowFill(backgroundColor, index), parent);
    auto* row = new QHBoxLayout(frame);
    // A little air above and below, so that the boxes of neighbouring rows do not touch.
    row->setContentsMargins(0, 2, 4, 2);
    row->setSpacing(6);
    auto* name = new ElidedLabel(parameter->name(), 1, frame);
    name->setContentsMargins(6, 4, 6, 4);
    name->setObjectName(QStringLiteral("parameterName"));
    row->addWidget(name, 1, Qt::AlignVCenter);

    IODevice* device = parameter->device();
    // Used only inside this call, so capturing by reference is enough; the rename callback it
    // makes holds its own copies of onRename and the device.
    const auto nameEditor = [&]() -> QWidget* {
      return new EditableDeviceName(device ? device->itemName() : QString(),
                                    [onRename, device](const QString& text) {
                                      if (onRename && device) onRename(device, text);
                                    },
                                    frame);
    };
    QWidget* control = nullptr;
    const bool isRoot = device && device->deviceParameter() == parameter;
    // Below the top level a device's root node shows its name editor; at the top level only input
    // groups do. Other nodes go on to the group and editor cases.
    if ((!topLevel && isRoot) || (topLevel && device && device->isInputGroup())) {
      control = nameEditor();
    } else if (parameter->childCount() > 0 && parameter->parameterType() == ParameterKind::nothing) {
      bool leafChild = false;
      for (const auto& child : parameter->children()) leafChild = leafChild || child->childCount() == 0;
      if (leafChild && topLevel) control = nameEditor();
    } else {
      control = new ParameterEditor(parameter, model, pins, frame);
    }
    if (control) {
      control->setEnabled(enabled);
      row->addWidget(control, 2);
    } else {
      // The stretch takes the control's share (2), so names stay aligned with rows that have a
      // control.
      row->addStretch(2);
    }
    // A negative datalogger id means the row gets no badge.
    if (topLevel && device && device->getDataloggerId() >= 0)
      row->addWidget(new LiveValueBadge(device->getDataloggerId(), nullptr, frame), 0, Qt::AlignVCenter);
    if (topLevel && options.removable) {
      auto* remove = new CircleDeleteButton(frame);
      // The frame is the connection's context, so the handler lives and dies with the row's
      // widgets.
      QObject::connect(remove, &QAbstractButton::clicked, frame, [onRemove = options.onRemove, parameter] {
        if (onRemove) onRemove(parameter);
      });
      row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return frame;
  };
  // Children never count as top level, so badges and delete buttons appear only on rows built
  // directly by build.
  Options childOptions{.isTopLevel = false, .onRemove = options.onRemove, .removable = options.removable};
  for (int i = 0; i < parameter->childCount(); ++i)
    item->children.push_back(
        buildItem(backgroundColor, i, model, onRename, parameter->child(i), pins, childOptions, enabled));
  return item;
}

}  // namespace oskro
