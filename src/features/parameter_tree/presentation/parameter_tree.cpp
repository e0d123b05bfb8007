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
constexpr int kIndent = 18;
const QColor kDeleteRest(0xA8, 0x00, 0x00);
const QColor kToolkitRed(0xE8, 0x11, 0x23);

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
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  const QColor ink = (hovered_ || isDown()) ? QColor(Qt::white) : QColor(0xD6, 0xD6, 0xD6);
  const QRectF box((width() - 10) / 2.0, (height() - 10) / 2.0, 10, 10);
  paintIcon(p, Icon::trash, box, ink);
}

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

ParameterTreeView::ParameterTreeView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

void ParameterTreeView::setItems(ParameterTreeItems items) {
  items_ = std::move(items);
  rebuild();
}

void ParameterTreeView::setExpanded(const void* key, bool expanded) {
  if (expanded == expanded_.contains(key)) return;
  if (expanded)
    expanded_.insert(key);
  else
    expanded_.remove(key);
  rebuild();
  emit expansionChanged();
}

void ParameterTreeView::expandAll() {
  const std::function<void(const ParameterTreeItems&)> open = [&](const ParameterTreeItems& items) {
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

QWidget* ParameterTreeView::rowFor(const void* key) {
  const auto it = rows_.constFind(key);
  if (it == rows_.constEnd()) return nullptr;
  Line& line = lines_[*it];
  if (!line.built) build(line);
  return line.widget;
}

bool ParameterTreeView::isRowBuilt(const void* key) const {
  const auto it = rows_.constFind(key);
  return it != rows_.constEnd() && lines_[*it].built;
}

void ParameterTreeView::rebuild() {
  rows_.clear();
  lines_.clear();
  if (body_) {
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

void ParameterTreeView::addRows(QVBoxLayout* column, const ParameterTreeItems& items, int depth) {
  for (const auto& item : items) {
    const void* key = keyOf(*item);
    auto* widget = new QWidget(body_);
    // Rows keep their height; the view scrolls instead of squeezing them.
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows_.insert(key, lines_.size());
    lines_.push_back({widget, item.get(), key, depth, false});
    if (lines_.size() <= static_cast<size_t>(kEagerRows))
      build(lines_.back());
    else
      widget->setFixedHeight(placeholderHeight_);
    column->addWidget(widget);
    if (expanded_.contains(key)) addRows(column, item->children, depth + 1);
  }
}

void ParameterTreeView::build(Line& entry) {
  entry.built = true;
  QWidget* line = entry.widget;
  const ParameterTreeItem* item = entry.item;
  const void* key = entry.key;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(entry.depth * kIndent, 0, 0, 0);
  row->setSpacing(2);
  auto* arrow = new QToolButton(line);
  arrow->setAutoRaise(true);
  arrow->setFixedSize(20, 20);
  const bool open = expanded_.contains(key);
  if (item->children.empty()) {
    arrow->setEnabled(false);
    arrow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  } else {
    const ThemeColors colors = ThemeColors::current();
    arrow->setIcon(themedIcon(open ? Icon::chevronDown : Icon::chevronRight, colors.secondaryText));
    arrow->setToolTip(open ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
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
  line->setMinimumHeight(0);
  line->setMaximumHeight(QWIDGETSIZE_MAX);
  line->setMinimumHeight(line->sizeHint().height());
  if (entry.depth == 0 && &entry == &lines_.front()) placeholderHeight_ = line->minimumHeight();
}

void ParameterTreeView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  scheduleFill();
}

void ParameterTreeView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  scheduleFill();
}

void ParameterTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scheduleFill();
}

void ParameterTreeView::scheduleFill() {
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

void ParameterTreeView::fillVisible() {
  if (!isVisible() || !body_) return;
  const QRect seen = visibleRegion().boundingRect();
  if (seen.isEmpty()) return;
  // A quarter of a screen above and below what is seen, so that scrolling finds rows ready.
  const QRect wanted = seen.adjusted(0, -seen.height() / 4, 0, seen.height() / 4);
  const QPoint offset = body_->pos();
  for (Line& line : lines_)
    if (!line.built && line.widget->geometry().translated(offset).intersects(wanted)) build(line);
}

// ---------------------------------------------------------------------------------------

std::shared_ptr<ParameterTreeItem> ParameterTreeItemBuilder::build(QColor backgroundColor, int index,
                                                                   IODeviceModel* model, OnRename onRename,
                                                                   DeviceParameter* parameter,
                                                                   QList<ConnectorPin> pins, Options options) {
  return buildItem(backgroundColor, index, model, onRename, parameter, pins, options, true);
}

std::shared_ptr<ParameterTreeItem> ParameterTreeItemBuilder::buildItem(QColor backgroundColor, int index,
                                                                       IODeviceModel* model, const OnRename& onRename,
                                                                       DeviceParameter* parameter,
                                                                       const QList<ConnectorPin>& pins,
                                                                       const Options& options, bool enabled) {
  auto item = std::make_shared<ParameterTreeItem>();
  item->parameter = parameter;
  enabled = enabled && parameterHints(parameter).editable;
  const bool topLevel = options.isTopLevel;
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
    const auto nameEditor = [&]() -> QWidget* {
      return new EditableDeviceName(device ? device->itemName() : QString(),
                                    [onRename, device](const QString& text) {
                                      if (onRename && device) onRename(device, text);
                                    },
                                    frame);
    };
    QWidget* control = nullptr;
    const bool isRoot = device && device->deviceParameter() == parameter;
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
      row->addStretch(2);
    }
    if (topLevel && device && device->getDataloggerId() >= 0)
      row->addWidget(new LiveValueBadge(device->getDataloggerId(), nullptr, frame), 0, Qt::AlignVCenter);
    if (topLevel && options.removable) {
      auto* remove = new CircleDeleteButton(frame);
      QObject::connect(remove, &QAbstractButton::clicked, frame, [onRemove = options.onRemove, parameter] {
        if (onRemove) onRemove(parameter);
      });
      row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return frame;
  };
  Options childOptions{.isTopLevel = false, .onRemove = options.onRemove, .removable = options.removable};
  for (int i = 0; i < parameter->childCount(); ++i)
    item->children.push_back(
        buildItem(backgroundColor, i, model, onRename, parameter->child(i), pins, childOptions, enabled));
  return item;
}

}  // namespace oskro
