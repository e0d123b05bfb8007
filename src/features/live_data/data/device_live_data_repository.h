#pragma once

#include <QCoro/QCoroTask>
#include <vector>

#include "core/base/command_messages.h"
#include "model/log/data_logger_data_model.h"

namespace oskro {

// Drives the unit's logger: start it for a list of channels, stop it, fetch one packet.
// Failures come as exceptions from the awaited task; their texts reach the user.
class DeviceLiveDataRepository {
 public:
  virtual ~DeviceLiveDataRepository() = default;
  // `ids`: the logger channel ids, in the order in which the unit is to send their values.
  // `passive` is read by no implementation. True: the logger was started.
  virtual QCoro::Task<bool> start(std::vector<int> ids, bool passive) = 0;
  // True: the logger was stopped.
  virtual QCoro::Task<bool> stop() = 0;
  // One packet with unlabelled values, or nullptr for none.
  virtual QCoro::Task<DataLoggerPacket> getLiveData() = 0;
};

// A packet as the unit sent it: its sequence number and clock, one unlabelled value per
// element of `data`, in order.
DataLoggerPacket packetFromLoggerData(const cmd::DataloggerDataResp& answer);

// The logger of the connected unit, through the data source registered in the service
// container (looked up at every operation, so it always talks to the current port).
// Never answers false or none: it succeeds or fails.
class DeviceLiveDataRepositoryImpl final : public DeviceLiveDataRepository {
 public:
  QCoro::Task<bool> start(std::vector<int> ids, bool passive) override;
  QCoro::Task<bool> stop() override;
  QCoro::Task<DataLoggerPacket> getLiveData() override;
};

// Registered while no unit is connected: answers on a later turn of the event loop without
// touching a device. Start is refused, stop succeeds, a poll gives none.
class DeviceLiveDataRepositoryMock final : public DeviceLiveDataRepository {
 public:
  QCoro::Task<bool> start(std::vector<int> ids, bool passive) override;
  QCoro::Task<bool> stop() override;
  QCoro::Task<DataLoggerPacket> getLiveData() override;
};

}  // namespace oskro
