/*
 * Drives DeviceBackupRestoreCubit against a simulated unit over a serial data source, which is
 * registered in the locator as the DeviceRepository the cubit uses. Each test starts with every
 * segment holding "old <name>", and the fixture records every published state. Helpers read back
 * progress messages, the last progress and how many commands of each kind the unit received. Table
 * tests call reconnect to get a fresh unit, line and state list per case, and misbehaveOn makes
 * the unit refuse, stay silent or hang up on one request. Backup reads and restore erases and
 * writes are checked for order, partial failure, the closing reset, the operation gate, and the
 * states' equality and text.
 */
#include "features/device_backup_restore/domain/device_backup_restore_cubit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/device_backup_restore/data/backup_file.h"
#include "link/serial_device_data_source.h"
#include "link/unit_operation_gate.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using Misbehaviour = SimulatedUnit::Misbehaviour;

// Compared with the keys of an unrestricted backup, so its order is the order such a backup reads
// in; it has six entries.
const SegmentSet kAll = allSegmentTypes();

// A segment image as the unit stores it (size header, payload, CRC trailer).
QByteArray image(SegmentType s) {
  return SimulatedUnit::segmentImage("content of " + segmentName(s).toUtf8());
}

// Every segment with a well-formed image, inserted in decodedSegmentOrder: the file order that a
// full restore follows.
SegmentMap backupOfAll() {
  SegmentMap map;
  for (SegmentType s : decodedSegmentOrder()) map.insertOrAssign(s, image(s));
  return map;
}

// The number the unit knows a segment by, used both to preload the unit and to match commands.
std::uint32_t number(SegmentType s) { return static_cast<std::uint32_t>(segmentNumber(s)); }

class DeviceBackupRestoreCubitTest : public ::testing::Test {
 protected:
  // Opens the unit's port with fixed identification, listens through the unit's framing and
  // registers the source as the repository the cubit looks up. Each task runs to completion before
  // the test starts. Every segment is then preloaded with "old <name>", so tests can see which
  // ones were never touched.
  void SetUp() override {
    SerialPortInfo info{unit->portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit->makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit->useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
    for (SegmentType s : kAll) unit->setSegment(number(s), "old " + segmentName(s).toUtf8());
  }
  // The connection is made once per fixture object and survives reconnect, which clears only the
  // recorded states.
  DeviceBackupRestoreCubitTest() {
    QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged,
                     [this](const DeviceBackupRestoreState& s) { states.push_back(s); });
  }
  // A fresh unit on a fresh line.
  void reconnect() {
    TearDown();
    unit = std::make_unique<SimulatedUnit>();
    states.clear();
    SetUp();
  }
  void TearDown() override {
    // The repository is unregistered before its source is disposed.
    locator().unregister<DeviceRepository>();
    test::runTask(source->dispose());
  }

  // Misbehaves on one kind of segment request for one segment (and on every later request
  // once hung up, since the line is gone).
  void misbehaveOn(cmd::Command::ReqCase kind, SegmentType segment, Misbehaviour how) {
    unit->setMisbehaviour([kind, segment, how](const cmd::Command& c) {
      // Any other kind of request is answered normally.
      if (c.req_case() != kind) return Misbehaviour::answer;
      std::uint32_t n = 0;
      if (kind == cmd::Command::kReadConfiguration) n = c.readconfiguration().segment();
      if (kind == cmd::Command::kEraseConfiguration) n = c.eraseconfiguration().segment();
      if (kind == cmd::Command::kWriteConfiguration) n = c.writeconfiguration().segment();
      // Only the three request kinds above fill n, each from its own request's segment field.
      return n == number(segment) ? how : Misbehaviour::answer;
    });
  }
  // Counts one kind of command in the unit's log of everything it received.
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit->commands()) n += c.req_case() == kind;
    return n;
  }
  // Progress states give their message, or "-" without one; notifications appear as "notify:" plus
  // their text; every other state is left out.
  QStringList messages() const {
    QStringList out;
    for (const auto& s : states) {
      if (const auto* p = std::get_if<DeviceBackupRestoreProgress>(&s)) out << p->message.value_or("-");
      if (const auto* n = std::get_if<DeviceBackupRestoreShowNotification>(&s)) out << "notify:" + n->message;
    }
    return out;
  }
  const DeviceBackupRestoreState& last() const { return states.back(); }
  // The newest progress state, or null when none was published.
  const DeviceBackupRestoreProgress* lastProgress() const {
    for (auto it = states.rbegin(); it != states.rend(); ++it)
      if (const auto* p = std::get_if<DeviceBackupRestoreProgress>(&*it)) return p;
    return nullptr;
  }

  // Pauses of a few tens of ms and a 500 ms request limit: an answer of a loaded machine (or a
  // sanitizer build) must not pass for a silent unit.
  timing::ScaleGuard fast{0.1};
  // Replaced by reconnect; SetUp rebuilds port and source around the current unit.
  std::unique_ptr<SimulatedUnit> unit = std::make_unique<SimulatedUnit>();
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  // Lives across reconnects; only the repository behind it changes.
  DeviceBackupRestoreCubit cubit;
  std::vector<DeviceBackupRestoreState> states;
};

