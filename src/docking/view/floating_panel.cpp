/*
 * Builds a floating panel from a title bar, the content and a bottom-right resize grip, inside a
 * 1-pixel border. The title bar and grip move nothing themselves: they report drag positions and
 * size deltas through callbacks, which FloatingPanel forwards. The owner then applies the new
 * geometry by calling sync, which restyles the parts and lays them out.
 */
#include "docking/view/floating_panel.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

#include "components/icons/icons.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/dock_widgets.h"

namespace oskro {

namespace {
// Used for the title bar's fixed height and for the content offset in relayout.
constexpr int kTitleHeight = 28;
constexpr int kGrip = 18;
}  // namespace

FloatTitleBar::FloatTitleBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockFloatTitleBar"));
  // Glyph 10 with padding 6 makes a 22-pixel button.
  close_ = new dockview::GlyphButton(Icon::close, 10, 6, this);
  close_->setObjectName(QStringLiteral("dockFloatClose"));
  close_->onClick = [this] {
    if (onClose) onClose();
  };
  setFixedHeight(kTitleHeight);
}

void FloatTitleBar::setBar(const QString& title, const DockStyle& style) {
  title_ = title;
  style_ = style;
  // The close button's idle background is surface and its hover background is contentBackground;
  // the glyph colour stays the same.
  close_->setColors(style.surface, style.contentBackground, style.text, style.text);
  update();
}

void FloatTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.contentBackground);
  p.fillRect(QRect(0, height() - 1, width(), 1), style_.border);
  p.setFont(dockview::textFont(12));
  p.setPen(style_.text);
  // The text ends 8 pixels left of the close button. Example: width 200 puts the button at x 170,
  // so the box runs from 8 with width 154.
  const QRect box(8, 0, std::max(0, close_->x() - 16), height());
  p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(title_, Qt::ElideRight, box.width()));
}

void FloatTitleBar::resizeEvent(QResizeEvent*) {
  // The button sits 8 pixels from the right edge, centred vertically: 28 − 22 leaves y 3.
  close_->move(width() - 8 - close_->width(), (height() - close_->height()) / 2);
}

void FloatTitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  press_ = dockview::windowPos(this, event->position());
  // The window position and the bar-local position are both kept; onDragStart receives both.
  pressLocal_ = event->position();
}

void FloatTitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (!press_) return;
  const QPointF now = dockview::windowPos(this, event->position());
  if (!dragging_) {
    // There is no threshold here: any change of position starts the drag.
    if (now == *press_) return;
    dragging_ = true;
    if (onDragStart) onDragStart(*press_, pressLocal_);
  }
  if (onDragUpdate) onDragUpdate(now);
}

void FloatTitleBar::mouseReleaseEvent(QMouseEvent*) {
  // A release of any button clears the press. onDragEnd fires only if a drag started, so a plain
  // click ends silently.
  press_.reset();
  if (!dragging_) return;
  dragging_ = false;
  if (onDragEnd) onDragEnd();
}

FloatResizeGrip::FloatResizeGrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockFloatResizeGrip"));
  setCursor(Qt::SizeFDiagCursor);
  setFixedSize(kGrip, kGrip);
}

void FloatResizeGrip::setStyle(const DockStyle& style) {
  style_ = style;
  update();
}

void FloatResizeGrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintIcon(p, Icon::resizeGrip, QRectF(4, 4, 10, 10), style_.text);
}

void FloatResizeGrip::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms the grip.
  if (event->button() == Qt::LeftButton) last_ = dockview::windowPos(this, event->position());
}

void FloatResizeGrip::mouseMoveEvent(QMouseEvent* event) {
  if (!last_) return;
  // The grip moves with the window, so measure in the window's coordinates.
  const QPointF now = dockview::windowPos(this, event->position());
  // Each delta is measured from the previous event, so the deltas add up to the pointer's total
  // travel.
  const QPointF delta = now - *last_;
  last_ = now;
  if (onMove) onMove(delta);
}

void FloatResizeGrip::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

FloatingPanel::FloatingPanel(QString id, QWidget* content, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), content_(content) {
  titleBar_ = new FloatTitleBar(this);
  // content_ is a QPointer, so content destroyed elsewhere reads as null in later checks.
  if (content_) {
    content_->setParent(this);
    content_->setAutoFillBackground(true);
    content_->show();
  }
  grip_ = new FloatResizeGrip(this);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(argb(0x59000000));
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 0);
  setGraphicsEffect(shadow);
  // The callbacks are looked up at call time, so the owner may set them after construction.
  titleBar_->onDragStart = [this](QPointF g, QPointF l) {
    if (onDragStart) onDragStart(g, l);
  };
  titleBar_->onDragUpdate = [this](QPointF g) {
    if (onDragUpdate) onDragUpdate(g);
  };
  titleBar_->onDragEnd = [this] {
    if (onDragEnd) onDragEnd();
  };
  titleBar_->onClose = [this] {
    if (onClose) onClose();
  };
  // The panel never resizes itself. It proposes the current size plus the delta, clamped. Example:
  // 300×200 with (10, −5) gives 310×195 before clamping.
  grip_->onMove = [this](QPointF delta) {
    const QSizeF next = dockgeo::clampFloatSize(QSizeF(size()) + QSizeF(delta.x(), delta.y()));
    if (onResize) onResize(next);
  };
}

void FloatingPanel::sync(const QString& title, const QRect& geometry, const DockStyle& style) {
  style_ = style;
  titleBar_->setBar(title, style);
  grip_->setStyle(style);
  if (content_) {
    // With the auto-filled background set in the constructor, the palette's Window colour is what
    // fills the content.
    QPalette pal = content_->palette();
    pal.setColor(QPalette::Window, style.contentBackground);
    content_->setPalette(pal);
  }
  setGeometry(geometry);
  // Lays out explicitly, since setGeometry sends no resize event when the size is unchanged.
  relayout();
  update();
}

void FloatingPanel::relayout() {
  // Parts sit 1 pixel inside the edges, leaving the border painted by paintEvent uncovered.
  titleBar_->setGeometry(1, 1, std::max(0, width() - 2), kTitleHeight);
  if (content_) content_->setGeometry(1, 1 + kTitleHeight, std::max(0, width() - 2), std::max(0, height() - 2 - kTitleHeight));
  grip_->move(width() - kGrip - 1, height() - kGrip - 1);
  // Raising keeps the grip above the content, which shares its corner.
  grip_->raise();
}

void FloatingPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.surface);
  p.setPen(style_.border);
  // The adjustment keeps the right and bottom border lines inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FloatingPanel::resizeEvent(QResizeEvent*) { relayout(); }

}  // namespace oskro
