#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <memory>

#include "model/log/data_logger_data_model.h"

namespace oskro {

class SerialDeviceDataSource;

// The stream of logger packets of the connected unit.
class DeviceDataLoggerRepository : public QObject {
  Q_OBJECT
 public:
  ~DeviceDataLoggerRepository() override = default;
  // Releases what the repository holds; acts once.
  virtual QCoro::Task<> dispose() { co_return; }

 signals:
  // Every logger data answer of the unit, as a packet whose values have no channel ids yet.
  void packets(const oskro::DataLoggerPacket& packet);
  // The stream ended (dispose).
  void packetsClosed();
};

// On the unit: subscribes to the data source's answers when made, until dispose.
class DeviceDataLoggerRepositoryImpl : public DeviceDataLoggerRepository {
  Q_OBJECT
 public:
  // Looks the data source up in the service container.
  DeviceDataLoggerRepositoryImpl();
  explicit DeviceDataLoggerRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> source);
  ~DeviceDataLoggerRepositoryImpl() override;

  QCoro::Task<> dispose() override;
  bool isDisposed() const { return disposed_; }

 private:
  std::shared_ptr<SerialDeviceDataSource> source_;
  QMetaObject::Connection subscription_;
  bool disposed_ = false;
};

}  // namespace oskro
