#pragma once

namespace oskro {

// Process-wide flag of the firmware loader: true while it uploads firmware to the unit.
// Device discovery scans nothing while it is set.
bool isFirmwareUploadRunning();
void setFirmwareUploadRunning(bool running);

}  // namespace oskro
