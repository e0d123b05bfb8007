#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <memory>

namespace oskro {

class SerialDeviceDataSource;

// UDS requests to the transmission module through the connected unit, which relays them as
// ISO-TP on the module's CAN bus and reports every reassembled answer unasked. Fire and forget:
// nothing waits for an acknowledgement and nothing times out. The repository keeps the data
// source it was made with; after a reconnect that one's sends are dropped.
class UdsRepository : public QObject {
  Q_OBJECT

 public:
  // The module's address on the unit's route.
  static constexpr unsigned kTargetId = 0x18;

  // Without a data source every send is dropped and no answer comes.
  explicit UdsRepository(std::shared_ptr<SerialDeviceDataSource> device, QObject* parent = nullptr);
  ~UdsRepository() override;

  const std::shared_ptr<SerialDeviceDataSource>& device() const { return device_; }

  void sendEnable();
  void sendDisable();
  void sendIsoTp(const QByteArray& data);

 signals:
  // The data of every isoTpResp from the unit, whatever module sent it.
  void isoTpMessages(const QByteArray& data);

 private:
  std::shared_ptr<SerialDeviceDataSource> device_;
  QMetaObject::Connection subscription_;
};

}  // namespace oskro
