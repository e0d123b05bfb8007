/*
 * Exercises ConfigurationCubit, which publishes configuration states (initial, loading, loaded
 * with a name, error) while it creates, opens, saves, parses and edits configurations. The fixture
 * builds the reference database in a temporary folder tree, redirects the standard folders there,
 * and records every stateChanged emission. File pickers are replaced by AnsweringDialogs, fed from
 * a queue. The static helpers for device-type choice, transmission-segment decoding and file names
 * are called directly. The rest drive the cubit's coroutines through runTask and compare the
 * recorded states, reduced to one line of text by names().
 */
#include "features/configuration/domain/configuration_cubit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <deque>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "core/storage/storage_paths.h"
#include "core/utils/crc32.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_list_model.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/digital_input.h"
#include "support/reference_db.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::runTask;
using test::waitUntil;

// File pickers that answer with whatever the test queued; an empty answer is a cancel.
class AnsweringDialogs : public ConfigFileDialogs {
 public:
  // One recorded save request with the exact arguments the cubit passed, so tests can check the
  // suggested name, start folder and filter.
  struct SaveAsk {
    QString defaultName;
    QString startFolder;
    QStringList extensions;
  };
  // Consumed front first by both pickers alike; a queued nullopt cancels just as an empty queue
  // does.
  std::deque<std::optional<QString>> answers;
  // Every call is recorded in order, including calls that then throw, because the record is pushed
  // before next() runs.
  std::vector<SaveAsk> saveAsks;
  std::vector<QStringList> openAsks;
  // When set, every pick throws instead of answering, which the cubit must treat differently from
  // a cancel.
  bool fail = false;

  QCoro::Task<std::optional<QString>> pickSavePath(QString defaultName, QString startFolder,
                                                   QStringList extensions) override {
    saveAsks.push_back({defaultName, startFolder, extensions});
    co_return next();
  }
  QCoro::Task<std::optional<QString>> pickOpenPath(QStringList extensions) override {
    openAsks.push_back(extensions);
    co_return next();
  }

