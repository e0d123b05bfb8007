/*
 * Builds the docking area's colours from the theme's colours. Translucent theme colours are
 * flattened onto fixed per-mode fallbacks so that surfaces paint opaque, and the two accent
 * variants are derived from the one accent.
 */
#include "docking/view/dock_style.h"

namespace oskro {

QColor DockStyle::opaqueColor(const QColor& color, const QColor& fallback) {
  if (color.alpha() == 255) return color;
  const double a = color.alphaF();
  auto over = [a](double src, double dst) { return src * a + dst * (1.0 - a); };
  return QColor::fromRgbF(static_cast<float>(over(color.redF(), fallback.redF())),
                          static_cast<float>(over(color.greenF(), fallback.greenF())),
                          static_cast<float>(over(color.blueF(), fallback.blueF())), 1.0f);
}

DockStyle DockStyle::fromColors(const ThemeColors& colors) {
  const bool dark = colors.isDark();
  DockStyle s;
  s.dark = dark;
  s.background = opaqueColor(colors.window, argb(dark ? 0xFF202020 : 0xFFF3F3F3));
  s.surface = opaqueColor(colors.card, argb(dark ? 0xFF2C2C2C : 0xFFFFFFFF));
  s.contentBackground = opaqueColor(colors.surface, argb(dark ? 0xFF252526 : 0xFFF8F8F8));
  s.border = s.surface;
  // An invalid theme text colour falls back to white or black, depending on the mode.
  s.text = colors.text.isValid() ? colors.text : (dark ? QColor(Qt::white) : QColor(Qt::black));
  s.accent = argb(colors.accent.normal);
  s.accentSoft = s.accent;
  // Both variants keep the accent's RGB and replace only its alpha. Dark mode gets the higher
  // alpha.
  s.accentSoft.setAlphaF(dark ? 0.18f : 0.12f);
  s.accentStrong = s.accent;
  s.accentStrong.setAlphaF(dark ? 0.35f : 0.25f);
  return s;
}

DockStyle DockStyle::fromTheme() { return fromColors(ThemeColors::current()); }

}  // namespace oskro
