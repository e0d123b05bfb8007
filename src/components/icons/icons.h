#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace oskro {

// The product's own line icons, drawn rather than loaded, so they scale and take any colour.
enum class IconKind {
  search,
  chevronDown,
  chevronUp,
  chevronRight,
  chevronLeft,
  check,
  close,
  add,
  remove,
  edit,
  trash,
  upload,
  download,
  refresh,
  settings,
  windowMinimize,
  windowMaximize,
  windowRestore,
  warning,
};

// Draws the icon into `box` with a stroke in `color`.
void paintIcon(QPainter& painter, IconKind kind, const QRectF& box, const QColor& color);
QPixmap iconPixmap(IconKind kind, const QColor& color, int size, qreal devicePixelRatio = 2.0);
// An icon with one colour for its normal state and another for disabled.
QIcon drawnIcon(IconKind kind, const QColor& color, const QColor& disabledColor = QColor(), int size = 16);

}  // namespace oskro
