#include "features/can_dump/presentation/can_dump_theme.h"

#include <QApplication>
#include <QFontDatabase>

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
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(pointSize > 0 ? pointSize : QApplication::font().pointSize());
  return font;
}

}  // namespace oskro::can_dump_theme
