#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "docking/model/dock_node.h"
#include "docking/model/dock_panel_registry.h"
#include "docking/view/dock_style.h"
#include "docking/view/dock_widgets.h"

class QLabel;

namespace oskro {

// What a tab container reports; positions are in the window's coordinates.
struct TabsContainerCallbacks {
  std::function<void(int)> close;                               // tab index
  std::function<void(const QString&)> autoHide;                 // panel id
  std::function<void(const QString&, QPointF)> dragStart;       // panel id, press position
  std::function<void(QPointF)> dragUpdate;                      // pointer position
  std::function<void()> dragEnd;
  std::function<void()> toggleMaximize;
};

// One tab: the title, a pin button and a close button, painted in one piece so that a
// press anywhere on the tab (its buttons included) can start a drag.
class DockTabButton : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void()> activate;
    std::function<void()> close;
    std::function<void()> autoHide;
    std::function<void(QPointF)> dragStart;
    std::function<void(QPointF)> dragUpdate;
    std::function<void()> dragEnd;
  };
  explicit DockTabButton(QWidget* parent = nullptr);
  void setTab(const QString& title, bool active, const DockStyle& style);
  Callbacks callbacks;

  const QString& title() const { return title_; }
  bool isActive() const { return active_; }
  bool isDragging() const { return drag_.dragging(); }
  // The pin and close buttons in the tab's coordinates.
  QRect pinRect() const;
  QRect closeRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Part { none, pin, close };
  Part partAt(const QPoint& p) const;

  QString title_;
  bool active_ = false;
  DockStyle style_;
  dockview::PressDrag drag_;
  Part pressedPart_ = Part::none;
  Part hoveredPart_ = Part::none;
};

// The 32-pixel strip: the scrolling row of tabs and the maximize button.
class DockTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit DockTabStrip(QWidget* parent = nullptr);
  std::function<void()> onToggleMaximize;
  std::vector<DockTabButton*>& tabs() { return tabs_; }
  dockview::GlyphButton* maximizeButton() const { return maximize_; }
  QWidget* row() const { return row_; }
  void setStyle(const DockStyle& style, bool maximized);
  void relayout();
  int scrollOffset() const { return offset_; }
  // Brings the tab into view.
  void ensureVisible(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* clip_;
  QWidget* row_;
  std::vector<DockTabButton*> tabs_;
  dockview::GlyphButton* maximize_;
  DockStyle style_;
  int offset_ = 0;
};

// Shows one container: its tab strip and the view of the shown panel, or "Empty".
// A click on a tab changes the node's active index in place; everything else is reported.
class TabsContainer : public QWidget {
  Q_OBJECT
 public:
  TabsContainer(ContainerNodePtr node, std::shared_ptr<DockPanelRegistry> registry,
                QWidget* parent = nullptr);

  TabsContainerCallbacks callbacks;

  // A build: takes the node and the look, brings tabs and content up to date. The shown
  // panel's view is made only when another panel becomes the shown one.
  void refresh(ContainerNodePtr node, const DockStyle& style, bool maximized);
  const ContainerNodePtr& node() const { return node_; }
  DockTabStrip* strip() const { return strip_; }
  QWidget* content() const { return content_; }
  const QString& shownPanelId() const { return contentId_; }
  int shownIndex() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void relayout();
  void syncTabs();

  ContainerNodePtr node_;
  std::shared_ptr<DockPanelRegistry> registry_;
  DockStyle style_;
  bool maximized_ = false;
  DockTabStrip* strip_;
  QLabel* empty_;
  QPointer<QWidget> content_;
  QString contentId_;
};

}  // namespace oskro
