/*
 * Builds the parts of the adaptation views: a setup option button, a precondition row, a segmented
 * progress bar and a gear tile, each coloured from the current theme's light or dark look. The
 * option button and the precondition row are layouts of labels. They are recoloured with style
 * sheets whenever their state, enablement or palette changes. The bar and the tile paint
 * themselves. The bar keeps the colours it last showed and fades each segment toward its new
 * target, so a state change blends instead of jumping. Tiles take a rotation angle from their
 * owner to turn the running icon.
 */
#include "features/adaptation/presentation/adaptation_widgets.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {

namespace {

// This is asked on every call, so colours follow a theme switch the next time they are computed.
bool dark() { return ThemeColors::current().isDark(); }

// Works on a copy and only replaces its alpha. For example, alpha 0.14 gives a faint tint of the
// same hue for a fill.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QColor greyColor() { return dark() ? QColor(0x9c, 0xa3, 0xaf) : QColor(0x6b, 0x72, 0x80); }

QColor baseColorOf(GearAdaptStatus status) {
  switch (status) {
    case GearAdaptStatus::waiting: return greyColor();
    case GearAdaptStatus::running: return pendingColor();
    case GearAdaptStatus::done: return metColor();
    case GearAdaptStatus::failed: return notLearntColor();
  }
  // The fallback after the switch covers values outside the four enumerators, since the switch has
  // no default.
  return greyColor();
}

Icon iconOf(GearAdaptStatus status) {
  switch (status) {
    case GearAdaptStatus::waiting: return Icon::hourglass;
    case GearAdaptStatus::running: return Icon::autorenew;
    case GearAdaptStatus::done: return Icon::checkCircle;
    case GearAdaptStatus::failed: return Icon::error;
  }
  // Same fallback as the colour mapping, for values outside the four enumerators.
  return Icon::hourglass;
}

}  // namespace

// Each state colour has one value for the dark look and one for the light look, picked when
// called.
QColor metColor() { return dark() ? QColor(0x4a, 0xde, 0x80) : QColor(0x15, 0x80, 0x3d); }
QColor pendingColor() { return dark() ? QColor(0xfb, 0x92, 0x3c) : QColor(0xc2, 0x41, 0x0c); }
QColor notLearntColor() { return dark() ? QColor(0xf8, 0x71, 0x71) : QColor(0xb9, 0x1c, 0x1c); }
QColor finishedColor() { return dark() ? QColor(0xc0, 0x84, 0xfc) : QColor(0x7e, 0x22, 0xce); }

// --- option button ----------------------------------------------------------------------

AdaptationOptionButton::AdaptationOptionButton(Icon icon, const QString& title, const QString& description,
                                               QWidget* parent)
    : QPushButton(parent),
      icon_(icon),
      iconLabel_(new QLabel),
      title_(new QLabel(title)),
      description_(new QLabel(description)),
      badge_(new QLabel) {
  // The role property lets a style sheet target option buttons. Turning off autoDefault keeps the
  // button from becoming a dialog's Enter default just because it has focus.
  setProperty("role", "adaptationOption");
  setAutoDefault(false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height-for-width lets the wrapped description make the button taller at narrow widths instead
  // of being clipped.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  row->addWidget(iconLabel_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_->setObjectName(QStringLiteral("optionTitle"));
  description_->setObjectName(QStringLiteral("optionDescription"));
  description_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(description_);
  badge_->setObjectName(QStringLiteral("optionBadge"));
  badge_->hide();
  texts->addSpacing(2);
  texts->addWidget(badge_, 0, Qt::AlignLeft);
  row->addLayout(texts, 1);
  // Mouse events pass through the child labels, so a press anywhere on the button presses it.
  for (QLabel* label : {iconLabel_, title_, description_, badge_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  restyle();
}

void AdaptationOptionButton::setBadge(const QString& text, const QColor& color) {
  badge_->setText(text);
  badgeColor_ = color;
  // An empty text hides the badge, and badgeText then reports an empty string.
  badge_->setVisible(!text.isEmpty());
  restyle();
}

QString AdaptationOptionButton::badgeText() const { return badge_->isVisible() ? badge_->text() : QString(); }

// The width is at least 300, and the height is heightForWidth at that width, never below 60.
// Without a layout, a 300 by 60 inner size is assumed.
QSize AdaptationOptionButton::sizeHint() const {
  const QSize inner = layout() ? layout()->sizeHint() : QSize(300, 60);
  const int width = std::max(inner.width(), 300);
  return {width, std::max(heightForWidth(width), 60)};
}

bool AdaptationOptionButton::hasHeightForWidth() const { return true; }

// Prefers the layout's height-for-width, which follows the wrapping description. It falls back to
// the layout's size hint, or to 60 without a layout. The result never drops below 60.
int AdaptationOptionButton::heightForWidth(int width) const {
  const int inner = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                              : (layout() ? layout()->sizeHint().height() : 60);
  return std::max(inner, 60);
}

void AdaptationOptionButton::changeEvent(QEvent* event) {
  // Enabling, disabling or a palette change recolours the outline, icon and texts before the base
  // class handles the event.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) restyle();
  QPushButton::changeEvent(event);
}

void AdaptationOptionButton::restyle() {
  // Setting a style sheet changes the palette, which would ask for a restyle again.
  if (restyling_) return;
  // The rollback clears the flag on every way out of this function, so a later call restyles
  // again.
  const QScopedValueRollback<bool> guard(restyling_, true);
  const ThemeColors c = ThemeColors::current();
  // A disabled button uses the theme's disabled tones for every part, the badge included.
  const QColor accent = isEnabled() ? c.accentBrush : c.disabledBorder;
  const QColor text = isEnabled() ? c.text : c.disabledText;
  const QColor secondary = isEnabled() ? c.secondaryText : c.disabledText;
  setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 0px; text-align: left; }")
                    .arg(accent.name(QColor::HexArgb)));
  // The pixmap is requested at 26 px with the widget's device pixel ratio.
  iconLabel_->setPixmap(iconPixmap(icon_, accent, 26, devicePixelRatioF()));
  title_->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; color: %1; background: transparent;").arg(text.name()));
  description_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(secondary.name()));
  const QColor badge = isEnabled() ? badgeColor_ : c.disabledText;
  // One badge colour sets all three parts: the text in full, the fill at 14% alpha and the border
  // at 50%.
  badge_->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: %1; background: %2; border: 1px solid %3;"
                                       " border-radius: 9px; padding: 2px 8px;")
                            .arg(badge.name(), withAlpha(badge, 0.14).name(QColor::HexArgb),
                                 withAlpha(badge, 0.5).name(QColor::HexArgb)));
}

