/*
 * Formats a double as text. NaN and the infinities are spelled out, magnitudes below 1e-6 or from
 * 1e21 upward use exponent form, and all other values use fixed form. std::to_chars without a
 * precision gives the shortest text that reads back as the same double.
 */
#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace oskro {

QString doubleText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // The library writes at least two exponent digits ("1e-07"); ours has no leading zeros.
    std::string text(buffer, end);
    const auto e = text.find('e');
    std::string exponent = text.substr(e + 2);
    // Strips leading zeros from the exponent but keeps its last digit. For example "1e-07" gives
    // the digits "07", the first non-zero is at 1, and the result is "1e-7".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return QString::fromStdString(text.substr(0, e + 2) + exponent);
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

}  // namespace oskro
