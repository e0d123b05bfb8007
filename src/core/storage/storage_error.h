#pragma once

#include <QString>
#include <stdexcept>

namespace oskro {

// A failure of the application's own storage (boxes, saved layouts, start-up).
class StorageError : public std::runtime_error {
 public:
  explicit StorageError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

}  // namespace oskro
