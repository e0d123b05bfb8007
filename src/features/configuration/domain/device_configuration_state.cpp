/*
 * Builds the debug text of each configuration state in the form
 * "DeviceConfigurationState.name(field: value)", and turns the whole state variant into text by
 * handing it to the toString of whichever alternative it holds.
 */
#include "features/configuration/domain/device_configuration_state.h"

namespace oskro {

QString DeviceConfigurationLoading::toString() const {
  return QStringLiteral("DeviceConfigurationState.loading(message: %1)").arg(message);
}

QString DeviceConfigurationLoaded::toString() const {
  QStringList values;
  values.reserve(data.size());
  // Each byte is cast to unsigned char before printing so that a 0xFF byte shows as 255 rather
  // than -1; bytes 0x01 0xFF print as "[1, 255]".
  for (const char byte : data) values.append(QString::number(static_cast<unsigned char>(byte)));
  return QStringLiteral("DeviceConfigurationState.loaded(data: [%1])").arg(values.join(QStringLiteral(", ")));
}

QString DeviceConfigurationWritingRetry::toString() const {
  return QStringLiteral("DeviceConfigurationState.writingRetry(attempt: %1, maxAttempts: %2)")
      .arg(attempt)
      .arg(maxAttempts);
}

QString DeviceConfigurationShowNotification::toString() const {
  return QStringLiteral("DeviceConfigurationState.showNotification(notificationType: %1, message: %2)")
      .arg(oskro::toString(notificationType), message);
}

QString DeviceConfigurationWriteFailed::toString() const {
  // Only whether a configuration is attached is printed, never its contents; configurationErased
  // and the failed image bytes are left out of the text.
  const QString text = config ? QStringLiteral("Instance of 'ConfigDeserialize'") : QStringLiteral("null");
  return QStringLiteral("DeviceConfigurationState.writeFailed(config: %1, message: %2)").arg(text, message);
}

QString toString(const DeviceConfigurationState& state) {
  // std::visit calls the toString of the held alternative, so every alternative of the variant
  // must have one for this to compile.
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

}  // namespace oskro
