/*
 * Carries UDS traffic over the unit's serial link. Each send wraps its request in a command
 * message for the data source. Every isoTpResp among the source's responses is re-emitted as raw
 * bytes through isoTpMessages. The subscription is made in the constructor and broken in the
 * destructor.
 */
#include "features/uds/data/uds_repository.h"

#include "core/base/command_messages.h"
#include "link/serial_device_data_source.h"

namespace oskro {

UdsRepository::UdsRepository(std::shared_ptr<SerialDeviceDataSource> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
  if (!device_) return;
  subscription_ = connect(device_.get(), &SerialDeviceDataSource::responseReceived, this,
                          [this](const cmd::Response& response) {
                            // Responses of every other kind arrive on the same signal and are
                            // ignored here.
                            if (response.resp_case() != cmd::Response::kIsoTpResp) return;
                            const std::string& data = response.isotpresp().data();
                            emit isoTpMessages(QByteArray(data.data(), qsizetype(data.size())));
                          });
}

UdsRepository::~UdsRepository() { disconnect(subscription_); }

void UdsRepository::sendEnable() {
  if (!device_) return;
  cmd::Command command;
  command.mutable_isotpenablereq();
  device_->send(command);
}

void UdsRepository::sendDisable() {
  if (!device_) return;
  cmd::Command command;
  command.mutable_isotpdisablereq();
  device_->send(command);
}

void UdsRepository::sendIsoTp(const QByteArray& data) {
  if (!device_) return;
  cmd::Command command;
  auto* request = command.mutable_isotpsendmessagereq();
  request->set_targetid(kTargetId);
  // The bytes are copied whole into the protobuf string field, including any zero bytes.
  request->set_data(data.toStdString());
  device_->send(command);
}

}  // namespace oskro
