#pragma once

// Typed reads of the keys of a controller description. Descriptions are read with
// ordered_json, which keeps the difference between an integer literal (2) and a real
// one (2.0). An absent key and a null value read the same. A value of another type
// than the key allows fails with ControllerError naming the key; so does a number
// that is not finite (an overflowing literal such as 1e999): it is never stored.

#include <QString>
#include <QStringList>
#include <QList>
#include <nlohmann/json.hpp>
#include <optional>

namespace oskro::description {

using Json = nlohmann::ordered_json;

// The value under the key, or null when the object lacks it.
const Json* find(const Json& object, const char* key);
// True when the key is present and not null.
bool has(const Json& object, const char* key);

// A finite number as a double; none when absent or null. Fails for another type.
std::optional<double> number(const Json& object, const char* key);
// A number truncated toward zero; none when absent or null.
std::optional<qint64> truncated(const Json& object, const char* key);
// An integer literal (2, not 2.0); none when absent or null.
std::optional<qint64> integer(const Json& object, const char* key);
// true or false; none when absent or null.
std::optional<bool> flag(const Json& object, const char* key);
// A text; none when absent or null.
std::optional<QString> text(const Json& object, const char* key);
// An array of texts / of numbers; none when absent or null.
std::optional<QStringList> texts(const Json& object, const char* key);
std::optional<QList<double>> numbers(const Json& object, const char* key);

// The number itself, checked to be finite; `what` names it in the error.
double finite(const Json& value, const QString& what);
// A number truncated toward zero to a 64-bit integer.
qint64 truncate(const Json& value, const QString& what);

// The text of any value: a text itself, a number in decimal, true/false, the JSON
// form of an array or object; null gives the empty text.
QString textOf(const Json& value);

}  // namespace oskro::description
