#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/base/command_messages.h"

namespace oskro {

class SerialDeviceDataSource;

// One fault of the unit's list, with the texts of the reference database.
class FaultItemData {
 public:
  virtual ~FaultItemData() = default;
  int type = 0;
  int mode = 0;
  int category = 0;
  int componentId = 0;
  int faultId = 0;
  std::optional<QString> description;     // fault text for faultId
  std::optional<QString> componentLabel;  // component label for componentId
  bool operator==(const FaultItemData&) const = default;
};

class FaultModel : public FaultItemData {
 public:
  static FaultModel fromProto(const cmd::FaultItem& item, std::optional<QString> componentLabel,
                              std::optional<QString> description);
};

// The unit's fault list: read, count and clear.
class DeviceErrorRepository {
 public:
  virtual ~DeviceErrorRepository() = default;
  // The faults in the unit's order.
  virtual QCoro::Task<QList<FaultModel>> getFaults() = 0;
  // The number of active faults.
  virtual QCoro::Task<int> getFaultsCount() = 0;
  // True when the unit has answered.
  virtual QCoro::Task<bool> clearFaults() = 0;
};

// On the connected unit, through the SerialDeviceDataSource registered at each call. Raises
// "Serial port open failed", "Device disconnected" and the request time-out.
class DeviceErrorRepositoryImpl : public DeviceErrorRepository {
 public:
  DeviceErrorRepositoryImpl() = default;
  // Fixed to this data source (tests).
  explicit DeviceErrorRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> device);

  std::shared_ptr<SerialDeviceDataSource> device() const;
  QCoro::Task<QList<FaultModel>> getFaults() override;
  QCoro::Task<int> getFaultsCount() override;
  QCoro::Task<bool> clearFaults() override;

 private:
  std::shared_ptr<SerialDeviceDataSource> fixed_;
};

// Without a unit: no faults, a count of 0, and a clear that succeeds at once.
class DeviceErrorRepositoryMock : public DeviceErrorRepository {
 public:
  QCoro::Task<QList<FaultModel>> getFaults() override { co_return QList<FaultModel>{}; }
  QCoro::Task<int> getFaultsCount() override { co_return 0; }
  QCoro::Task<bool> clearFaults() override { co_return true; }
};

}  // namespace oskro
