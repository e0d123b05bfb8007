/*
 * Places two child widgets on either side of a drag handle, according to the split node's ratio.
 * The handle reports hover and per-event drag distances along its axis to the view. The view
 * accumulates these distances, and at each relayout asks dockgeo::splitShare for the share and any
 * ratio to store. handleDragStart must run before the updates: it snapshots the share and extent
 * from the last layout, and the updates are measured against that snapshot.
 */
#include "docking/view/split_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "docking/view/dock_geometry.h"

namespace oskro {

SplitDragHandle::SplitDragHandle(bool horizontal, SplitView* view)
    : QWidget(view), horizontal_(horizontal), view_(view) {
  setCursor(horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
  setAttribute(Qt::WA_Hover);
  setObjectName(QStringLiteral("dockSplitHandle"));
}

void SplitDragHandle::enterEvent(QEnterEvent*) { view_->handleHover(true); }
void SplitDragHandle::leaveEvent(QEvent*) { view_->handleHover(false); }

void SplitDragHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  // Global positions are used because the handle itself moves as the view relays out, which would
  // shift local coordinates under the pointer.
  const QPointF p = event->globalPosition();
  last_ = horizontal_ ? p.x() : p.y();
  view_->handleDragStart();
}

void SplitDragHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF p = event->globalPosition();
  const double now = horizontal_ ? p.x() : p.y();
  // Distance since the previous event; the view sums these.
  const double distance = now - last_;
  last_ = now;
  view_->handleDragUpdate(distance);
}

void SplitDragHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  view_->handleDragEnd();
}

SplitView::SplitView(SplitNodePtr node, QWidget* parent) : QWidget(parent), node_(std::move(node)) {
  handle_ = new SplitDragHandle(node_->axis == SplitAxis::horizontal, this);
  setObjectName(QStringLiteral("dockSplit"));
}

void SplitView::setContent(SplitNodePtr node, QWidget* a, QWidget* b, const DockStyle& style) {
  node_ = std::move(node);
  // A repaint happens only when the style really changed.
  if (!(style == style_)) {
    style_ = style;
    update();
  }
  for (QWidget* child : {a, b}) {
    if (child && child->parentWidget() != this) {
      child->setParent(this);
    }
    if (child) child->show();
  }
  a_ = a;
  b_ = b;
  // Raised above both children so they never cover the handle.
  handle_->raise();
  relayout();
}

void SplitView::relayout() {
  if (!node_) return;
  // A build keeps the ratio within 0..1 and writes the kept value back.
  node_->ratio = dockgeo::keptRatio(node_->ratio);
  const auto share = dockgeo::splitShare(node_->ratio, dragging_, startShare_, accumulated_,
                                         startExtent_);
  if (share.storeRatio) node_->ratio = *share.storeRatio;
  // While dragging, the node's ratio is shown, which storeRatio may just have set; otherwise the
  // share that splitShare returns is shown.
  const double shown = dragging_ ? node_->ratio : share.share;
  const auto g = dockgeo::splitGeometry(node_->axis, shown, QSizeF(size()));
  // These values are the snapshot that handleDragStart takes.
  lastShare_ = shown;
  lastExtent_ = g.extent;
  // Rounded edges so that a, the handle and b tile the view without overlap.
  const bool horizontal = node_->axis == SplitAxis::horizontal;
  // Example: a handle edge at 120.6 gives s = 121. a covers 0 to 121, the handle covers
  // kSplitHandle pixels from there, and b takes the rest, clamped at 0.
  const int s = static_cast<int>(std::lround(horizontal ? g.handle.left() : g.handle.top()));
  const int h = static_cast<int>(dockgeo::kSplitHandle);
  if (horizontal) {
    if (a_) a_->setGeometry(0, 0, s, height());
    handleRect_ = QRect(s, 0, h, height());
    if (b_) b_->setGeometry(s + h, 0, std::max(0, width() - s - h), height());
  } else {
    if (a_) a_->setGeometry(0, 0, width(), s);
    handleRect_ = QRect(0, s, width(), h);
    if (b_) b_->setGeometry(0, s + h, width(), std::max(0, height() - s - h));
  }
  // A repaint happens only when the handle rectangle moved or resized.
  if (handle_->geometry() != handleRect_) {
    handle_->setGeometry(handleRect_);
    update();
  }
}

// Repeated identical reports do nothing; a change repaints the handle highlight.
void SplitView::handleHover(bool value) {
  if (value == hovered_) return;
  hovered_ = value;
  relayout();
  update();
}

void SplitView::handleDragStart() {
  dragging_ = true;
  accumulated_ = 0;
  // The snapshot is taken before accumulated_ is used by the relayout that follows.
  startShare_ = lastShare_;
  startExtent_ = lastExtent_;
  relayout();
  update();
}

void SplitView::handleDragUpdate(double distance) {
  accumulated_ += distance;
  relayout();
}

void SplitView::handleDragEnd() {
  // The accumulated distance is cleared, so the next drag starts from zero.
  dragging_ = false;
  accumulated_ = 0;
  relayout();
  update();
}

void SplitView::resizeEvent(QResizeEvent*) { relayout(); }

void SplitView::paintEvent(QPaintEvent*) {
  // The handle is painted only while it is hovered or dragged.
  if (!hovered_ && !dragging_) return;
  QPainter p(this);
  QColor c = style_.accentStrong;
  // setAlphaF replaces accentStrong's alpha: 1.0 while hovered and 0.6 while dragging.
  c.setAlphaF(dragging_ ? 0.6f : 1.0f);
  p.fillRect(handleRect_, c);
}

}  // namespace oskro
