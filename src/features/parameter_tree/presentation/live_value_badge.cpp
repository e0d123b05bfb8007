#include "features/parameter_tree/presentation/live_value_badge.h"

#include <QFontMetrics>
#include <QPainter>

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
  update(true);
}

void LiveValueBadge::update(bool force) {
  const std::optional<int> value = feed_->valueOf(channelId_);
  const QString text = value ? QString::number(*value) : kNoValue;
  if (!force && text == text_ && hasValue_ == value.has_value()) return;
  // Digits share one width: only a longer text can need more room.
  const bool wider = text.size() > text_.size();
  text_ = text;
  hasValue_ = value.has_value();
  if (wider) updateGeometry();
  QWidget::update();
}

QSize LiveValueBadge::sizeHint() const {
  const QFontMetrics fm(font());
  return {std::max(kMinWidth, fm.horizontalAdvance(text_) + 16), fm.height() + 6};
}

void LiveValueBadge::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill;
  QColor border;
  QColor ink;
  if (hasValue_) {
    fill = colors.accentBrush;
    fill.setAlphaF(0.15f);
    border = colors.accentBrush;
    border.setAlphaF(0.40f);
    ink = colors.accentBrush;
  } else {
    fill = colors.control;
    border = colors.faintStroke;
    ink = colors.secondaryText;
  }
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kRadius, kRadius);
  painter.setPen(ink);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace oskro
