#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace oskro {

// The pane's and commands' icons by name, drawn as symbols in the given colour.
QIcon navIcon(const QString& name, const QColor& color);

}  // namespace oskro