TEST_F(DeviceBackupRestoreCubitTest, BackupOfAnEmptySetReadsAllSixInTheFixedOrder) {
  unit->setSegment(number(SegmentType::valveAdaptation), QByteArray());  // an empty read stays in the map
  // An empty set asks for every segment.
  const auto result = test::runTask(cubit.backupDevice({}));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  EXPECT_EQ(result.value->keys(), kAll);
  EXPECT_EQ(*result.value->find(SegmentType::config), "old config");
  EXPECT_TRUE(result.value->find(SegmentType::valveAdaptation)->isEmpty());
  // Progress opens with a general message, then one "Reading <name>..." and one "Read n/6" per
  // segment; the second segment read is dynamicAdaptationBackup.
  EXPECT_EQ(messages().mid(0, 4),
            (QStringList{"Reading...", "Reading config...", "Read 1/6", "Reading dynamicAdaptationBackup..."}));
  EXPECT_EQ(messages().last(), "Read 6/6");
  EXPECT_EQ(lastProgress()->total, 6);
  EXPECT_EQ(lastProgress()->doneSegments, kAll);
  // The final state is a success with isRestore false that carries the same map the task returned.
  EXPECT_EQ(last(), DeviceBackupRestoreState(DeviceBackupRestoreSuccess{false, *result.value}));
}

TEST_F(DeviceBackupRestoreCubitTest, BackupReadsInTheTickingOrder) {
  // staticAdaptation is ticked before config, and both the reads and the resulting keys follow
  // that order, not the fixed one.
  const SegmentSet order{SegmentType::staticAdaptation, SegmentType::config};
  const auto result = test::runTask(cubit.backupDevice(order));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value->keys(), order);
  EXPECT_EQ(count(cmd::Command::kReadConfiguration), 2);
  // The first read therefore goes out for staticAdaptation, the unit's segment 7.
  EXPECT_EQ(unit->commands()[0].readconfiguration().segment(), 7u);
}

