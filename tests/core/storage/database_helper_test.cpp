/*
 * Tests DatabaseHelper against fixture databases built in a temporary root. Each test points the
 * standard folders at that root, and ship() rebuilds the shipped database, optionally patched by
 * SQL, after closing any open copy so that the next query opens a fresh one. Queries read a
 * per-process copy under temp, which must be read-only and byte-identical to the shipped file, and
 * which is replaced when it differs. The device list stays in a process-wide cache until it is
 * cleared, and a failing query never fills it. Values of the wrong type raise DatabaseFormatError
 * or DatabaseTypeError, naming the column in quotes.
 */
#include "core/storage/database_helper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/domain/service_registration.h"
#include "core/platform/standard_folders.h"
#include "core/storage/storage_error.h"
#include "core/storage/storage_paths.h"
#include "support/await_sync.h"
#include "support/reference_db.h"
#include "oskro_test_paths.h"

using namespace oskro;
using oskro::test::awaitSync;

namespace {

class DatabaseHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every path used by the tests lies under this temporary folder, so a failure to create it
    // makes the whole test meaningless.
    ASSERT_TRUE(root_.isValid());
    // Redirects every standard folder lookup under the temporary root, which is what makes
    // copyPath() resolve inside it.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    QDir().mkpath(root_.filePath("shipped"));
    // Every test starts from the unpatched fixture as its shipped file.
    ship();
  }
  void TearDown() override {
    // The helper's database, cache and shipped path are process-wide, so they are reset here;
    // otherwise the next test would inherit an open copy, a cached list or this test's path.
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  // A fresh shipped database from the fixture (with a patch), as after an update.
  void ship(const QString& patch = {}) {
    // Closing and clearing first matters: an open copy or a cached list built from the previous
    // shipped file would otherwise outlive the rebuild.
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    const QString path = root_.filePath("shipped/data.db");
    QFile::remove(path);
    test::buildFixtureDatabase(path, patch);
    DatabaseHelper::setShippedDatabasePath(path);
  }
  QString copyPath() const {
    // The copy location the helper is expected to use: one folder per process id under temp, so
    // two processes never share a copy (see SecondProcessWorksOnItsOwnCopy).
    return root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId()) + "/sqlite/data.db";
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so two missing files compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate, so that shorter content fully replaces a longer earlier file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  QTemporaryDir root_;
  // Used for the query methods; database(), closing and the cache are reached through static calls
  // shared by every instance.
  DatabaseHelper helper_;
};

// Shorthand for ConnectorPin, in field order: id, pin number text, x and y position, size, channel
// numbers by I/O type, and optional special function text.
ConnectorPin pin(qint64 id, QString number, double x, double y, double size, std::map<PinIoType, qint64> io,
                 std::optional<QString> special = std::nullopt) {
  return ConnectorPin{id, std::move(number), x, y, size, std::move(io), std::move(special)};
}

}  // namespace

// Traces the fixture rows into the nested result: device types in id order, each with its
// connectors in order, and each connector with its pins and their channels.
TEST_F(DatabaseHelperTest, DeviceListFoldsTypesConnectorsAndPins) {
  using enum PinIoType;
  const ConnectorInfo main{"conn_main.png",
                           {pin(5000, "1", 10.5, 20.25, 4, {{analogInput, 3}, {frequencyInput, 1}, {digitalInput, 7}}),
                            pin(5001, "2", 30, 20.25, 4.5, {})}};
  const ConnectorInfo can{"conn_can.png",
                          {pin(5002, "A3", 50, 60, 3, {{canHigh, 1}}, "CAN1 termination"),
                           pin(5003, "17", 70.75, 80, 3,
                               {{analogOutput, 2}, {digitalOutput, 4}, {powerOutput, 6}, {canLow, 0}, {canHigh, 0}})}};
  // Type 2 shares the connector picture of type 1 but has a record of its own.
  const ConnectorInfo shared{"conn_main.png", {pin(5004, "1", 10.5, 20.25, 4, {{powerOutput, 9}}, "Supply")}};
  const ConnectorInfo spare{"conn_spare.png", {}};
  const QList<ConfigDeviceType> expected = {
      {1, "ZOZ TCU", "^ZOZ", {main, can}},
      {2, "DAV I/O CAN", "^DAV", {shared, spare}},
      {3, "Bare unit", "null", {}},  // the text form of a missing pattern
  };
  const auto types = awaitSync(helper_.getDeviceList());
  EXPECT_EQ(types, expected);
  ASSERT_EQ(types.size(), 3);
  // Pins 5002 and 5003 both carry canHigh and count as CAN, 5003 despite four other functions;
  // 5000 has analog, frequency and digital inputs, none of them a CAN type.
  EXPECT_FALSE(types[0].connectors[0].pins[0].isCan());
  EXPECT_FALSE(types[0].connectors[0].pins[1].isCan());  // no I/O function at all
  EXPECT_TRUE(types[0].connectors[1].pins[0].isCan());   // only CAN high
  EXPECT_TRUE(types[0].connectors[1].pins[1].isCan());
  // The text form is the enum type name, a dot, then the member name.
  EXPECT_EQ(toString(canHigh), "PinIoType.canHigh");
  EXPECT_EQ(toString(powerInput), "PinIoType.powerInput");
}

