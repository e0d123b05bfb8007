// The unit side of the loader against SimulatedUnit, and the server link against the loopback
// firmware server peer.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/network/le_tcp_client.h"
#include "core/utils/proto_encoding.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "firmware_server.pb.h"
#include "link/serial_device_data_source.h"
#include "support/firmware_server_peer.h"
#include "support/firmware_server_script.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

namespace fs = firmware_server;
using test::SimulatedUnit;
using test::waitUntil;
using Misbehaviour = SimulatedUnit::Misbehaviour;

// Commands are compared by their serialized bytes, so equal bytes mean the unit received exactly
// what was sent.
QByteArray serialized(const cmd::Command& command) { return QByteArray::fromStdString(command.SerializeAsString()); }

class LoaderLink : public ::testing::Test {
 protected:
  // The peer must be listening before the repository is built, because the endpoint takes the
  // peer's port.
  void SetUp() override {
    ASSERT_TRUE(peer.listen());
    connectUnit(0xE4C1);
    server = std::make_shared<LoaderRepositoryImpl>(LoaderRepositoryImpl::Endpoint{"127.0.0.1", peer.port()});
  }
  void TearDown() override {
    // Teardown runs server first, then the locator, then the serial source, so nothing registered
    // still refers to a source that has been disposed.
    if (server) test::runTask(server->dispose());
    locator().reset();
    if (source) test::runTask(source->dispose());
  }
  // The unit's port registered under this product id, as a connect registers it.
  void connectUnit(int productId, const QString& product = "Unit") {
    // A reconnect clears the locator and disposes the previous source before opening the new port,
    // so the next repository cannot reach the old link.
    locator().reset();
    if (source) test::runTask(source->dispose());
    // The vendor id, serial "ZOZ7" and product text given here are what later appear in the
    // identity sent to the server.
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, productId, "ZOZ7", product, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    // The source follows the unit's current framing choice, which changes once the unit reboots
    // into its bootloader.
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    // The source is registered before the repository is constructed; the repository is given no
    // source directly.
    locator().registerSingleton<SerialDeviceDataSource>(source);
    device = std::make_shared<DeviceLoaderRepositoryImpl>();
    locator().registerSingleton<DeviceLoaderRepository>(device);
  }
  void sendRequest(const std::function<void(fs::SoftwareServerRequest&)>& fill) {
    fs::SoftwareServerRequest request;
    fill(request);
    peer.sendRequest(request);
  }
  fs::SoftwareServerResponse lastResponse() {
    fs::SoftwareServerResponse r;
    // Reads back the newest answer the client sent to the peer, failing the test if it does not
    // parse.
    EXPECT_TRUE(peer.receivedResponse(int(peer.received().size()) - 1, r));
    return r;
  }

  timing::ScaleGuard fast{0.1};  // answer limits of 500 ms: the unit answers from this process, under load
  SimulatedUnit unit;
  test::FirmwareServerPeer peer;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  std::shared_ptr<DeviceLoaderRepositoryImpl> device;
  std::shared_ptr<LoaderRepositoryImpl> server;
};

// --- unit side -----------------------------------------------------------------------------------

TEST(DeviceLoaderMode, ProductIdAndTextDecide) {
  struct Case {
    int productId;
    const char* text;
    DeviceMode mode;
  };
  // 0xEEEF and 0xE4C0 give bootloader whatever the text. For 0xE4C1, only text containing
  // "bootloader" in any letter case gives bootloader, so "Boot loader" with a space stays
  // application.
  for (const Case& c : {Case{0xEEEF, "", DeviceMode::bootloader}, Case{0xE4C0, "ZOZ", DeviceMode::bootloader},
                        Case{0xE4C1, "ZOZ BootLOADER v2", DeviceMode::bootloader},
                        Case{0xE4C1, "MyBootloaderX", DeviceMode::bootloader}, Case{0xE4C1, "", DeviceMode::application},
                        Case{0xE4C1, "Boot loader", DeviceMode::application}}) {
    EXPECT_EQ(DeviceLoaderRepositoryImpl::modeOf(c.productId, c.text), c.mode) << std::hex << c.productId << " " << c.text;
  }
}

