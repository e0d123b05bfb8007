// The loader holder against SimulatedUnit and the scripted firmware server, with the service
// container rebuilt as a connect rebuilds it.

#include "features/loader/domain/loader_bloc.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/firmware_selection.h"
#include "link/serial_device_data_source.h"
#include "link/unit_operation_gate.h"
#include "shell/domain/service_registration.h"
#include "support/firmware_server_peer.h"
#include "support/firmware_server_script.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;
using Misbehaviour = SimulatedUnit::Misbehaviour;
using Fault = test::FirmwareServerScript::Fault;

class LoaderHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.listen());
    LoaderRepositoryImpl::setEndpointOverride(LoaderRepositoryImpl::Endpoint{"127.0.0.1", peer.port()});
    lastSelectedFirmwareVersion() = QString();
    registerUnit();
  }
  void TearDown() override {
    if (bloc) test::runTask(bloc->close());
    bloc.reset();
    test::runTask(configureSerialPort(nullptr));
    locator().reset();
    LoaderRepositoryImpl::setEndpointOverride(std::nullopt);
    setFirmwareUploadRunning(false);
    lastSelectedFirmwareVersion() = QString();
  }
  // The unit's current port registered as a connect registers it.
  void registerUnit() {
    // The port info is built from the unit's current port name and identity, so after a reboot
    // into the bootloader the registration carries the bootloader's vendor and product ids.
    SerialPortInfo info{unit.portName(), "sim", unit.identity().vendorId, unit.identity().productId, "ZOZ7", "Unit", "m"};
    // The port is opened before configureSerialPort registers it. A failed open records a fatal
    // failure and returns from this helper only, not from the calling test.
    auto port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    test::runTask(configureSerialPort(port));
  }
  // The spy is attached before rebootAs, so a portReturned emitted within the 1 ms downtime is
  // still caught. The returned port is then registered again, because the earlier registration
  // refers to the port from before the reboot.
  void toBootloader() {
    QSignalSpy back(&unit, &SimulatedUnit::portReturned);
    unit.rebootAs(SimulatedUnit::kBootloaderIdentity, std::chrono::milliseconds(1));
    ASSERT_TRUE(back.wait(2000));
    registerUnit();
  }
  // states is cleared and stateChanged connected right after construction, so states holds every
  // state this bloc emits. The first test relies on this when it checks that the first state is
  // LoaderLoading.
  void makeBloc() {
    states.clear();
    bloc = std::make_unique<LoaderBloc>();
    QObject::connect(bloc.get(), &LoaderBloc::stateChanged, [this](const LoaderState& s) { states.push_back(s); });
  }
  // Null whenever the bloc is in any other state, such as loading, error or the agreement dialog.
  const LoaderLoaded* loaded() const { return std::get_if<LoaderLoaded>(&bloc->state()); }
  bool loadedWith(const std::function<bool(const LoaderLoaded&)>& check) const {
    const auto* l = loaded();
    return l && check(*l);
  }
  // While the agreement dialog is shown, the lines come from the loaded state it keeps as
  // previous, so log checks still work under the dialog. Any other state yields an empty list.
  QStringList logs() const {
    if (const auto* l = loaded()) return l->logs.toList();
    if (const auto* d = std::get_if<LoaderEulaDialog>(&bloc->state())) return d->previous.logs.toList();
    return {};
  }
  // The wait needs a log line as well as the loaded state: the connect's "Connected to server..."
  // line marks that the connect has finished.
  void connectLoaded() {
    makeBloc();
    bloc->add(ConnectToServer{});
    ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr && !logs().isEmpty(); })) << toString(bloc->state()).toStdString();
  }
  // AcceptEula is sent only once the dialog state is seen. The 8000 ms limit leaves room for a
  // switch to the bootloader and the server exchange before the dialog appears.
  void acceptAgreement() {
    bloc->add(UploadFirmwareFromServer{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<LoaderEulaDialog>(bloc->state()); }, 8000))
        << toString(bloc->state()).toStdString();
    bloc->add(AcceptEula{});
  }
  // Counts the commands the simulated unit recorded with the given request case, for example how
  // many kResetToBootloader were sent.
  int count(cmd::Command::ReqCase kind) const {
    return int(std::count_if(unit.commands().begin(), unit.commands().end(),
                             [kind](const cmd::Command& c) { return c.req_case() == kind; }));
  }

  // The timing scale of 0.02 holds for the fixture's lifetime. Checks on elapsed time go through
  // timing::scaledMs so that they compare against the same scaled durations.
  timing::ScaleGuard fast{0.02};
  SimulatedUnit unit;
  test::FirmwareServerPeer peer;
  test::FirmwareServerScript script{peer};
  std::unique_ptr<LoaderBloc> bloc;
  std::vector<LoaderState> states;
  // Holds a gate lease that one failure case takes to keep the unit busy. It is reset after the
  // checks so the gate is free for the retry.
  std::optional<UnitOperationGate::Lease> lease;
};

