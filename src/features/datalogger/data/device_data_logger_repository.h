#pragma once

#include <QCoro/QCoroTask>

namespace oskro {

// The stream of logger packets of the connected unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class DeviceDataLoggerRepository {
 public:
  virtual ~DeviceDataLoggerRepository() = default;
  // Releases what the repository holds; acts once.
  virtual QCoro::Task<> dispose() { co_return; }
};

class DeviceDataLoggerRepositoryImpl : public DeviceDataLoggerRepository {};

}  // namespace oskro
