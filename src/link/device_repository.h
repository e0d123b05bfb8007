#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/utils/insertion_ordered_map.h"

namespace oskro {

class SerialDeviceDataSource;

// The unit's storage segments; the number is the segment sent to the unit.
enum class SegmentType {
  config = 0,
  dynamicAdaptationBackup = 3,
  dynamicAdaptation = 4,
  valveAdaptation = 5,
  transmissionConfig = 6,
  staticAdaptation = 7,
};

// The kind of adaptation run; the number is the unit's calibration mode.
enum class AdaptationType { outputsOnly = 1, controlersOnly = 2, dynamic = 3 };

// The unit's adaptation state, numbered as in its calibration status answer.
enum class AdaptationStatus {
  invalid = 0,
  idle = 1,
  busy = 2,
  outputWaiting = 3,
  outputAdaptation = 4,
  controllerWaiting = 5,
  controllerAdaptation = 6,
  dynamicAdaptationWaiting = 7,
  dynamicAdaptation = 8,
};

enum class DeviceMode { bootloader, application };

// The result of a write-type call: no error text means success.
struct ResponseStatus {
  std::optional<QString> error;

  bool isSuccess() const { return !error.has_value(); }
  bool operator==(const ResponseStatus&) const = default;
  static ResponseStatus success() { return {}; }
  static ResponseStatus failure(QString text) { return {std::move(text)}; }
};

// The six segments in their declared order.
const std::vector<SegmentType>& allSegmentTypes();
int segmentNumber(SegmentType segment);

// The segment's enumerator name as spelled in code: "config", "dynamicAdaptationBackup", ...
QString segmentName(SegmentType segment);
// The segment's display label: "Configuration", "Dynamic adaptation backup", ...
QString segmentLabel(SegmentType segment);
inline size_t qHash(SegmentType segment, size_t seed = 0) noexcept {
  return ::qHash(static_cast<int>(segment), seed);
}
// Segment contents by segment, in the order they were added (a backup's reading order, or
// the order in which a restore handles them).
using SegmentMap = InsertionOrderedMap<SegmentType, QByteArray>;

// "SegmentType.config", "AdaptationStatus.busy", ...
QString toString(SegmentType value);
QString toString(AdaptationType value);
QString toString(AdaptationStatus value);
QString toString(DeviceMode value);

// The value with that number; throws std::invalid_argument("Invalid value: N") otherwise.
AdaptationStatus adaptationStatusFromValue(int number);

// Raised when the unit's port cannot be opened before a request.
class SerialPortOpenFailed : public std::runtime_error {
 public:
  SerialPortOpenFailed() : std::runtime_error("Serial port open failed") {}
};

// A segment read the unit answered with a result other than ok: the bytes of such an answer
// are not the segment's content.
class SegmentReadRefused : public std::runtime_error {
 public:
  SegmentReadRefused() : std::runtime_error("Error occurred during read configuration") {}
};

// Reads, writes and erases the unit's storage segments, resets the unit, tells its mode and
// runs the transmission adaptation.
class DeviceRepository {
 public:
  virtual ~DeviceRepository() = default;
  // The segment's bytes exactly as the answer carries them (possibly none). An answer without
  // a result counts as content; a refusal raises SegmentReadRefused.
  virtual QCoro::Task<QByteArray> readConfiguration(SegmentType segment) = 0;
  virtual QCoro::Task<ResponseStatus> writeConfiguration(QByteArray data,
                                                         SegmentType segment = SegmentType::config) = 0;
  virtual QCoro::Task<ResponseStatus> eraseConfiguration(SegmentType segment) = 0;
  virtual QCoro::Task<> resetDevice() = 0;
  virtual DeviceMode getDeviceMode() const = 0;
  virtual QCoro::Task<AdaptationStatus> adaptationStatus() = 0;
  virtual QCoro::Task<AdaptationStatus> startAdaptation(AdaptationType type) = 0;
  // True for the repository of a connected port, false for the stand-alone one.
  virtual bool isConnected() const = 0;
};

// The repository on the connected unit, through the registered serial data source.
class DeviceRepositoryImpl final : public DeviceRepository {
 public:
  // Looks the data source up in the service container.
  DeviceRepositoryImpl();
  explicit DeviceRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> dataSource);

  QCoro::Task<QByteArray> readConfiguration(SegmentType segment) override;
  QCoro::Task<ResponseStatus> writeConfiguration(QByteArray data,
                                                 SegmentType segment = SegmentType::config) override;
  QCoro::Task<ResponseStatus> eraseConfiguration(SegmentType segment) override;
  QCoro::Task<> resetDevice() override;
  DeviceMode getDeviceMode() const override;
  QCoro::Task<AdaptationStatus> adaptationStatus() override;
  QCoro::Task<AdaptationStatus> startAdaptation(AdaptationType type) override;
  bool isConnected() const override { return true; }

 private:
  // Opens the port when needed ("Serial port open failed") and re-applies the line settings.
  SerialDeviceDataSource& prepare();

  std::shared_ptr<SerialDeviceDataSource> dataSource_;
};

// Registered while no unit is connected: nothing reaches a unit. Reads give nothing,
// writes and erases succeed without effect, the unit runs its application and is idle.
class DeviceRepositoryMock final : public DeviceRepository {
 public:
  QCoro::Task<QByteArray> readConfiguration(SegmentType segment) override;
  QCoro::Task<ResponseStatus> writeConfiguration(QByteArray data,
                                                 SegmentType segment = SegmentType::config) override;
  QCoro::Task<ResponseStatus> eraseConfiguration(SegmentType segment) override;
  QCoro::Task<> resetDevice() override;
  DeviceMode getDeviceMode() const override { return DeviceMode::application; }
  QCoro::Task<AdaptationStatus> adaptationStatus() override;
  QCoro::Task<AdaptationStatus> startAdaptation(AdaptationType type) override;
  bool isConnected() const override { return false; }
};

}  // namespace oskro
