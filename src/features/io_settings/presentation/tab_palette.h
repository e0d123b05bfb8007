#pragma once

#include <QColor>

namespace oskro {

// The colours of tabs by their place in a strip, repeating every six: blue, green,
// orange, magenta, teal, purple.
QColor tabPaletteColor(int position);

}  // namespace oskro
