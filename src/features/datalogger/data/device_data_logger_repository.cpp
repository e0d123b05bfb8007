/*
 * Turns the serial data source's responses into logger packets. The constructor subscribes to
 * responseReceived. Each response carrying logger data becomes a shared packet holding sequence
 * number, timestamp and one LogValue per value, with no channel id, and is emitted through
 * packets. dispose ends the stream once: it marks the repository, disconnects and emits
 * packetsClosed.
 */
#include "features/datalogger/data/device_data_logger_repository.h"

#include "core/base/command_messages.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"

namespace oskro {

DeviceDataLoggerRepositoryImpl::DeviceDataLoggerRepositoryImpl()
    : DeviceDataLoggerRepositoryImpl(locator().get<SerialDeviceDataSource>()) {}

DeviceDataLoggerRepositoryImpl::DeviceDataLoggerRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> source)
    : source_(std::move(source)) {
  subscription_ = connect(source_.get(), &SerialDeviceDataSource::responseReceived, this,
                          [this](const cmd::Response& response) {
                            // This skips answers without logger data and any answer handled after
                            // dispose.
                            if (disposed_ || !response.has_loggerdata()) return;
                            const auto& data = response.loggerdata();
                            auto packet = std::make_shared<DataLoggerDataModel>();
                            packet->seqNo = data.seqno();
                            packet->timestamp = data.timestamp();
                            packet->data.reserve(static_cast<std::size_t>(data.data_size()));
                            // The channel of each value is left empty, since the response carries
                            // only the raw values.
                            for (const auto v : data.data()) packet->data.push_back(LogValue{std::nullopt, v});
                            emit packets(packet);
                          });
}

// This also runs after dispose has already disconnected. Qt's disconnect then just returns false.
DeviceDataLoggerRepositoryImpl::~DeviceDataLoggerRepositoryImpl() { disconnect(subscription_); }

QCoro::Task<> DeviceDataLoggerRepositoryImpl::dispose() {
  // Later calls return at once, so packetsClosed is emitted at most once.
  if (disposed_) co_return;
  disposed_ = true;
  disconnect(subscription_);
  emit packetsClosed();
  co_return;
}

}  // namespace oskro