 private:
  // The throw comes before the queue is read, so queued answers are still there for later picks.
  std::optional<QString> next() {
    if (fail) throw std::runtime_error("dialog failed");
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Each state is one variant alternative, so at most one branch adds text; a new configuration's
// load, for example, yields "loading | loaded:New Config".
QString names(const std::vector<ConfigurationState>& states) {
  QStringList out;
  for (const auto& s : states) {
    if (std::holds_alternative<ConfigurationInitial>(s)) out << "initial";
    if (std::holds_alternative<ConfigurationLoading>(s)) out << "loading";
    if (const auto* l = std::get_if<ConfigurationLoaded>(&s)) out << "loaded:" + l->configName;
    if (const auto* e = std::get_if<ConfigurationError>(&s)) out << "error:" + e->message;
  }
  return out.join(" | ");
}

// The holder on the shipped reference database (built from the repository's schema and
// seed, optionally patched), in a private folder tree, with all waits shrunk.
class ConfigurationCubitTest : public ::testing::Test {
 protected:
  // The signal is connected last, so only states triggered by the test itself are recorded.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    ship();
    QObject::connect(&cubit_, &ConfigurationCubit::stateChanged,
                     [this](const ConfigurationState& s) { states_.push_back(s); });
  }
  // Undoes every global override a test may have made (open database, cached device list, shipped
  // path, folder root, wall clock), so the next test starts clean.
  void TearDown() override {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
    timing::setWallClock(nullptr);
  }
  // The open database and the cached device list are dropped first, so the next query reads the
  // newly built file and not the previous one. The old file is removed so each build starts from
  // nothing. patch is extra SQL applied on top of the schema and seed.
  void ship(const QString& patch = {}) {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    QDir().mkpath(root_.filePath("shipped"));
    const QString path = root_.filePath("shipped/data.db");
    QFile::remove(path);
    ASSERT_TRUE(test::buildShippedDatabase(path, patch));
    DatabaseHelper::setShippedDatabasePath(path);
  }
  QList<ConfigDeviceType> deviceTypes() {
    // The query is run to completion here; a failure is only an expectation, and an empty list is
    // returned so the test can go on.
    auto types = runTask(DatabaseHelper().getDeviceList());
    EXPECT_TRUE(types.ok()) << types.error.value_or("");
    return types.value.value_or(QList<ConfigDeviceType>{});
  }
  ConfigDeviceType typeNamed(const QString& name) {
    for (const auto& t : deviceTypes())
      if (t.deviceName == name) return t;
    // A missing type is reported and a default-constructed type is returned, so the caller keeps
    // running rather than aborting.
    ADD_FAILURE() << "no device type " << name.toStdString();
    return {};
  }
  std::shared_ptr<ConfigDeserialize> loaded() const { return ConfigurationStateX::config(cubit_.state()); }
  // A new configuration of a type, loaded; the recorded states start afresh.
  std::shared_ptr<ConfigDeserialize> loadNew(const QString& typeName) {
    // Clearing after the creation means later checks see only the states caused by the step under
    // test.
    EXPECT_TRUE(runTask(cubit_.createNewConfiguration(typeNamed(typeName))).ok());
    states_.clear();
    return loaded();
  }

  timing::ScaleGuard fast_{0.01};
  QTemporaryDir root_;
  std::shared_ptr<AnsweringDialogs> dialogs_ = std::make_shared<AnsweringDialogs>();
  // Members are built in declaration order: dialogs_ exists before cubit_ receives the same
  // pointer, so answers queued by a test reach the cubit.
  ConfigurationCubit cubit_{dialogs_};
  std::vector<ConfigurationState> states_;
};

// ---- device-type choice ------------------------------------------------------------

TEST_F(ConfigurationCubitTest, DeviceTypeChoiceOverTheReferenceDatabase) {
  // The shipped types ("ZOZ" / "ZOZ.*", "IO CAN" / "DUV.*"), with types placed before them
  // that a careless match would take: a longer name beginning with "ZOZ", and a pattern
  // that matches only the beginning of "DUV" serial numbers.
  ship(QStringLiteral("INSERT INTO deviceType (id, name, serialNumberPattern) VALUES "
                      "(-2, 'ZOZ Long', 'ZOZL.*'), (-1, 'Short', 'DUV1'), (0, 'Case', 'duv.*');"));
  // The three patched rows plus the two shipped types give at least five.
  const QList<ConfigDeviceType> types = deviceTypes();
  ASSERT_GE(types.size(), 5);

  struct Case {
    const char* identity;
    const char* expected;  // nullptr: no type
  };
  // The outcomes fix the order of rules. A text containing "ZOZ" or "web" is decided by name,
  // taking a type whose name is a leading part of "ZOZ". So "ZOZL77" gets "ZOZ", not "ZOZ Long",
  // whose name is longer than "ZOZ". Otherwise every "DAV" is read as "DUV". Patterns then have to
  // match the whole text, are tried in database order, and are case-sensitive. "DUV1" meets 'DUV1'
  // (id -1) before "DUV.*", while "DUV123" does not match 'DUV1' wholly and so falls through to
  // "IO CAN".
  const Case cases[] = {
      {"ZOZ-000123", "ZOZ"},        // contains "ZOZ": the type named a leading part of "ZOZ"
      {"xxZOZ", "ZOZ"},             // anywhere in the text
      {"web", "ZOZ"},               // the web identity
      {"my-web-unit", "ZOZ"},
      {"ZOZL77", "ZOZ"},            // never by pattern once "ZOZ" is in the text
      {"DUV123", "IO CAN"},         // pattern "DUV.*" over the whole text
      {"DAV123", "IO CAN"},         // "DAV" read as "DUV"
      {"DAVDAV", "IO CAN"},         // every "DAV"
      {"DUV1", "Short"},            // the first whole match in database order
      {"duv9", "Case"},             // patterns are case-sensitive
      {"xDUV123", nullptr},         // a pattern matching only part of the text does not count
      {"zoz123", nullptr},          // "ZOZ" is case-sensitive too
      {"Unknown", nullptr},
      {"IO CAN", "IO CAN"},         // a type picked by name
      {"ZOZ", "ZOZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    const auto chosen = ConfigurationCubit::chooseDeviceType(types, QString::fromUtf8(c.identity));
    if (!c.expected) {
      // gtest streams the message only when the expectation fails, which happens only when chosen
      // holds a value, so the dereference does not run on an empty optional.
      EXPECT_FALSE(chosen.has_value()) << chosen->deviceName.toStdString();
    } else {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(chosen->deviceName, QString::fromUtf8(c.expected));
    }
  }
}

TEST_F(ConfigurationCubitTest, ZozIdentityWithoutATypeNamedLikeZozMatchesNothing) {
  // Only names that are a leading part of "ZOZ" count: "ZOZ TCU" is not one, "ZO" is.
  ship(QStringLiteral("UPDATE deviceType SET name = 'ZOZ TCU' WHERE name = 'ZOZ';"));
  // The renamed type keeps the pattern "ZOZ.*", which matches "ZOZ-1" wholly, yet nothing is
  // chosen: a text containing "ZOZ" is settled by name alone.
  EXPECT_FALSE(ConfigurationCubit::chooseDeviceType(deviceTypes(), "ZOZ-1").has_value());
  ship(QStringLiteral("UPDATE deviceType SET name = 'ZO' WHERE name = 'ZOZ';"));
  const auto chosen = ConfigurationCubit::chooseDeviceType(deviceTypes(), "ZOZ-1");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->deviceName, "ZO");
}

// ---- transmission segment ------------------------------------------------------------

QByteArray segmentOf(const QByteArray& payload, bool withCrc = true, std::optional<quint32> length = {}) {
  // Layout: a 4-byte little-endian length, the payload, then an optional little-endian CRC32.
  // length overrides the header so that inconsistent segments can be built. A 5-byte payload gives
  // 4 + 5 + 4 = 13 bytes.
  QByteArray out(4, '\0');
  qToLittleEndian<quint32>(length.value_or(quint32(payload.size())), out.data());
  out += payload;
  if (withCrc) {
    QByteArray crc(4, '\0');
    // The checksum covers out as it stands, which is the header plus the payload, not the payload
    // alone.
    qToLittleEndian<quint32>(Crc32::compute(out), crc.data());
    out += crc;
  }
  return out;
}

TEST_F(ConfigurationCubitTest, TransmissionSegmentDecoding) {
  config::ConfigData data;
  data.set_version(7);
  data.set_password("gearbox");
  // A real ConfigData message, so the accepted cases can also check the decoded fields.
  const QByteArray payload = QByteArray::fromStdString(data.SerializeAsString());

  struct Case {
    const char* name;
    QByteArray bytes;
    bool decoded;
  };
  // Accepted: a full segment, one without the checksum, and one followed by extra bytes, so
  // anything past the header and the stated length is ignored. Rejected: empty or too-short input,
  // a zero length, a stated length larger than the bytes present, and a payload that does not
  // parse as ConfigData.
  const Case cases[] = {
      {"whole segment", segmentOf(payload), true},
      {"without the checksum", segmentOf(payload, false), true},
      {"trailing bytes after the checksum", segmentOf(payload) + QByteArray(20, '\xFF'), true},
      {"empty", QByteArray(), false},
      {"exactly 8 bytes", QByteArray("\x02\0\0\0\x08\x07\0\0", 8), false},
      {"length 0", segmentOf(QByteArray(8, '\0'), true, 0u), false},
      {"erased", QByteArray(64, '\xFF'), false},
      {"shorter than the length", segmentOf(payload, false).chopped(1), false},
      {"length beyond any size", segmentOf(payload, true, 0xFFFFFFFEu), false},
      {"not a message", segmentOf(QByteArray("\xFF\xFF\xFF\xFF\xFF", 5)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = ConfigurationCubit::decodeTransmissionConfig(c.bytes);
    EXPECT_EQ(decoded != nullptr, c.decoded);
    // A wrong outcome is already reported above; the fields are read only for cases that are meant
    // to decode.
    if (decoded && c.decoded) {
      EXPECT_EQ(decoded->version(), 7u);
      EXPECT_EQ(decoded->password(), "gearbox");
    }
  }
}

// ---- file names --------------------------------------------------------------------

TEST_F(ConfigurationCubitTest, DefaultFileNameHasTheLocalTimeWithPaddedFields) {
  // Every field is zero-padded. 9:15:02 on 7 March 2024 becomes "091502" after "2024-03-07_", and
  // the name is wrapped in "zoz-" and ".conf".
  EXPECT_EQ(ConfigurationCubit::generateFileName(QDateTime(QDate(2024, 3, 7), QTime(9, 15, 2))),
            "zoz-2024-03-07_091502.conf");
  EXPECT_EQ(ConfigurationCubit::generateFileName(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59))),
            "zoz-2031-12-31_235959.conf");
  // With no argument the name comes from the wall clock, which is overridden here and reset in
  // TearDown.
  timing::setWallClock([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
  EXPECT_EQ(ConfigurationCubit::generateFileName(), "zoz-2025-01-02_030405.conf");
}

// ---- new, update, refresh ------------------------------------------------------------

TEST_F(ConfigurationCubitTest, NewConfigurationIsEmptyOfTheChosenTypeAndWired) {
  // Before any call the cubit is in its initial state.
  EXPECT_TRUE(std::holds_alternative<ConfigurationInitial>(cubit_.state()));
  ASSERT_TRUE(runTask(cubit_.createNewConfiguration(typeNamed("IO CAN"))).ok());
  // A new configuration is published under the fixed name "New Config", with one loading state
  // before it.
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  auto config = loaded();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->deviceType.deviceName, "IO CAN");
  EXPECT_FALSE(config->deviceType.connectors.isEmpty());
  EXPECT_FALSE(config->loadedFromDevice);
  EXPECT_EQ(config->transmissionConfigData, nullptr);
  EXPECT_TRUE(config->ioDeviceModel().devices().empty());
  EXPECT_TRUE(config->controllerFactory().controllers().empty());
  // The controller factory works on this configuration's own model and map list.
  EXPECT_EQ(&config->controllerFactory().ioDeviceModel(), &config->ioDeviceModel());
  EXPECT_EQ(&config->controllerFactory().mapListModel(), &config->mapListModel());
  EXPECT_EQ(&config->controllerFactory().autoConnect(), &config->autoConnect());
  EXPECT_TRUE(cubit_.isReady());
  EXPECT_FALSE(cubit_.isLoadedFromDevice());
}

TEST_F(ConfigurationCubitTest, NewConfigurationWithoutADatabaseIsAnError) {
  // Closing first matters: otherwise the already open database would still answer, and the missing
  // path would never be read.
  DatabaseHelper::closeDatabase();
  DatabaseHelper::setShippedDatabasePath(root_.filePath("missing.db"));
  ASSERT_TRUE(runTask(cubit_.createNewConfiguration(ConfigurationCubit::loadFromFileType())).ok());
  // The task itself completes ok; the failure appears only as the second published state, after
  // loading.
  ASSERT_EQ(states_.size(), 2u);
  const auto* error = std::get_if<ConfigurationError>(&states_.back());
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->message.startsWith("Exception: ")) << error->message.toStdString();
}

TEST_F(ConfigurationCubitTest, UpdateAndRefreshRepublishTheSameObjectThroughLoading) {
  cubit_.refreshLoadedConfig();  // nothing loaded: nothing happens
  EXPECT_TRUE(states_.empty());

  auto config = loadNew("ZOZ");
  int changes = 0;
  // changed fires once for each published state, hence two for one refresh (loading, loaded).
  QObject::connect(&cubit_, &ConfigurationStatus::changed, [&] { ++changes; });
  cubit_.refreshLoadedConfig();
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  // The refresh republishes the same object; it does not rebuild it.
  EXPECT_EQ(loaded(), config);
  EXPECT_EQ(changes, 2);

  states_.clear();
  auto other = ConfigDeserialize::empty();
  cubit_.updateConfig(other);
  // The name stays "New Config" even though other is a separate empty object, so the name is taken
  // from the state being replaced.
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_EQ(loaded(), other);
}

// ---- controllers -------------------------------------------------------------------

TEST_F(ConfigurationCubitTest, ControllerOperationsWithoutAConfiguration) {
  // Without a loaded configuration, creating and removing a controller both end in the same error
  // text after a loading state.
  ASSERT_TRUE(runTask(cubit_.createController("ZOZ 8-speed automatic")).ok());
  EXPECT_EQ(names(states_), "loading | error:Couldn't create controller");
  states_.clear();
  cubit_.removeController("anything");
  EXPECT_EQ(names(states_), "loading | error:Couldn't create controller");
  states_.clear();
  // Auto connect reports 0 and publishes only its error, with no loading state before it.
  EXPECT_EQ(cubit_.autoConnectControllerInputs(), 0);
  EXPECT_EQ(names(states_), "error:Couldn't auto connect inputs");
}

TEST_F(ConfigurationCubitTest, CreateAndRemoveControllersOnTheLoadedConfiguration) {
  auto config = loadNew("ZOZ");
  ASSERT_TRUE(runTask(cubit_.createController("ZOZ 8-speed automatic")).ok());
  // Creating a controller goes through loading but keeps the same object, and it adds map tables
  // along with the controller.
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_EQ(loaded(), config);
  ASSERT_EQ(config->controllerFactory().controllers().size(), 1u);
  const QString name = config->controllerFactory().controllers().front()->name();
  EXPECT_EQ(name, "ZOZ 8-speed automatic");
  const auto tables = config->mapListModel().tables().size();
  EXPECT_GT(tables, 0u);

  // A label the catalogue lacks adds nothing, and the configuration comes back all the same.
  states_.clear();
  // An unknown label still passes through loading and loaded.
  ASSERT_TRUE(runTask(cubit_.createController("No such controller")).ok());
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_EQ(config->controllerFactory().controllers().size(), 1u);

  // Removing keeps the map list.
  states_.clear();
  // Removing a name that matches no controller republishes and changes nothing.
  cubit_.removeController("not there");
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_EQ(config->controllerFactory().controllers().size(), 1u);
  states_.clear();
  cubit_.removeController(name);
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_TRUE(config->controllerFactory().controllers().empty());
  // The map tables added with the controller stay after it is removed.
  EXPECT_EQ(config->mapListModel().tables().size(), tables);
}

TEST_F(ConfigurationCubitTest, AutoConnectRepublishesAndCounts) {
  auto config = loadNew("ZOZ");
  // Even with nothing to connect, the configuration is republished through loading.
  EXPECT_EQ(cubit_.autoConnectControllerInputs(), 0);  // nothing to connect yet
  EXPECT_EQ(names(states_), "loading | loaded:New Config");
  EXPECT_EQ(loaded(), config);
}

TEST_F(ConfigurationCubitTest, HolderGoneWhileWaitingEndsQuietly) {
  // Both tasks are started, then the holder is deleted before either is awaited; each must still
  // finish ok and publish nothing.
  auto* cubit = new ConfigurationCubit(dialogs_);
  auto task = cubit->createController("ZOZ 8-speed automatic");
  auto parse = cubit->parseConfig(QByteArray(16, '\0'), QString("DUV1"), "n", true);
  delete cubit;
  EXPECT_TRUE(runTask(std::move(task)).ok());
  EXPECT_TRUE(runTask(std::move(parse)).ok());
}

// ---- files -------------------------------------------------------------------------

TEST_F(ConfigurationCubitTest, SaveThenOpenRoundTripsThroughTheFileSystem) {
  auto config = loadNew("ZOZ");
  ASSERT_TRUE(runTask(cubit_.createController("ZOZ 8-speed automatic")).ok());
  states_.clear();
  // A fixed clock makes the suggested default name predictable.
  timing::setWallClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 15, 2)); });
  const QString target = root_.filePath("out/zoz.conf");
  QDir().mkpath(root_.filePath("out"));
  {
    // The 5000-byte file is larger than the new image; the exact-bytes check below therefore shows
    // the old content was replaced, not partly overwritten.
    QFile old(target);  // an older file of that name is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
  }
  dialogs_->answers.push_back(target);
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(config)).ok());
  // A successful save publishes no states at all.
  EXPECT_TRUE(states_.empty()) << names(states_).toStdString();  // a save publishes nothing
  ASSERT_EQ(dialogs_->saveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->saveAsks[0].defaultName, "zoz-2024-03-07_091502.conf");
  EXPECT_EQ(dialogs_->saveAsks[0].startFolder, getZelvoDocumentsDir());
  EXPECT_EQ(dialogs_->saveAsks[0].extensions, QStringList{"conf"});

  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  // The file holds exactly what the serializer's encrypt produces for the same configuration.
  EXPECT_EQ(bytes, ConfigSerializer(*config).encrypt());
  // The folder holds only the target afterwards, so the save leaves no other file behind.
  EXPECT_EQ(QDir(root_.filePath("out")).entryList(QDir::Files), QStringList{"zoz.conf"});  // no temporary left

  dialogs_->answers.push_back(target);
  // The open filter offers both "zoz" and "conf". The loaded name is the file's name, and the
  // result is a new object of type "ZOZ" that is not marked as loaded from a device.
  ASSERT_TRUE(runTask(cubit_.pickAndLoadFile(QString("ZOZ-000042"))).ok());
  ASSERT_EQ(dialogs_->openAsks.size(), 1u);
  EXPECT_EQ(dialogs_->openAsks[0], (QStringList{"zoz", "conf"}));
  EXPECT_EQ(names(states_), "loading | loaded:zoz.conf");
  auto reopened = loaded();
  ASSERT_TRUE(reopened);
  EXPECT_NE(reopened, config);
  EXPECT_EQ(reopened->deviceType.deviceName, "ZOZ");
  EXPECT_FALSE(reopened->loadedFromDevice);

  // Removing a controller keeps the file's name.
  states_.clear();
  cubit_.removeController("nothing of that name");
  // The name published after the edit is still the file's name.
  EXPECT_EQ(names(states_), "loading | loaded:zoz.conf");
}

