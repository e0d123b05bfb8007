#pragma once

#include <memory>

#include "model/io_device.h"

namespace oskro {

class IODeviceModel;

// The kinds by their type number in the configuration blob. Kinds that refer to
// other devices are made for the given model. None for the CAN signal input and
// the CAN output (the CAN factory makes those), for the splitter output (the model
// makes it for a controller) and for numbers that no kind uses.
std::unique_ptr<IDevice> createInputKind(int type, const IODeviceModel& model);
std::unique_ptr<ODevice> createOutputKind(int type, const IODeviceModel& model);

}  // namespace oskro
