/*
 * A word-wrapping label that shows at most maxLines lines and ends the last one with an ellipsis
 * when the text does not fit. layoutLines wraps the text for a given width with QTextLayout.
 * paintEvent, heightForWidth and sizeHint all call it, so layouts get a height that follows the
 * width.
 */
#include "components/controls/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

namespace oskro {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

QStringList ElidedLabel::layoutLines(int width) const {
  QStringList lines;
  if (text_.isEmpty() || width <= 0) return lines;
  const QFontMetrics metrics(font());
  QTextLayout layout(text_, font());
  layout.beginLayout();
  int consumed = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // This is checked before the line is used: with maxLines 1 it holds at once and the whole text
    // goes onto one elided line, while with 3, two wrapped lines come first.
    if (lines.size() == maxLines_ - 1) {
      // The last line takes all the rest, cut with an ellipsis when it does not fit.
      const QString rest = text_.mid(consumed).simplified();
      lines << metrics.elidedText(rest, Qt::ElideRight, width);
      break;
    }
    // consumed marks where the next line starts, for the last-line branch.
    lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    consumed = line.textStart() + line.textLength();
  }
  layout.endLayout();
  return lines;
}

QStringList ElidedLabel::visibleLines() const { return layoutLines(width()); }

int ElidedLabel::heightForWidth(int width) const {
  // Empty text still takes one line of height.
  const int n = std::max<int>(1, static_cast<int>(layoutLines(width).size()));
  return n * QFontMetrics(font()).lineSpacing();
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  const int natural = metrics.horizontalAdvance(text_);
  // The width is the text's natural single-line width, capped at 480 px.
  const int w = std::min(natural, 480);
  return {w, heightForWidth(std::max(w, 1))};
}

QSize ElidedLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

bool ElidedLabel::event(QEvent* event) {
  // Line breaks depend on the font, so a font or style change makes the layout ask for the height
  // again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
  return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QFontMetrics metrics(font());
  // drawText takes a baseline, so the first line starts one ascent down.
  int y = metrics.ascent();
  for (const QString& line : visibleLines()) {
    p.drawText(0, y, line);
    y += metrics.lineSpacing();
  }
}

}  // namespace oskro
