#pragma once

namespace oskro {

// The unit's fault list.
// The registrations exist for every kind of repository; its operations join with its feature.
class DeviceErrorRepository {
 public:
  virtual ~DeviceErrorRepository() = default;
};

class DeviceErrorRepositoryImpl : public DeviceErrorRepository {};
class DeviceErrorRepositoryMock : public DeviceErrorRepository {};

}  // namespace oskro
