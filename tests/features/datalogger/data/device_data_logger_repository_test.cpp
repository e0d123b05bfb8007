/*
 * Tests the device data logger repository and the live-data file log against a simulated unit
 * reached over a serial port. UnitConnected points the standard folders at a temporary directory,
 * resets the locator, opens an identified port on the simulated unit and passes it to
 * configureSerialPort, which registers the services the tests then fetch from the locator.
 * TearDown undoes these steps in reverse order. One test turns logger responses into packets and
 * disposes of the stream; the other compares the log file written during live acquisition with a
 * stored fixture and parses it back against the samples collected live.
 */
#include "features/datalogger/data/device_data_logger_repository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "features/datalogger/data/semicolon_log_parser.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "link/serial_device_data_source.h"
#include "shell/domain/service_registration.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"
#include "oskro_test_paths.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// Builds a response that carries only logger data: the sequence number, the time in ms and the
// values in order.
cmd::Response loggerAnswer(std::uint32_t seq, std::uint32_t ms, std::vector<int> values) {
  cmd::Response r;
  auto* data = r.mutable_loggerdata();
  data->set_seqno(seq);
  data->set_timestamp(ms);
  for (int v : values) data->add_data(v);
  return r;
}

// A simulated unit connected through the service registration, as a connection does it.
class UnitConnected : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Files the services write during a test, such as the device log, go under the temporary root.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    locator().reset();
    // The port info carries the simulated unit's name, vendor ID and product ID, so the port is
    // identified as that unit.
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    // runTask drives the coroutine to completion before the test body starts.
    runTask(configureSerialPort(port));
  }
  void TearDown() override {
    // Clearing the port first lets the services release it before the locator is reset and the
    // folders are cleared.
    runTask(configureSerialPort(nullptr));
    locator().reset();
    platform::setStandardFolders(nullptr);
  }
  QTemporaryDir root;
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
};

}  // namespace

// Every logger answer becomes one packet with unlabelled values; other answers give nothing.
TEST_F(UnitConnected, LoggerAnswersBecomePackets) {
  // The concrete type is needed for dispose(); a null result means the registration bound another
  // implementation.
  auto repository = std::dynamic_pointer_cast<DeviceDataLoggerRepositoryImpl>(locator().get<DeviceDataLoggerRepository>());
  ASSERT_NE(repository, nullptr);
  std::vector<DataLoggerPacket> packets;
  QObject::connect(repository.get(), &DeviceDataLoggerRepository::packets,
                   [&](const DataLoggerPacket& p) { packets.push_back(p); });
  // Four answers give three packets. The logger answer with no values still becomes a packet,
  // while the loggerstarted answer gives none.
  unit.sendResponse(loggerAnswer(5, 1200, {10, -3, 7}));
  unit.sendResponse(loggerAnswer(6, 1210, {}));
  cmd::Response other;
  other.mutable_loggerstarted();
  unit.sendResponse(other);
  unit.sendResponse(loggerAnswer(7, 1220, {1}));
  ASSERT_TRUE(waitUntil([&] { return packets.size() == 3; }));
  EXPECT_EQ(packets[0]->seqNo, 5);
  EXPECT_EQ(packets[0]->timestamp, 1200);
  ASSERT_EQ(packets[0]->data.size(), 3u);
  EXPECT_EQ(packets[0]->data[1].value, -3);
  // Values arrive with no id, because the answer carries only raw numbers.
  for (const auto& v : packets[0]->data) EXPECT_FALSE(v.id);
  EXPECT_TRUE(packets[1]->data.empty());
  EXPECT_EQ(packets[2]->seqNo, 7);

  // Dispose ends the stream and the subscription.
  QSignalSpy closed(repository.get(), &DeviceDataLoggerRepository::packetsClosed);
  // The second dispose must not close the stream again, so packetsClosed fires once.
  runTask(repository->dispose());
  runTask(repository->dispose());
  EXPECT_EQ(closed.count(), 1);
  // An answer sent after dispose must not reach the handler within the wait.
  unit.sendResponse(loggerAnswer(8, 1230, {2}));
  QTest::qWait(100);
  EXPECT_EQ(packets.size(), 3u);
}

// The device log that live-data acquisition writes reads back into the same samples the live
// holder collected, with times counted from the first line.
TEST_F(UnitConnected, DeviceLogOfTheLiveDataHolderReadsBack) {
  LiveDataAlertCubit alerts;
  DeviceLiveDataBloc bloc(&alerts);
  DataLoggerCubit holder;
  // The catalog maps ids 7, 9 and 12 to the names the holder files samples under; the same ids and
  // names start acquisition below.
  holder.setChannelCatalog({{7, "OIL TEMP", {}}, {9, "ENGINE RPM", {}}, {12, "PEDAL", {}}});
  QObject::connect(&bloc, &DeviceLiveDataBloc::liveData, &holder,
                   [&](const DataLoggerPacket& p) { holder.appendPacket(*p); });
  // Channel 12 reads -40 on every packet, and each packet's time is 33 ms after the previous one;
  // these match the PEDAL column and the 33 ms steps of the fixture.
  unit.setLoggerValue(12, -40);
  unit.setLoggerTimestampStep(33);
  unit.setLoggerSequence(1);  // a first packet with a time of its own
  // File logging is on before acquisition starts.
  runTask(bloc.setFileLoggingEnabled(true));
  bloc.add(DeviceLiveDataStart{{{7, "OIL TEMP"}, {9, "ENGINE RPM"}, {12, "PEDAL"}}, false});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceLiveDataStarted>(bloc.state()); }));
  int received = 0;
  // This second connection only counts packets. Each request waits for a new packet before the
  // next is sent, so exactly five arrive in turn.
  QObject::connect(&bloc, &DeviceLiveDataBloc::liveData, [&](const DataLoggerPacket&) { ++received; });
  for (int i = 0; i < 5; ++i) {
    const int before = received;
    bloc.add(DeviceLiveDataRequestLogData{});
    ASSERT_TRUE(waitUntil([&] { return received > before; }));
  }
  // The path is taken before close(), and the file is read only after close() and after the holder
  // has all five PEDAL samples.
  const QString path = bloc.logFilePath();
  runTask(bloc.close());
  ASSERT_TRUE(waitUntil([&] { return holder.liveSeries().find("PEDAL") && holder.liveSeries().find("PEDAL")->size() == 5; }));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = f.readAll();
  // The same bytes as the fixture kept for the importer's tests.
  QFile fixture(QStringLiteral(OSKRO_TEST_DATA_DIR "/datalogger/device_simulated_unit.log"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // The file must match the stored fixture byte for byte; the parser's tests use the same file.
  EXPECT_EQ(bytes, fixture.readAll());
  const SeriesMap read = parseSemicolonLogSync(bytes);
  ASSERT_EQ(read.keys(), (std::vector<QString>{"OIL TEMP", "ENGINE RPM", "PEDAL"}));
  for (const auto& [name, samples] : read) {
    const LogSeries& live = *holder.liveSeries().find(name);
    ASSERT_EQ(samples.size(), live.size()) << name.toStdString();
    for (qsizetype i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(samples.valueAt(i), live.valueAt(i));
      // The file's times start at 0, so each one equals the live time minus the first live time.
      EXPECT_EQ(samples.timeAt(i), live.timeAt(i) - live.timeAt(0));
    }
  }
  EXPECT_EQ(read.find("PEDAL")->valueAt(0), -40.0);
}