TEST_F(DatabaseHelperTest, DeviceListIsCachedUntilCleared) {
  // The first successful query fills the process-wide cache.
  const auto first = awaitSync(helper_.getDeviceList());
  ASSERT_TRUE(DatabaseHelper::deviceListCache().has_value());
  // No query is made for a cached list: even with the database gone it is returned.
  DatabaseHelper::closeDatabase();
  // The shipped path now names a file that does not exist, so any real query would fail.
  DatabaseHelper::setShippedDatabasePath(root_.filePath("missing.db"));
  // A separate, fresh DatabaseHelper still gets the list, showing that the cache is shared rather
  // than held per instance.
  const auto second = awaitSync(DatabaseHelper().getDeviceList());
  // Equal constData means the same implicitly shared buffer: the cached QList is handed out
  // without a deep copy.
  EXPECT_EQ(second.constData(), first.constData());  // the same list, not a copy
  // After the clean-up the next call queries again (and here fails, caching nothing).
  DatabaseHelper::clearDeviceListCache();
  EXPECT_THROW(awaitSync(helper_.getDeviceList()), DatabaseError);
  EXPECT_FALSE(DatabaseHelper::deviceListCache().has_value());
  DatabaseHelper::setShippedDatabasePath(root_.filePath("shipped/data.db"));
  // With the path restored, the list is queried anew and compares equal to the first one.
  EXPECT_EQ(awaitSync(helper_.getDeviceList()), first);
}

TEST_F(DatabaseHelperTest, ControllersAndPresets) {
  using Items = QList<PresetItem>;
  // The expected order follows the labels alphabetically, not the type numbers: type 2 "Line
  // pressure" comes before type 1 "Shift schedule".
  EXPECT_EQ(awaitSync(helper_.controllerListAsync(1)), (Items{{2, "Line pressure"}, {1, "Shift schedule"}}));
  EXPECT_EQ(awaitSync(helper_.controllerListAsync(2)), (Items{{3, "Torque converter"}}));
  // Device type 3 has no affiliation rows, which gives an empty list rather than an error.
  EXPECT_EQ(awaitSync(helper_.controllerListAsync(3)), Items{});  // no affiliations
  EXPECT_EQ(awaitSync(helper_.shiftersPresetsListAsync()), (Items{{41, "Gear lever"}, {42, "Paddles"}}));
  EXPECT_EQ(awaitSync(helper_.ecuPresetsListAsync()), (Items{{51, "Engine ECU"}}));
  EXPECT_EQ(awaitSync(helper_.transmissionsPresetsListAsync()), (Items{{71, "8-speed"}}));
  EXPECT_EQ(PresetItem({41, "Gear lever"}).toString(), "PresetItem(type=41,label=Gear lever)");

  // A catalogue type stored as a real is cut toward zero.
  ship("UPDATE controllers SET type = 12.75 WHERE type = 2;"
       "UPDATE controlerAfiliation SET controler = 12.75 WHERE controler = 2;");
  // Both tables are patched so the affiliation still points at the same controller; 12.75 comes
  // back as type 12, and the row keeps its place by label.
  EXPECT_EQ(awaitSync(helper_.controllerListAsync(1)), (Items{{12, "Line pressure"}, {1, "Shift schedule"}}));
}

