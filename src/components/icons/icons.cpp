#include "components/icons/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace oskro {

void paintIcon(QPainter& painter, IconKind kind, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Icons are laid out on a 16 x 16 grid and scaled into the box.
  const qreal side = std::min(box.width(), box.height());
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(side / 16.0, side / 16.0);
  QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (kind) {
    case IconKind::search:
      painter.drawEllipse(QPointF(6.6, 6.6), 4.4, 4.4);
      painter.drawLine(QPointF(9.9, 9.9), QPointF(14, 14));
      break;
    case IconKind::chevronDown:
      painter.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(8, 10.5), QPointF(12.5, 6)}));
      break;
    case IconKind::chevronUp:
      painter.drawPolyline(QPolygonF({QPointF(3.5, 10), QPointF(8, 5.5), QPointF(12.5, 10)}));
      break;
    case IconKind::chevronRight:
      painter.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(10.5, 8), QPointF(6, 12.5)}));
      break;
    case IconKind::chevronLeft:
      painter.drawPolyline(QPolygonF({QPointF(10, 3.5), QPointF(5.5, 8), QPointF(10, 12.5)}));
      break;
    case IconKind::check:
      pen.setWidthF(1.7);
      painter.setPen(pen);
      painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.2, 12), QPointF(13.5, 4.2)}));
      break;
    case IconKind::close:
      painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    case IconKind::add:
      painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
      painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
      break;
    case IconKind::remove:
      painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
      break;
    case IconKind::edit: {
      QPainterPath path;
      path.moveTo(3, 13);
      path.lineTo(3.6, 10.2);
      path.lineTo(10.8, 3);
      path.lineTo(13, 5.2);
      path.lineTo(5.8, 12.4);
      path.closeSubpath();
      painter.drawPath(path);
      painter.drawLine(QPointF(9.4, 4.4), QPointF(11.6, 6.6));
      break;
    }
    case IconKind::trash:
      painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
      painter.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(6.5, 2.3), QPointF(9.5, 2.3), QPointF(10, 4)}));
      painter.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(4.8, 13.7), QPointF(11.2, 13.7), QPointF(12, 4)}));
      painter.drawLine(QPointF(6.7, 6.5), QPointF(6.9, 11.3));
      painter.drawLine(QPointF(9.3, 6.5), QPointF(9.1, 11.3));
      break;
    case IconKind::upload:
      painter.drawLine(QPointF(8, 11), QPointF(8, 2.5));
      painter.drawPolyline(QPolygonF({QPointF(4.5, 6), QPointF(8, 2.5), QPointF(11.5, 6)}));
      painter.drawLine(QPointF(3, 13.5), QPointF(13, 13.5));
      break;
    case IconKind::download:
      painter.drawLine(QPointF(8, 2.5), QPointF(8, 11));
      painter.drawPolyline(QPolygonF({QPointF(4.5, 7.5), QPointF(8, 11), QPointF(11.5, 7.5)}));
      painter.drawLine(QPointF(3, 13.5), QPointF(13, 13.5));
      break;
    case IconKind::refresh: {
      painter.drawArc(QRectF(2.8, 2.8, 10.4, 10.4), 60 * 16, 290 * 16);
      painter.drawPolyline(QPolygonF({QPointF(10.2, 1.8), QPointF(10.8, 4.6), QPointF(8, 5.2)}));
      break;
    }
    case IconKind::settings: {
      painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
      QPainterPath gear;
      for (int i = 0; i < 8; ++i) {
        const qreal a0 = (i * 45.0 - 10) * std::numbers::pi / 180, a1 = (i * 45.0 + 10) * std::numbers::pi / 180;
        const qreal a2 = (i * 45.0 + 22.5 - 8) * std::numbers::pi / 180;
        const QPointF p0(8 + 6.2 * std::cos(a0), 8 + 6.2 * std::sin(a0));
        const QPointF p1(8 + 6.2 * std::cos(a1), 8 + 6.2 * std::sin(a1));
        const QPointF p2(8 + 4.6 * std::cos(a2), 8 + 4.6 * std::sin(a2));
        if (i == 0) gear.moveTo(p0); else gear.lineTo(p0);
        gear.lineTo(p1);
        gear.lineTo(p2);
      }
      gear.closeSubpath();
      painter.drawPath(gear);
      break;
    }
    case IconKind::windowMinimize:
      pen.setWidthF(1.0);
      painter.setPen(pen);
      painter.drawLine(QPointF(3, 8), QPointF(13, 8));
      break;
    case IconKind::windowMaximize:
      pen.setWidthF(1.0);
      painter.setPen(pen);
      painter.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
      break;
    case IconKind::windowRestore:
      pen.setWidthF(1.0);
      painter.setPen(pen);
      painter.drawRoundedRect(QRectF(3.5, 5.5, 7, 7), 1.2, 1.2);
      painter.drawPolyline(QPolygonF({QPointF(5.5, 3.5), QPointF(12.5, 3.5), QPointF(12.5, 10.5)}));
      break;
    case IconKind::warning:
      painter.drawPolygon(QPolygonF({QPointF(8, 2.2), QPointF(14.3, 13.3), QPointF(1.7, 13.3)}));
      painter.drawLine(QPointF(8, 6.3), QPointF(8, 9.2));
      pen.setWidthF(1.9);
      painter.setPen(pen);
      painter.drawPoint(QPointF(8, 11.3));
      break;
  }
  painter.restore();
}

QPixmap iconPixmap(IconKind kind, const QColor& color, int size, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintIcon(painter, kind, QRectF(0, 0, size, size), color);
  return pixmap;
}

QIcon drawnIcon(IconKind kind, const QColor& color, const QColor& disabledColor, int size) {
  QIcon icon;
  icon.addPixmap(iconPixmap(kind, color, size), QIcon::Normal);
  icon.addPixmap(iconPixmap(kind, color, size), QIcon::Active);
  if (disabledColor.isValid()) icon.addPixmap(iconPixmap(kind, disabledColor, size), QIcon::Disabled);
  return icon;
}

}  // namespace oskro
