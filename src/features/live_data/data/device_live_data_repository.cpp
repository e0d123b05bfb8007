/*
 * Runs the unit's logger operations over the serial data source, or answers without a device. Each
 * real operation builds one command message and passes runOnUnit a predicate that picks the
 * matching response, plus a mapper to the result. runOnUnit prepares the port, awaits the request
 * and turns link failures into a disconnect text that the live-data holder recognises. The other
 * class only yields one event-loop turn before giving a fixed answer.
 */
#include "features/live_data/data/device_live_data_repository.h"

#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// A failure that names the serial link means the unit is gone.
bool namesTheLink(const char* text) {
  // The text is lower-cased so "Serial", "PORT" and "Device" all match; any of the three words
  // counts as a lost link.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find("serial") != std::string::npos || lower.find("port") != std::string::npos ||
         lower.find("device") != std::string::npos;
}

// The steps every operation shares: a usable port with its line settings applied, then the
// request. A failure on the link marks the data source disconnected and is reported with the
// operation's own text; any other failure (such as the time-out) passes unchanged.
template <typename T>
QCoro::Task<T> runOnUnit(const char* operation, cmd::Command command, SerialDeviceDataSource::Predicate accepts,
                         std::function<T(const cmd::Response&)> map) {
  std::shared_ptr<SerialDeviceDataSource> source = locator().get<SerialDeviceDataSource>();
  if (!source->ensureOpen()) throw SerialPortOpenFailed();
  if (source->isDisconnected()) throw DeviceDisconnectedError();
  source->configure();
  // configure() can itself find that the link is gone, so the state is checked again before
  // sending.
  if (source->isDisconnected()) throw DeviceDisconnectedError();
  std::string lostText;
  try {
    co_return co_await source->request<T>(std::move(command), std::move(accepts), std::move(map));
  } catch (const std::exception& e) {
    // Other failures, such as the time-out, are rethrown untouched. A text containing "port"
    // during start ends as "Device disconnected during start operation", thrown only after the
    // source is marked disconnected.
    if (!namesTheLink(e.what())) throw;
    lostText = std::string("Device disconnected during ") + operation + " operation";
  }
  source->markDisconnected();
  throw std::runtime_error(lostText);
}

}  // namespace

DataLoggerPacket packetFromLoggerData(const cmd::DataloggerDataResp& answer) {
  auto packet = std::make_shared<DataLoggerDataModel>();
  packet->seqNo = answer.seqno();
  packet->timestamp = answer.timestamp();
  packet->data.reserve(static_cast<std::size_t>(answer.data_size()));
  // Ids stay empty here; the holder labels the values by position later.
  for (const auto value : answer.data()) packet->data.push_back(LogValue{std::nullopt, value});
  return packet;
}

// --- on the unit -----------------------------------------------------------------------------

QCoro::Task<bool> DeviceLiveDataRepositoryImpl::start(std::vector<int> ids, bool /*passive*/) {
  cmd::Command command;
  auto* start = command.mutable_loggerstart();
  for (int id : ids) start->add_inputs(static_cast<std::uint32_t>(id));
  start->set_mode(cmd::DataloggerStart::active);
  // The predicate already filters for the started answer, so the mapper has nothing left to check
  // and reports true.
  co_return co_await runOnUnit<bool>(
      "start", std::move(command), [](const cmd::Response& r) { return r.has_loggerstarted(); },
      [](const cmd::Response&) { return true; });
}

QCoro::Task<bool> DeviceLiveDataRepositoryImpl::stop() {
  cmd::Command command;
  command.mutable_loggerstop();
  co_return co_await runOnUnit<bool>(
      "stop", std::move(command), [](const cmd::Response& r) { return r.has_loggerstopped(); },
      [](const cmd::Response&) { return true; });
}

QCoro::Task<DataLoggerPacket> DeviceLiveDataRepositoryImpl::getLiveData() {
  cmd::Command command;
  command.mutable_loggergetdata();
  co_return co_await runOnUnit<DataLoggerPacket>(
      "getLiveData", std::move(command), [](const cmd::Response& r) { return r.has_loggerdata(); },
      [](const cmd::Response& r) { return packetFromLoggerData(r.loggerdata()); });
}

// --- stand-alone -----------------------------------------------------------------------------

QCoro::Task<bool> DeviceLiveDataRepositoryMock::start(std::vector<int>, bool) {
  // Yields to the event loop first, so the answer never arrives within the caller's own call.
  co_await timing::laterTurn();
  co_return false;
}

QCoro::Task<bool> DeviceLiveDataRepositoryMock::stop() {
  co_await timing::laterTurn();
  co_return true;
}

QCoro::Task<DataLoggerPacket> DeviceLiveDataRepositoryMock::getLiveData() {
  co_await timing::laterTurn();
  co_return DataLoggerPacket{};
}

}  // namespace oskro
