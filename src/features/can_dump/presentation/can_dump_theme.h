#pragma once

#include <QColor>
#include <QFont>
#include <functional>

class QWidget;

namespace oskro::can_dump_theme {

bool isDark();
// Card and cell borders.
QColor border();
// Row backgrounds: even rows lighter.
QColor zebra(bool even);
QColor accent();
// The monospaced font of identifiers and bytes.
QFont monoFont(int pointSize = 0);
// Runs `apply` now and again whenever the look changes, while `owner` lives.
void follow(QWidget* owner, std::function<void()> apply);

}  // namespace oskro::can_dump_theme
