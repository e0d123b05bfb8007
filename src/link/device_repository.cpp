/*
 * Names, numbers and parses the segment, adaptation and mode enums, and carries out the repository
 * calls on the connected unit through a SerialDeviceDataSource, plus a stand-alone variant that
 * answers with fixed values. Each connected call copies the shared data source, makes sure the
 * port is open and configured, builds one cmd::Command and awaits source->request with two
 * lambdas. The first is a predicate that picks the matching answer and the second turns that
 * answer into the result. Of the connected calls that open the port, adaptationStatus alone
 * answers busy instead of throwing, and startAdaptation ends by calling it for non-dynamic runs.
 */
#include "link/device_repository.h"

#include "core/di/locator.h"
#include "link/segment_answer.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// Error texts for a write or erase answer whose result is not cmd::ok; they travel in
// ResponseStatus::failure rather than as exceptions, unlike a refused read.
constexpr auto kWriteFailed = "Error occuried during write configuration";
constexpr auto kEraseFailed = "Error occuried during erase configuration";

}  // namespace

QString segmentName(SegmentType value) {
  switch (value) {
    case SegmentType::config: return "config";
    case SegmentType::dynamicAdaptationBackup: return "dynamicAdaptationBackup";
    case SegmentType::dynamicAdaptation: return "dynamicAdaptation";
    case SegmentType::valveAdaptation: return "valveAdaptation";
    case SegmentType::transmissionConfig: return "transmissionConfig";
    case SegmentType::staticAdaptation: return "staticAdaptation";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to SegmentType,
  // which gives an empty string; segmentLabel and statusName end the same way.
  return {};
}

QString segmentLabel(SegmentType value) {
  switch (value) {
    case SegmentType::config: return QStringLiteral("Configuration");
    case SegmentType::dynamicAdaptationBackup: return QStringLiteral("Dynamic adaptation backup");
    case SegmentType::dynamicAdaptation: return QStringLiteral("Dynamic adaptation");
    case SegmentType::valveAdaptation: return QStringLiteral("Valve adaptation");
    case SegmentType::transmissionConfig: return QStringLiteral("Transmission configuration");
    case SegmentType::staticAdaptation: return QStringLiteral("Static adaptation");
  }
  return {};
}

namespace {

QString statusName(AdaptationStatus value) {
  switch (value) {
    case AdaptationStatus::invalid: return "invalid";
    case AdaptationStatus::idle: return "idle";
    case AdaptationStatus::busy: return "busy";
    case AdaptationStatus::outputWaiting: return "outputWaiting";
    case AdaptationStatus::outputAdaptation: return "outputAdaptation";
    case AdaptationStatus::controllerWaiting: return "controllerWaiting";
    case AdaptationStatus::controllerAdaptation: return "controllerAdaptation";
    case AdaptationStatus::dynamicAdaptationWaiting: return "dynamicAdaptationWaiting";
    case AdaptationStatus::dynamicAdaptation: return "dynamicAdaptation";
  }
  return {};
}

// Shared by eraseConfiguration and the dynamic branch of startAdaptation, so both send the same
// erase for a segment, e.g. segment number 4 for dynamicAdaptation.
cmd::Command eraseCommand(SegmentType segment) {
  cmd::Command command;
  command.mutable_eraseconfiguration()->set_segment(static_cast<quint32>(segmentNumber(segment)));
  return command;
}

// Captures by value, so the predicate outlives the call that built it; it lets request pick this
// segment's answer of the expected kind, through isSegmentAnswer with the segment's number.
SerialDeviceDataSource::Predicate segmentAnswer(ResponseResp expected, SegmentType segment) {
  return [expected, segment](const cmd::Response& response) {
    return isSegmentAnswer(response, expected, static_cast<std::uint32_t>(segmentNumber(segment)));
  };
}

}  // namespace

// Built once on the first call and returned by reference; callers iterate this instead of the
// enum, whose numbers skip 1 and 2.
const std::vector<SegmentType>& allSegmentTypes() {
  static const std::vector<SegmentType> all{
      SegmentType::config,          SegmentType::dynamicAdaptationBackup, SegmentType::dynamicAdaptation,
      SegmentType::valveAdaptation, SegmentType::transmissionConfig,      SegmentType::staticAdaptation};
  return all;
}

// The enumerator's value is the number sent to the unit, e.g. staticAdaptation gives 7; no table
// sits between them.
int segmentNumber(SegmentType segment) { return static_cast<int>(segment); }

// E.g. valveAdaptation gives "SegmentType.valveAdaptation".
QString toString(SegmentType value) { return "SegmentType." + segmentName(value); }

QString toString(AdaptationType value) {
  switch (value) {
    case AdaptationType::outputsOnly: return "AdaptationType.outputsOnly";
    case AdaptationType::controlersOnly: return "AdaptationType.controlersOnly";
    case AdaptationType::dynamic: return "AdaptationType.dynamic";
  }
  return {};
}

QString toString(AdaptationStatus value) { return "AdaptationStatus." + statusName(value); }

QString toString(DeviceMode value) {
  return value == DeviceMode::bootloader ? "DeviceMode.bootloader" : "DeviceMode.application";
}

AdaptationStatus adaptationStatusFromValue(int number) {
  // Accepts exactly 0 to 8, the span of AdaptationStatus; 9 throws with "Invalid value: 9".
  if (number < 0 || number > 8) throw std::invalid_argument("Invalid value: " + std::to_string(number));
  return static_cast<AdaptationStatus>(number);
}

// --- on the unit -----------------------------------------------------------------------------

DeviceRepositoryImpl::DeviceRepositoryImpl()
    : DeviceRepositoryImpl(locator().get<SerialDeviceDataSource>()) {}

DeviceRepositoryImpl::DeviceRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> dataSource)
    : dataSource_(std::move(dataSource)) {}

