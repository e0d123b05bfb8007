#include "model/log/log_file_text.h"

namespace oskro {

QByteArray logHeaderColumn(const QString& name) {
  QByteArray column = name.toUtf8();
  column.replace(';', '_');
  column.replace('\n', ' ');
  column.replace('\r', ' ');
  return column;
}

}  // namespace oskro
