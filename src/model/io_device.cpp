/*
 * Implements the device base. It chooses between the stored and the generated name, owns the
 * parameter nodes a kind creates, and provides typed readers that turn a node without a value into
 * a DeviceConfigError naming the device and the setting.
 */
#include "model/io_device.h"

namespace oskro {

IODevice::IODevice() = default;

IODevice::~IODevice() = default;

QString IODevice::itemName() const { return isDefaultName_ ? defaultItemName() : storedItemName_; }

void IODevice::setItemName(const QString& name) {
  // The stored text is kept, so storedItemName still returns it while the default name is shown.
  if (name.isEmpty()) {
    isDefaultName_ = true;
    return;
  }
  storedItemName_ = name;
  isDefaultName_ = false;
}

DeviceParameter* IODevice::makeRootParameter(ParameterKind kind, QString name, ParameterOptions options) {
  // A second call replaces the root and destroys the earlier root node.
  root_ = std::make_unique<DeviceParameter>(this, kind, std::move(name), std::move(options));
  return root_.get();
}

DeviceParameter* IODevice::makeDetachedParameter(ParameterKind kind, QString name, ParameterOptions options) {
  detached_.push_back(std::make_unique<DeviceParameter>(this, kind, std::move(name), std::move(options)));
  return detached_.back().get();
}

// Example: an Analog Input named "Oil" whose "Voltage Range" node holds no value gives: Analog
// Input "Oil": "Voltage Range" has no value.
void IODevice::failMissing(const DeviceParameter* node) const {
  throw DeviceConfigError(QStringLiteral("%1 \"%2\": \"%3\" has no value")
                              .arg(deviceTypeName(), itemName(), node->name())
                              .toStdString());
}

qint64 IODevice::requireInt(const DeviceParameter* node) const {
  if (auto v = node->intValue()) return *v;
  // failMissing never returns, so no return statement is needed here.
  failMissing(node);
}

double IODevice::requireReal(const DeviceParameter* node) const {
  if (auto v = node->realValue()) return *v;
  failMissing(node);
}

bool IODevice::requireFlag(const DeviceParameter* node) const {
  if (auto v = node->flagValue()) return *v;
  failMissing(node);
}

}  // namespace oskro