// Used by every connected call except adaptationStatus and getDeviceMode, so a port that cannot be
// opened throws SerialPortOpenFailed before any command is built or sent.
SerialDeviceDataSource& DeviceRepositoryImpl::prepare() {
  if (!dataSource_->ensureOpen()) throw SerialPortOpenFailed();
  dataSource_->configure();
  return *dataSource_;
}

QCoro::Task<QByteArray> DeviceRepositoryImpl::readConfiguration(SegmentType segment) {
  auto source = dataSource_;  // kept alive for the whole request
  prepare();
  cmd::Command command;
  command.mutable_readconfiguration()->set_segment(static_cast<quint32>(segmentNumber(segment)));
  co_return co_await source->request<QByteArray>(
      std::move(command), segmentAnswer(ResponseResp::readConfiguration, segment),
      [](const cmd::Response& answer) {
        const auto& read = answer.readconfiguration();
        // An answer without a result comes from a unit that does not report one: its bytes stand.
        if (read.has_result() && read.result() != cmd::ok) throw SegmentReadRefused();
        // The bytes field is copied into a QByteArray of the same length; an empty field gives an
        // empty array.
        const std::string& data = read.data();
        return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
      });
}

QCoro::Task<ResponseStatus> DeviceRepositoryImpl::writeConfiguration(QByteArray data, SegmentType segment) {
  auto source = dataSource_;
  prepare();
  cmd::Command command;
  auto* write = command.mutable_writeconfiguration();
  write->set_segment(static_cast<quint32>(segmentNumber(segment)));
  // Copies the payload by size, so zero bytes inside the data are kept.
  write->set_data(data.constData(), static_cast<size_t>(data.size()));
  co_return co_await source->request<ResponseStatus>(
      std::move(command), segmentAnswer(ResponseResp::writeConfiguration, segment),
      [](const cmd::Response& answer) {
        // Only cmd::ok counts as success; any other result becomes the fixed write error text,
        // without the unit's own code.
        return answer.writeconfiguration().result() == cmd::ok ? ResponseStatus::success()
                                                               : ResponseStatus::failure(kWriteFailed);
      });
}

QCoro::Task<ResponseStatus> DeviceRepositoryImpl::eraseConfiguration(SegmentType segment) {
  auto source = dataSource_;
  prepare();
  co_return co_await source->request<ResponseStatus>(
      eraseCommand(segment), segmentAnswer(ResponseResp::eraseConfiguration, segment),
      [](const cmd::Response& answer) {
        return answer.eraseconfiguration().result() == cmd::ok ? ResponseStatus::success()
                                                               : ResponseStatus::failure(kEraseFailed);
      });
}