// Each read fault on one segment: that segment (and every later one once the line is gone)
// fails, the warning counts them, and the backup still ends in success without them.
TEST_F(DeviceBackupRestoreCubitTest, ReadFaultsFailTheirSegmentsAndTheBackupStillSucceeds) {
  // A hang-up at transmissionConfig also fails staticAdaptation, the segment read after it.
  // Refused and unanswered reads fail only their own segment.
  struct Case {
    Misbehaviour how;
    SegmentType at;
    SegmentSet failed;
  } cases[] = {
      {Misbehaviour::refuse, SegmentType::valveAdaptation, {SegmentType::valveAdaptation}},
      {Misbehaviour::silent, SegmentType::dynamicAdaptation, {SegmentType::dynamicAdaptation}},
      {Misbehaviour::hangUp, SegmentType::transmissionConfig,
       {SegmentType::transmissionConfig, SegmentType::staticAdaptation}},
  };
  for (const auto& c : cases) {
    // Each case needs its own unit, since a hang-up leaves the line gone.
    reconnect();
    misbehaveOn(cmd::Command::kReadConfiguration, c.at, c.how);
    const auto result = test::runTask(cubit.backupDevice({}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(lastProgress()->failedSegments, c.failed) << segmentName(c.at).toStdString();
    for (SegmentType s : c.failed) EXPECT_FALSE(result.value->contains(s));
    EXPECT_EQ(result.value->size(), 6 - c.failed.size());
    ASSERT_GE(states.size(), 2u);
    // The warning counts the failed segments and comes just before the closing success.
    EXPECT_EQ(states[states.size() - 2],
              DeviceBackupRestoreState(DeviceBackupRestoreShowNotification{
                  NotificationType::warning,
                  QString("Backup finished with %1 failed segment(s).").arg(c.failed.size())}));
    EXPECT_TRUE(std::holds_alternative<DeviceBackupRestoreSuccess>(last()));
  }
}

TEST_F(DeviceBackupRestoreCubitTest, BackupWithEveryReadFailingEndsInSuccessWithAnEmptyMap) {
  // No read is ever answered, so all six fail.
  unit->setSilent(true);
  const auto result = test::runTask(cubit.backupDevice({}));
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value->isEmpty());
  EXPECT_EQ(lastProgress()->failedSegments, kAll);
  EXPECT_EQ(states[states.size() - 2], DeviceBackupRestoreState(DeviceBackupRestoreShowNotification{
                                           NotificationType::warning, "Backup finished with 6 failed segment(s)."}));
  // A success still follows, holding an empty map.
  EXPECT_EQ(last(), DeviceBackupRestoreState(DeviceBackupRestoreSuccess{false, SegmentMap{}}));
}

TEST_F(DeviceBackupRestoreCubitTest, FullRestoreWritesEverySegmentInFileOrderAndResets) {
  const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  const RestoreOutcome& outcome = *result.value;
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.restored, decodedSegmentOrder());
  EXPECT_TRUE(outcome.reset);
  for (SegmentType s : kAll) EXPECT_EQ(unit->segment(number(s)), image(s));
  // The erase phase opens the restore, starting with config (segment 0) and then dynamicAdaptation
  // (segment 4).
  EXPECT_EQ(unit->commands()[0].eraseconfiguration().segment(), 0u);
  EXPECT_EQ(unit->commands()[1].eraseconfiguration().segment(), 4u);  // dynamicAdaptation second
  // The reset is not awaited, so the command log is polled until it shows up.
  EXPECT_TRUE(test::waitUntil([&] { return count(cmd::Command::kReset) == 1; })) << "the reset goes out unawaited";
  EXPECT_EQ(messages().mid(0, 3), (QStringList{"Erasing...", "Erasing config...", "Erased 1/6"}));
  EXPECT_TRUE(messages().contains("Writing..."));
  EXPECT_EQ(messages().last(), "Wrote 6/6");
  EXPECT_EQ(lastProgress()->doneSegments, decodedSegmentOrder());
  // A restore's success carries no segment map.
  EXPECT_EQ(last(), DeviceBackupRestoreState(DeviceBackupRestoreSuccess{true, std::nullopt}));
}

TEST_F(DeviceBackupRestoreCubitTest, OnlyTheChosenNonEmptySegmentsAreTouched) {
  SegmentMap map = backupOfAll();
  // Chosen but empty in the file, so it is skipped, not erased.
  map.insertOrAssign(SegmentType::staticAdaptation, QByteArray());  // absent from the file
  const SegmentSet only{SegmentType::staticAdaptation, SegmentType::valveAdaptation, SegmentType::config};
  const auto result = test::runTask(cubit.restoreDevice(map, only));
  ASSERT_TRUE(result.ok());
  // Restored segments come in file order, not filter order. dynamicAdaptation was not chosen and
  // keeps its old bytes.
  EXPECT_EQ(result.value->restored, (SegmentSet{SegmentType::config, SegmentType::valveAdaptation}));
  EXPECT_EQ(result.value->skipped, SegmentSet{SegmentType::staticAdaptation});
  EXPECT_EQ(unit->segment(number(SegmentType::staticAdaptation)), "old staticAdaptation");
  EXPECT_EQ(unit->segment(number(SegmentType::dynamicAdaptation)), "old dynamicAdaptation");
  EXPECT_EQ(unit->segment(number(SegmentType::valveAdaptation)), image(SegmentType::valveAdaptation));
  // Only the two segments with content are erased, and the progress total counts just them.
  EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 2);
  EXPECT_EQ(lastProgress()->total, 2);
}

