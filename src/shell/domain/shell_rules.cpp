/*
 * Small pure rules for the live-data interval, the visibility of the transmission bar and the size
 * of the settings dialog.
 */
#include "shell/domain/shell_rules.h"

#include <algorithm>
#include <cmath>

#include "core/routing/app_routes.h"

namespace oskro {

int liveDataIntervalMs(int refreshRateHz) {
  // A zero or negative rate would break the division, so it falls back to 50 ms. For example, 30
  // Hz gives lround(33.3) = 33.
  if (refreshRateHz <= 0) return 50;
  return static_cast<int>(std::lround(1000.0 / refreshRateHz));
}

bool showsTransmissionBar(bool connected, bool loadedFromDevice, const QString& fullLocation) {
  if (!connected || !loadedFromDevice) return false;
  for (const QString& hidden : {routes::dataLogger, routes::firmwareLoader, routes::advanced, routes::canDump})
    if (fullLocation == hidden) return false;
  return !fullLocation.startsWith(QStringLiteral("/expert-mode"));
}

int settingsDialogSide(int windowSide) {
  // For example, 1000 gives 800; 500 gives 400, raised to 520; 1280 gives 1024, capped at 900.
  return std::clamp(static_cast<int>(std::lround(windowSide * 0.8)), 520, 900);
}

}  // namespace oskro
