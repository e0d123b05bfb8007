/*
 * Draws one channel's live value as a small rounded badge that follows a packet feed. Each
 * packetChanged runs update, which reads the channel's value, stops when nothing shown has
 * changed, and asks for a new layout only when the text grew. paintEvent then draws a cached
 * rounded box in accent or neutral colours and centres the text on it.
 */
#include "features/parameter_tree/presentation/live_value_badge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include "components/theme/theme_colors.h"
#include "features/parameter_tree/domain/live_packet_feed.h"

namespace oskro {

namespace {
const QString kNoValue = QStringLiteral("--");
constexpr int kMinWidth = 52;
constexpr int kRadius = 4;
}  // namespace

LiveValueBadge::LiveValueBadge(qint64 channelId, LivePacketFeed* feed, QWidget* parent)
    : QWidget(parent), channelId_(channelId), feed_(feed ? feed : &LivePacketFeed::shared()), text_(kNoValue) {
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  setFont(f);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(feed_, &LivePacketFeed::packetChanged, this, [this] { update(false); });
  // Forced, so the first read always schedules a paint even when the text stays "--".
  update(true);
}

void LiveValueBadge::update(bool force) {
  const std::optional<int> value = feed_->valueOf(channelId_);
  const QString text = value ? QString::number(*value) : kNoValue;
  // Unforced calls from packets stop here when the text and its colouring are unchanged, so a
  // packet that leaves this channel alone costs no repaint.
  if (!force && text == text_ && hasValue_ == value.has_value()) return;
  // Digits share one width: only a longer text can need more room.
  const bool wider = text.size() > text_.size();
  text_ = text;
  hasValue_ = value.has_value();
  // A shorter text does not shrink the badge. For example, "--" to "1234" is wider (4 > 2) and
  // relayouts, while "123" to "99" only repaints.
  if (wider) updateGeometry();
  QWidget::update();
}

QSize LiveValueBadge::sizeHint() const {
  const QFontMetrics fm(font());
  // The text width plus 8 px on each side, never under 52 px, and the font height plus 6. For
  // example, 40 px of text gives 52 and 60 px of text gives 76.
  return {std::max(kMinWidth, fm.horizontalAdvance(text_) + 16), fm.height() + 6};
}

namespace {

// The rounded box of a badge of that size and those colours, drawn once and shared: packets
// repaint hundreds of badges, and stroking the rounded outline is most of a paint.
QPixmap badgeBox(QSize size, qreal dpr, const QColor& fill, const QColor& border) {
  // The key holds the size, the pixel ratio in hundredths (150 at 1.5) and both colours in hex.
  // Each distinct look gets its own cached pixmap, and badges that look alike share one.
  const QString key = QStringLiteral("oskro-live-badge:%1x%2@%3:%4:%5")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(qRound(dpr * 100))
                          .arg(fill.rgba(), 0, 16)
                          .arg(border.rgba(), 0, 16);
  QPixmap box;
  if (QPixmapCache::find(key, &box)) return box;
  // Allocated in device pixels and tagged with the ratio, so it covers size logical pixels sharply
  // on high-density screens.
  box = QPixmap(size * dpr);
  box.setDevicePixelRatio(dpr);
  box.fill(Qt::transparent);
  QPainter painter(&box);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // Inset by half a pixel so the 1 px pen lands fully inside the pixmap instead of being half
  // clipped at its edges.
  painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.end();
  // If the cache later evicts the entry, the next call simply draws the box again.
  QPixmapCache::insert(key, box);
  return box;
}

}  // namespace

void LiveValueBadge::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QColor fill;
  QColor border;
  QColor ink;
  if (hasValue_) {
    fill = colors.accentBrush;
    // A value shows as a faint accent fill (15%) with a stronger accent border (40%) and full
    // accent text.
    fill.setAlphaF(0.15f);
    border = colors.accentBrush;
    border.setAlphaF(0.40f);
    ink = colors.accentBrush;
  } else {
    fill = colors.control;
    border = colors.faintStroke;
    ink = colors.secondaryText;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, badgeBox(size(), devicePixelRatioF(), fill, border));
  painter.setPen(ink);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace oskro
