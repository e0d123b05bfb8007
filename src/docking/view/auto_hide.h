#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "docking/model/dock_layout.h"
#include "docking/view/dock_style.h"
#include "docking/view/dock_widgets.h"

class QGraphicsOpacityEffect;

namespace oskro {


// A button of an auto-hide strip: opens its panel's flyout on a click and drags the panel
// once the pointer is more than 6 pixels from the press. Turned a quarter on the side strips.
class StripButton : public QWidget {
  Q_OBJECT
 public:
  StripButton(AutoSide side, QString id, QWidget* parent = nullptr);

  std::function<void()> onOpen;
  std::function<void(QPointF)> onDragStart;  // press position (window coordinates)
  std::function<void(QPointF)> onDragUpdate;
  std::function<void()> onDragEnd;

  void setButton(const QString& title, bool active, const DockStyle& style);
  AutoSide side() const { return side_; }
  const QString& panelId() const { return id_; }
  bool isHighlighted() const { return hovered_ || active_; }
  bool isDragging() const { return drag_.dragging(); }
  // How far the box has turned toward its highlighted look (0..1); changes take 120 ms.
  double highlightLevel() const { return level_; }
  // The size along the strip and across it, before turning.
  QSize boxSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void animateHighlight();

  AutoSide side_;
  QString id_;
  QString title_;
  QVariantAnimation levelAnim_;
  double level_ = 0;
  bool active_ = false;
  bool hovered_ = false;
  dockview::PressDrag drag_;
  DockStyle style_;
};

// What the strips report; positions are in the window's coordinates.
struct AutoHideStripCallbacks {
  std::function<QString(const QString&)> title;
  std::function<void(AutoSide, const QString&)> open;
  std::function<void(AutoSide, const QString&, QPointF)> dragStart;
  std::function<void(QPointF)> dragUpdate;
  std::function<void()> dragEnd;
};

// The three strips along the area's left, right and bottom edges, one button per parked
// panel. A strip with more buttons than fit scrolls with the wheel, so every parked panel
// stays reachable.
class AutoHideStrip : public QWidget {
  Q_OBJECT
 public:
  explicit AutoHideStrip(QWidget* parent = nullptr);
  AutoHideStripCallbacks callbacks;

  void sync(const AutoHiddenLists& lists, const DockStyle& style, std::optional<AutoSide> flyoutSide,
            const QString& flyoutPanelId);
  StripButton* buttonFor(const QString& id) const;
  std::vector<StripButton*> buttons(AutoSide side) const;
  // The clipping column or row of a side's buttons.
  QWidget* lane(AutoSide side) const { return lanes_[index(side)]; }
  int scrollOffset(AutoSide side) const { return offsets_[index(side)]; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static std::size_t index(AutoSide side) { return static_cast<std::size_t>(side); }
  void relayout();

  AutoHiddenLists lists_;
  DockStyle style_;
  std::array<QWidget*, 3> lanes_{};
  std::array<std::vector<StripButton*>, 3> buttons_;
  std::array<int, 3> offsets_{};
};

// A resize bar along the flyout's edge facing the docking area. Reports the pointer's
// movement since the last event while the button pressed on it is held.
class FlyoutResizeBar : public QWidget {
  Q_OBJECT
 public:
  FlyoutResizeBar(bool horizontal, QWidget* parent = nullptr);
  std::function<void(double)> onResize;
  void setStyle(const DockStyle& style);
  bool isHovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool horizontal_;  // a side bar: left-right movement
  bool hovered_ = false;
  std::optional<QPointF> last_;
  DockStyle style_;
};

// The flyout's header: title, pin and close; a press that moves more than 6 pixels drags.
class FlyoutHeader : public QWidget {
  Q_OBJECT
 public:
  explicit FlyoutHeader(QWidget* parent = nullptr);
  std::function<void(QPointF)> onDragStart;
  std::function<void(QPointF)> onDragUpdate;
  std::function<void()> onDragEnd;
  std::function<void()> onPin;
  std::function<void()> onClose;
  void setHeader(const QString& title, const DockStyle& style);
  dockview::GlyphButton* pinButton() const { return pin_; }
  dockview::GlyphButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString title_;
  dockview::GlyphButton* pin_;
  dockview::GlyphButton* close_;
  DockStyle style_;
  dockview::PressDrag drag_;
  bool overButton_ = false;
};

// What a flyout reports.
struct AutoHideFlyoutCallbacks {
  std::function<void(double)> resize;
  std::function<void(AutoSide, const QString&)> pin;
  std::function<void()> dismiss;
  std::function<void(const QString&)> close;
  std::function<void(QPointF, const QString&)> dragStart;
  std::function<void(QPointF)> dragUpdate;
  std::function<void()> dragEnd;
};

// The open panel of a strip, sliding in over the docking area, with a barrier behind it
// that closes it on a tap.
class AutoHideFlyout : public QWidget {
  Q_OBJECT
 public:
  // `content` is the panel's view; the flyout takes it.
  AutoHideFlyout(AutoSide side, QString id, QWidget* content, QWidget* parent = nullptr);
  AutoHideFlyoutCallbacks callbacks;

  // A build: title, extent, look, and the sizes the geometry comes from (the window's
  // for the limits, the area's and the part above the bottom strip for the place).
  void sync(const QString& title, double extent, const DockStyle& style, QSizeF window,
              QSizeF area);
  AutoSide side() const { return side_; }
  const QString& panelId() const { return id_; }
  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }
  FlyoutHeader* header() const { return header_; }
  FlyoutResizeBar* resizeBar() const { return bar_; }
  bool isClosing() const { return closing_; }
  bool isAnimating() const;
  // The panel's place when the animation is done, in the flyout's coordinates.
  QRect targetRect() const;
  // Runs the closing animation, then reports dismiss; only once.
  void requestClose();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyExtent(double extent);
  void relayout();
  void onProgress(double raw);
  double currentExtent() const;

  AutoSide side_;
  QString id_;
  QWidget* panel_;
  FlyoutHeader* header_;
  QPointer<QWidget> content_;
  FlyoutResizeBar* bar_;
  QGraphicsOpacityEffect* fade_;
  QVariantAnimation ctrl_;
  double progress_ = 0;  // the curve's value, 0 hidden .. 1 shown
  bool reversing_ = false;
  bool closing_ = false;
  std::optional<double> widthOverride_;
  std::optional<double> heightOverride_;
  double extent_ = 0;
  QString title_;
  QSizeF window_;
  QSizeF area_;
  DockStyle style_;
};

}  // namespace oskro
