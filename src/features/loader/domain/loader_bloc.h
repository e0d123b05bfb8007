#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

#include "features/loader/data/device_firmware_upload.h"
#include "features/loader/domain/loader_state.h"
#include "link/unit_operation_gate.h"

namespace oskro {

class DeviceLoaderRepository;
class LoaderRepository;

// The firmware loader page's holder: connects to the firmware server, switches the unit to its
// bootloader, shows the server's agreement, plays the server's upload steps to the unit and
// restarts it, keeps the visible log, pings on request and relays the unit's packets to the
// server while no upload runs. The repositories are looked up in the service container anew on
// every use.
//
// Events added with `add` are handled from the event loop, interleaved: a handler that waits
// does not hold back later events. Log lines and upload progress of the holder's own work are
// applied at once, so that no line is lost to a state published meanwhile.
//
// An upload holds the UnitOperationGate while the unit is switched and while its steps play,
// and sets the process-wide firmware upload flag while the steps play. A failed upload is
// reported as "Error: ..." in the log and, after the server connection has been renewed, as the
// fresh state's errorMessage.
class LoaderBloc : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kBootloaderPause{2000};
  static constexpr std::chrono::milliseconds kQuietStep{10};
  static const QString kOperation;  // "Firmware update": the gate's name of an upload

  explicit LoaderBloc(QObject* parent = nullptr);
  ~LoaderBloc() override;

  const LoaderState& state() const { return state_; }
  bool isClosed() const { return closed_; }
  const DeviceFirmwareUpload* activeUpload() const { return activeUpload_.get(); }

  void add(LoaderEvent event);
  QCoro::Task<> close();

  static std::shared_ptr<LoaderRepository> repo();
  static std::shared_ptr<DeviceLoaderRepository> deviceRepository();

  // The text of a failure as the log and the error dialog show it: "TimeoutException: ..." for
  // a time-out of the server link, "Exception: " and the message otherwise.
  static QString failureText(std::exception_ptr error);

 signals:
  void stateChanged(const oskro::LoaderState& state);

 private:
  void handle(LoaderEvent event);
  QCoro::Task<> onConnectToServer();
  void onSelectVersion(const SelectVersion& event);
  QCoro::Task<> onUploadFirmwareFromServer();
  QCoro::Task<> onSendPing(SendPing event);
  void onAppendLog(const QString& message);
  QCoro::Task<> onAcceptEula();
  QCoro::Task<> onDeclineEula();
  // Tells the server the answer and publishes the dialog's loaded state with `status`; false when
  // the answer could not be sent or the holder closed meanwhile.
  QCoro::Task<bool> answerAgreement(bool accepted, LoaderStatus status);
  void onUploadProgress(const UploadProgress& event);
  void onUploadDone();
  void onClearLogs();
  QCoro::Task<> onCancelUpload();

  void log(const QString& message) { onAppendLog(message); }
  void emitState(LoaderState state);
  // The loaded state on screen: the current one, or the one under the agreement dialog.
  std::optional<LoaderLoaded> currentLoaded() const;
  void bindFirmwareUploadStreams();
  void onUploadRequest(const DeviceFirmwareUpload& request);
  void failUpload(const QString& message);
  QCoro::Task<> startWhenUnitIsQuiet(DeviceFirmwareUpload* upload);
  void cancelUploadSubscriptions();

  LoaderState state_ = LoaderInitial{};
  bool closed_ = false;
  std::unique_ptr<DeviceFirmwareUpload> activeUpload_;
  std::optional<UnitOperationGate::Lease> uploadLease_;
  QMetaObject::Connection deviceMessageSubscription_;
  QMetaObject::Connection firmwareReceivedSubscription_;
  QMetaObject::Connection commandResultSubscription_;
  quint64 connectGeneration_ = 0;  // only the latest ConnectToServer publishes its outcome
  quint64 cancelGeneration_ = 0;   // an upload start cancelled meanwhile goes no further
  std::optional<QString> carriedFailure_;  // a failed upload's text, for the fresh state
};

}  // namespace oskro
