#pragma once

namespace oskro {

// Firmware upload steps sent to the connected unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class DeviceLoaderRepository {
 public:
  virtual ~DeviceLoaderRepository() = default;
};

class DeviceLoaderRepositoryImpl : public DeviceLoaderRepository {};

}  // namespace oskro