// With nothing to write (every chosen segment empty in the file, or none chosen) nothing is
// erased, the unit is not restarted and no success is claimed.
TEST_F(DeviceBackupRestoreCubitTest, ARestoreWithNothingToWriteLeavesTheUnitAlone) {
  SegmentMap emptied = backupOfAll();
  for (SegmentType s : {SegmentType::config, SegmentType::valveAdaptation}) emptied.insertOrAssign(s, QByteArray());
  struct Case {
    const char* name;
    SegmentMap map;
    std::optional<SegmentSet> only;
    SegmentSet skipped;
  };
  const std::vector<Case> cases{
      {"every chosen segment empty", emptied, SegmentSet{SegmentType::valveAdaptation, SegmentType::config},
       SegmentSet{SegmentType::config, SegmentType::valveAdaptation}},
      {"a file of six empty segments", decodeBackupBytes(QString(), QByteArray()).segments, std::nullopt,
       decodedSegmentOrder()},
      {"no segment chosen", backupOfAll(), SegmentSet{}, SegmentSet{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reconnect();
    DeviceBackupRestoreCubit cubit;  // a fresh holder: an equal notification would not be published again
    std::vector<DeviceBackupRestoreState> states;
    QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged,
                     [&states](const DeviceBackupRestoreState& s) { states.push_back(s); });
    const auto result = test::runTask(cubit.restoreDevice(c.map, c.only));
    ASSERT_TRUE(result.ok()) << result.error.value_or("");
    const RestoreOutcome& outcome = *result.value;
    // Each case is refused with kNothingToRestore and publishes only that one warning.
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.refused, DeviceBackupRestoreCubit::kNothingToRestore);
    EXPECT_EQ(outcome.skipped, c.skipped);
    EXPECT_FALSE(outcome.reset);
    EXPECT_EQ(states, (std::vector<DeviceBackupRestoreState>{DeviceBackupRestoreShowNotification{
                          NotificationType::warning, DeviceBackupRestoreCubit::kNothingToRestore}}));
    // A read answered after the restore: an unawaited reset would have gone out before it.
    ASSERT_TRUE(test::runTask(DeviceBackupRestoreCubit::repository()->readConfiguration(SegmentType::config)).ok());
    // With the read as a barrier, the log shows no erase, write or reset, and every segment keeps
    // its old content.
    EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 0);
    EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 0);
    EXPECT_EQ(count(cmd::Command::kReset), 0);
    for (SegmentType s : kAll) EXPECT_EQ(unit->segment(number(s)), "old " + segmentName(s).toUtf8());
  }
}