TEST_F(ConfigurationCubitTest, CancelledOrEmptyPicksChangeNothing) {
  auto config = loadNew("ZOZ");
  // No answer is queued, so the save picker cancels.
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(config)).ok());  // cancelled
  ASSERT_TRUE(runTask(cubit_.pickAndLoadFile(std::nullopt)).ok());  // cancelled
  const QString empty = root_.filePath("empty.conf");
  // The temporary QFile creates a zero-length file and closes it at the end of the statement.
  QFile(empty).open(QIODevice::WriteOnly);
  dialogs_->answers.push_back(empty);
  ASSERT_TRUE(runTask(cubit_.pickAndLoadFile(std::nullopt)).ok());
  // Two cancels and an empty file publish nothing and leave the loaded object in place.
  EXPECT_TRUE(states_.empty()) << names(states_).toStdString();
  EXPECT_EQ(loaded(), config);
}

TEST_F(ConfigurationCubitTest, OpenFailuresBecomeErrors) {
  dialogs_->answers.push_back(root_.filePath("missing.conf"));
  ASSERT_TRUE(runTask(cubit_.pickAndLoadFile(std::nullopt)).ok());
  // An unreadable path publishes a single error, with no loading state before it.
  ASSERT_EQ(states_.size(), 1u);
  EXPECT_TRUE(names(states_).startsWith("error:Exception: Cannot open")) << names(states_).toStdString();
  states_.clear();
  dialogs_->fail = true;
  ASSERT_TRUE(runTask(cubit_.pickAndLoadFile(std::nullopt)).ok());
  // A throwing dialog becomes an error whose message is "Exception: " followed by the exception's
  // text.
  EXPECT_EQ(names(states_), "error:Exception: dialog failed");
}

