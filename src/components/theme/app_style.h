#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QString>

#include "components/theme/theme_colors.h"

class QApplication;

namespace oskro {

// The palette of the look.
QPalette themePalette(const ThemeColors& colors);
// The one style sheet of the application, derived from the look's colours.
QString themeStyleSheet(const ThemeColors& colors);

// Glow of the keyboard-focus highlight for a window of the given width in physical
// pixels: 2.0 on very wide windows (11520 pixels and more), none otherwise.
qreal focusGlowFor(qreal physicalWindowWidth);

// The base style under the style sheet: Fusion with thin chevrons, rounded check boxes
// and radio buttons in the accent colour (taken from the palette's highlight).
class OskroStyle : public QProxyStyle {
  Q_OBJECT
 public:
  OskroStyle();
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};

// Keeps the application's look in step with an AppTheme: on every change of the theme
// it installs the palette and the style sheet.
class AppStyle : public QObject {
  Q_OBJECT
 public:
  explicit AppStyle(AppTheme& theme, QObject* parent = nullptr);

  // Installs the base style and the application font, then applies the theme now.
  void install();
  void apply();
  const ThemeColors& colors() const { return colors_; }

  // The font grown or shrunk by factor, whether its size is set in pixels (as the
  // application font is) or in points.
  static QFont scaled(QFont font, double factor);

 signals:
  void applied();

 private:
  AppTheme& theme_;
  ThemeColors colors_;
};

}  // namespace oskro
