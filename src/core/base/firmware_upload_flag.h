#pragma once

namespace oskro {

// Process-wide flag of the firmware loader: true while it uploads firmware to the unit.
// Device discovery scans nothing while it is set.
bool isFirmwareUploadRunning();
void setFirmwareUploadRunning(bool running);

// Whether a poller of the application may send its request to the unit now: not while the
// firmware loader plays an upload, whose steps each wait for the unit's next acknowledgement.
inline bool unitPollingAllowed() { return !isFirmwareUploadRunning(); }

}  // namespace oskro