TEST_F(ConfigurationCubitTest, FailedSaveShowsTheErrorThenGivesTheConfigurationBack) {
  auto config = loadNew("ZOZ");
  // A folder already sits at the chosen path, so writing the file there must fail.
  QDir().mkpath(root_.filePath("taken"));  // a folder where the file should go
  dialogs_->answers.push_back(root_.filePath("taken"));
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(config)).ok());
  ASSERT_EQ(states_.size(), 1u);
  EXPECT_TRUE(names(states_).startsWith("error:Exception: ")) << names(states_).toStdString();
  // The restore of the loaded configuration comes later than the error, so the test polls for the
  // second state.
  ASSERT_TRUE(waitUntil([&] { return states_.size() == 2; }));
  EXPECT_EQ(loaded(), config);
  EXPECT_EQ(names(states_).section(" | ", 1), "loaded:New Config");
}

TEST_F(ConfigurationCubitTest, FailedSaveWithNothingLoadedReturnsToInitial) {
  // The configuration passed in was never loaded. After the failure the cubit returns to the state
  // before it, initial, and not to this object.
  auto config = ConfigDeserialize::empty();
  dialogs_->fail = true;
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(config)).ok());
  ASSERT_TRUE(waitUntil([&] { return states_.size() == 2; }));
  EXPECT_EQ(names(states_), "error:Exception: dialog failed | initial");
}

