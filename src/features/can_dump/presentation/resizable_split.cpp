/*
 * Lays out two child panes side by side with a draggable divider between them. The static
 * geometryFor turns a width and the stored ratio into pane widths, and arrange applies that on
 * every resize, collapse change and drag step. ratioAfterDrag turns a drag distance into a new
 * ratio, which the divider's event filter stores before rearranging. Pane widths are always
 * recomputed from ratio_ rather than kept.
 */
#include "features/can_dump/presentation/resizable_split.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace oskro {

namespace {

// The divider: a thin grey pill centred in its width, the resize cursor over it.
class SplitDivider : public QWidget {
 public:
  explicit SplitDivider(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    setObjectName(QStringLiteral("splitDivider"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80, 0xA0));
    // A 2-pixel pill inset 6 pixels at top and bottom; e.g. width 8, height 100 gives x 3, y 6,
    // height 88, and heights under 12 give an empty pill rather than a negative one.
    const QRectF pill((width() - 2) / 2.0, 6, 2, std::max(0, height() - 12));
    p.drawRoundedRect(pill, 1, 1);
  }
};

int clampLeft(int value, int available, int minLeft, int minRight) {
  // The upper bound never drops below minLeft, so std::clamp always gets lo <= hi; when space is
  // short, minLeft wins over minRight.
  return std::clamp(value, minLeft, std::max(available - minRight, minLeft));
}

}  // namespace

ResizableSplit::ResizableSplit(QWidget* left, QWidget* right, double initialRatio, int minLeft, int minRight,
                               int dividerWidth, QWidget* parent)
    : QWidget(parent),
      left_(left),
      right_(right),
      divider_(new SplitDivider(this)),
      ratio_(std::clamp(initialRatio, 0.0, 1.0)),
      minLeft_(minLeft),
      minRight_(minRight),
      dividerWidth_(dividerWidth) {
  // The panes are reparented into the split, and the divider's events go through this widget's
  // eventFilter so dragging is handled here.
  left_->setParent(this);
  right_->setParent(this);
  divider_->installEventFilter(this);
}

SplitGeometry ResizableSplit::geometryFor(int width, double ratio, int minLeft, int minRight, int dividerWidth) {
  SplitGeometry g;
  if (width <= 0) return g;
  g.visible = true;
  const int available = std::max(width - dividerWidth, 0);
  // Both minimums do not fit: the right pane alone takes the whole width, the divider's share
  // included.
  if (available < minLeft + minRight) {
    g.right = width;
    return g;
  }
  g.leftShown = true;
  // E.g. width 500, divider 6, minLeft 100, minRight 200, ratio 0.5: available 494, left
  // clamp(247, 100, 294) = 247, right 247.
  g.left = clampLeft(int(ratio * available), available, minLeft, minRight);
  g.right = available - g.left;
  return g;
}

double ResizableSplit::ratioAfterDrag(int width, int left, int dx, int minLeft, int minRight, int dividerWidth) {
  const int available = std::max(width - dividerWidth, 0);
  // No space leaves ratio 0 instead of dividing by zero.
  if (available <= 0) return 0;
  const int next = clampLeft(left + dx, available, minLeft, minRight);
  // E.g. width 500, divider 6, left 247, dx 100: next clamps 347 down to 294, so the ratio is
  // 294/494, about 0.595.
  return std::clamp(double(next) / available, 0.0, 1.0);
}

void ResizableSplit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void ResizableSplit::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  arrange();
}

void ResizableSplit::arrange() {
  SplitGeometry g = geometryFor(width(), ratio_, minLeft_, minRight_, dividerWidth_);
  // Collapsing leaves ratio_ untouched, so expanding again restores the earlier split.
  if (collapsed_ && g.visible) g = SplitGeometry{true, false, 0, width()};
  left_->setVisible(g.visible && g.leftShown);
  divider_->setVisible(g.visible && g.leftShown);
  right_->setVisible(g.visible);
  if (!g.visible) return;
  if (!g.leftShown) {
    right_->setGeometry(0, 0, width(), height());
    return;
  }
  left_->setGeometry(0, 0, g.left, height());
  divider_->setGeometry(g.left, 0, dividerWidth_, height());
  right_->setGeometry(g.left + dividerWidth_, 0, g.right, height());
}

bool ResizableSplit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != divider_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    // Any button press is consumed, but only the left button starts a drag.
    dragging_ = e->button() == Qt::LeftButton;
    // Global coordinates keep dx stable while the divider moves under the pointer; the start width
    // is the pane's real width.
    dragStartX_ = int(e->globalPosition().x());
    dragStartLeft_ = left_->width();
    return true;
  }
  if (event->type() == QEvent::MouseMove && dragging_) {
    auto* e = static_cast<QMouseEvent*>(event);
    const int dx = int(e->globalPosition().x()) - dragStartX_;
    ratio_ = ratioAfterDrag(width(), dragStartLeft_, dx, minLeft_, minRight_, dividerWidth_);
    arrange();
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    dragging_ = false;
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace oskro
