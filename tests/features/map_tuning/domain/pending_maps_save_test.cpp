/*
 * Tests that pending map edits are saved to a simulated unit, or discarded, through
 * savePendingMaps and discardPendingMaps. The fixture points storage at a temporary root, connects
 * a SimulatedUnit over a serial port, creates one controller's maps and writes the configuration,
 * so each map gets the id the unit knows it by. Each test edits maps with editAxis, which stores a
 * pre-edit snapshot in the MapTuningPendingChangesController. It then saves with a RecordingScreen
 * that answers the two confirmation questions and records notices and rebuilds. The assertions
 * check the unit's stored maps, the commands it received after a mark taken before the save, the
 * entries still pending and the exact notice texts.
 */
#include "features/map_tuning/domain/pending_maps_save.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <limits>

#include "config.pb.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "link/serial_device_data_source.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_data_table_model.h"
#include "model/conversions.h"
#include "shell/domain/service_registration.h"
#include "support/reference_db.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// One recorded showNotice call, kept in arrival order so tests can check the count, type, title
// and exact wording.
struct Notice {
  NotificationType type;
  QString title;
  QString text;
};

// The screen side: records notices and rebuilds, answers the two questions as told.
class RecordingScreen final : public PendingMapsScreen {
 public:
  // What isShown reports; no test here sets it to false.
  bool shown = true;
  // The answers the two confirm questions give; only the declined-questions cases set them to
  // false.
  bool acceptAssignments = true;
  bool acceptReadProblems = true;
  // How many times each question was asked, so a test can check that the save stopped before
  // reaching a question.
  int assignmentQuestions = 0;
  int readProblemQuestions = 0;
  // The text passed with the last assignment question; the first test expects the button label
  // "Write Anyway".
  QString confirmText;
  int rebuilds = 0;
  std::vector<Notice> notices;

  bool isShown() const override { return shown; }
  void showNotice(NotificationType type, const QString& title, const QString& text) override {
    notices.push_back({type, title, text});
  }
  void rebuild() override { ++rebuilds; }
  // Records the question and answers with co_return, without suspending, so the save carries on
  // within the same call.
  QCoro::Task<bool> confirmControllerAssignments(std::shared_ptr<ConfigDeserialize>, QString text) override {
    ++assignmentQuestions;
    confirmText = text;
    co_return acceptAssignments;
  }
  QCoro::Task<bool> confirmWriteDespiteReadProblems(std::shared_ptr<ConfigDeserialize>) override {
    ++readProblemQuestions;
    co_return acceptReadProblems;
  }
};

// Converts axis values to the unit's integers: each value goes through conversion::scaleToInt with
// the axis scaling and is then narrowed to int32. In the one-map test, x values {1.5, 2.5} at
// xScaling 2 become {3, 5}.
std::vector<std::int32_t> raw(const QList<double>& values, double scaling) {
  std::vector<std::int32_t> out;
  for (double v : values) out.push_back(std::int32_t(conversion::scaleToInt(v, scaling)));
  return out;
}

// The unit's copy of a map, as the configuration's map would be sent.
SimulatedUnit::TunerMap rawOf(const MapDataTableModel& map) {
  // The values are appended row by row after the two axes, the same row-major layout
  // SimulatedUnit::tunerMaps() holds, so the whole TunerMap can be compared with operator==.
  SimulatedUnit::TunerMap m{raw(map.data().xValues, map.meta().xScaling), raw(map.data().yValues, map.meta().yScaling), {}};
  for (const auto& row : map.data().rows)
    for (double v : row) m.values.push_back(std::int32_t(conversion::scaleToInt(v, map.meta().scaling)));
  return m;
}

