#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <variant>

namespace oskro {

class IODevice;
class IoMapWidget;

// The kind of value a parameter node holds; editors pick their control from it.
enum class ParameterKind {
  nothing,         // a group heading: no value, only children
  integer,         // whole number; with a choice list, the index of the chosen text
  real,            // 64-bit float
  flag,            // true or false
  text,            // text; with a choice list, one of the choices
  inputDevice,     // an input device of the model (IDevice), or none
  outputDevice,    // an output device (ODevice), or none
  canbusNetwork,   // a CAN network device of the model, or none
  outputList,      // an ordered list of output devices, entries may be none
  enumeration,     // a member of a kind-specific enumeration
  mapEditor,       // the device's own I/O map editor object
  splitterOutput,  // a splitter output (controller parameters)
  untyped,         // created without a kind; holds whatever its owner puts there
};

QString toString(ParameterKind kind);

// A member of one of the kinds' enumerations (Polarity, Operation, ...), held by
// enumeration nodes. Its text form is "Enum.member".
struct EnumMember {
  QString enumName;
  QString memberName;
  int index = 0;

  bool operator==(const EnumMember&) const = default;
  QString toString() const { return enumName + QLatin1Char('.') + memberName; }
};

// Devices are referred to, never owned: a reference turns into none when the device
// is destroyed.
using DeviceRef = QPointer<IODevice>;
using DeviceRefList = QList<DeviceRef>;
using MapEditorRef = QPointer<IoMapWidget>;

// QByteArray: the bytes of a controller field stored as "bytes".
using ParameterValue = std::variant<std::monostate, qint64, double, bool, QString, DeviceRef, DeviceRefList, EnumMember,
                                    MapEditorRef, QByteArray>;

inline bool hasValue(const ParameterValue& v) { return !std::holds_alternative<std::monostate>(v); }

// Text of a value as shown in names and text forms: integers in decimal, reals with
// at least one decimal ("5.0", "4.8828125"), flags as true/false, devices by item
// name, bytes as "[1, 2, 3]", and "none" for no value.
QString valueToString(const ParameterValue& value);

// Shortest text that reads back as the same double, with ".0" for whole numbers.
QString realToString(double value);

}  // namespace oskro
