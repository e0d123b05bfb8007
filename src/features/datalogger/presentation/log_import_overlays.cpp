/*
 * Paints the overlays used when importing log files: a small clickable hint card, a tinted frame
 * shown during a drag, and a modal progress card that blocks mouse and touch input. The two drop
 * widgets share paintCard and cardSize. cardSize computes the size that paintCard's fixed layout
 * needs: 14 px margin, 24 px icon, 12 px gap, text, 14 px margin. LogImportOverlay stores only the
 * last progress and file name passed to setProgress and works out the percentage and bar fill from
 * them at paint time.
 */
#include "features/datalogger/presentation/log_import_overlays.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"

namespace oskro {

namespace {

// Returns a changed copy; the passed colour is taken by value.
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// A card with an accent icon and two lines of text, laid out in `box`.
void paintCard(QPainter& p, const QRectF& box, const QString& first, const QString& second, Icon icon) {
  const ThemeColors theme = ThemeColors::current();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme.faintStroke, 1));
  p.setBrush(theme.card);
  // The half-pixel inset keeps the 1 px antialiased border inside the box instead of half outside
  // it.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  // The 24 px icon is centred vertically, 14 px from the card's left edge.
  const QRectF iconBox(box.left() + 14, box.center().y() - 12, 24, 24);
  paintIcon(p, icon, iconBox, theme.accentBrush);
  QFont strong = p.font();
  strong.setWeight(QFont::DemiBold);
  const double textLeft = iconBox.right() + 12;
  // Both lines share this width, from 12 px right of the icon to 14 px short of the right edge,
  // and are elided to fit it.
  const double textWidth = box.right() - 14 - textLeft;
  const QFontMetricsF fm(strong);
  p.setFont(strong);
  p.setPen(theme.text);
  p.drawText(QRectF(textLeft, box.top() + 12, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(first, Qt::ElideRight, textWidth));
  QFont normal = strong;
  normal.setWeight(QFont::Normal);
  p.setFont(normal);
  p.setPen(theme.secondaryText);
  const QFontMetricsF fn(normal);
  // The second line sits 12 px above the bottom, as the first sits 12 px below the top, so the
  // card's height decides the gap between them.
  p.drawText(QRectF(textLeft, box.bottom() - 12 - fn.height(), textWidth, fn.height()), Qt::AlignLeft | Qt::AlignVCenter,
             fn.elidedText(second, Qt::ElideRight, textWidth));
}

QSizeF cardSize(const QFont& font, const QString& first, const QString& second, double maxWidth) {
  QFont strong = font;
  strong.setWeight(QFont::DemiBold);
  const QFontMetricsF fs(strong), fn(font);
  const double text = std::max(fs.horizontalAdvance(first), fn.horizontalAdvance(second));
  // The width is the wider line plus 66, capped at maxWidth: a 120 px line gives 186, and the 300
  // cap is reached at 234. The height holds both lines, 12 px above and below and a 6 px gap.
  return QSizeF(std::min(maxWidth, 14 + 24 + 12 + text + 14 + 2), 24 + fs.height() + fn.height() + 6);
}

const QString kHintTitle = QStringLiteral("Drop logs here");
const QString kHintText = QStringLiteral(".csv, .log, .txt");
const QString kDropTitle = QStringLiteral("Release to import logs");
const QString kDropText = QStringLiteral("CSV, LOG, and TXT files open as new tabs.");

}  // namespace

// --- LogDropHintPanel --------------------------------------------------------------------------

LogDropHintPanel::LogDropHintPanel(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("logDropHint"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(kHintTitle);
  // Sized once here; place() recomputes the size because the font may have changed since.
  resize(cardSize(font(), kHintTitle, kHintText, 300).toSize());
}

void LogDropHintPanel::place() {
  // With no parent there is nothing to measure the lower-right corner against.
  if (!parentWidget()) return;
  resize(cardSize(font(), kHintTitle, kHintText, 300).toSize());
  move(parentWidget()->width() - width() - 18, parentWidget()->height() - height() - 18);
}

void LogDropHintPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCard(p, QRectF(rect()), kHintTitle, kHintText, Icon::upload);
}

void LogDropHintPanel::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land inside the card, so a press dragged off the card does not count as a
  // tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// --- LogDropOverlay ----------------------------------------------------------------------------

