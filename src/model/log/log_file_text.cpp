#include "model/log/log_file_text.h"

namespace oskro {

QByteArray logHeaderColumn(const QString& name) {
  QByteArray column = name.toUtf8();
  // A quote would open a quoted field in a CSV reader and swallow the file after it.
  column.replace(';', '_');
  column.replace('"', '_');
  column.replace('\n', ' ');
  column.replace('\r', ' ');
  return column;
}

}  // namespace oskro
