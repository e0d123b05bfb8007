#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "features/can_dump/data/can_frame.h"
#include "features/can_dump/domain/candump_state.h"

namespace oskro {

class CanRepository;
class CanRepositoryImpl;
class CandumpLogService;
class CanbusOutput;
class CanbusSignalInput;
class IODevice;
class IODeviceModel;

// A device handed to the holder inside an event. Events are values that may be copied; the
// device goes into the model once, whichever copy delivers it.
template <typename T>
struct DeviceHandoff {
  std::shared_ptr<std::unique_ptr<T>> box;
  qint64 id = 0;
  // A device of the model changed where it stands: nothing moves, the state is published.
  T* existing = nullptr;

  static DeviceHandoff of(std::unique_ptr<T> device);
  static DeviceHandoff inPlace(T* device);
  std::unique_ptr<T> take() const { return box ? std::move(*box) : nullptr; }
};

struct CandumpBindIoModel { IODeviceModel* model = nullptr; };
struct CandumpStart {};
struct CandumpStop {};
struct CandumpTogglePause {};
struct CandumpToggleRecording {};  // sent by nothing; ignored
struct CandumpSetBase { DisplayBase base = DisplayBase::hex; };  // sent by nothing; ignored
struct CandumpFrameReceived {
  int canId = 0;
  std::uint32_t msgId = 0;
  bool isExtended = false;
  int dlc = 0;
  double timestamp = 0;
  CanPayload data;
};
struct CandumpSetupBaudrate {
  int canId = 0;
  int baudrate = 0;
  bool fdEnable = false;
  int fdBaudrate = 0;
};
struct CandumpSetupTermination {
  int canId = 0;
  bool enableTermination = false;
};
struct CandumpSendMessage {
  int canId = 0;
  std::uint32_t msgId = 0;
  QByteArray data;
  bool isExtended = false;
  bool isFd = false;
  bool isBrs = false;
};
struct CandumpAddCustomInput { DeviceHandoff<CanbusSignalInput> input; };
struct CandumpUpdateCustomInput { DeviceHandoff<CanbusSignalInput> input; };
struct CandumpRemoveCustomInput { qint64 id = 0; };
struct CandumpAddCustomOutput { DeviceHandoff<CanbusOutput> output; };
struct CandumpUpdateCustomOutput { DeviceHandoff<CanbusOutput> output; };
struct CandumpRemoveCustomOutput { qint64 id = 0; };

using CandumpEvent =
    std::variant<CandumpBindIoModel, CandumpStart, CandumpStop, CandumpTogglePause, CandumpToggleRecording,
                 CandumpFrameReceived, CandumpSetBase, CandumpSetupBaudrate, CandumpSetupTermination,
                 CandumpSendMessage, CandumpAddCustomInput, CandumpUpdateCustomInput, CandumpRemoveCustomInput,
                 CandumpAddCustomOutput, CandumpUpdateCustomOutput, CandumpRemoveCustomOutput>;

// The application-wide holder of the live CAN capture: starts and stops the unit's capture
// through a repository of its own, keeps the table of the latest frame per identifier,
// records frames into ".candump" files, re-broadcasts every frame on frameStream, forwards bus
// set-up and test frames, and applies the custom CAN inputs and outputs to the bound model.
//
// Events are handled on a later turn of the event loop. Start and stop run one at a time in
// arrival order; every other event runs as it arrives. Each captured frame goes to the capture
// file, then to frameStream, then (unless paused) to the table.
//
// Failures become the streaming state's lastError: a start the unit refuses ("Failed to start
// CAN dump") or that fails ("Failed to start CAN dump: " + reason; the capture is then still
// set up and the next start or stop releases it), a capture file that cannot be made or written
// (the capture goes on unrecorded), a set-up or send refused ("Fault") or failed.
//
// Removed and replaced devices are kept alive by the holder, so that whatever still points at
// them (the assignment check, a dialog) never sees a dangling device.
class CandumpBloc : public QObject {
  Q_OBJECT

 public:
  static constexpr auto kStartRefused = "Failed to start CAN dump";

  // The repository factory is for tests; by default each start makes a CanRepositoryImpl.
  using RepositoryFactory = std::function<std::shared_ptr<CanRepository>()>;
  explicit CandumpBloc(QObject* parent = nullptr);
  CandumpBloc(RepositoryFactory factory, QObject* parent);
  ~CandumpBloc() override;

  const CandumpState& state() const { return state_; }
  void add(CandumpEvent event);

  CandumpLogService& logService() { return *logService_; }
  bool running() const { return running_; }
  bool paused() const { return paused_; }
  bool recording() const { return recording_; }
  IODeviceModel* ioModel() const { return ioModel_; }
  CanRepository* repository() const { return repository_.get(); }
  // Devices taken out of a model by the custom input and output events.
  const std::vector<std::unique_ptr<IODevice>>& retiredDevices() const { return retired_; }

  QCoro::Task<> toggleRecording();
  QCoro::Task<> startRecording();
  QCoro::Task<> stopRecording();
  // Ends the capture and the file, closes frameStream and the holder; later events are ignored.
  QCoro::Task<> close();
  bool isClosed() const { return closed_; }

 signals:
  void stateChanged(const oskro::CandumpState& state);
  // frameStream: every captured frame, paused or not, in arrival order.
  void frameCaptured(const oskro::CanFrame& frame);
  void frameStreamClosed();

 private:
  void dispatch(CandumpEvent event);
  void emitState(CandumpState state);
  void republish();
  void pumpLifecycle();
  QCoro::Task<> runLifecycle(CandumpEvent event);
  QCoro::Task<> onStart();
  QCoro::Task<> onStop();
  QCoro::Task<> releaseRepository(bool askStop);
  void onCapturedFrame(const CanFrame& frame);
  void onFrame(const CandumpFrameReceived& event);
  QCoro::Task<> onSetup(CandumpEvent event);
  void onSessionFailed(const QString& reason);
  template <typename Device>
  void applyDevice(DeviceHandoff<Device> handoff, bool replaceInPlace);
  template <typename Device>
  void removeDevices(qint64 id, const char* what);

  RepositoryFactory factory_;
  std::shared_ptr<CanRepository> repository_;
  std::unique_ptr<CandumpLogService> logService_;
  QMetaObject::Connection frameSubscription_;
  IODeviceModel* ioModel_ = nullptr;
  bool running_ = false;
  bool paused_ = false;
  bool recording_ = false;
  bool closed_ = false;
  CandumpState state_ = CandumpIdle{};
  std::deque<CandumpEvent> lifecycle_;
  bool lifecycleBusy_ = false;
  std::vector<std::unique_ptr<IODevice>> retired_;
};

}  // namespace oskro