// A fault at each step of a restore. What the unit holds afterwards and what the outcome says.
TEST_F(DeviceBackupRestoreCubitTest, FaultsAtEveryRestoreStep) {
  struct Case {
    const char* name;
    cmd::Command::ReqCase kind;
    Misbehaviour how;
    SegmentType at;
    SegmentSet failed;
    bool writes;  // did the write phase run
  };
  using S = SegmentType;
  // A hang-up at transmissionConfig also fails valveAdaptation, the segment after it. Refused and
  // unanswered steps fail only their own segment.
  const Case cases[] = {
      {"erase refused", cmd::Command::kEraseConfiguration, Misbehaviour::refuse, S::dynamicAdaptationBackup,
       {S::dynamicAdaptationBackup}, false},
      {"erase unanswered", cmd::Command::kEraseConfiguration, Misbehaviour::silent, S::config, {S::config}, false},
      {"erase cut by a hang-up", cmd::Command::kEraseConfiguration, Misbehaviour::hangUp, S::transmissionConfig,
       {S::transmissionConfig, S::valveAdaptation}, false},
      {"write refused", cmd::Command::kWriteConfiguration, Misbehaviour::refuse, S::staticAdaptation,
       {S::staticAdaptation}, true},
      {"write unanswered", cmd::Command::kWriteConfiguration, Misbehaviour::silent, S::config, {S::config}, true},
      {"write cut by a hang-up", cmd::Command::kWriteConfiguration, Misbehaviour::hangUp, S::transmissionConfig,
       {S::transmissionConfig, S::valveAdaptation}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reconnect();
    misbehaveOn(c.kind, c.at, c.how);
    const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
    ASSERT_TRUE(result.ok());
    const RestoreOutcome& outcome = *result.value;
    EXPECT_EQ(outcome.failed, c.failed);
    ASSERT_TRUE(outcome.warning.has_value());
    // The warning opens with the count and may carry more text, such as a restart failure.
    EXPECT_TRUE(outcome.warning->startsWith(QString("Restore finished with %1 failed segment(s).").arg(c.failed.size())))
        << outcome.warning->toStdString();
    EXPECT_EQ(lastProgress()->failedSegments, c.failed);
    // With any segment failed, the restore closes with a notification, never a success.
    EXPECT_FALSE(std::holds_alternative<DeviceBackupRestoreSuccess>(last()));
    ASSERT_TRUE(std::holds_alternative<DeviceBackupRestoreShowNotification>(last()));
    if (!c.writes) {
      // Every erase was tried; nothing was written and the unit was not reset.
      EXPECT_EQ(count(cmd::Command::kEraseConfiguration), c.how == Misbehaviour::hangUp ? 5 : 6);
      EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 0);
      EXPECT_EQ(count(cmd::Command::kReset), 0);
      EXPECT_FALSE(outcome.reset);
      EXPECT_TRUE(outcome.restored.empty());
      SegmentSet erased;
      for (SegmentType s : decodedSegmentOrder())
        if (std::find(c.failed.begin(), c.failed.end(), s) == c.failed.end()) erased.push_back(s);
      // Segments whose erase went through were wiped and never rewritten, so the outcome lists
      // them as left erased.
      EXPECT_EQ(outcome.leftErased, erased);
      for (SegmentType s : erased) EXPECT_TRUE(unit->segment(number(s)).isEmpty()) << segmentName(s).toStdString();
      // A refused or unanswered erase leaves its segment's old content. After a hang-up the unit's
      // contents are not checked.
      if (c.how != Misbehaviour::hangUp)
        EXPECT_EQ(unit->segment(number(c.at)), "old " + segmentName(c.at).toUtf8());
    } else {
      // By the write phase every segment was erased, so only the failed writes leave a segment
      // erased.
      EXPECT_EQ(outcome.leftErased, c.failed);
      for (SegmentType s : decodedSegmentOrder()) {
        const bool failed = std::find(c.failed.begin(), c.failed.end(), s) != c.failed.end();
        // Segments written without fault hold their new images. A refused or unanswered write
        // leaves its segment empty.
        if (!failed) EXPECT_EQ(unit->segment(number(s)), image(s)) << segmentName(s).toStdString();
        if (failed && c.how != Misbehaviour::hangUp) EXPECT_TRUE(unit->segment(number(s)).isEmpty());
      }
      if (c.how == Misbehaviour::hangUp) {
        // Without a line the reset cannot go out, and the warning says so.
        EXPECT_FALSE(outcome.reset) << "no line left for the reset";
        EXPECT_TRUE(outcome.warning->contains("could not be restarted"));
      } else {
        EXPECT_TRUE(outcome.reset);
        EXPECT_TRUE(test::waitUntil([&] { return count(cmd::Command::kReset) == 1; })) << "the reset goes out unawaited";
        // Six writes means the refused or unanswered one was still sent and the rest followed it.
        EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 6) << "the other writes still ran";
      }
    }
  }
}

TEST_F(DeviceBackupRestoreCubitTest, UnitGoneInAPauseFailsTheRestWithoutReset) {
  // A state handler hangs up the unit when "Erased 2/6" is published, between two erases. config
  // and dynamicAdaptation are already wiped and the other four fail. The write phase never runs,
  // so no restart is tried and the warning is just the count.
  QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged, [this](const DeviceBackupRestoreState& s) {
    const auto* p = std::get_if<DeviceBackupRestoreProgress>(&s);
    if (p && p->message == "Erased 2/6") unit->hangUp();
  });
  const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value->failed.size(), 4u);
  EXPECT_EQ(result.value->leftErased,
            (SegmentSet{SegmentType::config, SegmentType::dynamicAdaptation}));
  EXPECT_EQ(result.value->warning, "Restore finished with 4 failed segment(s).");
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 0);
}