QCoro::Task<> DeviceRepositoryImpl::resetDevice() {
  auto source = dataSource_;
  prepare();
  cmd::Command command;
  command.mutable_reset();
  // Uses send, not request: no answer is awaited, so the task's completion does not show that the
  // unit reset.
  source->send(command);
  co_return;
}

DeviceMode DeviceRepositoryImpl::getDeviceMode() const {
  const auto& port = dataSource_->port();
  // A product id of 0xE4C0, which makeSerialDevice also names a bootloader, decides first;
  // otherwise the USB product text is searched case-insensitively, so "XY BOOTLOADER" also counts.
  if (port->usbProductId() == 0xE4C0) return DeviceMode::bootloader;
  const QString product = port->usbProduct();
  if (!product.isEmpty() && product.toLower().contains("bootloader")) return DeviceMode::bootloader;
  return DeviceMode::application;
}

QCoro::Task<AdaptationStatus> DeviceRepositoryImpl::adaptationStatus() {
  auto source = dataSource_;
  // Unlike prepare, a port that will not open is reported as busy rather than thrown, so a caller
  // polling the status still gets a value.
  if (!source->ensureOpen()) co_return AdaptationStatus::busy;
  source->configure();
  cmd::Command command;
  command.mutable_calibrationstatus();
  co_return co_await source->request<AdaptationStatus>(
      std::move(command),
      [](const cmd::Response& answer) { return answer.has_calibrationstatus(); },
      [](const cmd::Response& answer) {
        // An unknown number leaves the field unset, which reads as invalid.
        return adaptationStatusFromValue(static_cast<int>(answer.calibrationstatus().status()));
      });
}

QCoro::Task<AdaptationStatus> DeviceRepositoryImpl::startAdaptation(AdaptationType type) {
  auto source = dataSource_;
  prepare();
  if (type == AdaptationType::dynamic) {
    // A dynamic run starts by erasing the learnt dynamic adaptation.
    const SegmentType segment = SegmentType::dynamicAdaptation;
    // The erase answer alone decides the result: cmd::ok gives dynamicAdaptation, any other result
    // invalid; no calibration start is sent.
    co_return co_await source->request<AdaptationStatus>(
        eraseCommand(segment), segmentAnswer(ResponseResp::eraseConfiguration, segment),
        [](const cmd::Response& answer) {
          return answer.eraseconfiguration().result() == cmd::ok ? AdaptationStatus::dynamicAdaptation
                                                                 : AdaptationStatus::invalid;
        });
  }
  cmd::Command command;
  // The AdaptationType number goes out as the calibration mode, e.g. controlersOnly is sent as
  // mode 2.
  command.mutable_calibrationstart()->set_calibrationmode(
      static_cast<cmd::CalibrationMode>(static_cast<int>(type)));
  // Waits for any answer carrying calibrationstart and ignores its content; the returned status
  // comes from a fresh status request, which opens the port itself if needed.
  co_await source->request<bool>(
      std::move(command), [](const cmd::Response& answer) { return answer.has_calibrationstart(); },
      [](const cmd::Response&) { return true; });
  co_return co_await adaptationStatus();
}

// --- stand-alone -----------------------------------------------------------------------------

QCoro::Task<QByteArray> DeviceRepositoryMock::readConfiguration(SegmentType) { co_return QByteArray(); }

QCoro::Task<ResponseStatus> DeviceRepositoryMock::writeConfiguration(QByteArray, SegmentType) {
  co_return ResponseStatus::success();
}

QCoro::Task<ResponseStatus> DeviceRepositoryMock::eraseConfiguration(SegmentType) {
  co_return ResponseStatus::success();
}

QCoro::Task<> DeviceRepositoryMock::resetDevice() { co_return; }

QCoro::Task<AdaptationStatus> DeviceRepositoryMock::adaptationStatus() { co_return AdaptationStatus::idle; }

// Every type, dynamic included, returns idle here, and nothing is erased.
QCoro::Task<AdaptationStatus> DeviceRepositoryMock::startAdaptation(AdaptationType) {
  co_return AdaptationStatus::idle;
}

}  // namespace oskro
