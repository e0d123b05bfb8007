#pragma once

#include <QColor>

#include "core/preferences/app_theme.h"

namespace oskro {

// The colours of the application's look for one brightness and accent. Every widget
// that paints itself takes its colours from here, so that it follows the style sheet.
struct ThemeColors {
  Brightness brightness = Brightness::dark;
  AccentColor accent;

  QColor window;          // behind everything
  QColor titleBar;        // the window's own title bar
  QColor surface;         // pages and dialogs
  QColor card;            // cards and setting rows
  QColor cardHover;
  QColor control;         // resting fill of buttons, boxes, drop-downs
  QColor controlHover;
  QColor controlPressed;
  QColor controlBorder;
  QColor disabledBorder;
  QColor divider;         // thin lines between entries
  QColor faintStroke;     // 15 % of the foreground: frames of rows and cards
  QColor text;            // primary text
  QColor secondaryText;
  QColor disabledText;
  QColor selection;       // highlighted list entries
  QColor accentBrush;     // accent fills and borders: "lighter" on dark, "dark" on light
  QColor onAccent;        // text on an accent fill
  QColor success;
  QColor error;

  bool isDark() const { return brightness == Brightness::dark; }

  static ThemeColors forLook(Brightness brightness, const AccentColor& accent);
  // The colours of the theme's current brightness and accent.
  static ThemeColors of(const AppTheme& theme);
  // The colours the application's style applies now (of the application's theme
  // before any style was applied).
  static ThemeColors current();
  static void install(const ThemeColors& colors);
};

QColor argb(quint32 value);
// Relative luminance (0 black .. 1 white) of a colour, as for contrast decisions.
double relativeLuminance(const QColor& color);
// `from` moved `amount` (0..1) toward `to`.
QColor blend(const QColor& from, const QColor& to, double amount);

}  // namespace oskro
