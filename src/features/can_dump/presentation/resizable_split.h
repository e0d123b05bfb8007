#pragma once

#include <QWidget>

namespace oskro {

// Where the panes of a ResizableSplit go for a given width.
struct SplitGeometry {
  bool visible = false;    // false: nothing shown (no width)
  bool leftShown = false;  // false: the right pane fills the width
  int left = 0;
  int right = 0;
};

// Two panes side by side with a draggable divider. The left pane's width is kept as a fraction
// of the width both panes share; it is clamped so both keep their minimum widths. When both
// minimums do not fit, only the right pane shows.
class ResizableSplit : public QWidget {
  Q_OBJECT
 public:
  ResizableSplit(QWidget* left, QWidget* right, double initialRatio, int minLeft, int minRight, int dividerWidth,
                 QWidget* parent = nullptr);

  static SplitGeometry geometryFor(int width, double ratio, int minLeft, int minRight, int dividerWidth);
  // The fraction after dragging the divider by dx from a left pane of width `left`.
  static double ratioAfterDrag(int width, int left, int dx, int minLeft, int minRight, int dividerWidth);

  double ratio() const { return ratio_; }
  // Collapsed: the left pane and divider are hidden and the right pane fills the width.
  void setCollapsed(bool collapsed);
  bool collapsed() const { return collapsed_; }
  QWidget* leftPane() const { return left_; }
  QWidget* rightPane() const { return right_; }
  QWidget* divider() const { return divider_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrange();

  QWidget* left_;
  QWidget* right_;
  QWidget* divider_;
  double ratio_;
  int minLeft_;
  int minRight_;
  int dividerWidth_;
  int dragStartX_ = 0;
  int dragStartLeft_ = 0;
  bool dragging_ = false;
  bool collapsed_ = false;
};

}  // namespace oskro