TEST_F(DeviceBackupRestoreCubitTest, AFailingResetIsReportedAndNoSuccessFollows) {
  // After the last write the port is closed and the unit hangs up, so the reset cannot reopen the
  // port. All six segments count as restored, but the outcome carries the reset error as its
  // warning, and the last state is an error notification with that text.
  QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged, [this](const DeviceBackupRestoreState& s) {
    const auto* p = std::get_if<DeviceBackupRestoreProgress>(&s);
    if (p && p->message == "Wrote 6/6") {
      port->close();  // the unit is unplugged: its port cannot be opened again
      unit->hangUp();
    }
  });
  const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value->restored.size(), 6u);
  EXPECT_FALSE(result.value->reset);
  EXPECT_EQ(result.value->warning, "The device could not be restarted after the restore: Serial port open failed");
  EXPECT_EQ(last(), DeviceBackupRestoreState(DeviceBackupRestoreShowNotification{NotificationType::error,
                                                                                 *result.value->warning}));
}

TEST_F(DeviceBackupRestoreCubitTest, DamagedSegmentsAreRefusedBeforeTheUnitIsTouched) {
  SegmentMap map = backupOfAll();
  QByteArray cut = image(SegmentType::valveAdaptation);
  // Dropping ten bytes leaves fewer bytes than the size header claims.
  cut.chop(10);
  map.insertOrAssign(SegmentType::valveAdaptation, cut);
  const auto result = test::runTask(cubit.restoreDevice(map));
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.value->refused.has_value());
  EXPECT_TRUE(result.value->refused->contains("\"Valve adaptation\" is cut short"));
  // The check runs before any request, so the unit received nothing.
  EXPECT_TRUE(unit->commands().empty());
  EXPECT_EQ(last(), DeviceBackupRestoreState(
                        DeviceBackupRestoreShowNotification{NotificationType::error, *result.value->refused}));
}

TEST_F(DeviceBackupRestoreCubitTest, ARestoreWaitsForNoOneWhileAnotherOperationRuns) {
  // Another operation holds the gate, so the restore is refused at once with the busy text that
  // names it.
  auto lease = UnitOperationGate::tryAcquire("the configuration write");
  const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value->refused, UnitBusyError::textFor("the configuration write"));
  EXPECT_TRUE(unit->commands().empty());
  // Releasing the lease frees the gate for the second run.
  lease.reset();
  // While a restore runs, the gate is held by it.
  std::optional<QString> during;
  QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged,
                   [&](const DeviceBackupRestoreState&) { during = UnitOperationGate::running(); });
  test::runTask(cubit.restoreDevice(backupOfAll()));
  EXPECT_EQ(during, "the backup restore");
  // The gate is free again once the restore returns.
  EXPECT_FALSE(UnitOperationGate::running().has_value());
}

TEST_F(DeviceBackupRestoreCubitTest, AClosedHolderPublishesNothingButFinishesTheRestore) {
  QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged, [this](const DeviceBackupRestoreState& s) {
    const auto* p = std::get_if<DeviceBackupRestoreProgress>(&s);
    // Closes the holder from inside the handler for the first erase's progress.
    if (p && p->message == "Erased 1/6") cubit.close();
  });
  const auto result = test::runTask(cubit.restoreDevice(backupOfAll()));
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value->succeeded());
  // No state follows the one that was being published when close ran.
  EXPECT_EQ(messages().last(), "Erased 1/6");
  // The restore still ran to the end and wrote every segment.
  for (SegmentType s : kAll) EXPECT_EQ(unit->segment(number(s)), image(s));
}

// The real pacing of six segments each way (run by hand with --gtest_also_run_disabled_tests;
// it prints the times and asserts nothing about them).
TEST_F(DeviceBackupRestoreCubitTest, DISABLED_RealPacingOfSixSegmentsEachWay) {
  // Real pauses replace the fixture's 0.1 scale for this test's scope. The segments hold
  // well-formed images, so the backup read here passes the restore check.
  timing::ScaleGuard real(1.0);
  for (SegmentType s : kAll) unit->setSegment(number(s), image(s));
  QElapsedTimer clock;
  clock.start();
  const auto backup = test::runTask(cubit.backupDevice({}), std::chrono::seconds(30));
  const qint64 backupMs = clock.restart();
  const auto restore = test::runTask(cubit.restoreDevice(*backup.value), std::chrono::seconds(30));
  const qint64 restoreMs = clock.elapsed();
  ASSERT_TRUE(restore.ok());
  EXPECT_TRUE(restore.value->succeeded());
  std::printf("backup of six segments: %lld ms, restore of six segments: %lld ms\n", backupMs, restoreMs);
}

