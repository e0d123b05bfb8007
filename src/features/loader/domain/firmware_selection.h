#pragma once

#include <QString>

namespace oskro {

// The firmware server version last chosen in the firmware loader (process-wide; empty when none).
inline QString& lastSelectedFirmwareVersion() {
  static QString version;
  return version;
}

}  // namespace oskro
