#pragma once

// Helpers shared by the tests of the device kinds.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/device_parameter.h"
#include "model/io_device.h"
#include "model/io_device_model.h"
#include "model/kinds/const_input.h"

namespace oskro::testing {

// A model holding `count` constant inputs, numbered by the writer from 21 and already loaded
// with these ids.
struct ConstInputModel {
  IODeviceModel model;
  std::vector<ConstInput*> inputs;
  explicit ConstInputModel(int count) {
    for (qint64 i = 0; i < count; ++i) {
      auto* input = model.addDevice(std::make_unique<ConstInput>());
      input->id = input->newId = 21 + i;
      inputs.push_back(input);
    }
  }
};

inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// One line per node, pre-order: indentation, name, kind, value and the hints that
// differ from the defaults.
inline QStringList describe(DeviceParameter& root) {
  QStringList lines;
  std::function<void(DeviceParameter&, int)> walk = [&](DeviceParameter& n, int depth) {
    QString line = QString(depth * 2, QLatin1Char(' ')) + n.name() + QLatin1Char(' ') + toString(n.parameterType());
    if (n.hasValue()) line += QLatin1Char('=') + valueToString(n.value());
    if (n.isPin()) line += QStringLiteral(" pin");
    if (n.intMinValue() != kParameterIntMin || n.intMaxValue() != kParameterIntMax)
      line += QStringLiteral(" int %1..%2").arg(n.intMinValue()).arg(n.intMaxValue());
    if (n.doubleMinValue() != kParameterDoubleMin || n.doubleMaxValue() != kParameterDoubleMax)
      line += QStringLiteral(" real %1..%2").arg(n.doubleMinValue()).arg(n.doubleMaxValue());
    if (n.doubleScaling() != 1.0) line += QStringLiteral(" scaling %1").arg(n.doubleScaling());
    if (n.intBase() != 10) line += QStringLiteral(" base %1").arg(n.intBase());
    if (!n.parameterSuffix().isEmpty()) line += QStringLiteral(" [") + n.parameterSuffix() + QLatin1Char(']');
    if (!n.parameterValues().isEmpty()) line += QStringLiteral(" {") + n.parameterValues().join('|') + QLatin1Char('}');
    if (n.tag() != -1) line += QStringLiteral(" tag %1").arg(n.tag());
    lines << line;
    for (const auto& c : n.children()) walk(*c, depth + 1);
  };
  walk(root, 0);
  return lines;
}

// Counts the change events of every node of a tree.
struct ChangeCounter {
  std::map<QString, int> counts;
  explicit ChangeCounter(DeviceParameter& root) {
    root.forEachNode([this](DeviceParameter& n) {
      n.listen(nullptr, [this](DeviceParameter& changed) { ++counts[changed.name()]; });
    });
  }
};

// The text of the DeviceConfigError that fn throws, or "no failure".
inline std::string failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DeviceConfigError& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace oskro::testing
