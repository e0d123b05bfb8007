#pragma once

#include <QColor>

#include "components/theme/theme_colors.h"

namespace oskro {

// The colours of the docking area, taken from the application's look. Built anew for
// every build of the area, so that the area follows every change of the look.
struct DockStyle {
  QColor background;         // the area; the flyout's content
  QColor surface;            // container frames, tab strips, floating windows, flyouts
  QColor contentBackground;  // strips, floating content and title bars, hovered buttons
  QColor border;             // borders and dividers (the same as surface)
  QColor text;               // texts and idle icons
  QColor accent;             // guides, hovered maximize, active tab mark
  QColor accentSoft;         // highlighted strip buttons
  QColor accentStrong;       // split handles
  bool dark = true;

  bool operator==(const DockStyle&) const = default;

  // A colour with alpha exactly 1 unchanged; any other blended (source over) onto the fallback.
  static QColor opaqueColor(const QColor& color, const QColor& fallback);
  static DockStyle fromColors(const ThemeColors& colors);
  // The style of the look the application shows now.
  static DockStyle fromTheme();
};

}  // namespace oskro
