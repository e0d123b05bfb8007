#pragma once

#include <QString>
#include <QValidator>
#include <optional>

namespace oskro {

// Reading numbers typed into parameter boxes. Numbers are read in the C locale, so a
// box reads the same text the same way whatever the desktop's language.

// An integer in `base` (2..36): an optional "-" and that base's digits, nothing else
// (no sign "+", no "0x", no blanks); none when empty or beyond 64 bits.
std::optional<qint64> parseIntegerText(const QString& text, int base);

// A finite real number ("12.5", "-3", "1e3"); none for "nan", "inf" and numbers too
// large for a double ("1e400").
std::optional<double> parseRealText(const QString& text);

// The integer written in `base`, lower-case digits.
QString integerText(qint64 value, int base);

// Lets into a box only what can become an integer of that base: its digits, and one
// leading "-" when negative values are allowed.
class IntegerKeysValidator : public QValidator {
  Q_OBJECT
 public:
  IntegerKeysValidator(int base, bool allowMinus, QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;

 private:
  int base_;
  bool allowMinus_;
};

}  // namespace oskro