TEST_F(DatabaseHelperTest, FaultTextsReadTheDeclaredColumnNames) {
  using Texts = QList<FaultText>;
  EXPECT_EQ(awaitSync(helper_.getComponentLabels()), (Texts{{1, "Solenoid A"}, {2, "Solenoid B"}}));
  EXPECT_EQ(awaitSync(helper_.getErrorList()), (Texts{{100, "Clutch slip"}, {101, "Line pressure low"}}));

  // Declared in lower case, the rows carry "id" and no "ID": a non-empty table fails.
  ship("DROP TABLE faults; CREATE TABLE faults (id INTEGER PRIMARY KEY, description TEXT);");
  // With no rows, the missing "ID" column is never looked up, so the query succeeds with an empty
  // list.
  EXPECT_EQ(awaitSync(helper_.getErrorList()), Texts{});
  ship("DROP TABLE faults; CREATE TABLE faults (id INTEGER PRIMARY KEY, description TEXT);"
       "INSERT INTO faults VALUES (100, 'Clutch slip');");
  try {
    // The same query now has a row to read and must throw DatabaseTypeError with the quoted column
    // name in its message.
    awaitSync(helper_.getErrorList());
    FAIL() << "no type error";
  } catch (const DatabaseTypeError& e) {
    EXPECT_TRUE(e.message().contains("\"ID\"")) << e.what();
  }
}

// Each case patches one value and expects the whole query to throw rather than return partial
// rows; the message must quote the named column.
TEST_F(DatabaseHelperTest, ValuesOfTheWrongTypeFailTheWholeQuery) {
  enum Query { devices, controllers, ecuPresets, components };
  struct Case {
    const char* name;
    const char* patch;
    Query query;
    // True when the patched value is text or a real where a decimal pin reference is needed, which
    // is expected to raise DatabaseFormatError instead of DatabaseTypeError.
    bool formatError;
    const char* column;
  };
  const Case cases[] = {
      {"pin reference not decimal", "UPDATE device_pinout SET pin = '7a' WHERE id = 5000", devices, true, "pinIndex"},
      {"pin reference real", "UPDATE device_pinout SET pin = 3.5 WHERE id = 5000", devices, true, "pinIndex"},
      {"position not a number", "UPDATE connectors_pins SET posX = 'left' WHERE id = 1000", devices, false, "posX"},
      {"height missing", "UPDATE connectors_pins SET sizeY = NULL WHERE id = 1002", devices, false, "sizeY"},
      {"channel not an integer", "UPDATE device_pinout SET analogInput = 2.5 WHERE id = 5000", devices, false,
       "analogInput"},
      {"special function not text", "UPDATE device_pinout SET specialFunction = x'01' WHERE id = 5002", devices,
       false, "specialFunction"},
      {"connector row missing", "UPDATE device_connectors SET connector = 99 WHERE id = 103", devices, false,
       "connectorId"},
      {"pin row missing", "UPDATE device_pinout SET pin = 9999 WHERE id = 5004", devices, false, "posX"},
      {"affiliation without controller", "INSERT INTO controlerAfiliation VALUES (1, 99)", controllers, false, "type"},
      {"controller label not text", "UPDATE controllers SET label = x'00' WHERE type = 1", controllers, false,
       "label"},
      {"preset label not text", "UPDATE presets SET label = x'4142' WHERE type = 51", ecuPresets, false, "label"},
      {"component label not text", "UPDATE faultComponentId SET label = x'41' WHERE id = 2", components, false,
       "label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ship() rebuilds from the fixture each time, so the patches never accumulate across cases.
    ship(c.patch);
    try {
      switch (c.query) {
        case devices: awaitSync(helper_.getDeviceList()); break;
        case controllers: awaitSync(helper_.controllerListAsync(1)); break;
        case ecuPresets: awaitSync(helper_.ecuPresetsListAsync()); break;
        case components: awaitSync(helper_.getComponentLabels()); break;
      }
      // Reached only if the query returned normally; an exception of any other type escapes the
      // loop and fails the test.
      ADD_FAILURE() << "no failure";
    } catch (const DatabaseFormatError& e) {
      EXPECT_TRUE(c.formatError) << e.what();
      EXPECT_TRUE(e.message().contains(QString("\"%1\"").arg(c.column))) << e.what();
    } catch (const DatabaseTypeError& e) {
      EXPECT_FALSE(c.formatError) << e.what();
      EXPECT_TRUE(e.message().contains(QString("\"%1\"").arg(c.column))) << e.what();
    }
    // ship() clears the cache, and a failing device query must not leave a partial list behind in
    // it.
    EXPECT_FALSE(DatabaseHelper::deviceListCache().has_value());
  }
}

TEST_F(DatabaseHelperTest, CopyIsPrivateReadOnlyAndAlwaysTheShippedFile) {
  // database() gives a shared handle to this process's copy, opening it on first use.
  const auto db = awaitSync(DatabaseHelper::database());
  EXPECT_EQ(db->path(), copyPath());
  EXPECT_EQ(read(copyPath()), read(root_.filePath("shipped/data.db")));
  // A second call returns the same handle for as long as the database stays open.
  EXPECT_EQ(awaitSync(DatabaseHelper::database()), db);  // held
  try {
    // The copy is opened read-only, so a write fails with a message containing "readonly".
    db->rawQuery("INSERT INTO faults VALUES (1, 'planted')");
    FAIL() << "written";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains("readonly")) << e.what();
  }

  // A copy found damaged or different (left over, or planted) is replaced by the shipped file.
  DatabaseHelper::closeDatabase();
  // Garbage at the copy path is overwritten when the database is next opened, so the query still
  // finds the two fault rows.
  write(copyPath(), "not a database at all");
  EXPECT_EQ(awaitSync(helper_.getErrorList()).size(), 2);
  DatabaseHelper::closeDatabase();
  // A valid database with no faults opens without error, so only a comparison with the shipped
  // file can reveal it; the count of 2 and the byte check show it was replaced.
  const QString other = test::buildFixtureDatabase(root_.filePath("other.db"), "DELETE FROM faults");
  write(copyPath(), read(other));
  EXPECT_EQ(awaitSync(helper_.getErrorList()).size(), 2);
  EXPECT_EQ(read(copyPath()), read(root_.filePath("shipped/data.db")));
}