TEST_F(ConfigurationCubitTest, FailedSaveNeverOverwritesANewerConfiguration) {
  auto config = loadNew("ZOZ");
  dialogs_->fail = true;
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(config)).ok());
  // Another configuration arrives before the old one would come back.
  auto newer = ConfigDeserialize::empty();
  cubit_.updateConfig(newer);
  // A later failure, then its own restore: it gives back the newer one.
  ASSERT_TRUE(runTask(cubit_.saveConfigFile(newer)).ok());
  // Five states in all, so only one of the two delayed restores published anything.
  ASSERT_TRUE(waitUntil([&] { return states_.size() == 5; }));
  EXPECT_EQ(names(states_),
            "error:Exception: dialog failed | loading | loaded:New Config | error:Exception: dialog failed | "
            "loaded:New Config");
  // The first failure's restore came due before the second's and found a newer state.
  EXPECT_EQ(loaded(), newer);
}

// ---- parsing ---------------------------------------------------------------------------

// A configuration image as the application writes it: a new configuration of a type with
// an input and the type's controller.
QByteArray imageOf(ConfigDeserialize& config) {
  return ConfigSerializer(config).encrypt();
}

TEST_F(ConfigurationCubitTest, ImageFromTheUnitLoadsWithTheUnitsTypeAndTransmission) {
  auto original = loadNew("IO CAN");
  original->ioDeviceModel().addDevice(std::make_unique<DigitalInput>(3));
  ASSERT_TRUE(runTask(cubit_.createController("Transmission gateway")).ok());
  // The image is taken after the input and the controller are added, so the parsed copy can be
  // compared against them.
  const QByteArray image = imageOf(*original);
  config::ConfigData transmission;
  transmission.set_version(9);
  states_.clear();

  // Arguments: the image, the unit's identity, the published name, whether it came from a device,
  // and a transmission segment. Under the choice rules above, "DAV0001" is read as "DUV0001" and
  // so yields "IO CAN".
  ASSERT_TRUE(runTask(cubit_.parseConfig(image, QString("DAV0001"), "DAV0001 Device", true,
                                         segmentOf(QByteArray::fromStdString(transmission.SerializeAsString()))))
                  .ok());
  EXPECT_EQ(names(states_), "loading | loaded:DAV0001 Device");
  auto config = loaded();
  ASSERT_TRUE(config);
  // Parsing builds a new object rather than reusing the one the image was made from.
  EXPECT_NE(config, original);
  EXPECT_EQ(config->deviceType, typeNamed("IO CAN"));
  EXPECT_TRUE(config->loadedFromDevice);
  EXPECT_TRUE(cubit_.isLoadedFromDevice());
  ASSERT_TRUE(config->transmissionConfigData);
  // The extra segment is decoded and kept, with version 9 as written.
  EXPECT_EQ(config->transmissionConfigData->version(), 9u);
  EXPECT_EQ(config->ioDeviceModel().devices().size(), original->ioDeviceModel().devices().size());
  EXPECT_EQ(config->controllerFactory().controllers().size(), 1u);
  EXPECT_FALSE(config->hasReadProblems());
}