// --- precondition row -------------------------------------------------------------------

PreconditionStatusRow::PreconditionStatusRow(const QString& objectName, QWidget* parent)
    : QFrame(parent), icon_(new QLabel), label_(new QLabel), value_(new QLabel), requirement_(new QLabel) {
  // The object name is reused as the ID selector in set(), so the border and fill rule matches
  // this frame by name.
  setObjectName(objectName);
  setMinimumHeight(60);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(label_);
  texts->addWidget(value_);
  label_->setMinimumHeight(16);
  value_->setMinimumHeight(20);
  row->addLayout(texts, 1);
  value_->setObjectName(QStringLiteral("rowValue"));
  requirement_->setObjectName(QStringLiteral("rowRequirement"));
  row->addWidget(requirement_, 0, Qt::AlignVCenter);
}

// Restyles the whole row on each call. A met requirement gets the met colour and a check icon;
// otherwise the row gets the pending colour and a warning icon. The border takes that colour at
// 60% alpha and the fill at 8%.
void PreconditionStatusRow::set(const QString& label, const QString& value, const QString& requirement, bool met) {
  met_ = met;
  const QColor color = met ? metColor() : pendingColor();
  const ThemeColors c = ThemeColors::current();
  setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }"
                               " QLabel { background: transparent; border: none; }")
                    .arg(objectName(), withAlpha(color, 0.6).name(QColor::HexArgb), withAlpha(color, 0.08).name(QColor::HexArgb)));
  // The icon is redrawn on every call, so switching from met to not met also swaps the check for
  // the warning icon.
  icon_->setPixmap(iconPixmap(met ? Icon::checkCircle : Icon::warning, color, 22, devicePixelRatioF()));
  label_->setText(label);
  label_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.secondaryText.name()));
  value_->setText(value);
  value_->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; color: %1;").arg(c.text.name()));
  requirement_->setText(requirement);
  requirement_->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(color.name()));
}

// --- progress bar -----------------------------------------------------------------------

GearProgressBar::GearProgressBar(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("gearProgressBar"));
  setMinimumHeight(34);
  // The 220 ms fade length is passed through timing::scaledMs before use.
  fade_->setDuration(timing::scaledMs(std::chrono::milliseconds(220)));
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  // Each animation tick blends every segment from its colour at the last set() toward its target,
  // with t going from 0 to 1. A segment with no start colour uses its target directly. Targets are
  // recomputed on every tick.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const auto goal = targets();
    const double t = value.toDouble();
    shown_.resize(goal.size());
    for (std::size_t i = 0; i < goal.size(); ++i) {
      const QColor start = i < from_.size() ? from_[i] : goal[i];
      shown_[i] = blend(start, goal[i], t);
    }
    update();
  });
}

std::vector<QColor> GearProgressBar::targets() const {
  std::vector<QColor> out;
  // One target colour per segment, in index order.
  for (int i = 0; i < segments_; ++i) out.push_back(segmentColor(i));
  return out;
}

// A finished run paints every segment in the finished colour. Otherwise segments before doneCount
// are met, the active one is pending and the rest are neutral. For example, 6 segments, done 2 and
// active 2 give segments 0–1 met, 2 pending and 3–5 neutral.
QColor GearProgressBar::segmentColor(int index) const {
  if (finished_) return finishedColor();
  if (index < done_) return metColor();
  if (index == active_) return pendingColor();
  return dark() ? QColor(0x4b, 0x55, 0x63) : QColor(0xd1, 0xd5, 0xdb);
}

