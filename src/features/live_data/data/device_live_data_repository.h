#pragma once

namespace oskro {

// Live values (logger channels) of the unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class DeviceLiveDataRepository {
 public:
  virtual ~DeviceLiveDataRepository() = default;
};

class DeviceLiveDataRepositoryImpl : public DeviceLiveDataRepository {};
class DeviceLiveDataRepositoryMock : public DeviceLiveDataRepository {};

}  // namespace oskro