TEST_F(DatabaseHelperTest, ClosingAndReopening) {
  const auto first = awaitSync(DatabaseHelper::database());
  DatabaseHelper::closeDatabase();
  // Closing invalidates handles already given out: using one throws DatabaseError rather than
  // reopening.
  EXPECT_FALSE(first->isOpen());
  EXPECT_THROW(first->rawQuery("SELECT 1"), DatabaseError);
  EXPECT_TRUE(QFile::exists(copyPath()));  // the copy stays
  const auto second = awaitSync(DatabaseHelper::database());
  // Reopening gives a new handle; the closed one is not revived.
  EXPECT_NE(second, first);
  EXPECT_EQ(awaitSync(helper_.getComponentLabels()).size(), 2);
  DatabaseHelper::closeDatabase();
  DatabaseHelper::closeDatabase();  // closing twice is harmless
}

// Hiding the window closes the database and drops the device types; nothing is lost, the
// next query opens the database again and reads the device types anew.
TEST_F(DatabaseHelperTest, HiddenWindowClosesTheDatabaseUntilTheNextQuery) {
  const auto first = awaitSync(DatabaseHelper::database());
  const auto types = awaitSync(helper_.getDeviceList());
  ASSERT_TRUE(DatabaseHelper::deviceListCache().has_value());
  // The lifecycle hook does both the close and the cache clear that other tests do by hand.
  AppLifecycleObserver::onHiddenOrPaused();
  EXPECT_FALSE(first->isOpen());
  EXPECT_FALSE(DatabaseHelper::deviceListCache().has_value());
  // Equal contents, read again from the reopened database.
  EXPECT_EQ(awaitSync(helper_.getDeviceList()), types);
  EXPECT_TRUE(awaitSync(DatabaseHelper::database())->isOpen());
  AppLifecycleObserver::onHiddenOrPaused();  // again, with nothing cached: harmless
}

TEST_F(DatabaseHelperTest, FailedOpeningHoldsNothingAndIsRetried) {
  DatabaseHelper::setShippedDatabasePath(root_.filePath("missing.db"));
  // A missing shipped file fails the opening; nothing is held, so the next call tries again.
  EXPECT_THROW(awaitSync(DatabaseHelper::database()), DatabaseError);
  // 4096 identical bytes form no valid SQLite header, and SQLite reports such a file as "not a
  // database".
  write(root_.filePath("garbage.db"), QByteArray(4096, 'x'));
  DatabaseHelper::setShippedDatabasePath(root_.filePath("garbage.db"));
  try {
    awaitSync(helper_.getErrorList());
    FAIL() << "opened";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains("not a database")) << e.what();
  }
  // The instance folder cannot be made private: a storage failure.
  DatabaseHelper::setShippedDatabasePath(root_.filePath("shipped/data.db"));
  // Removes the copy's folder and then the per-process folder above it, and puts a plain file
  // where that folder should be, so the folder cannot be created.
  QDir(QFileInfo(copyPath()).path()).removeRecursively();
  QDir(root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId())).removeRecursively();
  write(root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId()), "file");
  EXPECT_THROW(awaitSync(DatabaseHelper::database()), StorageError);
  // With the blocking file gone the next query succeeds, which shows the failed attempt held
  // nothing.
  QFile::remove(root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId()));
  EXPECT_EQ(awaitSync(helper_.getErrorList()).size(), 2);
}

