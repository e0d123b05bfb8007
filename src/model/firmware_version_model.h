#pragma once

#include <QString>
#include <QtGlobal>

namespace oskro {

namespace cmd {
class FirmwareId;
}

// The unit's running firmware version as its FirmwareId answer reports it.
struct FirmwareVersionModel {
  static constexpr quint32 kTestBuildFlag = 0x2000;
  static constexpr quint32 kBetaFlag = 0x1000;

  // Build flags (FirmwareId.buildVersion): a test build, a "b" build.
  quint32 flags = 0;
  // Major number in the high byte, minor number in the low byte (FirmwareId.majorVersion).
  quint32 majorMinor = 0;
  // Patch number in the high byte (FirmwareId.minorVersion).
  quint32 patch = 0;

  static FirmwareVersionModel fromFirmwareId(const cmd::FirmwareId& id);

  // "1.2.3", with "test-" before it for a test build and "b" after it for a "b" build.
  QString toString() const;
  bool operator==(const FirmwareVersionModel&) const = default;
};

// The firmware server's agreement text was confirmed; carries nothing else.
struct FirmwareDataModel {
  bool operator==(const FirmwareDataModel&) const = default;
};

}  // namespace oskro