LogDropOverlay::LogDropOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("logDropOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogDropOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors theme = ThemeColors::current();
  const QColor accent = theme.accentBrush;
  // The frame sits 12 px in from the widget edges, and the extra 1 px inset keeps the 2 px pen
  // inside that area.
  const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
  p.setPen(QPen(alpha(accent, 0.75), 2));
  // The tint is stronger on the dark theme: 12 % against 8 %.
  p.setBrush(alpha(accent, theme.isDark() ? 0.12 : 0.08));
  p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 10, 10);
  const QSizeF card = cardSize(font(), kDropTitle, kDropText, 360);
  // The card's lower right sits 18 px in from the frame's corner, and its width is capped at 360.
  paintCard(p, QRectF(QPointF(area.right() - 18 - card.width(), area.bottom() - 18 - card.height()), card), kDropTitle,
            kDropText, Icon::download);
}

// --- LogImportOverlay --------------------------------------------------------------------------

LogImportOverlay::LogImportOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("logImportOverlay"));
  // Mouse events stop here instead of reaching the parent, and StrongFocus lets the overlay take
  // keyboard focus.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::StrongFocus);
}

void LogImportOverlay::setProgress(double progress, std::optional<QString> fileName) {
  progress_ = progress;
  fileName_ = std::move(fileName);
  update();
}

double LogImportOverlay::filledShare(double progress) {
  // Progress is a 0..1 fraction: NaN becomes 0, 1.3 becomes 1 and -0.2 becomes 0, while 0.456
  // stays 0.456.
  const double p = std::isnan(progress) ? 0.0 : std::clamp(progress * 100, 0.0, 100.0);
  return p / 100;
}

QString LogImportOverlay::percentText(double progress) {
  // Rounds to the nearest whole percent, so 0.456 shows as "46%".
  return QString::number(std::lround(filledShare(progress) * 100)) + u'%';
}

QString LogImportOverlay::shownName() const { return fileName_.value_or(QStringLiteral("Importing log")); }

bool LogImportOverlay::event(QEvent* event) {
  // Mouse, wheel, touch and context-menu events are accepted and consumed here, so widgets under
  // the overlay never receive them. All other events take the normal path.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      event->accept();
      return true;
    default: return QWidget::event(event);
  }
}

void LogImportOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), alpha(Qt::black, 0.45));
  const QColor accent = ThemeColors::current().accentBrush;
  // A fixed 320 x 88 card centred on the overlay.
  const QRectF card(width() / 2.0 - 160, height() / 2.0 - 44, 320, 88);
  p.setPen(QPen(alpha(Qt::white, 0.08), 1));
  p.setBrush(QColor(0x20, 0x20, 0x20));
  p.drawRoundedRect(card, 10, 10);
  const QRectF row(card.left() + 18, card.top() + 18, card.width() - 36, 24);
  paintIcon(p, Icon::download, QRectF(row.left(), row.top(), 24, 24), accent);
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  p.setFont(bold);
  const QFontMetricsF fm(bold);
  const QString percent = percentText(progress_);
  // The percentage gets its exact width plus 2 px, right-aligned. The name gets what remains after
  // a 10 px gap and is elided to it.
  const double percentWidth = fm.horizontalAdvance(percent) + 2;
  const double nameLeft = row.left() + 34;
  const double nameWidth = row.right() - percentWidth - 10 - nameLeft;
  p.setPen(Qt::white);
  p.drawText(QRectF(nameLeft, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(shownName(), Qt::ElideRight, nameWidth));
  p.drawText(QRectF(row.right() - percentWidth, row.top(), percentWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter,
             percent);
  // A track 8 px tall runs the full row width (284 px), 18 px below the title row.
  const QRectF track(row.left(), row.bottom() + 18, row.width(), 8);
  p.setPen(Qt::NoPen);
  p.setBrush(alpha(Qt::white, 0.12));
  p.drawRoundedRect(track, 4, 4);
  const double share = filledShare(progress_);
  // Nothing is drawn at 0 %. At 0.5, the fill covers 142 px, and its gradient goes from 72 %
  // accent alpha to full accent at the fill's own right end, so it stretches as the fill grows.
  if (share > 0) {
    const QRectF fill(track.left(), track.top(), track.width() * share, track.height());
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, alpha(accent, 0.72));
    g.setColorAt(1, accent);
    p.setBrush(g);
    p.drawRoundedRect(fill, 4, 4);
  }
}

}  // namespace oskro