TEST_F(DatabaseHelperTest, ShippedDatabaseOpensAndReads) {
  DatabaseHelper::setShippedDatabasePath({});  // the packaged asset of the build tree
  const auto db = awaitSync(DatabaseHelper::database());
  // With the path cleared, the copy must match the data.db packaged into the build tree.
  EXPECT_EQ(read(db->path()), read(QString(OSKRO_BINARY_DIR) + "/assets/config-oskro-jsons/data.db"));
  // Whatever the shipped catalogue holds must read without a type error.
  EXPECT_NO_THROW(awaitSync(helper_.getDeviceList()));
  EXPECT_NO_THROW(awaitSync(helper_.controllerListAsync(1)));
  EXPECT_NO_THROW(awaitSync(helper_.shiftersPresetsListAsync()));
  EXPECT_NO_THROW(awaitSync(helper_.ecuPresetsListAsync()));
  EXPECT_NO_THROW(awaitSync(helper_.transmissionsPresetsListAsync()));
  EXPECT_NO_THROW(awaitSync(helper_.getComponentLabels()));
  EXPECT_NO_THROW(awaitSync(helper_.getErrorList()));
}

// Run by SecondProcessWorksOnItsOwnCopy in a child process; skipped otherwise.
TEST_F(DatabaseHelperTest, ChildProcessOpensItsCopy) {
  // The parent sets these variables; when they are absent this is an ordinary run and the test
  // skips.
  const QString shipped = qEnvironmentVariable("OSKRO_TEST_CHILD_SHIPPED");
  if (shipped.isEmpty()) GTEST_SKIP() << "only run as a child process";
  // Uses the parent's root, so both processes share one temp folder and differ only in their
  // per-process folders.
  platform::setStandardFolders(
      std::make_shared<platform::RootedStandardFolders>(qEnvironmentVariable("OSKRO_TEST_CHILD_ROOT")));
  DatabaseHelper::setShippedDatabasePath(shipped);
  const auto db = awaitSync(DatabaseHelper::database());
  ASSERT_EQ(awaitSync(helper_.getErrorList()).size(), 2);
  // Prints the copy's path on stdout, where the parent looks for the COPY= line.
  std::printf("COPY=%s\n", qPrintable(db->path()));
}

TEST_F(DatabaseHelperTest, SecondProcessWorksOnItsOwnCopy) {
  // The parent opens its own copy first, so both copies exist at the same time.
  const auto mine = awaitSync(DatabaseHelper::database());
  QProcess child;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("OSKRO_TEST_CHILD_SHIPPED", root_.filePath("shipped/data.db"));
  env.insert("OSKRO_TEST_CHILD_ROOT", root_.path());
  child.setProcessEnvironment(env);
  // Runs this same test binary, filtered down to the child test.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=DatabaseHelperTest.ChildProcessOpensItsCopy"});
  // Gives the child up to 60 seconds before failing.
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
  ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
  // Keeps the lines containing COPY=; exactly one is expected, since gtest's own output shares
  // stdout.
  const auto line = out.split('\n').filter("COPY=");
  ASSERT_EQ(line.size(), 1) << out.toStdString();
  // mid(5) drops the five characters of "COPY=".
  const QString theirs = line[0].mid(5).trimmed();
  EXPECT_NE(theirs, mine->path());
  // section('/', 0, -3) drops the last two parts of the copy's folder: for .../temp/<instance
  // folder>/sqlite it leaves .../temp, so both copies lie under one temp folder but in different
  // instance folders.
  EXPECT_EQ(QFileInfo(theirs).path().section('/', 0, -3), QFileInfo(mine->path()).path().section('/', 0, -3));
  // The child's work on its own copy leaves the parent's open database usable.
  EXPECT_EQ(awaitSync(helper_.getErrorList()).size(), 2);  // ours still works
}
