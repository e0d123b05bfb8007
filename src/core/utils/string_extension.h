#pragma once

#include <QString>

namespace oskro::StringExtension {

// First character in upper case, every following one in lower case ("rPM" -> "Rpm").
inline QString capitalize(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1).toLower();
}

}  // namespace oskro::StringExtension