// The percentage text follows the same order: finished first, then running (any active index of 0
// or more), then some gears done, then the theme's text colour.
QColor GearProgressBar::textColor() const {
  if (finished_) return finishedColor();
  if (active_ >= 0) return pendingColor();
  if (done_ > 0) return metColor();
  return ThemeColors::current().text;  // white in the dark look
}

void GearProgressBar::set(int segments, int doneCount, int activeIndex, bool finished, const QString& text) {
  // A call with unchanged values returns early, so repeated rebuilds do not restart the fade.
  if (segments == segments_ && doneCount == done_ && activeIndex == active_ && finished == finished_ && text == text_)
    return;
  // The fade starts from what is on screen now, which may be partway through an earlier fade.
  from_ = shown_;
  segments_ = segments;
  done_ = doneCount;
  active_ = activeIndex;
  finished_ = finished;
  text_ = text;
  // If the segment count changed, or nothing has been shown yet, old colours cannot be matched by
  // index. The fade then starts at the new targets and shows no change.
  if (from_.size() != std::size_t(segments)) from_ = targets();
  shown_ = from_;
  fade_->stop();
  fade_->start();
  update();
}

void GearProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(14);
  p.setFont(bold);
  // Room for the text "100%" plus 12 px is kept at the right edge. The bar takes the rest of the
  // width, 10 px tall and centred vertically.
  const int textWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("100%")) + 12;
  const QRectF bar(0, (height() - 10) / 2.0, width() - textWidth, 10);
  // n is at least 1, so zero segments cannot divide by zero; the loop then draws nothing.
  const int n = std::max(segments_, 1);
  const double gap = 4;
  // Segments share the bar width minus the 4 px gaps. A 300 px bar with 5 segments gives (300 −
  // 16) / 5 = 56.8 px each.
  const double w = (bar.width() - gap * (n - 1)) / n;
  for (int i = 0; i < segments_; ++i) {
    // Uses the target colour when shown_ holds fewer entries than there are segments.
    const QColor color = std::size_t(i) < shown_.size() ? shown_[std::size_t(i)] : segmentColor(i);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(bar.left() + i * (w + gap), bar.top(), w, bar.height()), 4, 4);
  }
  p.setPen(textColor());
  p.drawText(QRectF(width() - textWidth, 0, textWidth, height()), Qt::AlignRight | Qt::AlignVCenter, text_);
}

// --- gear tile --------------------------------------------------------------------------

GearTile::GearTile(QWidget* parent) : QFrame(parent) { setMinimumHeight(78); }

// The message falls back to the status label when the item carries none. The angle is only used
// while the tile is running.
void GearTile::set(const GearAdaptItem& item, int spinAngle) {
  title_ = gear_adaptation::gearTitle(item.label);
  message_ = item.message.value_or(labelOf(item.status));
  status_ = item.status;
  angle_ = spinAngle;
  update();
}

void GearTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors c = ThemeColors::current();
  const QColor base = baseColorOf(status_);
  const bool waiting = status_ == GearAdaptStatus::waiting;
  // Waiting tiles use fixed neutral colours for the fill and the frame. Other states tint the fill
  // at 12% and the frame at 40% alpha of their status colour.
  const QColor background = waiting ? (c.isDark() ? QColor(0x26, 0x2a, 0x31) : QColor(0xee, 0xf0, 0xf3)) : withAlpha(base, 0.12);
  const QColor frame = waiting ? (c.isDark() ? QColor(0x4b, 0x55, 0x63) : QColor(0xc4, 0xc9, 0xd1)) : withAlpha(base, 0.4);
  const QColor message = waiting ? base : withAlpha(base, 0.9);
  // Inset by half a pixel so the 1 px pen stays inside the widget and is not cut off at the edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(frame, 1));
  p.setBrush(background);
  p.drawRoundedRect(box, 8, 8);

  const QRectF iconBox(box.center().x() - 10, 8, 20, 20);
  p.save();
  // Rotating about the icon box's centre turns the icon in place. save and restore keep the
  // rotation off the text drawn afterwards.
  if (status_ == GearAdaptStatus::running) {
    p.translate(iconBox.center());
    p.rotate(angle_);
    p.translate(-iconBox.center());
  }
  paintIcon(p, iconOf(status_), iconBox, base);
  p.restore();

  QFont titleFont = font();
  titleFont.setBold(true);
  titleFont.setPixelSize(14);
  p.setFont(titleFont);
  p.setPen(base);
  const QRectF titleBox(2, 32, box.width() - 4, 20);
  // Title and message are elided to the tile's width, which can shrink to its 44 px minimum size
  // hint.
  p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetrics(titleFont).elidedText(title_, Qt::ElideRight, int(titleBox.width())));
  QFont small = font();
  small.setPixelSize(10);
  p.setFont(small);
  p.setPen(message);
  const QRectF messageBox(2, 52, box.width() - 4, 18);
  p.drawText(messageBox, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetrics(small).elidedText(message_, Qt::ElideRight, int(messageBox.width())));
}

}  // namespace oskro
