#pragma once

#include <QPointer>
#include <QWidget>

#include "docking/model/dock_node.h"
#include "docking/view/dock_style.h"

namespace oskro {

class SplitView;

// The gap between a split's children: takes the drag along the split's axis and shows
// the resize cursor. It paints nothing; the split view paints the highlight beneath it.
class SplitDragHandle : public QWidget {
  Q_OBJECT
 public:
  SplitDragHandle(bool horizontal, SplitView* view);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool horizontal_;
  SplitView* view_;
  bool pressed_ = false;
  double last_ = 0;
};

// Shows one split node: child a and child b side by side (horizontal) or one above the
// other (vertical) with an 8-pixel handle between them. Dragging the handle changes the
// node's ratio in place; nobody is told.
class SplitView : public QWidget {
  Q_OBJECT
 public:
  SplitView(SplitNodePtr node, QWidget* parent = nullptr);

  // Takes the node, its children's views (reparented here) and the style, and lays out.
  void setContent(SplitNodePtr node, QWidget* a, QWidget* b, const DockStyle& style);
  const SplitNodePtr& node() const { return node_; }
  QWidget* childA() const { return a_; }
  QWidget* childB() const { return b_; }
  SplitDragHandle* handle() const { return handle_; }
  bool isDragging() const { return dragging_; }
  bool isHovered() const { return hovered_; }

  // Called by the handle.
  void handleHover(bool value);
  void handleDragStart();
  void handleDragUpdate(double distance);
  void handleDragEnd();

  // Lays the children out for the current size (a build of the split).
  void relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SplitNodePtr node_;
  QPointer<QWidget> a_;
  QPointer<QWidget> b_;
  SplitDragHandle* handle_ = nullptr;
  DockStyle style_;
  double startShare_ = 0.5;
  double startExtent_ = 1;
  double accumulated_ = 0;
  bool dragging_ = false;
  bool hovered_ = false;
  double lastShare_ = 0.5;
  double lastExtent_ = 1;
  QRect handleRect_;
};

}  // namespace oskro
