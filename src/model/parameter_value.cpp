/*
 * Turns parameter kinds and parameter values into the text that names and text forms show.
 * valueToString visits every alternative of ParameterValue with one overload each, and hands reals
 * to realToString and device references to a shared helper, so a single device and each entry of a
 * device list print the same way. Reals go through std::to_chars, which gives the shortest text
 * that reads back as the same double, and gain ".0" when that text would look like an integer.
 */
#include "model/parameter_value.h"

#include <charconv>
#include <cmath>

#include "model/controllers/io_map_widget.h"
#include "model/io_device.h"

namespace oskro {

QString toString(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::nothing: return QStringLiteral("nothing");
    case ParameterKind::integer: return QStringLiteral("int");
    case ParameterKind::real: return QStringLiteral("double");
    case ParameterKind::flag: return QStringLiteral("bool");
    case ParameterKind::text: return QStringLiteral("String");
    case ParameterKind::inputDevice: return QStringLiteral("IDevice");
    case ParameterKind::outputDevice: return QStringLiteral("ODevice");
    case ParameterKind::canbusNetwork: return QStringLiteral("CanbusNetwork");
    case ParameterKind::outputList: return QStringLiteral("List<ODevice?>");
    case ParameterKind::enumeration: return QStringLiteral("enum");
    case ParameterKind::mapEditor: return QStringLiteral("IoMapWidget");
    case ParameterKind::splitterOutput: return QStringLiteral("SplitterOutput");
    case ParameterKind::untyped: return QStringLiteral("dynamic");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer; the
  // result is then an empty string.
  return {};
}

QString realToString(double value) {
  // NaN and the infinities are handled before to_chars, so the buffer only ever holds a finite
  // number.
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  QString text = QString::fromLatin1(buf, static_cast<int>(end - buf));
  // Only a plain integer form such as "5" lacks all three characters and gains ".0", giving "5.0".
  // "4.8828125" has a point, and "1e+300" has an exponent, so both are left as they are.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
    text += QStringLiteral(".0");
  return text;
}

namespace {
// A null reference, meaning no device or one that has been destroyed since, prints as "none", the
// same text as an empty value.
QString deviceText(const DeviceRef& ref) { return ref ? ref->itemName() : QStringLiteral("none"); }
}  // namespace

QString valueToString(const ParameterValue& value) {
  struct Visitor {
    QString operator()(std::monostate) const { return QStringLiteral("none"); }
    QString operator()(qint64 v) const { return QString::number(v); }
    QString operator()(double v) const { return realToString(v); }
    QString operator()(bool v) const { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    QString operator()(const QString& v) const { return v; }
    QString operator()(const DeviceRef& v) const { return deviceText(v); }
    QString operator()(const DeviceRefList& list) const {
      QStringList parts;
      for (const auto& d : list) parts << deviceText(d);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    QString operator()(const EnumMember& v) const { return v.toString(); }
    QString operator()(const MapEditorRef& v) const { return v ? v->title() : QStringLiteral("none"); }
    // Each byte is cast to quint8 first, so 0xFF prints as 255 and not -1. An empty array prints
    // as "[]".
    QString operator()(const QByteArray& bytes) const {
      QStringList parts;
      for (const char b : bytes) parts << QString::number(static_cast<quint8>(b));
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace oskro