// Without an identity the type follows the controllers in the image. With no controller, it falls
// back to the "Load from file" type.
TEST_F(ConfigurationCubitTest, ImageWithoutAUnitTakesItsTypeFromTheControllers) {
  struct Case {
    const char* type;
    const char* controller;  // nullptr: none
    const char* expected;
  };
  const Case cases[] = {
      {"IO CAN", "Transmission gateway", "IO CAN"},
      {"ZOZ", "ZOZ 8-speed automatic", "ZOZ"},
      {"IO CAN", nullptr, "Load from file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto original = loadNew(c.type);
    original->ioDeviceModel().addDevice(std::make_unique<DigitalInput>(4));
    if (c.controller) {
      ASSERT_TRUE(runTask(cubit_.createController(c.controller)).ok());
    }
    const QByteArray image = imageOf(*original);
    states_.clear();
    ASSERT_TRUE(runTask(cubit_.parseConfig(image, std::nullopt, "saved.conf", false)).ok());
    EXPECT_EQ(names(states_), "loading | loaded:saved.conf");
    auto config = loaded();
    ASSERT_TRUE(config);
    const ConfigDeviceType expected =
        QString(c.expected) == "Load from file" ? ConfigurationCubit::loadFromFileType() : typeNamed(c.expected);
    EXPECT_EQ(config->deviceType, expected);
    // The configuration read from the image, never an empty one of that type.
    EXPECT_EQ(config->ioDeviceModel().devices().size(), 1u);
    EXPECT_EQ(config->controllerFactory().controllers().size(), c.controller ? 1u : 0u);
    EXPECT_FALSE(config->loadedFromDevice);
    EXPECT_EQ(config->transmissionConfigData, nullptr);
  }
}

TEST_F(ConfigurationCubitTest, BadBytesBecomeTheReadersError) {
  // Three bytes are too few even for the size header.
  ASSERT_TRUE(runTask(cubit_.parseConfig(QByteArray("\x01\x02\x03", 3), std::nullopt, "bad.conf", false)).ok());
  // The reader's full text form: message, cause and where it was noticed.
  EXPECT_TRUE(names(states_).startsWith(
      "loading | error:Cannot deserialize config: file/segment has 3 bytes, but the 4-byte size header is missing.\n"
      "Cause: Config data is too short\nStack trace:\n"))
      << names(states_).toStdString();
}

TEST_F(ConfigurationCubitTest, ParseWithoutAMatchingDeviceTypeIsAnError) {
  ASSERT_TRUE(runTask(cubit_.parseConfig(QByteArray(16, '\0'), QString("Unknown"), "Unit", true)).ok());
  // The error quotes the identity that matched no type.
  EXPECT_EQ(names(states_), "loading | error:Exception: No device type matches \"Unknown\"");
}

}  // namespace
}  // namespace oskro
