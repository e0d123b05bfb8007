#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "components/icons/icons.h"
#include "docking/model/dock_panel_registry.h"
#include "docking/view/dock_style.h"

// Small pieces shared by the docking area's views.
namespace oskro::dockview {

// A position in the top-level window's coordinates: the docking area's "global" positions,
// wherever the window sits on the screen.
QPointF windowPos(const QWidget* widget, const QPointF& local);
// The font of the area's texts at a pixel size.
QFont textFont(int pixelSize);

// The view of a panel: its registered builder's widget, the placeholder text for a panel
// that could not be restored, or the registry's failure ("Unknown panel id: <id>") for an
// id that is not registered.
QWidget* buildPanelView(const DockPanelRegistry& registry, const QString& id, QWidget* parent);
// The registered title, or the id when the registry does not know it.
QString panelTitle(const DockPanelRegistry& registry, const QString& id);

// A press that turns into a drag once the pointer is more than 6 pixels from it.
// Positions are in the window's coordinates.
class PressDrag {
 public:
  void press(QPointF at) {
    press_ = at;
    dragging_ = false;
  }
  void reset() {
    press_.reset();
    dragging_ = false;
  }
  bool pressed() const { return press_.has_value(); }
  bool dragging() const { return dragging_; }
  // Without a press nothing happens. The first move past the threshold reports start (with
  // the press position); from then on every move reports update.
  void move(QPointF now, const std::function<void(QPointF)>& start, const std::function<void(QPointF)>& update);

 private:
  std::optional<QPointF> press_;
  bool dragging_ = false;
};

// A square button showing one glyph of the icon set, with a background that follows
// the pointer. Reports hover and clicks.
class GlyphButton : public QWidget {
  Q_OBJECT
 public:
  GlyphButton(Icon icon, int glyphSize, int padding, QWidget* parent = nullptr);
  void setIcon(Icon icon);
  void setColors(QColor idleBackground, QColor hoverBackground, QColor idleGlyph, QColor hoverGlyph);
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override;

  std::function<void()> onClick;
  std::function<void(bool)> onHover;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Icon icon_;
  int glyphSize_;
  int padding_;
  QColor idleBackground_, hoverBackground_, idleGlyph_, hoverGlyph_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace oskro::dockview
