#pragma once

#include <memory>

#include "model/kinds/canbus_frames.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_router.h"

namespace oskro {

class IODeviceModel;

// Creates the CAN devices of one configuration and owns its two frame tables. Signal
// inputs and outputs made here are registered in the tables; no device is added to
// the model (the caller does).
class CanbusFactory {
 public:
  explicit CanbusFactory(IODeviceModel& model);
  CanbusFactory(const CanbusFactory&) = delete;
  CanbusFactory& operator=(const CanbusFactory&) = delete;

  std::unique_ptr<CanbusSignalInput> createCanbusInput();
  std::unique_ptr<CanbusOutput> createCanbusOutput();
  std::unique_ptr<CanbusNetwork> createCanbusNetwork();
  std::unique_ptr<CanbusRouter> createCanbusRouter();

  IODeviceModel& model;
  const std::unique_ptr<CanbusInputFrames> inputFrames;
  const std::unique_ptr<CanbusOutputFrames> outputFrames;
};

}  // namespace oskro
