#pragma once

#include <QString>
#include <stdexcept>

namespace oskro {

// A controller that cannot be made: an unknown type, a description that cannot be
// read or has a key of the wrong type, stored bytes or a map table that cannot be
// read. what() is the text shown to the user.
class ControllerError : public std::runtime_error {
 public:
  explicit ControllerError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

}  // namespace oskro
