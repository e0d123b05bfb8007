#pragma once

#include <QString>

namespace oskro {

// The live-data polling interval for a refresh rate: 1000 / rate ms, rounded half away from zero.
int liveDataIntervalMs(int refreshRateHz);

// The transmission bar shows under the page while a unit is connected, the configuration
// came from it, and the page is not one of the logger, loader, docked home, CAN dump or
// expert pages.
bool showsTransmissionBar(bool connected, bool loadedFromDevice, const QString& fullLocation);

// The settings dialog's side for a window side: 80 %, kept between 520 and 900 pixels.
int settingsDialogSide(int windowSide);

}  // namespace oskro
