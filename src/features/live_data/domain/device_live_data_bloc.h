#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "features/live_data/domain/device_live_data_event.h"
#include "features/live_data/domain/device_live_data_models.h"
#include "features/live_data/domain/device_live_data_state.h"

class QFile;

namespace oskro {

class DeviceLiveDataRepository;
class LiveDataAlertCubit;

// The one application-wide holder that acquires logger channels from the connected unit:
// starts and stops the unit's logger, polls one packet per request event (never two at once),
// labels each packet's values with the channel ids, appends it to the device log file while
// file logging is on, publishes it on the packet stream (liveData) and as a state, and has the
// alert rules evaluated against it.
//
// Events are handled on a later turn of the event loop, concurrently: a handler that waits for
// the unit does not hold back the next event. Failures are published as error states.
//
// The device log file lies in the unit's "logs" folder, named after the local time
// ("2026.12.14-122459.log"; a second file within the same second gets "-1", "-2", ... before
// ".log"). Header "#;timestamp;" and one name per channel, each followed by ";"; then one line
// per packet: sequence number, unit time since the file's first packet, the values, each
// followed by ";". A ";" in a channel name becomes "_" (readers split on ";" without quoting).
class DeviceLiveDataBloc : public QObject {
  Q_OBJECT

 public:
  static constexpr auto kNoChannels = "Please select log channels";
  static constexpr auto kStopRefused = "Couldn't stop logger.";
  static constexpr auto kDisconnected = "Device disconnected";

  explicit DeviceLiveDataBloc(LiveDataAlertCubit* alertCubit, QObject* parent = nullptr);
  ~DeviceLiveDataBloc() override;

  const DeviceLiveDataState& state() const { return state_; }
  void add(DeviceLiveDataEvent event);

  // Completes when the file work is done. On opens a file for the requested channels (also
  // while the logger is stopped) when none is open; off closes it.
  QCoro::Task<> setFileLoggingEnabled(bool enabled);
  bool fileLoggingEnabled() const { return fileLoggingEnabled_; }

  // The channels of the latest start, kept after a stop.
  const DeviceLiveDataChannels& requestedChannels() const { return requestedChannels_; }
  // The channels the unit accepted; emptied by a successful stop and a refused start.
  const DeviceLiveDataChannels& activeChannels() const { return activeChannels_; }
  bool pollInFlight() const { return pollInFlight_; }
  static const std::vector<CaptureItem>& listOfRequiredCapture() { return oskro::listOfRequiredCapture(); }
  // The open device log file, or empty.
  QString logFilePath() const;

  // Closes the device log file, then the packet stream, then the holder (later events are
  // ignored).
  QCoro::Task<> close();
  bool isClosed() const { return closed_; }

  // The values labelled by channel position, and laid out in the order of the channels.
  static DataLoggerPacket normalizePacket(const DataLoggerPacket& packet, const DeviceLiveDataChannels& order);
  static bool isPacketCompatible(const DataLoggerDataModel& packet, const DeviceLiveDataChannels& order);

 signals:
  void stateChanged(const oskro::DeviceLiveDataState& state);
  // The packet stream: one normalised packet per accepted packet, in arrival order.
  void liveData(const oskro::DataLoggerPacket& packet);
  void liveDataStreamClosed();

 private:
  void dispatch(const DeviceLiveDataEvent& event);
  QCoro::Task<> onStart(DeviceLiveDataChannels channels);
  QCoro::Task<> onStop();
  QCoro::Task<> onRequestLogData();
  void onReceivedLogData(const DataLoggerPacket& data);

  // Publishes the error state; a disconnect also clears the alerts and closes the file, and
  // with `fileLoggingOffOnDisconnect` turns file logging off.
  void applyFailure(const std::exception& failure, bool fileLoggingOffOnDisconnect);
  // The same for a failure caught as it was thrown (anything not a std::exception is
  // an unknown failure).
  void applyFailure(std::exception_ptr failure, bool fileLoggingOffOnDisconnect);
  void emitState(DeviceLiveDataState state);
  void clearAlerts();
  const DeviceLiveDataChannels& currentChannelOrder() const;

  void openLogFileAndWriteHeader(const DeviceLiveDataChannels& channels);
  void appendLogLine(const DataLoggerDataModel& packet);
  void closeLogFile();

  QPointer<LiveDataAlertCubit> alertCubit_;
  DeviceLiveDataState state_ = DeviceLiveDataInitial{};
  std::shared_ptr<DeviceLiveDataRepository> repository_;
  DeviceLiveDataChannels requestedChannels_;
  DeviceLiveDataChannels activeChannels_;
  bool pollInFlight_ = false;
  bool fileLoggingEnabled_ = false;
  std::unique_ptr<QFile> logFile_;
  std::optional<qint64> firstLogTimestamp_;
  QByteArray lineBuffer_;
  bool streamClosed_ = false;
  bool closed_ = false;
};

}  // namespace oskro
