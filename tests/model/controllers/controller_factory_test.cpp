/*
 * Tests ControllerFactory against a reference database built inside a temporary root folder. The
 * fixture points the standard folders at that root, builds the shipped database (optionally
 * altered by an SQL patch) and restores the global folder and database settings afterwards. The
 * factory works on the fixture's own map list, auto-connect and device model, so tests inspect map
 * tables and devices directly. The cases cover creating every catalogued type and round-tripping
 * it through encoded bytes, map id numbering, creation by label, duplicate catalogue rows, failure
 * reporting and restoring a stored controller.
 */
#include "model/controllers/controller_factory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "model/controllers/controller_error.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/splitter_output.h"
#include "support/reference_db.h"
#include "support/task_result.h"
#include "oskro_test_paths.h"

namespace oskro {
namespace {

using test::runTask;

// The reference database built from the repository's own schema and seed, with an
// optional patch that plants the rows a test needs.
class ControllerFactoryTest : public ::testing::Test {
 protected:
  // The folders must point at the temporary root before ship() runs, so the database is built and
  // later resolved inside that root.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    ship();
  }
  // Closes the database and clears the global path and folders, so no later test sees this test's
  // database or root.
  void TearDown() override {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  // The open database is closed before its file is removed and rebuilt, so the next
  // DatabaseHelper::database() call opens the new, possibly patched copy.
  void ship(const QString& patch = {}) {
    DatabaseHelper::closeDatabase();
    QDir().mkpath(root_.filePath("shipped"));
    const QString path = root_.filePath("shipped/data.db");
    QFile::remove(path);
    ASSERT_TRUE(test::buildShippedDatabase(path, patch));
    DatabaseHelper::setShippedDatabasePath(path);
  }
  // Rows are ordered by type, so the round-trip test visits the types in a fixed order.
  QList<SqlRow> catalogue() {
    auto db = runTask(DatabaseHelper::database());
    EXPECT_TRUE(db.ok()) << db.error.value_or("");
    return (*db.value)->rawQuery(QStringLiteral("SELECT type, label, file FROM controllers ORDER BY type"));
  }

  QTemporaryDir root_;
  IODeviceModel model_;
  CanbusPresetAutoConnect autoConnect_;
  MapListModel maps_;
  // Members are built in declaration order and destroyed in reverse, so maps_, autoConnect_ and
  // model_ exist before factory_ takes references to them and outlive it.
  ControllerFactory factory_{maps_, autoConnect_, model_};
};

// Counts the node itself plus all descendants; a lone root gives 1, so a result above 1 means the
// tree has at least one parameter below the root.
int countNodes(ControllerParameters& node) {
  int n = 1;
  for (const auto& child : node.children()) n += countNodes(*child);
  return n;
}

TEST_F(ControllerFactoryTest, EveryShippedDescriptionLoadsAndSurvivesAStoredRoundTrip) {
  const QList<SqlRow> rows = catalogue();
  ASSERT_FALSE(rows.isEmpty());
  // Every shipped description file is listed in the catalogue.
  QStringList listed;
  for (const SqlRow& row : rows) listed << row.text("file");
  const QDir dir(QStringLiteral(OSKRO_SOURCE_ASSETS_DIR "/config-oskro-jsons/controllers"));
  // Only checks that each description file on disk is listed; catalogue rows whose files are
  // absent are not caught here.
  for (const QString& file : dir.entryList({"*.json"}, QDir::Files))
    EXPECT_TRUE(listed.contains("data/controllers/" + file)) << file.toStdString();

  for (const SqlRow& row : rows) {
    const int type = static_cast<int>(row.integer("type"));
    SCOPED_TRACE(row.text("label").toStdString());
    // Both are emptied so each type starts with no maps and no controllers, which is what the size
    // and table checks below rely on.
    maps_.clear();
    factory_.clear();
    // The call returns the factory's whole controller list, so a size of 1 also proves that
    // clear() left nothing behind.
    auto created = runTask(factory_.createControllerByType(type));
    ASSERT_TRUE(created.ok()) << created.error.value_or("");
    ASSERT_EQ(created.value->size(), 1u);
    JsonController& controller = *created.value->front();
    EXPECT_EQ(controller.type(), type);
    EXPECT_TRUE(controller.createdNew());
    EXPECT_NE(controller.name(), QStringLiteral("INVALID"));
    EXPECT_GT(countNodes(*controller.parameters()), 1);
    EXPECT_FALSE(maps_.tables().empty());
    EXPECT_FALSE(controller.descriptor().fields.empty());
    for (MapDataTableModel* table : maps_.tables()) {
      EXPECT_FALSE(table->mapName().isEmpty());
      EXPECT_NO_THROW(table->serialize()) << table->mapName().toStdString();
    }

    // Fill every parameter with a value of its kind, write, re-create from the bytes
    // and write again: the same bytes.
    auto* input = model_.addDevice(std::make_unique<DigitalInput>());
    // Both id and newId are set, so device parameters filled below point at devices with known
    // numbers.
    input->newId = input->id = 21;
    auto* output = model_.addDevice(std::make_unique<DigitalOutput>());
    output->newId = output->id = 22;
    qint64 n = 0;
    // n counts visited nodes in preorder, so values differ from node to node; for example, the
    // third node gets 1 if it is an integer, 0.75 if real and false if a flag, and a splitter
    // output gets newId 43.
    std::function<void(ControllerParameters&)> fill = [&](ControllerParameters& node) {
      ++n;
      switch (node.parameterType()) {
        case ParameterKind::integer: node.setValue(n % 2); break;
        case ParameterKind::real: node.setValue(static_cast<double>(n) / 4); break;
        case ParameterKind::flag: node.setValue(n % 2 == 0); break;
        case ParameterKind::inputDevice: node.setValue(DeviceRef(input)); break;
        case ParameterKind::outputDevice: node.setValue(DeviceRef(output)); break;
        case ParameterKind::splitterOutput: node.splitterValue()->newId = 40 + n; break;
        default: break;
      }
      for (const auto& child : node.children()) fill(*child);
    };
    fill(*controller.parameters());
    qint64 id = 11;
    // Map ids are numbered from 11 in table order, so the reloaded tables can be compared against
    // them in the same order.
    for (MapDataTableModel* table : maps_.tables()) table->setMapId(id++);
    const QByteArray bytes =
        controller.encodeConfigToProto(controller.parameters(), controller.mapItemsDescription(), controller.descriptor());
    EXPECT_FALSE(bytes.isEmpty());

    MapListModel reloadedMaps;
    // A second factory with its own map list but the same device model, so device references
    // decoded from the bytes can find the devices created above.
    ControllerFactory reloaded(reloadedMaps, autoConnect_, model_);
    auto recreated = runTask(reloaded.createControllerWithType(0, type, bytes));
    ASSERT_TRUE(recreated.ok()) << recreated.error.value_or("");
    ASSERT_EQ(reloaded.controllers().size(), 1u);
    JsonController& again = *reloaded.controllers().front();
    EXPECT_FALSE(again.createdNew());
    // Decoding and re-encoding must give back exactly the same bytes, not only an equivalent
    // configuration.
    EXPECT_EQ(again.encodeConfigToProto(again.parameters(), again.mapItemsDescription(), again.descriptor()), bytes);
    std::vector<qint64> ids;
    for (MapDataTableModel* table : reloadedMaps.tables()) ids.push_back(table->getMapId());
    std::vector<qint64> expected;
    for (MapDataTableModel* table : maps_.tables()) expected.push_back(table->getMapId());
    // The restored tables must carry the same map ids, in the same order, as the tables that were
    // encoded.
    EXPECT_EQ(ids, expected);
  }
}

// Two controllers of type 2 are created; each numbers its own map items from zero instead of
// carrying on from the first.
TEST_F(ControllerFactoryTest, NewControllersOfATypeNumberTheirMapsFromZero) {
  QSignalSpy changed(&maps_, &MapListModel::changed);
  auto first = runTask(factory_.createControllerByType(2));
  ASSERT_TRUE(first.ok()) << first.error.value_or("");
  auto second = runTask(factory_.createControllerByType(2));
  ASSERT_TRUE(second.ok());
  ASSERT_EQ(second.value->size(), 2u);  // the whole list
  // The map list signals once per created controller; clear() below adds one more, making 3.
  EXPECT_EQ(changed.count(), 2);
  for (const auto& controller : factory_.controllers()) {
    MapItemData* root = controller->mapItemsDescription();
    // Only the children of the root are numbered, so the root keeps an empty id.
    EXPECT_TRUE(root->mapId().isEmpty());
    // The gateway: one category holding two maps; categories use up a number.
    auto* category = root->children()[0].get();
    EXPECT_EQ(category->mapId(), QStringLiteral("0"));
    EXPECT_EQ(category->children()[0]->mapId(), QStringLiteral("1"));
    EXPECT_EQ(category->children()[0]->mapModel()->getMapId(), 1);
    EXPECT_EQ(category->children()[1]->mapModel()->getMapId(), 2);
  }
  EXPECT_EQ(factory_.controllerList().size(), 2u);
  EXPECT_EQ(maps_.containers().size(), 2u);

  // Clearing the factory also removes every map container from the shared map list.
  factory_.clear();
  EXPECT_TRUE(factory_.controllers().empty());
  EXPECT_TRUE(maps_.containers().empty());
  EXPECT_EQ(changed.count(), 3);
}

// Numbering starts at 5 and walks depth-first: A gets 5, its child B 6, B's child C 7, then D 8,
// and the returned next free number is 9. Category items get a string id, items with a map model
// get the number on the model.
TEST_F(ControllerFactoryTest, AssignMapIdsNumbersDepthFirst) {
  MapItemData root(nullptr, QStringLiteral("R"), QString());
  auto* a = root.appendChild(std::make_unique<MapItemData>(nullptr, "A", "a", std::make_unique<MapDataTableModel>(), 1));
  auto* b = a->appendChild(std::make_unique<MapItemData>(nullptr, "B", "b"));
  auto* c = b->appendChild(std::make_unique<MapItemData>(nullptr, "C", "c", std::make_unique<MapDataTableModel>(), 2));
  auto* d = root.appendChild(std::make_unique<MapItemData>(nullptr, "D", "d", std::make_unique<MapDataTableModel>(), 3));
  QSignalSpy changed(c->mapModel(), &MapDataTableModel::changed);
  qint64 next = 5;
  for (const auto& child : root.children()) next = ControllerFactory::assignMapIds(*child, next);
  EXPECT_EQ(next, 9);
  EXPECT_EQ(a->mapId(), "5");
  EXPECT_EQ(b->mapId(), "6");
  EXPECT_EQ(c->mapModel()->getMapId(), 7);
  EXPECT_EQ(d->mapModel()->getMapId(), 8);
  // C's model signals once, when its map id is set.
  EXPECT_EQ(changed.count(), 1);
}

// Creation by label leaves map items with the ids from the description: the category has none, the
// map keeps its named id and its model has no numeric id.
TEST_F(ControllerFactoryTest, NewControllersOfALabelKeepTheirMapsUnnumbered) {
  auto created = runTask(factory_.createController(QStringLiteral("Transmission gateway")));
  ASSERT_TRUE(created.ok()) << created.error.value_or("");
  ASSERT_EQ(factory_.controllers().size(), 1u);
  auto* category = factory_.controllers()[0]->mapItemsDescription()->children()[0].get();
  EXPECT_TRUE(category->mapId().isEmpty());
  EXPECT_EQ(category->children()[0]->mapId(), QStringLiteral("mapDownshiftLimit"));
  EXPECT_EQ(category->children()[0]->mapModel()->mapId(), std::nullopt);

  auto none = runTask(factory_.createController(QStringLiteral("No such controller")));
  // An unknown label is not an error: the call succeeds and adds nothing.
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(factory_.controllers().size(), 1u);
}

// The patch rebuilds the controllers table without a uniqueness rule on type, adds a second row
// for type 2 and gives type 1 the same label. By type, one controller is made for type 2 despite
// its two rows; by label, one controller per matching type, in type order 1 then 2; from bytes,
// again one.
TEST_F(ControllerFactoryTest, DuplicateCatalogueRowsMakeOneControllerPerType) {
  // A catalogue without the uniqueness of type, listing type 2 twice and sharing its
  // label with type 1.
  ship(QStringLiteral("ALTER TABLE controllers RENAME TO controllers_old;"
                      "CREATE TABLE controllers (type INTEGER NOT NULL, label TEXT NOT NULL, file TEXT);"
                      "INSERT INTO controllers SELECT type, label, file FROM controllers_old;"
                      "INSERT INTO controllers VALUES (2, 'Transmission gateway', "
                      "'data/controllers/iocan_transmission_gateway.json');"
                      "UPDATE controllers SET label = 'Transmission gateway' WHERE type = 1;"));
  ASSERT_TRUE(runTask(factory_.createControllerByType(2)).ok());
  EXPECT_EQ(factory_.controllers().size(), 1u);
  factory_.clear();
  ASSERT_TRUE(runTask(factory_.createController(QStringLiteral("Transmission gateway"))).ok());
  ASSERT_EQ(factory_.controllers().size(), 2u);
  EXPECT_EQ(factory_.controllers()[0]->type(), 1);
  EXPECT_EQ(factory_.controllers()[1]->type(), 2);
  factory_.clear();
  ASSERT_TRUE(runTask(factory_.createControllerWithType(0, 2, QByteArray())).ok());
  EXPECT_EQ(factory_.controllers().size(), 1u);
}

// Each failing call reports an error and leaves the controller list, and for bad bytes the map
// list too, empty.
TEST_F(ControllerFactoryTest, FailuresAddNothingAndSayWhy) {
  auto unknown = runTask(factory_.createControllerWithType(3, 42, QByteArray()));
  EXPECT_EQ(unknown.error, "Controller [42] doesn't exists");
  EXPECT_TRUE(factory_.controllers().empty());

  // Bytes the codec cannot read: the controller is not added.
  auto garbage = runTask(factory_.createControllerWithType(0, 2, QByteArray::fromHex("0b")));
  EXPECT_FALSE(garbage.ok());
  EXPECT_TRUE(garbage.error.has_value());
  EXPECT_TRUE(factory_.controllers().empty());
  EXPECT_TRUE(maps_.containers().empty());

  // Type 1 now points at a relative path that climbs out of the assets folder and type 2 at a file
  // that does not exist; each is reported with its own message.
  ship(QStringLiteral("UPDATE controllers SET file = 'data/../../../../etc/passwd' WHERE type = 1;"
                      "UPDATE controllers SET file = 'data/controllers/missing.json' WHERE type = 2;"));
  auto outside = runTask(factory_.createControllerByType(1));
  ASSERT_TRUE(outside.error.has_value());
  EXPECT_NE(outside.error->find("outside the assets folder"), std::string::npos) << *outside.error;
  auto missing = runTask(factory_.createControllerWithType(0, 2, QByteArray()));
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_NE(missing.error->find("Cannot read the controller description"), std::string::npos) << *missing.error;
  EXPECT_TRUE(factory_.controllers().empty());
}

TEST_F(ControllerFactoryTest, AStoredControllerComesBackWithItsDevicesAndMapIds) {
  auto* input = model_.addDevice(std::make_unique<DigitalInput>());
  // Only id is set here, yet the restored parameter still points at this input.
  input->id = 3;
  // The gateway: "Engine RPM" (field 1) = input 3, map ids 11 and 12 (fields 100, 101).
  const QByteArray bytes = QByteArray::fromHex("0803" "a0060b" "a8060c");
  ASSERT_TRUE(runTask(factory_.createControllerWithType(7, 2, bytes)).ok());
  ASSERT_EQ(factory_.controllers().size(), 1u);
  JsonController& c = *factory_.controllers()[0];
  EXPECT_FALSE(c.createdNew());
  // The first leaf under the first category and group of the parameter tree holds the device
  // decoded from the bytes.
  EXPECT_EQ(c.parameters()->children()[0]->children()[0]->children()[0]->deviceValue(), input);
  const auto tables = maps_.tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->getMapId(), 11);
  EXPECT_EQ(tables[1]->getMapId(), 12);
}

}  // namespace
}  // namespace oskro