// A remembered version that is in the list is selected ("1.3.0"). One that is absent falls back to
// the first entry ("9.9.9" selects "1.2.3"). An empty list selects nothing. The log line gives the
// list's size, e.g. "Found 3 version(s)."
TEST_F(LoaderHolder, ConnectListsVersionsAndSelectsTheRememberedOneOrTheFirst) {
  struct Case {
    QString remembered;
    QStringList versions;
    std::optional<QString> selected;
  };
  for (const Case& c : {Case{"1.3.0", {"1.2.3", "1.3.0", "2.0.0"}, "1.3.0"},
                        Case{"9.9.9", {"1.2.3", "1.3.0", "2.0.0"}, "1.2.3"}, Case{"", {}, std::nullopt}}) {
    lastSelectedFirmwareVersion() = c.remembered;
    script.versions = c.versions;
    connectLoaded();
    const LoaderLoaded s = *loaded();
    EXPECT_EQ(s.selectedVersion, c.selected) << c.remembered.toStdString();
    EXPECT_EQ(s.serverVersions, c.versions);
    EXPECT_EQ(s.logs.toList(), QStringList{QString("Connected to server. Found %1 version(s).").arg(c.versions.size())});
    EXPECT_EQ(s.currentFirmware, "1.2.3");
    EXPECT_EQ(s.deviceMode, DeviceMode::application);
    EXPECT_EQ(s.status, LoaderStatus::idle);
    EXPECT_TRUE(std::holds_alternative<LoaderLoading>(states.front()));
    // The bloc is closed before the next iteration's makeBloc replaces it.
    test::runTask(bloc->close());
  }
}

// Each case breaks one part of the connect, and only the start of the error message is checked. A
// silent server ends in a timeout. A unit silent to getfirmwareid ends with kVersionTimeout. With
// no port registered, only the "Exception: " prefix is fixed.
TEST_F(LoaderHolder, ConnectFailuresEndInAnErrorState) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString prefix;
  };
  for (const Case& c : std::vector<Case>{
           {"server silent", [&] { script.fault = Fault::silentVersions; }, "TimeoutException: Completer<"},
           {"unit silent to the version",
            [&] {
              unit.setMisbehaviour([](const cmd::Command& x) {
                return x.has_getfirmwareid() ? Misbehaviour::silent : Misbehaviour::answer;
              });
            },
            "Exception: " + DeviceLoaderRepositoryImpl::kVersionTimeout},
           {"no unit", [&] { test::runTask(configureSerialPort(nullptr)); locator().registerSingleton<LoaderRepository>(std::make_shared<LoaderRepositoryImpl>()); },
            "Exception: "}}) {
    // arrange runs before makeBloc, so the fault is already in place when the connect starts.
    c.arrange();
    makeBloc();
    bloc->add(ConnectToServer{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<LoaderError>(bloc->state()); }, 8000)) << c.name;
    EXPECT_TRUE(std::get<LoaderError>(bloc->state()).message.startsWith(c.prefix))
        << c.name << ": " << std::get<LoaderError>(bloc->state()).message.toStdString();
    test::runTask(bloc->close());
    // The misbehaviour is cleared for the next case. The "no unit" case runs last, so no later
    // case needs the port it cleared.
    unit.setMisbehaviour(nullptr);
  }
}

