#pragma once

#include <QColor>
#include <QFont>

namespace oskro::can_dump_theme {

bool isDark();
// Card and cell borders.
QColor border();
// Row backgrounds: even rows lighter.
QColor zebra(bool even);
QColor accent();
// The monospaced font of identifiers and bytes.
QFont monoFont(int pointSize = 0);

}  // namespace oskro::can_dump_theme