TEST(DeviceHardwareInfoTest, StripsLeadingZerosAndChoosesTextOrHex) {
  // Leading zero bytes are dropped. "4142" is printable and becomes "AB", "0141" starts with a
  // non-printable byte and falls back to hex, and all zeros give an empty id.
  EXPECT_EQ(DeviceHardwareInfo::fromBytes(QByteArray::fromHex("00004142"), {}, {}).mcuId, "AB");
  EXPECT_EQ(DeviceHardwareInfo::fromBytes(QByteArray::fromHex("000141"), {}, {}).mcuId, "0141");
  EXPECT_EQ(DeviceHardwareInfo::fromBytes(QByteArray::fromHex("0000"), {}, {}).mcuId, "");
  // Flash and storage ids come out as lowercase hex; the storage id keeps its leading zero byte.
  const auto info = DeviceHardwareInfo::fromBytes({}, QByteArray::fromHex("0AFF"), QByteArray::fromHex("000102"));
  EXPECT_EQ(info.flashId, "0aff");
  EXPECT_EQ(info.storageId, "000102");
}

TEST_F(LoaderLink, PingVersionAndModeFromTheUnit) {
  EXPECT_EQ(device->getDeviceMode(), DeviceMode::application);
  const auto pong = test::runTask(device->ping(7));
  ASSERT_TRUE(pong.ok()) << pong.error.value_or("");
  EXPECT_EQ(*pong.value, 7u);
  // The three raw fields set on the unit must read back as "1.2.3b", both from the device and
  // through the server repository's current-version text.
  unit.setFirmwareVersion(0x0102, 0x0300, 0x1000);
  const auto version = test::runTask(device->getDeviceFirmware());
  ASSERT_TRUE(version.ok()) << version.error.value_or("");
  EXPECT_EQ(version.value->toString(), "1.2.3b");
  const auto text = test::runTask(server->readCurrentFirmwareVersion());
  EXPECT_EQ(text.value.value_or("?"), "1.2.3b");
}

TEST_F(LoaderLink, AcknowledgementsGoToTheirStreamAndLeaveAPingWaiting) {
  // Only pings go unanswered, so the refusal sent below is the unit's only reply while the ping
  // waits.
  unit.setMisbehaviour([](const cmd::Command& c) { return c.has_ping() ? Misbehaviour::silent : Misbehaviour::answer; });
  QList<cmd::CommandResult> results;
  QObject::connect(device.get(), &DeviceLoaderRepository::packageReceived, [&](cmd::CommandResult r) { results << r; });
  QSignalSpy raw(device.get(), &DeviceLoaderRepository::messageReceived);
  // The refusal arrives while the ping is pending. It must reach packageReceived and must not
  // complete the ping, which then ends with its own time-out text.
  auto waiting = test::runTask(
      [](std::shared_ptr<DeviceLoaderRepositoryImpl> d, SimulatedUnit* u) -> QCoro::Task<quint32> {
        auto pinging = d->ping(3);
        cmd::Response refusal;
        refusal.set_result(cmd::flashWriteError);
        u->sendResponse(refusal);
        co_return co_await std::move(pinging);
      }(device, &unit));
  EXPECT_EQ(results, QList<cmd::CommandResult>{cmd::flashWriteError});
  EXPECT_GE(raw.count(), 1);
  ASSERT_FALSE(waiting.ok());
  EXPECT_EQ(waiting.error.value_or(""), DeviceLoaderRepositoryImpl::kPingTimeout.toStdString())
      << "a silent unit ends the ping with a clear text";
}

TEST_F(LoaderLink, SilentVersionRequestFailsWithinItsLimitAndANewerRequestTakesOver) {
  unit.setMisbehaviour(
      [](const cmd::Command& c) { return c.has_getfirmwareid() ? Misbehaviour::silent : Misbehaviour::answer; });
  // The version request gets no answer and must fail with its own limit's text instead of hanging.
  const auto version = test::runTask(device->getDeviceFirmware());
  EXPECT_EQ(version.error.value_or(""), DeviceLoaderRepositoryImpl::kVersionTimeout.toStdString());
  // A ping while the version request waits replaces it; the ping is answered.
  auto both = test::runTask([](std::shared_ptr<DeviceLoaderRepositoryImpl> d) -> QCoro::Task<QString> {
    // Starting a ping while the version request is pending makes the version request fail with
    // kSuperseded while the ping gets 9, so the result reads "9 " followed by that text.
    auto reading = d->getDeviceFirmware();
    auto pinging = d->ping(9);
    const quint32 pong = co_await std::move(pinging);
    QString first;
    try {
      co_await std::move(reading);
    } catch (const std::exception& e) {
      first = QString::fromUtf8(e.what());
    }
    co_return QString::number(pong) + " " + first;
  }(device));
  EXPECT_EQ(both.value.value_or(""), "9 " + DeviceLoaderRepositoryImpl::kSuperseded);
}