// Starting in the bootloader, the bloc must send no kResetToBootloader and never show
// enteringBootloader. With 6 acknowledged steps, one step logs "Upload progress 17%" (1/6 is 16.7,
// shown as 17). The unit then leaves the bootloader reporting the installed version.
TEST_F(LoaderHolder, WholeUpdateFromTheBootloaderPlaysEveryStepAndRestartsTheUnit) {
  toBootloader();
  script.steps = 6;
  connectLoaded();
  EXPECT_EQ(loaded()->deviceMode, DeviceMode::bootloader);
  // In the bootloader the current firmware reads as empty.
  EXPECT_EQ(loaded()->currentFirmware, "");
  bloc->add(SelectVersion{"1.3.0"});
  acceptAgreement();
  ASSERT_TRUE(waitUntil([&] { return loadedWith([](const LoaderLoaded& l) { return l.progress == 1.0; }); }, 8000))
      << toString(bloc->state()).toStdString();
  EXPECT_EQ(script.askedVersions(), QStringList{"1.3.0"});
  EXPECT_EQ(script.eulaAnswers(), QList<bool>{true});
  EXPECT_EQ(unit.stepsAcknowledged(), 6);
  // After completion, both the upload flag and the operation gate must be released.
  EXPECT_FALSE(isFirmwareUploadRunning());
  EXPECT_FALSE(UnitOperationGate::running());
  EXPECT_EQ(count(cmd::Command::kResetToBootloader), 0);
  for (const LoaderState& s : states)
    if (const auto* l = std::get_if<LoaderLoaded>(&s)) EXPECT_NE(l->status, LoaderStatus::enteringBootloader);
  const QStringList lines = logs();
  EXPECT_TRUE(lines.contains("EULA accepted. Starting firmware upload..."));
  EXPECT_TRUE(lines.contains("Upload progress 17%"));
  EXPECT_EQ(lines.last(), "Firmware upload completed ✅");
  EXPECT_EQ(loaded()->status, LoaderStatus::idle);
  // Waits until the unit has left the bootloader and finished rebooting before reading its
  // reported version.
  ASSERT_TRUE(waitUntil([&] { return !unit.inBootloader() && !unit.isRebooting(); }, 3000)) << "reset sent";
  EXPECT_EQ(unit.firmwareVersion().majorversion(), 0x0103u);
}

// From the application, the upload request first resets the unit to its bootloader (exactly one
// kResetToBootloader) and waits for it. It then asks for the agreement over a second server
// connection, opened by the repository registered after the wait. The portReturned connection
// re-registers the unit as soon as it comes back, as a connect would.
TEST_F(LoaderHolder, SwitchFromTheApplicationLogsWaitsAndAsksTheRepositoryRegisteredAfterTheWait) {
  connectLoaded();
  QObject::connect(&unit, &SimulatedUnit::portReturned, [this] { registerUnit(); });
  bloc->add(UploadFirmwareFromServer{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<LoaderEulaDialog>(bloc->state()); }, 8000))
      << toString(bloc->state()).toStdString();
  EXPECT_EQ(count(cmd::Command::kResetToBootloader), 1);
  EXPECT_EQ(script.askedVersions(), QStringList{"1.2.3"});
  EXPECT_EQ(peer.connectionCount(), 2) << "the agreement is asked on the connection of the fresh registration";
  const auto& dialog = std::get<LoaderEulaDialog>(bloc->state());
  EXPECT_EQ(dialog.previous.status, LoaderStatus::idle);
  const QStringList lines = dialog.previous.logs.toList();
  // mid(1) skips the connect line at the top of the log.
  EXPECT_EQ(lines.mid(1), QStringList({"Device not in bootloader mode, switching to bootloader...",
                                       "Switching device to bootloader mode...", "Device is now in bootloader mode."}));
  bool entered = false;
  // At least one intermediate loaded state must have had the enteringBootloader status.
  for (const LoaderState& s : states)
    if (const auto* l = std::get_if<LoaderLoaded>(&s)) entered |= l->status == LoaderStatus::enteringBootloader;
  EXPECT_TRUE(entered);
  // Declining sends false to the server and returns to an idle loaded state.
  bloc->add(DeclineEula{});
  ASSERT_TRUE(waitUntil([&] { return loaded() && logs().last() == "EULA declined. Upload cancelled."; }));
  EXPECT_EQ(script.eulaAnswers(), QList<bool>{false});
  EXPECT_EQ(loaded()->status, LoaderStatus::idle);
  bloc->add(DeclineEula{});  // not in the dialog: nothing sent
  QTest::qWait(50);
  EXPECT_EQ(script.eulaAnswers(), QList<bool>{false});
}

