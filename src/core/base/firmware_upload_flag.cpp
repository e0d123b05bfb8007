/*
 * Keeps the firmware-upload flag in one plain process-wide bool that both functions read and
 * write.
 */
#include "core/base/firmware_upload_flag.h"

namespace oskro {

namespace {
bool g_uploadRunning = false;
}

bool isFirmwareUploadRunning() { return g_uploadRunning; }

void setFirmwareUploadRunning(bool running) { g_uploadRunning = running; }

}  // namespace oskro
