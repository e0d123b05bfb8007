/*
 * Draws a fixed-width clickable tile with an icon, a bold title and a smaller subtitle, and runs
 * an asynchronous action when a left press is released inside it. Whether the tile is enabled,
 * hovered or pressed picks the target background and border colors. restyle fades from the colors
 * now shown to those targets, and paintEvent draws only the shown colors. While the action runs,
 * busy_ blocks further presses, a progress ring sits right of the text, and busyChanged reports
 * the start and the end.
 */
#include "components/controls/action_tile_button.h"

#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <exception>
#include <typeinfo>

#include "components/controls/progress_ring.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {

namespace {
constexpr int kWidth = 220;
constexpr int kPadding = 12;
constexpr int kRadius = 8;
// Base length of the color fade; restyle passes it through timing::scaledMs before use.
constexpr int kDurationMs = 160;
constexpr int kIconSize = 20;
constexpr int kTitlePx = 13;
constexpr int kSubtitlePx = 11;

// sizeHint and paintEvent both build their fonts here, so the height that is measured matches the
// text that is drawn.
QFont pixelFont(const QFont& base, int px, bool bold) {
  QFont f(base);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}
}  // namespace

ActionTileButton::ActionTileButton(Icon icon, const QString& title, const QString& subtitle, Action onPressed,
                                   const AccentColor& accent, bool accentIcon, QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      title_(title),
      subtitle_(subtitle),
      onPressed_(std::move(onPressed)),
      accent_(accent),
      accentIcon_(accentIcon),
      ring_(new ProgressRing(14, this)),
      animation_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_Hover, true);
  setFixedWidth(kWidth);
  // The height is fixed once from the font at construction; for example, a title 16 px high and a
  // subtitle 14 px high give 2*12 + max(20, 16+2+14) = 56.
  setFixedHeight(sizeHint().height());
  ring_->hide();
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  // Each step blends from the colors captured in restyle toward the current targets, so a state
  // change during a fade carries on from what is on screen.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    shownBackground_ = blend(fromBackground_, targetBackground(), t);
    shownBorder_ = blend(fromBorder_, targetBorder(), t);
    update();
  });
  // Starting at the targets means the first paint shows no fade.
  shownBackground_ = targetBackground();
  shownBorder_ = targetBorder();
  setCursor(isTileEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize ActionTileButton::sizeHint() const {
  const int text = QFontMetrics(pixelFont(font(), kTitlePx, true)).height() + 2 +
                   QFontMetrics(pixelFont(font(), kSubtitlePx, false)).height();
  return {kWidth, 2 * kPadding + std::max(kIconSize, text)};
}

QColor ActionTileButton::targetBackground() const {
  const ThemeColors c = ThemeColors::current();
  if (!isTileEnabled()) return c.card;
  // Pressed is checked before hovered, so a press shows the stronger 14% accent tint instead of
  // the 8% hover tint.
  if (pressed_) return blend(c.card, argb(accent_.normal), 0.14);
  if (hovered_) return blend(c.card, argb(accent_.normal), 0.08);
  return c.card;
}

QColor ActionTileButton::targetBorder() const {
  const ThemeColors c = ThemeColors::current();
  if (!isTileEnabled()) return c.disabledBorder;
  if (hovered_) return argb(accent_.defaultBrushFor(c.brightness));
  return c.controlBorder;
}

QColor ActionTileButton::iconColor() const {
  const ThemeColors c = ThemeColors::current();
  if (!isTileEnabled()) return c.disabledText;
  return accentIcon_ ? argb(accent_.defaultBrushFor(c.brightness)) : c.text;
}

QColor ActionTileButton::titleColor() const {
  const ThemeColors c = ThemeColors::current();
  return isTileEnabled() ? c.text : c.disabledText;
}

QColor ActionTileButton::subtitleColor() const {
  const ThemeColors c = ThemeColors::current();
  return isTileEnabled() ? c.secondaryText : c.disabledText;
}

void ActionTileButton::restyle() {
  // The colors now on screen become the start of the new fade; stopping first drops any fade still
  // running.
  fromBackground_ = shownBackground_;
  fromBorder_ = shownBorder_;
  animation_->stop();
  animation_->setDuration(timing::scaledMs(timing::Millis(kDurationMs)));
  animation_->start();
  setCursor(isTileEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ActionTileButton::changeEvent(QEvent* event) {
  // A theme change makes the colors jump to the new targets without fading.
  if (event->type() == QEvent::PaletteChange) {
    shownBackground_ = targetBackground();
    shownBorder_ = targetBorder();
    update();
  }
  QWidget::changeEvent(event);
}

void ActionTileButton::enterEvent(QEnterEvent* event) {
  // A disabled tile never counts as hovered, so it keeps its disabled colors.
  hovered_ = isTileEnabled();
  restyle();
  QWidget::enterEvent(event);
}

void ActionTileButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Leaving the tile cancels a press, so a later release does not run the action.
  pressed_ = false;
  restyle();
  QWidget::leaveEvent(event);
}

void ActionTileButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isTileEnabled()) {
    pressed_ = true;
    restyle();
  }
  event->accept();
}

void ActionTileButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  // The action runs only when the release follows a press on this tile and lands inside it; the
  // returned task is not awaited, so restyle below runs at once.
  if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
    handlePressed();
  restyle();
  event->accept();
}

QCoro::Task<> ActionTileButton::handlePressed() {
  // A click while busy, or on a tile without an action, does nothing.
  if (busy_ || !onPressed_) co_return;
  // After the await, this tells whether the tile was destroyed while the action ran; if it was, no
  // member is touched.
  QPointer<ActionTileButton> self(this);
  const Action action = onPressed_;  // kept in this frame while the action runs
  busy_ = true;
  hovered_ = false;
  ring_->show();
  restyle();
  emit busyChanged(true);
  try {
    co_await action();
  } catch (const std::exception& e) {
    // C++ keeps no stack trace of an exception; the exception's type stands in for it.
    qDebug().noquote() << QStringLiteral("ActionTileButton error: ") + QString::fromUtf8(e.what()) +
                              QStringLiteral("\n") + QString::fromLatin1(typeid(e).name());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("ActionTileButton error: unknown error\n");
  }
  if (!self) co_return;
  busy_ = false;
  ring_->hide();
  // hovered_ was cleared when the action started, so it is taken again from where the pointer is
  // now.
  hovered_ = underMouse();
  restyle();
  emit busyChanged(false);
}

void ActionTileButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The box is inset by half the 1.3 pen width so the border stroke stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.65, 0.65, -0.65, -0.65);
  p.setPen(QPen(shownBorder_, 1.3));
  p.setBrush(shownBackground_);
  p.drawRoundedRect(box, kRadius, kRadius);

  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QRectF iconBox(inner.left(), inner.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
  paintIcon(p, icon_, iconBox, iconColor());

  const int textLeft = inner.left() + kIconSize + 10;
  // While busy, 22 px (an 8 px gap plus the 14 px ring) are kept free right of the text.
  const int ringRoom = busy_ ? 8 + 14 : 0;
  const int textWidth = inner.right() - textLeft - ringRoom;
  const QFont titleFont = pixelFont(font(), kTitlePx, true);
  const QFont subtitleFont = pixelFont(font(), kSubtitlePx, false);
  const QFontMetrics tm(titleFont), sm(subtitleFont);
  const int textHeight = tm.height() + 2 + sm.height();
  // The title and subtitle are centered together as one block inside the padded area.
  int y = inner.center().y() - textHeight / 2;
  p.setFont(titleFont);
  p.setPen(titleColor());
  p.drawText(QRect(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             tm.elidedText(title_, Qt::ElideRight, textWidth));
  y += tm.height() + 2;
  p.setFont(subtitleFont);
  p.setPen(subtitleColor());
  p.drawText(QRect(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             sm.elidedText(subtitle_, Qt::ElideRight, textWidth));
  // The ring goes 8 px past the text area and is centered vertically by its 7 px half height.
  if (busy_) ring_->move(textLeft + textWidth + 8, inner.center().y() - 7);
}

}  // namespace oskro