// Each case starts in the bootloader and fails the upload. The error must appear in the state and
// in the log, and the completion line and full progress must never appear. stepsReceived shows how
// far the upload got: 3 for the refused step, 0 when the request is rejected before sending. The
// same bloc then retries with 4 steps and completes.
TEST_F(LoaderHolder, FailedUploadsAreReportedAsFailedNeverAsSuccess) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString error;
    int stepsReceived;
  };
  for (const Case& c : std::vector<Case>{
           {"refused third step",
            [&] {
              // The counter lives in a shared_ptr, so every copy of the rule counts the same step
              // commands. Only the command that brings it to 3 is refused.
              auto n = std::make_shared<int>(0);
              unit.setMisbehaviour([n](const cmd::Command& x) {
                return x.has_command() && ++*n == 3 ? Misbehaviour::refuse : Misbehaviour::answer;
              });
            },
            "Error: Step 3 failed: flashWriteError", 3},
           {"more steps than announced", [&] { script.steps = 5; script.announcedCount = 3; },
            "Error: The server's upload request holds 5 step(s) but announces 3; nothing was sent to the device.", 0},
           {"no steps", [&] { script.steps = 0; },
            "Error: The server's upload request holds 0 step(s) but announces 0; nothing was sent to the device.", 0},
           {"another operation changes the unit", [&] { lease.emplace(UnitOperationGate::acquire("Restore")); },
            "Error: The device is busy: Restore is still running. Try again when it has finished.", 0}}) {
    // The previous iteration's completed retry left the unit in its application, so each case
    // first sends it back to the bootloader.
    toBootloader();
    c.arrange();
    connectLoaded();
    acceptAgreement();
    ASSERT_TRUE(waitUntil([&] { return loadedWith([](const LoaderLoaded& l) { return l.errorMessage.has_value(); }); }, 8000))
        << c.name << " " << toString(bloc->state()).toStdString();
    EXPECT_EQ(*loaded()->errorMessage, c.error) << c.name;
    EXPECT_NE(loaded()->progress, 1.0) << c.name;
    EXPECT_EQ(unit.stepsReceived(), c.stepsReceived) << c.name;
    EXPECT_FALSE(isFirmwareUploadRunning()) << c.name;
    bool logged = false;
    for (const LoaderState& s : states)
      if (const auto* l = std::get_if<LoaderLoaded>(&s)) logged |= l->logs.toList().contains(c.error);
    EXPECT_TRUE(logged) << c.name;
    for (const LoaderState& s : states)
      if (const auto* l = std::get_if<LoaderLoaded>(&s)) EXPECT_FALSE(l->logs.toList().contains("Firmware upload completed ✅"));
    // The lease is released only after the failure checks, so the busy case keeps the gate taken
    // throughout them.
    lease.reset();
    EXPECT_FALSE(UnitOperationGate::running()) << c.name;
    // The retry completes on the same unit.
    unit.setMisbehaviour(nullptr);
    // Clearing announcedCount lets the server announce the real step count again for the retry.
    script.announcedCount.reset();
    script.steps = 4;
    states.clear();
    acceptAgreement();
    ASSERT_TRUE(waitUntil([&] { return loadedWith([](const LoaderLoaded& l) { return l.progress == 1.0; }); }, 8000)) << c.name;
    // After the completed retry the unit restarts into its application. The bloc is closed, the
    // returned port awaited and registered again, so the next toBootloader works on a current
    // registration.
    test::runTask(bloc->close());
    QSignalSpy back(&unit, &SimulatedUnit::portReturned);
    ASSERT_TRUE(back.wait(2000));
    registerUnit();
  }
}