TEST(DeviceBackupRestoreStateTest, ValueEqualityAndTextForms) {
  using S = SegmentType;
  // Aggregate fields in the order toString prints them: isRestore, phase, total, done, current,
  // doneSegments, failedSegments, message.
  DeviceBackupRestoreProgress a{true, BackupPhase::erasing, 2, 1, S::config, {S::config, S::valveAdaptation}, {}, "x"};
  DeviceBackupRestoreProgress b = a;
  b.doneSegments = {S::valveAdaptation, S::config};
  EXPECT_EQ(a, b) << "sets compare by content";
  b.message.reset();
  // Dropping the message alone makes the states unequal.
  EXPECT_NE(a, b);
  EXPECT_EQ(toString(DeviceBackupRestoreState{}), "DeviceBackupRestoreState.initial()");
  EXPECT_EQ(a.toString(),
            "DeviceBackupRestoreState.progress(isRestore: true, phase: BackupPhase.erasing, total: 2, done: 1, "
            "current: SegmentType.config, doneSegments: {SegmentType.config, SegmentType.valveAdaptation}, "
            "failedSegments: {}, message: x)");
  SegmentMap m1, m2;
  m1.insertOrAssign(S::config, "\x01\x02");
  m1.insertOrAssign(S::valveAdaptation, "");
  m2.insertOrAssign(S::valveAdaptation, "");
  m2.insertOrAssign(S::config, "\x01\x02");
  // The maps were filled in opposite orders and still compare equal. The text form lists bytes as
  // decimal values.
  EXPECT_EQ((DeviceBackupRestoreSuccess{false, m1}), (DeviceBackupRestoreSuccess{false, m2}));
  EXPECT_EQ(DeviceBackupRestoreSuccess({false, m1}).toString(),
            "DeviceBackupRestoreState.success(isRestore: false, segments: {SegmentType.config: [1, 2], "
            "SegmentType.valveAdaptation: []})");
  EXPECT_EQ(DeviceBackupRestoreShowNotification({NotificationType::warning, "w"}).toString(),
            "DeviceBackupRestoreState.showNotification(type: NotificationType.warning, message: w)");

  const DeviceBackupRestoreState progress = a;
  // The progress handler receives total 2 and done 1 and returns 2 * 10 + 1 = 21. The initial
  // state has no handler here and falls to the fallback, -1.
  EXPECT_EQ(maybeWhen(progress, [](bool, BackupPhase, int total, int done, auto&&...) { return total * 10 + done; },
                      [] { return -1; }),
            21);
  EXPECT_EQ(maybeWhen(DeviceBackupRestoreState{}, [](auto&&...) { return 1; }, [] { return -1; }), -1);
  const DeviceBackupRestoreState note = DeviceBackupRestoreShowNotification{NotificationType::error, "e"};
  // A notification picks the second handler, which returns its message.
  EXPECT_EQ(whenOrNull(note, [](bool, const auto&) { return QString("s"); },
                       [](NotificationType, const QString& m) { return m; }),
            std::optional<QString>("e"));
  // Progress matches neither handler, so the result is empty.
  EXPECT_EQ(whenOrNull(progress, [](bool, const auto&) { return 1; }, [](NotificationType, const QString&) { return 2; }),
            std::nullopt);
}

TEST(DeviceBackupRestoreStateTest, ShowErrorIsNotPublishedTwice) {
  DeviceBackupRestoreCubit cubit;
  int published = 0;
  QObject::connect(&cubit, &DeviceBackupRestoreCubit::stateChanged, [&](const auto&) { ++published; });
  cubit.showError();
  // The second, identical error state is not published again, so the counter stays at 1.
  cubit.showError();
  EXPECT_EQ(published, 1);
  EXPECT_EQ(cubit.state(), DeviceBackupRestoreState(DeviceBackupRestoreShowNotification{
                               NotificationType::error, "No backup files found in the device backup folder."}));
}

}  // namespace
}  // namespace oskro
