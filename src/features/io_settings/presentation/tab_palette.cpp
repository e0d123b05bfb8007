/*
 * Maps a tab position, negative ones included, onto a fixed list of colours that repeats.
 */
#include "features/io_settings/presentation/tab_palette.h"

namespace oskro {

QColor tabPaletteColor(int position) {
  static const QColor colors[] = {QColor(0x00, 0x78, 0xD4), QColor(0x10, 0x7C, 0x10), QColor(0xF7, 0x63, 0x0C),
                                  QColor(0xE3, 0x00, 0x8C), QColor(0x00, 0xB7, 0xC3), QColor(0x88, 0x4D, 0xC8)};
  const int n = static_cast<int>(std::size(colors));
  // In C++ -1 % 6 is -1; adding n and reducing again gives 5, the last colour.
  return colors[((position % n) + n) % n];
}

}  // namespace oskro