// Step 2 never gets an answer, so the upload hangs with the flag and gate held. CancelUpload must
// stop that upload, release both and set no error. The next request starts again from step 1: 1
// step acknowledged before the cancel plus 8 on the retry gives 9.
TEST_F(LoaderHolder, CancelMidUploadEndsTheSequenceAndALaterRequestStartsAfresh) {
  toBootloader();
  script.steps = 8;
  auto n = std::make_shared<int>(0);
  unit.setMisbehaviour([n](const cmd::Command& x) {
    return x.has_command() && ++*n == 2 ? Misbehaviour::silent : Misbehaviour::answer;
  });
  connectLoaded();
  acceptAgreement();
  ASSERT_TRUE(waitUntil([&] { return unit.stepsReceived() == 2; }, 8000));
  EXPECT_TRUE(isFirmwareUploadRunning());
  EXPECT_TRUE(UnitOperationGate::running());
  // Taken before the cancel, so the check afterwards shows the hung upload itself was stopped.
  const DeviceFirmwareUpload* first = bloc->activeUpload();
  bloc->add(CancelUpload{});
  ASSERT_TRUE(waitUntil([&] { return loaded() && !isFirmwareUploadRunning() && !logs().isEmpty(); }, 8000));
  EXPECT_FALSE(first->running());
  EXPECT_FALSE(UnitOperationGate::running());
  EXPECT_FALSE(loaded()->errorMessage) << "a cancel is no failure";
  acceptAgreement();
  ASSERT_TRUE(waitUntil([&] { return loadedWith([](const LoaderLoaded& l) { return l.progress == 1.0; }); }, 8000));
  EXPECT_EQ(unit.stepsAcknowledged(), 1 + 8);
}

// An application request still waiting for its answer when the upload starts could be answered
// with a bare result that would pass for the first step's acknowledgement: the steps wait.
TEST_F(LoaderHolder, StepsWaitUntilNoApplicationRequestAwaitsItsAnswer) {
  toBootloader();
  script.steps = 3;
  // The unit never answers loggergetdata, so the request made below stays waiting until its
  // timeout.
  unit.setMisbehaviour([](const cmd::Command& x) { return x.has_loggergetdata() ? Misbehaviour::silent : Misbehaviour::answer; });
  connectLoaded();
  auto source = locator().get<SerialDeviceDataSource>();
  cmd::Command poll;
  poll.mutable_loggergetdata();
  // waitingRequestCount of 1 confirms the request is still pending when the agreement is accepted.
  auto pending = source->requestResponse(poll, [](const cmd::Response&) { return true; });
  ASSERT_EQ(source->waitingRequestCount(), 1);
  QElapsedTimer clock;
  clock.start();
  qint64 firstStepAt = -1;
  // Records the elapsed time at which the first step command reaches the unit.
  QObject::connect(&unit, &SimulatedUnit::commandReceived, [&](const cmd::Command& c) {
    if (c.has_command() && firstStepAt < 0) firstStepAt = clock.elapsed();
  });
  acceptAgreement();
  ASSERT_TRUE(waitUntil([&] { return loadedWith([](const LoaderLoaded& l) { return l.progress == 1.0; }); }, 8000));
  EXPECT_EQ(source->waitingRequestCount(), 0);
  // The first step must go out no earlier than the scaled request timeout, less a 20 ms margin,
  // that is, after the pending request has ended.
  EXPECT_GE(firstStepAt, timing::scaledMs(SerialDeviceDataSource::kRequestTimeout) - 20)
      << "the first step went out only after the request had ended";
}

// Unprompted unit responses are relayed to the server except pongs. Of answer, pong, answer, only
// the two answers arrive. While the upload flag is set, another answer is not relayed, so the
// count is still 2 after 50 ms. The relayed bytes are the serialized response.
TEST_F(LoaderHolder, UnitPayloadsAreRelayedExceptPongsAndWhileTheUploadRuns) {
  connectLoaded();
  cmd::Response answer;
  answer.mutable_firmwareid()->set_majorversion(7);
  unit.sendResponse(answer);
  cmd::Response pong;
  pong.mutable_pong()->set_seqno(3);
  unit.sendResponse(pong);
  unit.sendResponse(answer);
  ASSERT_TRUE(waitUntil([&] { return script.relayed().size() == 2; }));
  setFirmwareUploadRunning(true);
  unit.sendResponse(answer);
  QTest::qWait(50);
  setFirmwareUploadRunning(false);
  EXPECT_EQ(script.relayed().size(), 2);
  EXPECT_EQ(script.relayed().first(), QByteArray::fromStdString(answer.SerializeAsString()));
}

