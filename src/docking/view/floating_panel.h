#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "docking/view/dock_style.h"

namespace oskro {

namespace dockview {
class GlyphButton;
}

// The title bar of a floating window: the title and a close button; dragging it moves
// the window. Positions are in the window's coordinates.
class FloatTitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit FloatTitleBar(QWidget* parent = nullptr);
  std::function<void(QPointF, QPointF)> onDragStart;  // global, local
  std::function<void(QPointF)> onDragUpdate;
  std::function<void()> onDragEnd;
  std::function<void()> onClose;
  void setBar(const QString& title, const DockStyle& style);
  bool isDragging() const { return dragging_; }
  dockview::GlyphButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString title_;
  DockStyle style_;
  dockview::GlyphButton* close_;
  std::optional<QPointF> press_;
  QPointF pressLocal_;
  bool dragging_ = false;
};

// The resize grip at a floating window's bottom right corner.
class FloatResizeGrip : public QWidget {
  Q_OBJECT
 public:
  explicit FloatResizeGrip(QWidget* parent = nullptr);
  std::function<void(QPointF)> onMove;  // the pointer's movement
  void setStyle(const DockStyle& style);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  DockStyle style_;
  std::optional<QPointF> last_;
};

// A panel floating over the window, in a layer above the window's content, at its position
// in the window's coordinates.
class FloatingPanel : public QWidget {
  Q_OBJECT
 public:
  FloatingPanel(QString id, QWidget* content, QWidget* parent);
  std::function<void(QPointF, QPointF)> onDragStart;
  std::function<void(QPointF)> onDragUpdate;
  std::function<void()> onDragEnd;
  std::function<void()> onClose;
  std::function<void(QSizeF)> onResize;

  void sync(const QString& title, const QRect& geometry, const DockStyle& style);
  const QString& panelId() const { return id_; }
  QWidget* content() const { return content_; }
  FloatTitleBar* titleBar() const { return titleBar_; }
  FloatResizeGrip* grip() const { return grip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QString id_;
  QPointer<QWidget> content_;
  FloatTitleBar* titleBar_;
  FloatResizeGrip* grip_;
  DockStyle style_;
};

}  // namespace oskro
