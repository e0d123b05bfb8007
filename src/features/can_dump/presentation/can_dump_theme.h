#pragma once

#include <QColor>
#include <QFont>
#include <functional>

class QComboBox;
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
// A choice for a narrow cell: less room around its text and arrow.
void compactChoice(QComboBox* choice);
// Runs `apply` now and again whenever the look changes, while `owner` lives.
void follow(QWidget* owner, std::function<void()> apply);

}  // namespace oskro::can_dump_theme