// A connected simulated unit, the real DeviceConfigurationCubit, and a configuration with the
// maps of one controller type written to the unit (so the unit knows them by their ids).
class PendingMapsSave : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary root and shipped database, a cleared locator and a unit with
  // its segment 0 image set before it connects.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    // Closes any database an earlier test left open before the shipped path is changed.
    DatabaseHelper::closeDatabase();
    QDir().mkpath(root.filePath("shipped"));
    ASSERT_TRUE(test::buildShippedDatabase(root.filePath("shipped/data.db")));
    DatabaseHelper::setShippedDatabasePath(root.filePath("shipped/data.db"));
    locator().reset();
    unit.setSegment(0, SimulatedUnit::segmentImage("old"));
    connectUnit();
    config = ConfigDeserialize::empty();
    // The maps of controller type 1 are added to an empty configuration; at least three are needed
    // because tests use map(0) to map(2).
    auto created = runTask(config->controllerFactory().createControllerByType(1));
    ASSERT_TRUE(created.ok()) << created.error.value_or("");
    ASSERT_GE(mapsOf(*config).size(), 3u) << created.value->size() << " controllers, "
                                          << config->mapListModel().mapList().size() << " maps listed, "
                                          << config->mapListModel().containers().size() << " containers";
    // Before the write no map has a unit id; after writeConfiguration every map has one and the
    // unit holds exactly one tuner map per map. Tests rely on this when they look maps up with
    // getMapId.
    for (MapDataTableModel* map : mapsOf(*config)) EXPECT_FALSE(map->hasUnitMapId());
    auto written = runTask(cubit.writeConfiguration(config));
    ASSERT_TRUE(written.ok() && *written.value) << written.error.value_or("");
    for (MapDataTableModel* map : mapsOf(*config)) EXPECT_TRUE(map->hasUnitMapId());
    ASSERT_EQ(unit.tunerMaps().size(), mapsOf(*config).size());
    // The lambda reads `loaded` each time it is called, so a test can set it to nullptr later to
    // stand for "no configuration loaded".
    unitConfig = std::make_shared<DeviceConfigurationUnit>(&cubit, [this] { return loaded; });
    loaded = config;
  }
  // Undoes SetUp: the port is disconnected first, then the locator, database, shipped path and
  // standard folders are cleared, so nothing carries over to the next test.
  void TearDown() override {
    runTask(configureSerialPort(nullptr));
    locator().reset();
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  // Wraps the unit's port with a SerialPortInfo carrying the unit's vendor and product ids, opens
  // it and hands it to configureSerialPort.
  void connectUnit() {
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
  }
  // Indexes the maps in mapsOf order; i is not range-checked.
  MapDataTableModel& map(int i) { return *mapsOf(*config)[std::size_t(i)]; }
  // An axis edit as the tuner page makes it: snapshot, the last x value moved up, one cell
  // changed, mark. The unit's maps keep their size, so a size change would be refused there.
  void editAxis(MapDataTableModel& m) {
    // The snapshot is taken before any change, so markPending stores the state that a revert
    // restores.
    auto snapshot = MapAxisSnapshot::capture(m);
    auto& d = m.data();
    // Only the last x value is raised, so the axis keeps its length and the unit's fixed-size map
    // still accepts the edit. An empty axis or empty first row is left as it is.
    if (!d.xValues.isEmpty()) d.xValues.last() += 1;
    // meta().xValues is kept equal to data().xValues, so both copies carry the edited axis.
    m.meta().xValues = d.xValues;
    if (!d.rows.isEmpty() && !d.rows[0].isEmpty()) d.rows[0][0] += 1;
    pending.markPending(m, snapshot);
  }
  // Counts only the commands from index `from` on. Tests take unit.commands().size() before
  // saving, so this counts only what the save sent.
  int count(cmd::Command::ReqCase kind, std::size_t from = 0) const {
    int n = 0;
    for (std::size_t i = from; i < unit.commands().size(); ++i) n += unit.commands()[i].req_case() == kind;
    return n;
  }
  void save() {
    // Waits up to 30 seconds. A task that fails or does not finish is not ok, and the failure
    // message falls back to "unfinished".
    auto done = runTask(savePendingMaps(&pending, mapsOf(*config), screen, unitConfig), std::chrono::seconds(30));
    ASSERT_TRUE(done.ok()) << done.error.value_or("unfinished");
  }

  QTemporaryDir root;
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  DeviceConfigurationCubit cubit;
  std::shared_ptr<ConfigDeserialize> config;
  std::shared_ptr<ConfigDeserialize> loaded;
  std::shared_ptr<DeviceConfigurationUnit> unitConfig;
  // Shared by editAxis, save and the assertions; it holds one entry per edited map.
  MapTuningPendingChangesController pending;
  // The declined-questions test replaces it for each case; save always reads the current pointer.
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace

// Map 2 is edited twice but counts once, so two maps are pending. savingChanges adds 1 for each
// changed signal emitted while isSaving() is true, and exactly one such emission is expected.
TEST_F(PendingMapsSave, EverySavedMapReachesTheUnitThenTheConfigurationIsWrittenAndTheUnitReset) {
  editAxis(map(0));
  editAxis(map(2));
  editAxis(map(2));  // a second edit keeps the first snapshot and entry
  ASSERT_EQ(pending.pendingCount(), 2);
  const std::size_t before = unit.commands().size();
  int savingChanges = 0;
  QObject::connect(&pending, &MapTuningPendingChangesController::changed, [&] { savingChanges += pending.isSaving(); });

  save();

  EXPECT_EQ(unit.tunerMaps().at(std::uint32_t(map(0).getMapId())), rawOf(map(0)));
  // The unit took the configuration again, so it holds the new shape from there as well.
  EXPECT_EQ(unit.tunerMaps().at(std::uint32_t(map(2).getMapId())), rawOf(map(2)));
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration, before), 1);
  // The reset may reach the unit after save() returns, so the count is polled rather than read
  // once.
  ASSERT_TRUE(test::waitUntil([&] { return count(cmd::Command::kReset, before) == 1; }));
  EXPECT_FALSE(pending.hasPendingChanges());
  EXPECT_FALSE(pending.isSaving());
  EXPECT_EQ(savingChanges, 1);
  EXPECT_EQ(screen->confirmText, "Write Anyway");
  // The read-problem question is asked once on this path, and the assignment question carried the
  // text "Write Anyway".
  EXPECT_EQ(screen->readProblemQuestions, 1);
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].type, NotificationType::success);
  EXPECT_EQ(screen->notices[0].title, "Pending changes saved");
  EXPECT_EQ(screen->notices[0].text, "Saved 2 map change(s), wrote configuration, and restarted the device.");
}