TEST_F(LoaderLink, PackagesReachTheUnitUnchangedEvenEmpty) {
  cmd::Command step = SimulatedUnit::firmwareStep(4);
  // The package goes out as given, and the unit decodes the very same command.
  device->sendPackageToDevice(serialized(step));
  ASSERT_TRUE(waitUntil([&] { return unit.commands().size() == 1; }));
  EXPECT_EQ(serialized(unit.commands().back()), serialized(step));
  const qsizetype before = unit.receivedBytes().size();
  // An empty package is still framed and written: the unit's byte log grows and ends with the
  // frame for no payload.
  device->sendPackageToDevice({});
  ASSERT_TRUE(waitUntil([&] { return unit.receivedBytes().size() > before; }));
  EXPECT_TRUE(unit.receivedBytes().endsWith(unit.frameFor({})));
}

TEST_F(LoaderLink, ResetToBootloaderRebootsTheUnitUnderItsBootloaderIdentity) {
  // The spy waits for the simulated unit to reopen its port after the reboot, for up to 3 s.
  QSignalSpy back(&unit, &SimulatedUnit::portReturned);
  device->resetDeviceToBootloader();
  ASSERT_TRUE(back.wait(3000));
  EXPECT_TRUE(unit.inBootloader());
  EXPECT_EQ(unit.identity().productId, 0xEEEF);
  EXPECT_FALSE(unit.useCobs());
  // In the bootloader the unit answers under 0xEEEF without COBS framing, so the port must be
  // opened anew under that product id.
  connectUnit(0xEEEF);
  EXPECT_EQ(device->getDeviceMode(), DeviceMode::bootloader);
  EXPECT_EQ(test::runTask(device->ping(5)).value.value_or(0), 5u);
  const auto text = test::runTask(server->readCurrentFirmwareVersion());
  // In bootloader mode the current version is empty, and the server is not contacted.
  EXPECT_EQ(text.value.value_or("?"), "");
  EXPECT_EQ(peer.connectionCount(), 0) << "the bootloader's version needs no server";
  // Steps are acknowledged; reset returns to the application with the version carried.
  QList<cmd::CommandResult> results;
  QObject::connect(device.get(), &DeviceLoaderRepository::packageReceived, [&](cmd::CommandResult r) { results << r; });
  // The step carries a firmware id; after resetDevice the application reports that id as "2.0.1".
  device->sendPackageToDevice(serialized(SimulatedUnit::firmwareStep(1, SimulatedUnit::firmwareId(0x0200, 0x0100))));
  ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results.first(), cmd::ok);
  device->resetDevice();
  ASSERT_TRUE(back.wait(3000));
  EXPECT_FALSE(unit.inBootloader());
  EXPECT_EQ(unit.identity().productId, 0xE4C1);
  connectUnit(0xE4C1);
  EXPECT_EQ(test::runTask(device->getDeviceFirmware()).value.value_or(FirmwareVersionModel{}).toString(), "2.0.1");
}

// --- server link -----------------------------------------------------------------------------------

TEST_F(LoaderLink, VersionsFollowTheIdentityInTheServersOrder) {
  test::FirmwareServerScript script(peer);
  script.versions = {"2.1.0", "2.0.9"};
  const auto versions = test::runTask(server->fetchServerVersions());
  ASSERT_TRUE(versions.ok()) << versions.error.value_or("");
  EXPECT_EQ(*versions.value, QStringList({"2.1.0", "2.0.9"}));
  // The first answer the client sends is its identity: serial, mode, USB vendor and product ids,
  // and no vin.
  fs::SoftwareServerResponse identity;
  ASSERT_TRUE(peer.receivedResponse(0, identity));
  ASSERT_TRUE(identity.has_getserialnumber());
  EXPECT_EQ(identity.getserialnumber().serialno(), "ZOZ7");
  EXPECT_EQ(identity.getserialnumber().devicemode(), fs::GetSerialNumberResp::ApplicationMode);
  EXPECT_EQ(identity.getserialnumber().deviceusbvid(), 0x04D8u);
  EXPECT_EQ(identity.getserialnumber().deviceusbpid(), 0xE4C1u);
  EXPECT_FALSE(identity.getserialnumber().has_vin());
  // An empty version list from the server gives an empty list, not an error.
  script.versions = {};
  EXPECT_EQ(test::runTask(server->fetchServerVersions()).value.value_or(QStringList{"?"}), QStringList());
}

