/*
 * Parses and checks integer and real text for parameter boxes. The integer paths check every
 * character against the base themselves before Qt converts, so text that Qt would also accept is
 * refused.
 */
#include "components/params/number_text.h"

#include <QLocale>
#include <cmath>

namespace oskro {

namespace {
int digitValue(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'z') return u - 'a' + 10;
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  // 99 is above every allowed base, so any character that is not a letter or digit fails the
  // check.
  return 99;
}

bool digitsOfBase(const QString& text, qsizetype from, int base) {
  for (qsizetype i = from; i < text.size(); ++i)
    if (digitValue(text.at(i)) >= base) return false;
  return true;
}
}  // namespace

std::optional<qint64> parseIntegerText(const QString& text, int base) {
  if (base < 2 || base > 36) base = 10;
  const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  // Empty text and a lone "-" give none; "ff" in base 16 gives 255.
  if (text.size() == start || !digitsOfBase(text, start, base)) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, base);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<double> parseRealText(const QString& text) {
  bool ok = false;
  QLocale c = QLocale::c();
  // Group separators are refused, so "1,000" gives none.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  const double value = c.toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString integerText(qint64 value, int base) {
  if (base < 2 || base > 36) base = 10;
  return QString::number(value, base);
}

IntegerKeysValidator::IntegerKeysValidator(int base, bool allowMinus, QObject* parent)
    : QValidator(parent), base_(base < 2 || base > 36 ? 10 : base), allowMinus_(allowMinus) {}

QValidator::State IntegerKeysValidator::validate(QString& input, int&) const {
  const qsizetype start = allowMinus_ && input.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (!digitsOfBase(input, start, base_)) return Invalid;
  // An empty box or a lone "-" is Intermediate: it is kept while typing but is not yet a number.
  return input.size() > start ? Acceptable : Intermediate;
}

}  // namespace oskro