// The second map is refused partway through its upload. Its local data is restored from the
// snapshot and sent again, the first map counts as saved, and no configuration write or reset
// follows.
TEST_F(PendingMapsSave, ARefusedSecondMapIsRestoredAndSentBackAndNothingIsWritten) {
  editAxis(map(0));
  const auto original = MapAxisSnapshot::capture(map(1));
  const auto unitBefore = unit.tunerMaps().at(std::uint32_t(map(1).getMapId()));
  editAxis(map(1));
  const auto secondId = std::uint32_t(map(1).getMapId());
  bool refused = false;
  // Refuses only the first set-value for the second map's row y == 1. By then the unit has
  // accepted row 0 of the edited shape, so the restore has to overwrite a partly updated map.
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [&](const cmd::Command& c) {
    if (!refused && c.has_maptunersetmapvalue() && c.maptunersetmapvalue().mapid() == secondId &&
        c.maptunersetmapvalue().y() == 1) {
      refused = true;
      unit.refuseMapSets(1, cmd::mapTunerWrongValue);
    }
  });
  const std::size_t before = unit.commands().size();

  save();

  EXPECT_TRUE(refused);
  // The first is saved; the second stays listed, reverted to its snapshot.
  EXPECT_EQ(pending.pendingCount(), 1);
  EXPECT_TRUE(pending.containsMap(map(1).meta().mapId));
  // The local map is back to its snapshot and stays pending.
  EXPECT_EQ(MapAxisSnapshot::capture(map(1)), original);
  // The unit had accepted the first rows of the edited shape; it holds the restored map again.
  EXPECT_EQ(unit.tunerMaps().at(secondId), unitBefore);
  // A failed map blocks both the configuration write and the reset.
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration, before), 0);
  EXPECT_EQ(count(cmd::Command::kReset, before), 0);
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].type, NotificationType::warning);
  EXPECT_EQ(screen->notices[0].title, "Couldn't update all maps");
  EXPECT_EQ(screen->notices[0].text.toStdString(),
            ("Failed to save: " + map(1).meta().name + ". Those maps were reverted to the last synced state.").toStdString());
}

// Refusing the next 1000 map sets makes both the save and the send of the reverted state fail. The
// warning then adds the second failure, and the entry stays pending.
TEST_F(PendingMapsSave, ARestoredMapTheUnitRefusesAgainIsNamedInTheWarning) {
  editAxis(map(0));
  unit.refuseMapSets(1000, cmd::mapTunerValidationError);
  save();
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_TRUE(screen->notices[0].text.contains("Sending the reverted state failed too for: " + map(0).meta().name))
      << screen->notices[0].text.toStdString();
  EXPECT_EQ(pending.pendingCount(), 1);
}

