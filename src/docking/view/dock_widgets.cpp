/*
 * Holds small helpers shared by the docking views: window-coordinate mapping, the text font, and
 * panel views and titles built from the registry with fallbacks. PressDrag tracks a press until it
 * passes the drag threshold. GlyphButton paints an icon glyph and reports hover and left clicks
 * through callbacks.
 */
#include "docking/view/dock_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <stdexcept>

#include "docking/view/dock_geometry.h"

namespace oskro::dockview {

// dockgeo decides the threshold. The move that crosses it calls start with the press position and
// then update with the current one, so the first update comes in the same call.
void PressDrag::move(QPointF now, const std::function<void(QPointF)>& start,
                     const std::function<void(QPointF)>& update) {
  if (!press_) return;
  if (!dragging_ && dockgeo::beyondDragThreshold(*press_, now)) {
    dragging_ = true;
    if (start) start(*press_);
  }
  if (dragging_ && update) update(now);
}

QPointF windowPos(const QWidget* widget, const QPointF& local) {
  // Mapping to the top-level window makes positions independent of where the window sits on
  // screen.
  return widget->mapTo(widget->window(), local);
}

QFont textFont(int pixelSize) {
  // Copies the application font, so only the pixel size is fixed.
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  return f;
}

namespace {
QLabel* centredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}
}  // namespace

// A null view from the builder becomes an empty widget, and a view parented elsewhere is
// reparented. Only std::invalid_argument is caught; it becomes a centred label named
// dockPanelError that shows the message.
QWidget* buildPanelView(const DockPanelRegistry& registry, const QString& id, QWidget* parent) {
  try {
    const DockPanelRuntime& runtime = registry.getById(id);
    if (runtime.isPlaceholder()) return centredText(dockPlaceholderText(id), parent);
    QWidget* view = runtime.builder(parent);
    if (!view) view = new QWidget(parent);
    if (view->parentWidget() != parent) view->setParent(parent);
    return view;
  } catch (const std::invalid_argument& e) {
    auto* label = centredText(QString::fromUtf8(e.what()), parent);
    label->setObjectName(QStringLiteral("dockPanelError"));
    return label;
  }
}

QString panelTitle(const DockPanelRegistry& registry, const QString& id) {
  // Checking has first keeps unknown ids away from getById.
  return registry.has(id) ? registry.getById(id).title : id;
}

GlyphButton::GlyphButton(Icon icon, int glyphSize, int padding, QWidget* parent)
    : QWidget(parent), icon_(icon), glyphSize_(glyphSize), padding_(padding) {
  setAttribute(Qt::WA_Hover);
  // Example: glyph 10 with padding 6 gives a fixed 22×22 button.
  setFixedSize(sizeHint());
}

void GlyphButton::setIcon(Icon icon) {
  // Skips the repaint when the icon is unchanged.
  if (icon_ == icon) return;
  icon_ = icon;
  update();
}

void GlyphButton::setColors(QColor idleBackground, QColor hoverBackground, QColor idleGlyph,
                            QColor hoverGlyph) {
  idleBackground_ = idleBackground;
  hoverBackground_ = hoverBackground;
  idleGlyph_ = idleGlyph;
  hoverGlyph_ = hoverGlyph;
  update();
}

QSize GlyphButton::sizeHint() const {
  const int side = glyphSize_ + 2 * padding_;
  return {side, side};
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hovered_ ? hoverBackground_ : idleBackground_);
  p.drawRoundedRect(rect(), 3, 3);
  const QRectF box(padding_, padding_, glyphSize_, glyphSize_);
  paintIcon(p, icon_, box, hovered_ ? hoverGlyph_ : idleGlyph_);
}

void GlyphButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
  if (onHover) onHover(true);
}

void GlyphButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
  if (onHover) onHover(false);
}

void GlyphButton::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a click; any other button disarms it.
  pressed_ = event->button() == Qt::LeftButton;
}

void GlyphButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the button cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && onClick) onClick();
}

}  // namespace oskro::dockview