TEST_F(LoaderLink, IdentityReportsTheModeByProductId) {
  test::FirmwareServerScript script(peer);
  // Each product id needs its own reconnect before fetching.
  for (int productId : {0xEEEF, 0xE4C0}) {
    connectUnit(productId);
    ASSERT_TRUE(test::runTask(server->fetchServerVersions()).ok());
  }
  // 0xEEEF is reported as bootloader mode, while 0xE4C0, which modeOf treats as bootloader, is
  // reported here as application mode.
  EXPECT_EQ(script.identityModes(), QList<int>({fs::GetSerialNumberResp::BootloaderMode,
                                                fs::GetSerialNumberResp::ApplicationMode}));
}

TEST_F(LoaderLink, OneRequestCompletesEveryMatchingWaitAndLateAnswersFindStaleWaiters) {
  ASSERT_TRUE(test::runTask(server->startConnection()).ok());
  ASSERT_TRUE(waitUntil([&] { return peer.hasClient(); }));
  // Both fetches wait on the same kind of request, so one server request holding a single version
  // completes both: 1 + 1 gives 2, and no waiter is left.
  auto both = test::runTask([](std::shared_ptr<LoaderRepositoryImpl> s, test::FirmwareServerPeer* p) -> QCoro::Task<int> {
    auto first = s->fetchServerVersions();
    auto second = s->fetchServerVersions();
    fs::SoftwareServerRequest r;
    r.mutable_getfirmwareversion()->add_firmwareversions()->set_version("9.9.9");
    p->sendRequest(r);
    const QStringList a = co_await std::move(first);
    const QStringList b = co_await std::move(second);
    co_return int(a.size() + b.size());
  }(server, &peer));
  EXPECT_EQ(both.value.value_or(0), 2);
  EXPECT_EQ(server->waiterCount(), 0);
  // No agreement within the limit: the time-out text, and the waiter stays.
  const auto late = test::runTask(server->uploadFirmwareFromServer("1.3.0"));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(QString::fromStdString(late.error.value_or("")).left(10), "Completer<");
  EXPECT_NE(late.error.value_or("").find("timed out after 10s (called from"), std::string::npos) << *late.error;
  EXPECT_EQ(server->waiterCount(), 1);
  // A second upload request answered by a showeula completes with the EULA text and also removes
  // the stale waiter left by the first.
  auto newer = test::runTask([](std::shared_ptr<LoaderRepositoryImpl> s, test::FirmwareServerPeer* p) -> QCoro::Task<QString> {
    auto asking = s->uploadFirmwareFromServer("1.3.0");
    fs::SoftwareServerRequest r;
    r.mutable_showeula()->set_eulacondition("<p>ok</p>");
    p->sendRequest(r);
    co_return co_await std::move(asking);
  }(server, &peer));
  EXPECT_EQ(newer.value.value_or(""), "<p>ok</p>");
  EXPECT_EQ(server->waiterCount(), 0) << "the stale waiter went with the same request";
}

