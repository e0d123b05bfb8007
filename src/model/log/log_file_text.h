#pragma once

#include <QByteArray>
#include <QString>

namespace oskro {

// A channel name as one column of a ";" log header: readers split on ";" without quoting, a
// CSV reader takes a quote as the start of a quoted field and a line break would end the
// header, so ";" and '"' become "_" and CR or LF a space.
QByteArray logHeaderColumn(const QString& name);

}  // namespace oskro
