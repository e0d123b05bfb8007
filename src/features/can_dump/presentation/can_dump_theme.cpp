/*
 * Supplies the CAN dump page's border, zebra and accent colours, its monospaced font and a compact
 * combo style, each read from the current app theme when called. follow() reapplies a widget's
 * styling whenever the theme changes.
 */
#include "features/can_dump/presentation/can_dump_theme.h"

#include <QComboBox>

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include "core/preferences/app_theme.h"

namespace oskro::can_dump_theme {

bool isDark() { return appTheme().brightness() == Brightness::dark; }

QColor border() { return isDark() ? QColor::fromRgba(0xFF5A5A5A) : QColor::fromRgba(0xFFCCCCCC); }

QColor zebra(bool even) {
  if (isDark()) return even ? QColor::fromRgba(0xFF3A3A3A) : QColor::fromRgba(0xFF313131);
  return even ? QColor::fromRgba(0xFFF3F3F3) : QColor::fromRgba(0xFFEAEAEA);
}

QColor accent() {
  const auto brightness = appTheme().brightness();
  return QColor::fromRgb(appTheme().color().defaultBrushFor(brightness));
}

QFont monoFont(int pointSize) {
  // Built once, on the first call, from the system fixed-pitch font sized like the application
  // font, with pixel size taking priority when set. Later changes to the application font are not
  // picked up.
  static const QFont base = [] {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont app = QApplication::font();
    if (app.pixelSize() > 0) font.setPixelSize(app.pixelSize());
    else if (app.pointSizeF() > 0) font.setPointSizeF(app.pointSizeF());
    return font;
  }();
  // Zero or a negative size keeps the base size. For example, monoFont(9) returns the base face at
  // 9 points.
  if (pointSize <= 0) return base;
  QFont font = base;
  font.setPointSize(pointSize);
  return font;
}

void follow(QWidget* owner, std::function<void()> apply) {
  apply();
  // The connection has owner as its context, so it ends when owner is destroyed.
  QObject::connect(&appTheme(), &AppTheme::changed, owner, [owner, apply = std::move(apply)] {
    apply();
    owner->update();
  });
}

void compactChoice(QComboBox* choice) {
  choice->setStyleSheet(QStringLiteral("QComboBox { padding: 4px 18px 4px 5px; font-size: 12px; } QComboBox::drop-down { width: 16px; }"));
}

}  // namespace oskro::can_dump_theme