TEST_F(LoaderLink, UploadRequestIsPublishedAsItStandsAndPacketsAndReconnectsAreHandled) {
  test::FirmwareServerScript script(peer);
  ASSERT_TRUE(test::runTask(server->fetchServerVersions()).ok());
  std::vector<std::pair<int, int>> uploads;
  QObject::connect(server.get(), &LoaderRepository::firmwareReceived, [&](const DeviceFirmwareUpload& u) {
    // Records the step list's size next to the announced count, to show the upload is published
    // without reconciling the two.
    uploads.emplace_back(int(u.steps().size()), u.stepCount());
  });
  script.steps = 3;
  script.announcedCount = 5;
  // Accepting the EULA makes the server send 3 steps announced as 5; the answer sent back carries
  // the acceptance as offroadaccepted.
  ASSERT_TRUE(test::runTask(server->confirmEule(true)).ok());
  ASSERT_TRUE(waitUntil([&] { return !uploads.empty(); }));
  EXPECT_EQ(uploads.front(), std::make_pair(3, 5));
  EXPECT_EQ(script.eulaAnswers(), QList<bool>{true});
  fs::SoftwareServerResponse answer = lastResponse();
  EXPECT_TRUE(answer.showeula().offroadaccepted());
  // A packet for the unit goes through unchanged, also while an upload runs.
  const QByteArray packet = serialized(SimulatedUnit::firmwareStep(77));
  // A packet from the server reaches the unit byte for byte.
  script.sendPacketToUnit(packet);
  ASSERT_TRUE(waitUntil([&] { return !unit.commands().empty(); }));
  EXPECT_EQ(serialized(unit.commands().back()), packet);
  script.sendReconnect();
  ASSERT_TRUE(waitUntil([&] { return script.reconnectAnswers() == 1; }));
  // From here each request kind below, and the bad frame, must draw no answer. Only the second
  // reconnect adds a response.
  const int before = int(peer.received().size());
  for (auto fill : std::vector<std::function<void(fs::SoftwareServerRequest&)>>{
           [](auto& r) { r.mutable_settoken(); }, [](auto& r) { r.mutable_gettoken(); },
           [](auto& r) { r.mutable_loginprompt(); }, [](auto& r) { r.mutable_showmessage(); },
           [](auto& r) { r.mutable_connect(); }, [](auto& r) { r.mutable_udsreq(); },
           [](auto& r) { r.mutable_getserialnumber(); }})
    sendRequest(fill);
  peer.sendRaw(QByteArray::fromHex("03000000ffffff"));  // a frame that does not parse
  script.sendReconnect();
  ASSERT_TRUE(waitUntil([&] { return script.reconnectAnswers() == 2; }));
  EXPECT_EQ(int(peer.received().size()), before + 1) << "only the reconnect was answered";
}

TEST_F(LoaderLink, DisposeActsOnceAndALostConnectionIsMadeAnew) {
  test::FirmwareServerScript script(peer);
  ASSERT_TRUE(test::runTask(server->fetchServerVersions()).ok());
  QSignalSpy gone(&peer, &test::FirmwareServerPeer::clientDisconnected);
  // A second dispose must have no further effect; the peer sees the client leave.
  test::runTask(server->dispose());
  test::runTask(server->dispose());
  EXPECT_TRUE(server->isDisposed());
  ASSERT_TRUE(gone.wait(2000));
  // After dispose, the next fetch opens a new connection, so the peer counts two.
  ASSERT_TRUE(test::runTask(server->fetchServerVersions()).ok());
  EXPECT_EQ(peer.connectionCount(), 2);
  // The server drops the connection: the next operation connects again.
  peer.closeClient();
  // The client object survives the server closing the connection. The wait confirms the drop was
  // noticed before fetching, which must connect a third time.
  ASSERT_TRUE(waitUntil([&] { return server->client() && !server->client()->isConnected(); }));
  ASSERT_TRUE(test::runTask(server->fetchServerVersions()).ok());
  EXPECT_EQ(peer.connectionCount(), 3);
}

TEST_F(LoaderLink, RefusedServerFailsTheOperation) {
  // Nothing listens on this port, so each operation tries to connect and fails.
  LoaderRepositoryImpl refused({"127.0.0.1", test::closedLoopbackPort()});
  const auto versions = test::runTask(refused.fetchServerVersions());
  ASSERT_FALSE(versions.ok());
  EXPECT_FALSE(versions.error.value_or("").empty());
  // Answering the EULA also fails when its connection cannot be made.
  const auto confirm = test::runTask(refused.confirmEule(false));
  EXPECT_FALSE(confirm.ok()) << "a new connection that cannot be made fails the answer";
}

TEST(LoaderRepositoryMockTest, StandsInForTheServer) {
  // The mock's delays are scaled down so its canned answers arrive quickly.
  timing::ScaleGuard fast(0.02);
  LoaderRepositoryMock mock;
  // The mock returns fixed values: three versions, "1.2.0" as current, an empty EULA text, and
  // success for the remaining calls.
  EXPECT_EQ(test::runTask(mock.fetchServerVersions()).value.value_or(QStringList()),
            QStringList({"1.2.3", "1.3.0", "2.0.0"}));
  EXPECT_EQ(test::runTask(mock.readCurrentFirmwareVersion()).value.value_or(""), "1.2.0");
  EXPECT_EQ(test::runTask(mock.uploadFirmwareFromServer("1.2.3")).value.value_or("?"), "");
  EXPECT_TRUE(test::runTask(mock.confirmEule(true)).ok());
  EXPECT_TRUE(test::runTask(mock.sendPackageToServer("x")).ok());
  EXPECT_TRUE(test::runTask(mock.dispose()).ok());
}

}  // namespace
}  // namespace oskro