// With the port removed, the save stops at the notice: the entry stays pending and the screen is
// not rebuilt.
TEST_F(PendingMapsSave, WithoutAUnitOnlyTheNoticeShows) {
  editAxis(map(0));
  runTask(configureSerialPort(nullptr));
  save();
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].title, "Device not connected");
  EXPECT_EQ(screen->notices[0].text, "Connect the device before saving pending map changes.");
  EXPECT_EQ(pending.pendingCount(), 1);
  EXPECT_EQ(screen->rebuilds, 0);
}

// On the third set-value command the unit goes silent and then hangs up on the next event-loop
// turn (singleShot 0), after the command handler has returned.
TEST_F(PendingMapsSave, TheUnitHangingUpMidSaveWarnsAndKeepsEveryEntry) {
  editAxis(map(0));
  editAxis(map(1));
  int seen = 0;
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [&](const cmd::Command& c) {
    if (c.has_maptunersetmapvalue() && ++seen == 3) {
      unit.setMapSilent(true);
      QTimer::singleShot(0, &unit, [&] { unit.hangUp(); });
    }
  });
  save();
  // Both entries are kept, and the assignment question is never asked, because the save stops
  // before the configuration step.
  EXPECT_EQ(pending.pendingCount(), 2);
  EXPECT_FALSE(pending.isSaving());
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].type, NotificationType::warning);
  // The link failure as the data source reports it (the hang-up, or the time-out of the
  // request that was waiting when it came).
  const QString text = screen->notices[0].text;
  EXPECT_TRUE(text.startsWith("Failed to save " + map(0).meta().name + ": ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(". Pending changes were kept.")) << text.toStdString();
  EXPECT_EQ(screen->assignmentQuestions, 0);
}

// A unit that never answers map sets makes the request time out; the data source's "Timeout for
// Command" message is quoted in the notice.
TEST_F(PendingMapsSave, ATimeOutWarnsToo) {
  editAxis(map(0));
  unit.setMapSilent(true);
  save();
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].text,
            "Failed to save " + map(0).meta().name + ": Timeout for Command. Pending changes were kept.");
  EXPECT_EQ(pending.pendingCount(), 1);
}

// Writes are refused, so at least one write attempt is seen but no reset and no notice follow. The
// pending list is still empty because the map upload came before the write.
TEST_F(PendingMapsSave, AFailedWriteNeitherResetsNorClaimsSuccess) {
  editAxis(map(0));
  const std::size_t before = unit.commands().size();
  unit.refuseWrites(100);
  save();
  EXPECT_GE(count(cmd::Command::kWriteConfiguration, before), 1);
  EXPECT_EQ(count(cmd::Command::kReset, before), 0);
  EXPECT_TRUE(screen->notices.empty());
  EXPECT_FALSE(pending.hasPendingChanges());  // the map itself reached the unit
}

// In every case the map upload succeeds and the list is cleared, but nothing is written or reset.
// Only the missing-configuration case shows a notice; the declined questions show none.
TEST_F(PendingMapsSave, DeclinedQuestionsAndAMissingConfigurationWriteNothing) {
  struct Case {
    const char* what;
    bool assignments;
    bool problems;
    bool configuration;
    int notices;
  };
  for (const Case& c : {Case{"assignments declined", false, true, true, 0},
                        Case{"read problems declined", true, false, true, 0},
                        Case{"no configuration loaded", true, true, false, 1}}) {
    SCOPED_TRACE(c.what);
    // A fresh screen for each case, so its counters and notices start at zero.
    screen = std::make_shared<RecordingScreen>();
    screen->acceptAssignments = c.assignments;
    screen->acceptReadProblems = c.problems;
    // The unitConfig lambda returns `loaded`, so nullptr here means the save finds no
    // configuration.
    loaded = c.configuration ? config : nullptr;
    editAxis(map(0));
    const std::size_t before = unit.commands().size();
    save();
    EXPECT_EQ(count(cmd::Command::kWriteConfiguration, before), 0);
    EXPECT_EQ(count(cmd::Command::kReset, before), 0);
    EXPECT_FALSE(pending.hasPendingChanges());
    ASSERT_EQ(int(screen->notices.size()), c.notices);
    if (c.notices) {
      EXPECT_EQ(screen->notices[0].title, "Configuration not written");
    }
  }
}

