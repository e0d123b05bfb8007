#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docking/model/dock_layout.h"
#include "docking/view/dock_style.h"

class QGraphicsOpacityEffect;

namespace oskro {

class AutoHideFlyout;
class AutoHideStrip;
class ContainerFrame;
class DockGuidesOverlay;
class DragPreviewOverlay;
class FloatingPanel;
class SplitView;

// The drag under way in a docking area. Positions are in the window's coordinates; the
// hover rectangle is in the window's coordinates for a container and in the area's for an
// edge or strip target.
struct DockDragState {
  bool active = false;
  std::optional<QString> panelId;
  std::optional<QRectF> hoverRect;
  DropZone zone = DropZone::none;
  std::optional<int> targetKey;
  std::optional<QPointF> pointer;
};

// A panel floating over the window: its top-left corner in the window's coordinates.
struct DockFloatingWindow {
  QString id;
  QPointF position;
  QSizeF size;
};

// The on-screen docking area of one layout: splits, tab containers, auto-hide strips with
// the open flyout, floating windows and a maximized container. It edits the layout it is
// given in place as the user drags, resizes, switches tabs, auto-hides and closes panels,
// and never tells its owner: the owner reads the layout (its JSON) when it wants to know.
// Floating windows and the open flyout live only here.
class DockHostView : public QWidget {
  Q_OBJECT
 public:
  explicit DockHostView(std::shared_ptr<DockLayout> layout, QWidget* parent = nullptr);
  ~DockHostView() override;

  // --- For the owner ---------------------------------------------------------------
  const std::shared_ptr<DockLayout>& dockLayout() const { return layout_; }
  // Shows another layout (an import). A maximize, flyout or floating window that the new
  // layout no longer allows ends; a drag under way is dropped.
  void setDockLayout(std::shared_ptr<DockLayout> layout);
  // Shows the layout again after the owner changed it.
  void rebuild();
  // The panels shown in floating windows, in window order.
  QStringList floatingPanelIds() const;
  // Floats a panel: out of the tree, into a 420 x 300 window around the position (the
  // window's centre by default).
  void floatPanel(const QString& id, std::optional<QPointF> position = std::nullopt);
  // Takes a panel out of what only the host holds: its floating windows and the open
  // flyout. The layout is not touched.
  void forgetPanel(const QString& id);

  // --- State, for inspection -------------------------------------------------------
  const DockDragState& dragState() const { return drag_; }
  std::optional<AutoSide> flyoutSide() const { return flyoutSide_; }
  std::optional<QString> flyoutPanelId() const { return flyoutPanelId_; }
  const ContainerNodePtr& maximizedNode() const { return maximized_; }
  const std::vector<DockFloatingWindow>& floatingWindows() const { return floating_; }
  const DockStyle& style() const { return style_; }
  std::optional<int> dragSourceKey() const { return dragSourceKey_; }
  // The key of a container shown now, or none.
  std::optional<int> keyOf(const ContainerNodePtr& container) const;
  std::size_t knownContainerKeys() const { return keyToContainer_.size(); }

  // --- Views, for inspection -------------------------------------------------------
  AutoHideStrip* autoHideStrip() const { return strip_; }
  AutoHideFlyout* flyout() const;
  QWidget* treeLayer() const { return treeLayer_; }
  ContainerFrame* frameFor(const ContainerNodePtr& container) const;
  SplitView* splitViewFor(const SplitNodePtr& split) const;
  FloatingPanel* floatingPanel(int index) const;
  DockGuidesOverlay* guides() const { return guides_; }
  DragPreviewOverlay* preview() const;
  double treeOpacity() const;
  bool isFading() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Frame {
    std::weak_ptr<ContainerNode> node;
    QPointer<ContainerFrame> view;
  };
  struct Split {
    std::weak_ptr<SplitNode> node;
    QPointer<SplitView> view;
  };

  // Build
  QWidget* buildNode(const DockNodePtr& node, std::vector<int>& usedFrames,
                     std::vector<const SplitNode*>& usedSplits);
  ContainerFrame* frameForKey(int key, const ContainerNodePtr& container);
  int keyFor(const ContainerNodePtr& container);
  ContainerNodePtr containerForKey(int key) const;
  void dropKey(int key);
  void syncFlyout();
  void syncFloating();
  void startFade();

  // Geometry
  QSizeF areaSize() const;
  bool areaUsable() const;
  QPointF globalToHost(const QPointF& p) const;
  std::optional<QRectF> dockRect() const;
  bool isKeyActive(int key) const;
  std::optional<QRectF> rectForInOverlay(int key) const;
  std::optional<QRectF> currentTargetRect();
  std::optional<QSizeF> windowArea() const;

  // Actions
  bool isAutoHiddenDrag() const;
  void updateHover(const QPointF& pointer);
  void resetDrag();
  void completeTabDrop();
  void completeFloatDrop();
  void completeStripDrop();
  void completeFlyoutDrop();
  void removePanelCompletely(const QString& id);
  void toggleMaximize(const ContainerNodePtr& container);
  void closeFlyout();
  void simplifyTree();
  int floatIndexOf(const FloatingPanel* panel) const;

  std::shared_ptr<DockLayout> layout_;
  DockStyle style_;
  DockDragState drag_;
  std::vector<std::pair<int, std::weak_ptr<ContainerNode>>> keyToContainer_;
  std::unordered_map<const ContainerNode*, int> containerToKey_;
  int nextKey_ = 1;
  std::optional<int> dragSourceKey_;
  std::optional<AutoSide> flyoutSide_;
  std::optional<QString> flyoutPanelId_;
  ContainerNodePtr maximized_;
  std::vector<DockFloatingWindow> floating_;
  std::optional<int> draggingFloatIndex_;
  QPointF floatGrabOffset_;
  bool hostGrab_ = false;  // the host follows the pointer itself (a drag from the flyout)

  AutoHideStrip* strip_ = nullptr;
  QWidget* treeLayer_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation fadeAnim_;
  QString fadeKey_;
  QPointer<QWidget> treeRootView_;
  QWidget* emptyView_ = nullptr;
  QPointer<AutoHideFlyout> flyout_;
  DockGuidesOverlay* guides_ = nullptr;
  QPointer<DragPreviewOverlay> preview_;
  std::vector<QPointer<FloatingPanel>> floatViews_;
  std::map<int, Frame> frames_;
  std::unordered_map<const SplitNode*, Split> splits_;
  bool rebuilding_ = false;
};

}  // namespace oskro
