/*
 * Draws the navigation icons as a single text glyph chosen by name. navIcon paints the glyph once
 * in the given colour for the normal state, and once with reduced opacity for the disabled state,
 * each into its own high-density pixmap.
 */
#include "shell/presentation/nav_icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace oskro {

namespace {
QString glyphFor(const QString& name) {
  // The table is built once, on the first call.
  static const QHash<QString, QString> glyphs = {
      {"home", QStringLiteral("\u2302")},         {"scan", QStringLiteral("\u21BB")},
      {"usbOff", QStringLiteral("\u2300")},       {"usb", QStringLiteral("\u25AD")},
      {"usbConnected", QStringLiteral("\u25AC")}, {"download", QStringLiteral("\u2193")},
      {"unplug", QStringLiteral("\u2715")},       {"plug", QStringLiteral("\u21C4")},
      {"configuration", QStringLiteral("\u2630")}, {"controller", QStringLiteral("\u2699")},
      {"io", QStringLiteral("\u21C5")},           {"tuning", QStringLiteral("\u2593")},
      {"expert", QStringLiteral("\u2692")},       {"calculator", QStringLiteral("\u2211")},
      {"segments", QStringLiteral("\u2261")},     {"compare", QStringLiteral("\u2194")},
      {"canDump", QStringLiteral("\u2248")},      {"dataLogger", QStringLiteral("\u2197")},
      {"firmware", QStringLiteral("\u2191")},     {"settings", QStringLiteral("\u2699")},
      {"write", QStringLiteral("\u2191")},        {"read", QStringLiteral("\u2193")},
      {"backup", QStringLiteral("\u25A3")},       {"restart", QStringLiteral("\u27F3")},
      {"record", QStringLiteral("\u25CF")},       {"stop", QStringLiteral("\u25A0")},
      {"menu", QStringLiteral("\u2630")},         {"search", QStringLiteral("\u2315")},
  };
  // A name missing from the table gets a default glyph instead of an empty icon.
  return glyphs.value(name, QStringLiteral("\u2022"));
}
}  // namespace

QIcon navIcon(const QString& name, const QColor& color) {
  QIcon icon;
  for (const auto& [mode, tint] : {std::pair{QIcon::Normal, color},
                                   std::pair{QIcon::Disabled, QColor(color.red(), color.green(), color.blue(), 90)}}) {
    // A 40×40 pixmap with device pixel ratio 2.0 is 20×20 in logical units, so the 20×20 text
    // rectangle covers the whole pixmap.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(tint);
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, glyphFor(name));
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}

}  // namespace oskro
