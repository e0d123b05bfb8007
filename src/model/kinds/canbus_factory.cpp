/*
 * Creates the CAN device objects of one configuration. Signal inputs and outputs get a pointer to
 * the matching frame table and are registered in it before being handed back.
 */
#include "model/kinds/canbus_factory.h"

namespace oskro {

CanbusFactory::CanbusFactory(IODeviceModel& m)
    : model(m),
      inputFrames(std::make_unique<CanbusInputFrames>()),
      outputFrames(std::make_unique<CanbusOutputFrames>()) {}

std::unique_ptr<CanbusSignalInput> CanbusFactory::createCanbusInput() {
  // The raw pointer stays valid after the unique_ptr is returned, because moving the pointer does
  // not move the object.
  auto input = std::make_unique<CanbusSignalInput>(inputFrames.get());
  inputFrames->addInputFrame(input.get());
  return input;
}

std::unique_ptr<CanbusOutput> CanbusFactory::createCanbusOutput() {
  auto output = std::make_unique<CanbusOutput>(outputFrames.get());
  outputFrames->addOutputFrame(output.get());
  return output;
}

std::unique_ptr<CanbusNetwork> CanbusFactory::createCanbusNetwork() { return std::make_unique<CanbusNetwork>(); }

std::unique_ptr<CanbusRouter> CanbusFactory::createCanbusRouter() { return std::make_unique<CanbusRouter>(model); }

}  // namespace oskro