// A map without a unit id gets no map commands at all. The configuration write numbers it, and the
// unit then holds its values.
TEST_F(PendingMapsSave, AMapTheUnitDoesNotKnowByItsIdIsNeverSentButWritten) {
  // A controller added since the write numbers its maps locally, from 0: those ids name
  // other maps on the unit, or none.
  const std::size_t known = mapsOf(*config).size();
  // Adds a second set of type 1 maps after the fixture's write; the first new map sits at index
  // `known`.
  auto created = runTask(config->controllerFactory().createControllerByType(1));
  ASSERT_TRUE(created.ok());
  ASSERT_GT(mapsOf(*config).size(), known);
  MapDataTableModel& added = map(int(known));
  EXPECT_FALSE(added.hasUnitMapId());
  editAxis(added);
  const auto unitMaps = unit.tunerMaps();
  const std::size_t before = unit.commands().size();
  save();
  EXPECT_EQ(count(cmd::Command::kMapTunerSetMapValue, before), 0);
  EXPECT_EQ(count(cmd::Command::kMapTunerSetMapLabel, before), 0);
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration, before), 1);
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].title, "Pending changes saved");
  EXPECT_TRUE(added.hasUnitMapId());  // numbered by the write
  EXPECT_EQ(unit.tunerMaps().at(std::uint32_t(added.getMapId())), rawOf(added));
}

// Discarding restores all three snapshots locally, sends no command and rebuilds the screen once.
TEST_F(PendingMapsSave, DiscardRestoresThreeMapsWithoutARequest) {
  std::vector<MapAxisSnapshot> originals;
  for (int i = 0; i < 3; ++i) {
    originals.push_back(MapAxisSnapshot::capture(map(i)));
    editAxis(map(i));
  }
  const std::size_t before = unit.commands().size();
  discardPendingMaps(pending, mapsOf(*config), *screen);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MapAxisSnapshot::capture(map(i)), originals[std::size_t(i)]);
  EXPECT_FALSE(pending.hasPendingChanges());
  EXPECT_EQ(unit.commands().size(), before);
  EXPECT_EQ(screen->rebuilds, 1);
}

// A map that is pending but not among mapsOf(config) is reported as failed under its meta name.
TEST_F(PendingMapsSave, AMapMissingFromTheConfigurationCountsAsFailed) {
  MapDataTableModel stray;
  MapMetaData meta;
  meta.mapId = "gone";
  meta.name = "Gone map";
  stray.setMapMetaData(meta);
  pending.markPending(stray, MapAxisSnapshot::capture(stray));
  save();
  ASSERT_EQ(screen->notices.size(), 1u);
  EXPECT_EQ(screen->notices[0].text, "Failed to save: Gone map. Those maps were reverted to the last synced state.");
}

// --- one map --------------------------------------------------------------------------------

