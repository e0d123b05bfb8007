/*
 * Builds a warning box with an icon on the left and a column holding a bold title and its text. It
 * paints its own rounded, tinted background and outline from one warning colour, and callers
 * extend the column through content().
 */
#include "features/io_settings/presentation/warning_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/icons/icons.h"

namespace oskro {

namespace {
const QColor kWarning(0xD8, 0x3B, 0x01);
}

WarningNotice::WarningNotice(const QString& title, const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setPixmap(iconPixmap(Icon::warning, kWarning, 18, devicePixelRatioF()));
  row->addWidget(icon, 0, Qt::AlignTop);
  content_ = new QVBoxLayout;
  content_->setSpacing(2);
  title_ = new QLabel(title, this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setWordWrap(true);
  title_->setObjectName(QStringLiteral("noticeTitle"));
  text_ = new QLabel(text, this);
  text_->setWordWrap(true);
  text_->setObjectName(QStringLiteral("noticeText"));
  // An empty text hides its label, so a notice with only a title leaves no blank line under it.
  text_->setVisible(!text.isEmpty());
  content_->addWidget(title_);
  content_->addWidget(text_);
  row->addLayout(content_, 1);
}

void WarningNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = kWarning;
  fill.setAlphaF(0.12f);
  QColor border = kWarning;
  border.setAlphaF(0.45f);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  // Inset by half a pixel so the one-pixel pen falls on whole pixels and the outline is not
  // clipped at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace oskro
