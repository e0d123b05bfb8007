/*
 * Supplies the colour arithmetic and the two fixed colour tables of the look. forLook fills every
 * field of ThemeColors for dark or light brightness, taking only the accent fill and its text
 * colour from the accent. Colours passed to install are kept in one process-wide slot. current()
 * returns them, or colours derived from appTheme() until install has been called.
 */
#include "components/theme/theme_colors.h"

#include <cmath>
#include <optional>

namespace oskro {

// The value is read as 0xAARRGGBB, with alpha in the top byte, so 0xFF000000 is opaque black.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

double relativeLuminance(const QColor& color) {
  // Each channel is linearised from its 0–1 gamma-encoded value before weighting; pure white gives
  // 1.0 and pure black 0.0.
  auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor blend(const QColor& from, const QColor& to, double amount) {
  // An amount of 0 returns from and 1 returns to. Alpha is mixed too, so blending an opaque colour
  // with a translucent one gives a translucent result.
  auto mix = [amount](float a, float b) { return a + (b - a) * static_cast<float>(amount); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

ThemeColors ThemeColors::forLook(Brightness brightness, const AccentColor& accent) {
  ThemeColors c;
  c.brightness = brightness;
  c.accent = accent;
  // Only the accent fill and its text colour depend on the accent; every other field comes from
  // the fixed dark or light table below. For example, a pure white fill has luminance 1.0 > 0.179
  // and gets black text.
  c.accentBrush = argb(accent.defaultBrushFor(brightness));
  // Text on an accent fill: black or white, whichever contrasts more with the fill.
  c.onAccent = relativeLuminance(c.accentBrush) > 0.179 ? QColor(0, 0, 0) : QColor(255, 255, 255);
  if (brightness == Brightness::dark) {
    c.window = QColor(0x20, 0x20, 0x20);
    c.titleBar = QColor(0x1a, 0x1a, 0x1a);
    c.surface = QColor(0x27, 0x27, 0x27);
    c.card = QColor(0x31, 0x31, 0x31);
    c.cardHover = QColor(0x36, 0x36, 0x36);
    c.control = QColor(0x3a, 0x3a, 0x3a);
    c.controlHover = QColor(0x42, 0x42, 0x42);
    c.controlPressed = QColor(0x33, 0x33, 0x33);
    c.controlBorder = QColor(0x4a, 0x4a, 0x4a);
    c.disabledBorder = QColor(0x38, 0x38, 0x38);
    c.divider = QColor(0x3a, 0x3a, 0x3a);
    c.faintStroke = QColor(255, 255, 255, 38);
    c.text = QColor(0xff, 0xff, 0xff);
    c.secondaryText = QColor(0xc5, 0xc5, 0xc5);
    c.disabledText = QColor(0x78, 0x78, 0x78);
    c.selection = QColor(255, 255, 255, 20);
    c.success = QColor(0x6c, 0xcb, 0x5f);
    c.error = QColor(0xff, 0x99, 0xa4);
  } else {
    c.window = QColor(0xf3, 0xf3, 0xf3);
    c.titleBar = QColor(0xe9, 0xe9, 0xe9);
    c.surface = QColor(0xf9, 0xf9, 0xf9);
    c.card = QColor(0xff, 0xff, 0xff);
    c.cardHover = QColor(0xf6, 0xf6, 0xf6);
    c.control = QColor(0xfd, 0xfd, 0xfd);
    c.controlHover = QColor(0xf5, 0xf5, 0xf5);
    c.controlPressed = QColor(0xee, 0xee, 0xee);
    c.controlBorder = QColor(0xd0, 0xd0, 0xd0);
    c.disabledBorder = QColor(0xe2, 0xe2, 0xe2);
    c.divider = QColor(0xe0, 0xe0, 0xe0);
    c.faintStroke = QColor(0, 0, 0, 38);
    c.text = QColor(0x1b, 0x1b, 0x1b);
    c.secondaryText = QColor(0x5f, 0x5f, 0x5f);
    c.disabledText = QColor(0xa0, 0xa0, 0xa0);
    c.selection = QColor(0, 0, 0, 15);
    c.success = QColor(0x0f, 0x7b, 0x0f);
    c.error = QColor(0xc4, 0x2b, 0x1c);
  }
  return c;
}

ThemeColors ThemeColors::of(const AppTheme& theme) { return forLook(theme.brightness(), theme.color()); }

namespace {
// A function-local static, created on first use and shared by current and install.
std::optional<ThemeColors>& installed() {
  static std::optional<ThemeColors> colors;
  return colors;
}
}  // namespace

ThemeColors ThemeColors::current() { return installed() ? *installed() : of(appTheme()); }

void ThemeColors::install(const ThemeColors& colors) { installed() = colors; }

}  // namespace oskro