TEST_F(PendingMapsSave, OneMapGoesOutInItsOrderWithRawValues) {
  // A hand-built 2 × 3 map sent with updateDeviceMap alone, checking the command order and the raw
  // values.
  MapDataTableModel m;
  MapMetaData meta;
  meta.mapId = "m";
  // Value scaling 10, x scaling 2 and y scaling 1: x {1.5, 2.5} gives {3, 5}, y stays {10, 20,
  // 30}, and ±2.57 arrives as ±25.
  meta.scaling = 10;
  meta.xScaling = 2;
  meta.yScaling = 1;
  m.setMapMetaData(meta);
  m.data().xValues = {1.5, 2.5};
  m.data().yValues = {10, 20, 30};
  // Row 2 has one value: (0,2) sends 3 × 10 = 30 and the missing (1,2) arrives as 0.
  m.data().rows = {{2.57, -2.57}, {0, 1}, {3}};  // the last row is short: its default follows
  // Setting the id directly gives the map a unit id without a configuration write. The unit's map
  // 40 has the same 2 × 3 shape, so the sets are accepted.
  m.setMapId(40);
  unit.setTunerMap(40, {{0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  const std::size_t before = unit.commands().size();
  auto sent = runTask(updateDeviceMap(m, *locator().get<IMapTunerRepository>()));
  ASSERT_TRUE(sent.ok()) << sent.error.value_or("");
  EXPECT_TRUE(*sent.value);
  std::vector<std::string> order;
  for (std::size_t i = before; i < unit.commands().size(); ++i) {
    const auto& c = unit.commands()[i];
    if (c.has_maptunergetmap()) order.push_back("map");
    if (c.has_maptunersetmaplabel())
      order.push_back((c.maptunersetmaplabel().axis() == cmd::xAxis ? "x" : "y") +
                      std::to_string(c.maptunersetmaplabel().position()));
    if (c.has_maptunersetmapvalue())
      order.push_back("(" + std::to_string(c.maptunersetmapvalue().x()) + "," +
                      std::to_string(c.maptunersetmapvalue().y()) + ")");
  }
  // One get-map request comes first, then the x labels, the y labels, and the values row by row,
  // with x varying fastest inside each row.
  EXPECT_EQ(order, (std::vector<std::string>{"map", "x0", "x1", "y0", "y1", "y2", "(0,0)", "(1,0)", "(0,1)", "(1,1)",
                                             "(0,2)", "(1,2)"}));
  EXPECT_EQ(unit.tunerMaps().at(40), (SimulatedUnit::TunerMap{{3, 5}, {10, 20, 30}, {25, -25, 0, 10, 30, 0}}));

  // A value that does not fit 32 bits sends nothing and says why.
  m.data().rows[0][0] = 1e12;
  // 1e12 × 10 is far beyond the int32 range, so the update fails with a "cannot be sent" error
  // before any command goes out.
  const std::size_t again = unit.commands().size();
  auto tooBig = runTask(updateDeviceMap(m, *locator().get<IMapTunerRepository>()));
  EXPECT_FALSE(tooBig.ok());
  EXPECT_NE(tooBig.error.value_or("").find("cannot be sent"), std::string::npos);
  EXPECT_EQ(unit.commands().size(), again);
}

// The snapshot holds independent copies of the axes, rows and meta y values. restore refills the
// model's existing lists rather than replacing them, and restoring twice still matches the
// snapshot.
TEST(MapAxisSnapshotTest, CopiesAreIndependentAndRestoreKeepsTheListsAndRepeats) {
  MapDataTableModel m;
  MapMetaData meta;
  meta.xValues = {1, 2};
  // y values are set only in the meta data; the snapshot keeps them as metaYValues.
  meta.yValues = {5};
  m.setMapMetaData(meta);
  m.data().rows = {{7, 8}};
  const auto snapshot = MapAxisSnapshot::capture(m);
  m.data().xValues[0] = 99;
  m.data().rows[0][1] = 99;
  m.meta().yValues.append(6);
  EXPECT_EQ(snapshot.xValues, (QList<double>{1, 2}));
  EXPECT_EQ(snapshot.rows, (QList<QList<double>>{{7, 8}}));
  EXPECT_EQ(snapshot.metaYValues, (QList<double>{5}));

  // The storage address is taken before restore, to show that restore keeps the same xValues list.
  const double* xStorage = m.data().xValues.constData();
  snapshot.restore(m);
  EXPECT_EQ(m.data().xValues.constData(), xStorage);  // the same list object, refilled
  EXPECT_EQ(m.data().rows, (QList<QList<double>>{{7, 8}}));
  m.data().rows[0][0] = 1;
  snapshot.restore(m);
  EXPECT_EQ(MapAxisSnapshot::capture(m), snapshot);
}

// changed fires only on real changes. Re-marking a keeps the first (empty) snapshot and stays
// silent, as do clearing an unknown id, setSaving(false) while not saving, a repeated
// setSaving(true) and a second clearAll. Trace: a→1, b→2, clear a→3, saving on→4, clearAll→5.
TEST(PendingChangesController, NotifiesOnlyOnChange) {
  MapTuningPendingChangesController c;
  int notes = 0;
  QObject::connect(&c, &MapTuningPendingChangesController::changed, [&] { ++notes; });
  MapDataTableModel a, b;
  MapMetaData ma, mb;
  ma.mapId = "a";
  mb.mapId = "b";
  a.setMapMetaData(ma);
  b.setMapMetaData(mb);
  c.markPending(a, {});
  c.markPending(a, MapAxisSnapshot{{1}, {}, {}, {}, {}});
  c.markPending(b, {});
  EXPECT_EQ(notes, 2);
  EXPECT_TRUE(c.pendingChanges()[0].snapshot.xValues.isEmpty());
  c.clearMaps({"x"});
  c.setSaving(false);
  EXPECT_EQ(notes, 2);
  c.clearMaps({"a", "x"});
  EXPECT_EQ(notes, 3);
  EXPECT_FALSE(c.containsMap("a"));
  c.setSaving(true);
  c.setSaving(true);
  EXPECT_EQ(notes, 4);
  c.clearAll();
  c.clearAll();
  EXPECT_EQ(notes, 5);
}
