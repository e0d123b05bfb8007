#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/pending_work.h"
#include "features/configuration/domain/dynamic_adaptation_segment.h"
#include "features/configuration/domain/device_configuration_state.h"
#include "link/device_repository.h"
#include "link/unit_operation_gate.h"

namespace oskro {

class ConfigDeserialize;

// Moves the configuration between the application and the unit: reads the configuration
// segment, erases it, writes a configuration back with retries, resets the unit and
// forwards the adaptation commands. It keeps no connection of its own: every operation
// looks the DeviceRepository up in the service container, so it talks to the unit connected
// at that moment (or to the stand-alone repository).
//
// Operations that change the unit (write, erase, reset, adaptation start) go through the
// process-wide UnitOperationGate: while one runs, anywhere in the process, another one is
// refused with a notification that says so. No operation raises to its caller; outcomes
// are published as states.
class DeviceConfigurationCubit : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxWriteAttempts = 10;
  static constexpr std::chrono::milliseconds kEraseSettle{3000};
  static constexpr std::chrono::milliseconds kRetryDelay{3000};
  static constexpr std::chrono::milliseconds kNotificationHold{1000};
  // A segment of this many bytes or fewer holds no configuration.
  static constexpr int kEmptySegmentSize = 15;

  explicit DeviceConfigurationCubit(QObject* parent = nullptr);
  ~DeviceConfigurationCubit() override;

  const DeviceConfigurationState& state() const { return state_; }

  // Reads the configuration segment. More than 15 bytes: publishes loaded (unless
  // `deferLoadedState`, then the caller publishes it through completeConfigurationRead)
  // and returns them. 15 bytes or fewer: publishes loaded and the warning that the
  // configuration is empty, and returns none. A failure: a warning, and none.
  QCoro::Task<std::optional<QByteArray>> readConfiguration(bool deferLoadedState = false);
  void completeConfigurationRead(QByteArray data);

  // Serializes the configuration (renumbering its ids), erases the segment, waits, and
  // writes it, retrying refused writes. True when the unit took the configuration.
  QCoro::Task<bool> writeConfiguration(std::shared_ptr<ConfigDeserialize> config);
  // Writes the segment image of a failed write again, byte for byte (a failure that had no
  // image serializes the configuration again). True when the unit took it.
  QCoro::Task<bool> retryWrite(DeviceConfigurationWriteFailed failed);
  // True when the unit erased its configuration segment.
  QCoro::Task<bool> eraseConfiguration();
  // True when the reset was sent.
  QCoro::Task<bool> resetDevice();
  // Without a connected unit the start is refused with "Device disconnected" (the
  // stand-alone repository would report every start as done).
  QCoro::Task<AdaptationStatus> startAdaptation(AdaptationType type);
  QCoro::Task<AdaptationStatus> getAdaptationStatus();

  // The dynamic adaptation segment tools. They publish no state: failures are raised with
  // the text the user sees, "Device disconnected" without a connected unit. The learning
  // state is a read and runs beside anything; the two resets hold the unit operation gate
  // for their whole length and fail with its UnitBusyError while another operation runs.
  static constexpr std::chrono::milliseconds kTouchpointEraseSettle{1500};
  static constexpr auto kRestoredSuffix = " The previous adaptation data were restored.";
  static constexpr auto kErasedSuffix = " The dynamic adaptation segment is now erased.";
  QCoro::Task<DynamicAdaptationLearningState> getDynamicAdaptationLearningState();
  // Clears the last four rows of the touchpoint map: read, erase, settle, write back a
  // freshly sealed image. A segment whose CRC trailer does not match its bytes is re-sealed
  // only after `confirmReseal` (asked while the gate is free) answers true; without a
  // callback, or on false, the segment stays as it is and the result is false. A write that
  // fails after the erase puts the original image back once; the raised text then ends
  // with kRestoredSuffix or kErasedSuffix.
  QCoro::Task<bool> resetTouchpointAdaptation(std::function<QCoro::Task<bool>()> confirmReseal = {});
  // Erases the dynamic adaptation segment.
  QCoro::Task<> factoryResetDynamicAdaptation();

  // Whether the registered repository is the one of a connected port.
  bool isConnected() const;

  // What listeners still do with a published `loaded` (reading the rest of the unit's
  // configuration, loading it): a reset waits for it, so that it never cuts that work off.
  PendingWork& loadedFollowUps() { return loadedFollowUps_; }

  // The text of a failure as the user sees it: "Exception: " and its message.
  static QString failureText(const std::exception& error);
  static QString failureText(std::exception_ptr error);

 signals:
  void stateChanged(const oskro::DeviceConfigurationState& state);

 private:
  void emitState(DeviceConfigurationState state);
  // Erase, settle, write with retries, and the outcome states.
  QCoro::Task<bool> writeImage(std::shared_ptr<ConfigDeserialize> config, QByteArray data,
                               DeviceConfigurationState noted, UnitOperationGate::Lease lease);
  // The lease for a unit-changing operation, or none after publishing the refusal.
  std::optional<UnitOperationGate::Lease> acquireOrRefuse(const QString& operation, NotificationType type);
  // The success notice for its moment, then the state that follows it.
  QCoro::Task<> showSuccessThen(QString text, DeviceConfigurationState after);
  // Asks the unit for an adaptation status; a failure is published and gives `invalid`.
  QCoro::Task<AdaptationStatus> askAdaptation(
      std::function<QCoro::Task<AdaptationStatus>(DeviceRepository&)> request);

  DeviceConfigurationState state_ = DeviceConfigurationInitial{};
  PendingWork loadedFollowUps_;
};

}  // namespace oskro