// With the connect line, the log reaches three lines: "Ping: 4" and then a "Pong: 4 in ...ms"
// line. Once pings are silenced, no pong line is written even after the scaled answer limit plus
// 100 ms.
TEST_F(LoaderHolder, PingLogsItsAnswerAndASilentUnitWritesNoPong) {
  connectLoaded();
  bloc->add(SendPing{4});
  ASSERT_TRUE(waitUntil([&] { return logs().size() == 3; }));
  EXPECT_EQ(logs().at(1), "Ping: 4");
  EXPECT_TRUE(logs().at(2).startsWith("Pong: 4 in ")) << logs().at(2).toStdString();
  EXPECT_TRUE(logs().at(2).endsWith("ms"));
  unit.setMisbehaviour([](const cmd::Command& x) { return x.has_ping() ? Misbehaviour::silent : Misbehaviour::answer; });
  bloc->add(SendPing{5});
  QTest::qWait(timing::scaledMs(DeviceLoaderRepositoryImpl::kAnswerLimit) + 100);
  EXPECT_EQ(logs().last(), "Ping: 5");
}

// A progress of 0.125 with 7 of 8 remaining logs "Upload progress 13%" (12.5 shown as 13) and sets
// startingUploading. Under the agreement dialog, ClearLogs and AppendLog act on the kept state,
// leaving just "b" while the dialog stays open. A line added while a new connect is loading is
// dropped.
TEST_F(LoaderHolder, LogsProgressAndClearsUnderTheDialogWithoutLosingLines) {
  connectLoaded();
  bloc->add(AppendLog{"a"});
  bloc->add(UploadProgress{0.125, 7, 8});
  ASSERT_TRUE(waitUntil([&] { return logs().size() == 3; }));
  EXPECT_EQ(logs().last(), "Upload progress 13%");
  EXPECT_EQ(loaded()->status, LoaderStatus::startingUploading);
  bloc->add(UploadProgress{1.0, 0, 8});
  ASSERT_TRUE(waitUntil([&] { return loaded()->remaining == 0; }));
  EXPECT_EQ(loaded()->progress, 1.0);
  EXPECT_EQ(loaded()->total, 8);
  toBootloader();
  bloc->add(UploadFirmwareFromServer{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<LoaderEulaDialog>(bloc->state()); }, 8000));
  bloc->add(ClearLogs{});
  bloc->add(AppendLog{"b"});
  ASSERT_TRUE(waitUntil([&] { return logs() == QStringList{"b"}; }));
  EXPECT_TRUE(std::holds_alternative<LoaderEulaDialog>(bloc->state()));
  bloc->add(ConnectToServer{});
  bloc->add(AppendLog{"dropped while loading"});
  ASSERT_TRUE(waitUntil([&] { return loaded() && !logs().isEmpty(); }, 8000));
  EXPECT_FALSE(logs().contains("dropped while loading"));
}

// Unset optional fields print as null, and an empty current firmware prints as nothing after its
// colon.
TEST(LoaderTexts, StatesAndEventsReadAsTheyAre) {
  EXPECT_EQ(toString(LoaderEvent(SendPing{4})), "LoaderEvent.sendPing(seqNo: 4)");
  EXPECT_EQ(toString(LoaderEvent(ConnectToServer{})), "LoaderEvent.connectToServer()");
  EXPECT_EQ(toString(LoaderState(LoaderError{"x"})), "LoaderState.error(message: x)");
  LoaderLoaded s;
  s.logs = LogLines{"a"};
  s.serverVersions = {"1", "2"};
  EXPECT_EQ(toString(LoaderState(s)),
            "LoaderState.loaded(status: LoaderStatus.idle, deviceMode: DeviceMode.application, logs: [a], "
            "serverVersions: [1, 2], selectedVersion: null, currentFirmware: , progress: null, total: null, "
            "remaining: null, errorMessage: null)");
  // Appending shares the lines: two states branching from one log keep their own lines.
  const LogLines base = LogLines{"x"};
  // Two appends to one base each keep only their own new line, and the base is left unchanged.
  const LogLines left = base.appended("l");
  const LogLines right = base.appended("r");
  EXPECT_EQ(left.toList(), QStringList({"x", "l"}));
  EXPECT_EQ(right.toList(), QStringList({"x", "r"}));
  EXPECT_EQ(base.toList(), QStringList({"x"}));
  // LogLines compare equal by their lines.
  EXPECT_EQ(left, LogLines({"x", "l"}));
}

}  // namespace
}  // namespace oskro
