/*
 * Reads typed values out of ordered_json objects for controller descriptions. Each typed reader
 * finds the key, treats absent and null alike as none, checks the JSON type and only then
 * converts. A wrong type therefore throws ControllerError naming both the key and the actual JSON
 * type. Numbers pass through finite, which rejects non-finite values; integers pass through
 * truncate, which keeps the result within 64 bits.
 */
#include "model/controllers/description_json.h"

#include <cmath>

#include "model/controllers/controller_error.h"
#include "model/conversions.h"
#include "model/io_device.h"
#include "model/parameter_value.h"

namespace oskro::description {

namespace {

[[noreturn]] void wrongType(const QString& what, const char* expected, const Json& value) {
  // Example: a key "min" holding a text gives the message "min" must be a number, not string.
  throw ControllerError(QStringLiteral("\"%1\" must be %2, not %3")
                            .arg(what, QLatin1String(expected), QString::fromUtf8(value.type_name())));
}

QString keyName(const char* key) { return QString::fromUtf8(key); }

}  // namespace

const Json* find(const Json& object, const char* key) {
  // A value that is not an object has no keys, so it answers null.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool has(const Json& object, const char* key) {
  const Json* value = find(object, key);
  // A key that is present but holds null counts as absent.
  return value != nullptr && !value->is_null();
}

double finite(const Json& value, const QString& what) {
  if (!value.is_number()) wrongType(what, "a number", value);
  const double d = value.get<double>();
  // An integer literal passes is_number as well and is converted to a double here.
  if (!std::isfinite(d)) throw ControllerError(QStringLiteral("\"%1\" is not a readable number").arg(what));
  return d;
}

qint64 truncate(const Json& value, const QString& what) {
  if (value.is_number_integer()) {
    // Integer literals are taken exactly, without passing through a double. An unsigned literal
    // above INT64_MAX cannot be held as qint64, so it is rejected first; for example
    // 18446744073709551615 fails as too large.
    if (value.is_number_unsigned() && value.get<quint64>() > static_cast<quint64>(INT64_MAX))
      throw ControllerError(QStringLiteral("\"%1\" is too large").arg(what));
    return value.get<qint64>();
  }
  const double d = finite(value, what);
  try {
    // A real is first truncated toward zero, so -2.7 gives -2. truncateToInt reports an
    // out-of-range value with DeviceConfigError, which is rethrown as a ControllerError naming the
    // key.
    return conversion::truncateToInt(std::trunc(d));
  } catch (const DeviceConfigError&) {
    throw ControllerError(QStringLiteral("\"%1\" is too large").arg(what));
  }
}

std::optional<double> number(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  return finite(*value, keyName(key));
}

std::optional<qint64> truncated(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  return truncate(*value, keyName(key));
}

std::optional<qint64> integer(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  // Rejects real literals such as 2.0 before truncating, so only integer literals are accepted.
  if (!value->is_number_integer()) wrongType(keyName(key), "an integer", *value);
  return truncate(*value, keyName(key));
}

std::optional<bool> flag(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) wrongType(keyName(key), "true or false", *value);
  return value->get<bool>();
}

std::optional<QString> text(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) wrongType(keyName(key), "a text", *value);
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> texts(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_array()) wrongType(keyName(key), "an array of texts", *value);
  QStringList result;
  for (const Json& element : *value) {
    // The error names the whole array, not the offending element, as the wrongly typed value.
    if (!element.is_string()) wrongType(keyName(key), "an array of texts", *value);
    result << QString::fromStdString(element.get<std::string>());
  }
  return result;
}

std::optional<QList<double>> numbers(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_array()) wrongType(keyName(key), "an array of numbers", *value);
  QList<double> result;
  result.reserve(static_cast<qsizetype>(value->size()));
  // Each element goes through finite, so one text element or one non-finite number fails the whole
  // read, naming the key.
  for (const Json& element : *value) result << finite(element, keyName(key));
  return result;
}

QString textOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    // Reals use realToString; the integer kinds keep their exact digits through QString::number.
    case Json::value_t::number_float: return realToString(value.get<double>());
    // Arrays, objects and any other kind get their compact JSON text from dump.
    default: return QString::fromStdString(value.dump());
  }
}

}  // namespace oskro::description
