#pragma once

#include <QByteArray>
#include <QString>

namespace oskro {

// A channel name as one column of a ";" log header: readers split on ";" without quoting and a
// line break would end the header, so ";" becomes "_" and CR or LF a space.
QByteArray logHeaderColumn(const QString& name);

}  // namespace oskro
