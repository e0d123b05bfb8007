/*
 * Exercises the transmission configuration holder from several sides: its state value type, and
 * its static helpers that read CAN names, create CAN networks and walk controller parameter trees.
 * It also covers the asynchronous operations that init from the current configuration, edit the
 * form, ensure presets and devices, validate, and run the configure flow. The fixture roots the
 * standard folders in a temporary directory and builds a shipped reference database there. It then
 * creates the holder following a real ConfigurationCubit and records every state it publishes.
 * Tasks are driven to completion with runTask, and the loading flag is polled with waitUntil under
 * a 0.01 timing scale. TearDown drops the holder before closing the database and clearing the
 * shared DatabaseHelper statics, so no test sees another's database, cache or folders.
 */
#include "features/configuration/domain/transmission_config_cubit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_pin_rows.h"
#include "features/configuration/domain/transmission_config_support.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/system_input.h"
#include "support/reference_db.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::runTask;
using transmission_support::devicesOf;
using transmission_support::networkOf;
using test::waitUntil;

// Reduces preset items to their types so lists compare in order. For example {-1, 70, 71}, where
// -1 is the leading "Not Assigned" entry.
QList<qint64> types(const QList<PresetItem>& items) {
  QList<qint64> out;
  for (const auto& i : items) out << i.type;
  return out;
}

// Returns the keys in the map's own order, which the editing test checks as insertion order.
std::vector<int> keys(const PinBindings& map) { return map.keys(); }

// Returns null when the configuration holds no preset of that type, which the removal tests
// compare against.
CanbusPresetJson* presetOfType(const ConfigDeserialize& config, qint64 type) {
  return transmission_support::firstPresetOfType(config, type);
}

// The leaf of a controller keyed "(group) - name".
ControllerParameters* leaf(const ConfigDeserialize& config, const QString& key) {
  // Searches every controller's filtered leaves and returns the first whose key matches, or null.
  // Callers assert on the result before using it.
  for (const auto& c : config.controllerFactory().controllers())
    for (ControllerParameters* l :
         TransmissionConfigCubit::getLeafParametersFromRoots(TransmissionConfigCubit::childrenOf(c->parameters())))
      if (TransmissionConfigCubit::paramKey(*l) == key) return l;
  return nullptr;
}

// The holder on a reference database built from the repository's schema and shipped seed,
// following a real ConfigurationCubit, in a private folder tree.
class TransmissionConfigCubitTest : public ::testing::Test {
 protected:
  // Folders are rooted before ship() writes under root_, and the shipped path is set before the
  // holder exists. The connection appends each published state to states_ so tests can count
  // publications.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    ship();
    holder_ = std::make_unique<TransmissionConfigCubit>(configuration_, DatabaseHelper());
    QObject::connect(holder_.get(), &TransmissionConfigCubit::stateChanged,
                     [this](const TransmissionConfigState& s) { states_.push_back(s); });
  }
  // The holder goes first because it follows configuration_ and uses the database. Then every
  // static DatabaseHelper setting and the folder override are reset for the next test.
  void TearDown() override {
    holder_.reset();
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  // The open database and the cached device list would still belong to the previous file, so both
  // are dropped before the file is removed and rebuilt with the optional patch.
  void ship(const QString& patch = {}) {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
    QDir().mkpath(root_.filePath("shipped"));
    const QString path = root_.filePath("shipped/data.db");
    QFile::remove(path);
    ASSERT_TRUE(test::buildShippedDatabase(path, patch));
    DatabaseHelper::setShippedDatabasePath(path);
  }
  // A failed device-list query yields an empty list. An unknown name records a non-fatal failure
  // and returns a default type, so the test goes on with the fallback.
  ConfigDeviceType typeNamed(const QString& name) {
    auto list = runTask(DatabaseHelper().getDeviceList());
    for (const auto& t : list.value.value_or(QList<ConfigDeviceType>{}))
      if (t.deviceName == name) return t;
    ADD_FAILURE() << "no device type " << name.toStdString();
    return {};
  }
  const TransmissionConfigState& state() const { return holder_->state(); }
  // False if loading never clears before waitUntil gives up.
  bool settle() {
    return waitUntil([&] { return !state().loading; });
  }
  // A new configuration of the type, loaded and followed by the holder.
  std::shared_ptr<ConfigDeserialize> loadNew(const QString& typeName) { return loadNew(typeNamed(typeName)); }
  // Creating the configuration makes the holder re-init. settle() waits for that, and clearing
  // states_ leaves only the test's own publications to count.
  std::shared_ptr<ConfigDeserialize> loadNew(const ConfigDeviceType& type) {
    EXPECT_TRUE(runTask(configuration_.createNewConfiguration(type)).ok());
    EXPECT_TRUE(settle());
    states_.clear();
    return ConfigurationStateX::config(configuration_.state());
  }
  // Fails with the task's error text, or "not finished" when the task produced no result.
  template <class T>
  void run(QCoro::Task<T> task) {
    auto result = runTask(std::move(task));
    ASSERT_TRUE(result.ok()) << result.error.value_or("not finished");
  }
  // After the flow the holder re-inits on the new configuration, so settle() waits for that before
  // returning it. The result is null on failure.
  std::shared_ptr<ConfigDeserialize> configure() {
    auto result = runTask(holder_->runConfigureFlow());
    EXPECT_TRUE(result.ok()) << result.error.value_or("not finished");
    EXPECT_TRUE(settle());
    return result.value.value_or(nullptr);
  }

  QTemporaryDir root_;
  // Declared before configuration_ and holder_, so the faster timing is in force while they are
  // built and lasts until they are destroyed. root_ comes first so the folder tree outlives
  // everything that uses it.
  timing::ScaleGuard fast_{0.01};
  ConfigurationCubit configuration_;
  std::unique_ptr<TransmissionConfigCubit> holder_;
  std::vector<TransmissionConfigState> states_;
};

// ---- state -------------------------------------------------------------------------------

TEST(TransmissionConfigStateTest, InitialValuesTextFormEqualityAndCopy) {
  // A default state is loading, with every protocol -1, every bus "CAN 1", Comfort mode, wheel
  // size 1800 and diff ratio 3.5.
  const TransmissionConfigState initial;
  EXPECT_EQ(initial.toString(),
            "TransmissionConfigState(loading: true, isConfiguring: false, transmissionProtocol: -1, "
            "transmissionCan: CAN 1, transmissionProtocols: [], ecuProtocol: -1, ecuCan: CAN 1, shifterProtocol: -1, "
            "shifterCan: CAN 1, driveMode: Comfort, wheelSize: 1800.0, diffRatio: 3.5, selectedTabIndex: 0, "
            "transmissions: [], ecus: [], shifters: [], controllers: [], analogInputBindings: {}, "
            "digitalInputBindings: {}, digitalOutputBindings: {})");

  // A null controller lets parameters exist standalone for building bindings.
  JsonController* none = nullptr;
  ControllerParameters a(none, "A"), b(none, "B");
  // copyWith edits a copy through the lambda. x and y insert the same two bindings in opposite
  // order and must still compare equal.
  TransmissionConfigState x = initial.copyWith([&](auto& s) {
    s.wheelSize = 600;
    s.analogInputBindings.insertOrAssign(1, ParameterBinding(&a));
    s.analogInputBindings.insertOrAssign(2, ParameterBinding(&b));
  });
  TransmissionConfigState y = initial.copyWith([&](auto& s) {
    s.wheelSize = 600;
    s.analogInputBindings.insertOrAssign(2, ParameterBinding(&b));
    s.analogInputBindings.insertOrAssign(1, ParameterBinding(&a));
  });
  EXPECT_EQ(initial.wheelSize, 1800.0) << "a copy leaves the original alone";
  EXPECT_EQ(x, y) << "maps compare by key whatever their order";
  // Rebinding key 1 to another parameter makes the states differ, so equality looks at each
  // binding's node.
  y.analogInputBindings.insertOrAssign(1, ParameterBinding(&b));
  EXPECT_NE(x, y);
  TransmissionConfigState z = x.copyWith([](auto& s) { s.transmissionProtocols = {3, 1}; });
  EXPECT_NE(x, z) << "lists compare in order";
  EXPECT_NE(z, z.copyWith([](auto& s) { s.transmissionProtocols = {1, 3}; }));
}

// The binding keeps the parameter's key text after the parameter is destroyed, while node() stops
// returning it. This is how a binding can be matched to a parameter of the same key elsewhere.
TEST(TransmissionConfigStateTest, BindingOutlivesItsParameterByName) {
  JsonController* none = nullptr;
  auto group = std::make_unique<ControllerParameters>(none, "Speed calculation");
  ControllerParameters* wheel = group->addChild("Wheel diameter");
  const ParameterBinding binding(wheel);
  EXPECT_EQ(binding.node(), wheel);
  EXPECT_EQ(binding.key(), "(Speed calculation) - Wheel diameter");
  group.reset();
  EXPECT_EQ(binding.node(), nullptr) << "a destroyed parameter is not handed out";
  EXPECT_EQ(binding.key(), "(Speed calculation) - Wheel diameter");
}

// ---- helpers -------------------------------------------------------------------------------

TEST(TransmissionConfigHelpersTest, ParseCanIndex) {
  // Only an exact-case "CAN" prefix followed by digits gives that number, and surrounding or inner
  // spaces are ignored. Anything else, including lower-case "can 2" and the empty string, gives 1.
  const std::vector<std::pair<QString, int>> cases{
      {"CAN 2", 2}, {"CAN 3", 3}, {"CAN", 1}, {"Chassis", 1}, {"can 2", 1}, {" CAN  7 ", 7}, {"", 1}};
  for (const auto& [name, index] : cases)
    EXPECT_EQ(TransmissionConfigCubit::parseCanIndex(name), index) << name.toStdString();
}

TEST(TransmissionConfigHelpersTest, NormalizeCanItemName) {
  std::vector<std::unique_ptr<CanbusNetwork>> owned;
  std::vector<CanbusNetwork*> networks;
  // owned keeps the networks alive while networks hands out raw pointers, as the helper takes
  // them. Pins 1 and 2 give their default names.
  for (int id : {1, 2}) {
    owned.push_back(std::make_unique<CanbusNetwork>());
    owned.back()->setPin(id);
    networks.push_back(owned.back().get());
  }
  // Matching ignores case and the space before the digit, and returns the network's own spelling.
  // Names matching no network, including blank ones, fall back to "CAN 1".
  const std::vector<std::pair<QString, QString>> cases{
      {"CAN 2", "CAN 2"}, {"  can 1 ", "CAN 1"}, {"CAN1", "CAN 1"}, {"can2", "CAN 2"},
      {"Chassis", "CAN 1"}, {"", "CAN 1"},        {"   ", "CAN 1"}};
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(TransmissionConfigCubit::normalizeCanItemName(name, networks), expected) << name.toStdString();
  EXPECT_EQ(TransmissionConfigCubit::normalizeCanItemName(" x ", {}), " x ") << "no networks: unchanged";
  owned[1]->setItemName("Chassis bus");
  // A renamed network is matched case-insensitively by its item name and returned in its own
  // spelling.
  EXPECT_EQ(TransmissionConfigCubit::normalizeCanItemName("chassis BUS", networks), "Chassis bus");
}

// ---- init ------------------------------------------------------------------------------------

TEST_F(TransmissionConfigCubitTest, InitOnTheFallbackConfiguration) {
  // The holder starts loading before init. The fallback configuration's device type yields these
  // preset lists but no selectable controller.
  EXPECT_TRUE(state().loading);
  run(holder_->init());
  EXPECT_FALSE(state().loading);
  EXPECT_EQ(types(state().transmissions), (QList<qint64>{-1, 70, 71}));
  EXPECT_EQ(state().transmissions.first().label, "Not Assigned");
  EXPECT_EQ(types(state().ecus), (QList<qint64>{-1, 50, 51}));
  EXPECT_EQ(types(state().shifters), (QList<qint64>{-1, 40, 41}));
  EXPECT_TRUE(state().controllers.isEmpty()) << "device type 1 only allows the ZOZ controller, filtered out";
  EXPECT_EQ(state().ecuCan, "CAN 1");
  EXPECT_EQ(state().transmissionCan, "CAN 1");
  EXPECT_TRUE(state().analogInputBindings.isEmpty());
}

TEST_F(TransmissionConfigCubitTest, InitPerShippedDeviceType) {
  struct Case {
    QString type;
    QList<qint64> transmissions;
    QList<qint64> controllers;
    std::vector<qint64> canIds;
  };
  // ZOZ offers only transmission 1 and no controller choice, with CAN pins 1 and 2. IO CAN offers
  // transmission presets 70 and 71 and controller 2, with CAN pins 1 to 3.
  const std::vector<Case> cases{{"ZOZ", {-1, 1}, {}, {1, 2}}, {"IO CAN", {-1, 70, 71}, {2}, {1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.toStdString());
    auto cfg = loadNew(c.type);
    EXPECT_EQ(types(state().transmissions), c.transmissions);
    EXPECT_EQ(types(state().controllers), c.controllers);
    std::vector<qint64> ids;
    for (CanbusNetwork* n : devicesOf<CanbusNetwork>(*cfg)) ids.push_back(n->getPin());
    EXPECT_EQ(ids, c.canIds) << "init adds the networks of the type's CAN pins, ascending";
  }
}

TEST_F(TransmissionConfigCubitTest, EnsureCanNetworksKeepsExistingAndAddsMissing) {
  // Bus numbers given out of order on the pins: 2 before 1.
  ConfigDeviceType type;
  type.deviceId = 2;
  type.pattern = "DUV.*";
  ConnectorPin high, low, plain;
  high.ioTypes = {{PinIoType::canHigh, 2}};
  low.ioTypes = {{PinIoType::canLow, 1}};
  plain.ioTypes = {{PinIoType::analogInput, 9}};
  type.connectors = {ConnectorInfo{"x.svg", {high, plain, low}}};
  auto cfg = ConfigDeserialize::createNew(type);
  auto existing = std::make_unique<CanbusNetwork>();
  existing->setPin(2);
  existing->setItemName("Chassis");
  CanbusNetwork* chassis = cfg->ioDeviceModel().addDevice(std::move(existing));

  // Bus 1 is created and the existing "Chassis" network on bus 2 is reused. The result is ordered
  // by bus number, not by pin order on the connector.
  const auto networks = TransmissionConfigCubit::ensureCanNetworks(*cfg);
  ASSERT_EQ(networks.size(), 2u);
  EXPECT_EQ(networks[0]->getPin(), 1);
  EXPECT_EQ(networks[1], chassis);
  EXPECT_EQ(TransmissionConfigCubit::ensureCanNetworks(*cfg).size(), 2u);
  EXPECT_EQ(devicesOf<CanbusNetwork>(*cfg).size(), 2u) << "a second call adds nothing";

  // A type without connectors yields no networks and adds no devices.
  auto bare = ConfigDeserialize::createNew(ConfigDeviceType{});
  EXPECT_TRUE(TransmissionConfigCubit::ensureCanNetworks(*bare).empty());
  EXPECT_TRUE(bare->ioDeviceModel().devices().empty());
}

// Leaves come from the controller after protocol 1 creates it. The engine-parameter and
// vehicle-speed groups and any "Engine torque" leaf are excluded, and the list starts with the
// turbine speed.
TEST_F(TransmissionConfigCubitTest, LeavesSkipTheEngineAndVehicleSpeedGroups) {
  auto cfg = loadNew("ZOZ");
  run(holder_->setTransmissionProtocol(1));
  const auto& controller = cfg->controllerFactory().controllers().front();
  const auto leaves =
      TransmissionConfigCubit::getLeafParametersFromRoots(TransmissionConfigCubit::childrenOf(controller->parameters()));
  QStringList keys;
  for (auto* l : leaves) keys << TransmissionConfigCubit::paramKey(*l);
  EXPECT_EQ(keys.first(), "(Transmission sensors) - Turbine speed");
  EXPECT_TRUE(keys.contains("(Inputs) - Ignition"));
  EXPECT_TRUE(keys.contains("(Speed calculation) - Wheel diameter"));
  for (const QString& k : keys) {
    EXPECT_FALSE(k.startsWith("(Engine parameters)")) << k.toStdString();
    EXPECT_FALSE(k.startsWith("(Vehicle speed)")) << k.toStdString();
    EXPECT_FALSE(k.endsWith(") - Engine torque")) << k.toStdString();
  }
  // A root that is itself a leaf, and a hidden root.
  EXPECT_EQ(TransmissionConfigCubit::getLeafParametersFromRoots({leaves[0], leaves[0]}).size(), 2u)
      << "duplicates stay";
}

TEST_F(TransmissionConfigCubitTest, InitRebuildsBindingsByTheRowOfEachDevicesChannel) {
  auto cfg = loadNew("ZOZ");
  run(holder_->setTransmissionProtocol(1));
  ControllerParameters* turbine = leaf(*cfg, "(Transmission sensors) - Turbine speed");
  ControllerParameters* brake = leaf(*cfg, "(Driver controls) - Brake");
  ControllerParameters* shiftUp = leaf(*cfg, "(Driver controls) - Shift up");
  ControllerParameters* reverse = leaf(*cfg, "(Outputs) - Reverse light");
  ControllerParameters* lamp = leaf(*cfg, "(Outputs) - Transmission warning lamp");
  ControllerParameters* wheel = leaf(*cfg, "(Speed calculation) - Wheel diameter");
  ASSERT_TRUE(turbine && brake && shiftUp && reverse && lamp && wheel);

  // Bindings are set up on the configuration itself, and init must read them back into the state
  // by device channel.
  auto& model = cfg->ioDeviceModel();
  auto* analog = model.addDevice(std::make_unique<AnalogInput>(5));
  analog->setItemName("Turbine");
  turbine->setValue(ParameterValue{DeviceRef(analog)});
  // Two digital inputs on channel 2: the first one's binding stays.
  auto* first = model.addDevice(std::make_unique<DigitalInput>(2));
  first->setItemName("Brake switch");
  brake->setValue(ParameterValue{DeviceRef(first)});
  auto* second = model.addDevice(std::make_unique<DigitalInput>(2));
  second->setItemName("Up paddle");
  shiftUp->setValue(ParameterValue{DeviceRef(second)});
  // Outputs bind by name: a digital output on channel 4, a PWM output on power channel 3.
  auto digital = std::make_unique<DigitalOutput>();
  digital->setPin(4);
  digital->setItemName("Reverse light");
  model.addDevice(std::move(digital));
  auto pwm = std::make_unique<PWMOutput>();
  pwm->setPin(3);
  pwm->setItemName("Transmission warning lamp");
  model.addDevice(std::move(pwm));
  // A plain number on the wheel parameter is read back as the state's wheel size.
  wheel->setValue(ParameterValue{qint64{600}});

  run(holder_->init());
  EXPECT_EQ(keys(state().analogInputBindings), std::vector<int>{5});
  EXPECT_EQ(state().analogInputBindings.find(5)->node(), turbine);
  EXPECT_EQ(keys(state().digitalInputBindings), std::vector<int>{2});
  EXPECT_EQ(state().digitalInputBindings.find(2)->node(), brake);
  // Output rows: digital channels 1..6 are ordinals 1..6, power channels 1..8 ordinals 7..14.
  EXPECT_EQ(keys(state().digitalOutputBindings), (std::vector<int>{4, 9}));
  EXPECT_EQ(state().digitalOutputBindings.find(9)->node(), lamp);
  EXPECT_EQ(state().wheelSize, 600.0);
  EXPECT_EQ(state().diffRatio, 3.154) << "the controller's default ratio";
  EXPECT_EQ(state().transmissionProtocol, 1);

  // Protocol -1 removes the controller, so the next init finds no parameters. Bindings empty,
  // while the wheel size keeps its last value.
  run(holder_->setTransmissionProtocol(-1));
  EXPECT_TRUE(cfg->controllerFactory().controllers().empty());
  EXPECT_TRUE(state().transmissionProtocols.isEmpty());
  run(holder_->init());
  EXPECT_TRUE(state().analogInputBindings.isEmpty() && state().digitalInputBindings.isEmpty() &&
              state().digitalOutputBindings.isEmpty());
  EXPECT_EQ(state().wheelSize, 600.0) << "without the parameter the wheel size stays";
}

TEST_F(TransmissionConfigCubitTest, OverlappingInitsPublishTheLatestConfiguration) {
  // The first init is started without awaiting. loadNew then triggers another for the new
  // configuration, and the settled state must match that later IO CAN configuration.
  DatabaseHelper::closeDatabase();  // the first query opens the database again
  holder_->init();
  auto cfg = loadNew("IO CAN");
  ASSERT_TRUE(settle());
  EXPECT_EQ(types(state().controllers), (QList<qint64>{2}));
  EXPECT_EQ(devicesOf<CanbusNetwork>(*cfg).size(), 3u);
}

TEST_F(TransmissionConfigCubitTest, FailedInitEndsLoadingAndKeepsTheChoices) {
  loadNew("IO CAN");
  const auto before = state();
  QSignalSpy failures(holder_.get(), &TransmissionConfigCubit::failed);
  // With the database closed and the shipped path pointing at a missing file, the next query
  // fails. The init task itself still completes, but emits failed once and keeps the previous
  // choices.
  DatabaseHelper::closeDatabase();
  DatabaseHelper::setShippedDatabasePath(root_.filePath("missing/data.db"));
  run(holder_->init());
  EXPECT_FALSE(state().loading);
  EXPECT_EQ(state().controllers, before.controllers);
  EXPECT_EQ(failures.size(), 1);
}

// ---- editing ---------------------------------------------------------------------------------

TEST_F(TransmissionConfigCubitTest, PublishOnlyEditsAndBindings) {
  // Each setter publishes synchronously and only touches the state. Binding keys are channels or
  // output ordinals.
  auto cfg = loadNew("ZOZ");
  const size_t devices = cfg->ioDeviceModel().devices().size();
  holder_->setSelectedTab(1);
  holder_->setDiffRatio(4.1);
  holder_->setWheelSize(634.5);
  holder_->setDriveMode("Sport+");
  holder_->setShifterProtocol(41);
  holder_->setEcuProtocol(50);
  holder_->setTransmissionCan("CAN 2");
  JsonController* none = nullptr;
  ControllerParameters p(none, "P"), q(none, "Q");
  holder_->setAnalogInputBinding(3, &p);
  holder_->setAnalogInputBinding(1, &q);
  holder_->setAnalogInputBinding(3, &q);
  holder_->setDigitalInputBinding(2, &p);
  holder_->clearDigitalInputBinding(2);
  holder_->setDigitalOutputBinding(7, &p);
  holder_->clearAnalogInputBinding(9);
  const auto& s = state();
  EXPECT_EQ(s.selectedTabIndex, 1);
  EXPECT_EQ(s.diffRatio, 4.1);
  EXPECT_EQ(s.wheelSize, 634.5);
  EXPECT_EQ(s.driveMode, "Sport+");
  EXPECT_EQ(s.shifterProtocol, 41);
  EXPECT_EQ(s.ecuProtocol, 50);
  EXPECT_EQ(s.transmissionCan, "CAN 2");
  EXPECT_EQ(keys(s.analogInputBindings), (std::vector<int>{3, 1})) << "a replaced binding keeps its place";
  EXPECT_EQ(s.analogInputBindings.find(3)->node(), &q);
  EXPECT_TRUE(s.digitalInputBindings.isEmpty());
  EXPECT_EQ(s.digitalOutputBindings.find(7)->node(), &p);
  EXPECT_EQ(cfg->ioDeviceModel().devices().size(), devices) << "the configuration is not touched";
  const size_t published = states_.size();
  // Clearing a binding that does not exist leaves the state equal, so nothing is published.
  holder_->clearAnalogInputBinding(9);
  EXPECT_EQ(states_.size(), published) << "an unchanged state is not published";
}

TEST_F(TransmissionConfigCubitTest, MultipleTransmissionPresetsAddAndRemoveOnlyTheirCategory) {
  auto cfg = loadNew("IO CAN");
  // The ECU preset 50 sits outside the transmission category and must survive the removals below.
  run(holder_->setControllerProtocol(2));
  run(holder_->setTransmissionPresetCan(50, "CAN 1"));  // an ECU preset: never removed below
  holder_->setTransmissionCan("CAN 3");
  // The list is deduplicated, the -1 entry dropped and the rest sorted: {71, -1, 71, 70} becomes
  // {70, 71}.
  run(holder_->setMultipleTransmissionProtocols({71, -1, 71, 70}));
  EXPECT_EQ(state().transmissionProtocols, (QList<int>{70, 71}));
  ASSERT_TRUE(presetOfType(*cfg, 70) && presetOfType(*cfg, 71));
  EXPECT_EQ(networkOf(*presetOfType(*cfg, 70))->getPin(), 3) << "a new preset goes to the transmission network";

  // The controller's input that a transmission preset filled is cleared when it goes.
  ControllerParameters* gear = leaf(*cfg, "(Transmission) - Current gear");
  ASSERT_TRUE(gear);
  EXPECT_NE(gear->deviceValue(), nullptr);
  run(holder_->setMultipleTransmissionProtocols({}));
  EXPECT_TRUE(state().transmissionProtocols.isEmpty());
  EXPECT_EQ(presetOfType(*cfg, 70), nullptr);
  EXPECT_EQ(presetOfType(*cfg, 71), nullptr);
  EXPECT_NE(presetOfType(*cfg, 50), nullptr) << "other categories are kept";
  EXPECT_EQ(gear->deviceValue(), nullptr);
}

TEST_F(TransmissionConfigCubitTest, MovingPresetsBetweenNetworks) {
  // Without a shifter preset, setting its bus only publishes the name.
  auto cfg = loadNew("IO CAN");
  run(holder_->setShifterCan("CAN 2"));
  EXPECT_EQ(state().shifterCan, "CAN 2") << "without a shifter preset only the name is published";

  run(holder_->setTransmissionPresetCan(40, "CAN 1"));
  holder_->setShifterProtocol(40);
  CanbusPresetJson* shifter = presetOfType(*cfg, 40);
  ASSERT_TRUE(shifter);
  // The lower-case name still finds network 3, and the preset moves there. The state shows the
  // text as given.
  run(holder_->setShifterCan("can 3"));
  EXPECT_EQ(networkOf(*shifter)->getPin(), 3);
  EXPECT_EQ(state().shifterCan, "can 3") << "the name is published as given";

  // A preset that exists is moved, not made again; init then reads its network back.
  run(holder_->setTransmissionPresetCan(70, "CAN 2"));
  CanbusPresetJson* transmission = presetOfType(*cfg, 70);
  run(holder_->setTransmissionPresetCan(70, "CAN 3"));
  EXPECT_EQ(presetOfType(*cfg, 70), transmission);
  // Only the shifter preset 40 and the moved transmission preset 70 exist.
  EXPECT_EQ(devicesOf<CanbusPresetJson>(*cfg).size(), 2u);
  EXPECT_EQ(networkOf(*transmission)->getPin(), 3);
  EXPECT_EQ(state().transmissionProtocols, (QList<int>{70}));
  EXPECT_EQ(state().transmissionCan, "CAN 3");

  // A renamed network is found by its name.
  networkOf(*transmission)->setItemName("Powertrain");
  run(holder_->init());
  EXPECT_EQ(state().transmissionCan, "Powertrain");
}

TEST_F(TransmissionConfigCubitTest, NoCanNetworkLeavesTransmissionPresetsAlone) {
  // The fallback configuration has no connectors and so no CAN networks. Setting a preset's bus
  // then neither adds devices nor publishes.
  run(holder_->init());  // the fallback configuration: no connectors
  const size_t published = states_.size();
  run(holder_->setTransmissionPresetCan(70, "CAN 1"));
  EXPECT_EQ(states_.size(), published);
  EXPECT_TRUE(holder_->config()->ioDeviceModel().devices().empty());
}

// ---- ensure operations -------------------------------------------------------------------

TEST_F(TransmissionConfigCubitTest, EnsureOperations) {
  // Preset type 99 is not in the reference database, so creation fails with this message.
  auto cfg = loadNew("ZOZ");
  auto missing = runTask(holder_->ensurePreset(99, 1));
  EXPECT_EQ(missing.error.value_or(""), "Could not create preset of type 99");

  auto made = runTask(holder_->ensurePreset(50, 2));
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(networkOf(**made.value)->getPin(), 2);
  // An existing preset is returned as is, even when a different bus is asked for.
  auto again = runTask(holder_->ensurePreset(50, 1));
  EXPECT_EQ(*again.value, *made.value) << "the existing preset, not moved";
  EXPECT_EQ(networkOf(**again.value)->getPin(), 2);

  auto input = runTask(holder_->ensureDigitalInput(3));
  ASSERT_TRUE(input.ok());
  EXPECT_EQ((*input.value)->itemName(), "Digital Input 3");
  (*input.value)->setItemName("Kickdown");
  EXPECT_EQ(*runTask(holder_->ensureDigitalInput(3, QString())).value, *input.value);
  EXPECT_EQ((*input.value)->itemName(), "Kickdown") << "an empty name keeps the name";

  auto analog = runTask(holder_->ensureAnalogInput(4, QString("Oil temp")));
  EXPECT_EQ((*analog.value)->getPin(), 4);
  EXPECT_EQ((*analog.value)->itemName(), "Oil temp");
  EXPECT_GT((*analog.value)->getDataloggerId(), 0) << "adding an input gives it its logger channel";

  // Output rows: ordinal 3 is digital output 3, ordinal 8 the second power pin.
  auto digital = runTask(holder_->ensureDigitalOutput(3));
  ASSERT_TRUE(dynamic_cast<DigitalOutput*>(*digital.value));
  EXPECT_EQ((*digital.value)->getPin(), 3);
  EXPECT_EQ((*digital.value)->itemName(), "Digital Output 3");
  auto power = runTask(holder_->ensureDigitalOutput(8, QString("Pressure regulator B")));
  ASSERT_TRUE(dynamic_cast<PWMOutput*>(*power.value));
  EXPECT_EQ((*power.value)->getPin(), 2);
  EXPECT_EQ(*runTask(holder_->ensureDigitalOutput(8)).value, *power.value);

  // A static helper on the configuration: pin 1 is the battery voltage, pin 3 the ignition status,
  // and a second call returns the same device.
  SystemInput* battery = TransmissionConfigCubit::ensureSystemInput(*cfg, 1);
  EXPECT_EQ(battery->itemName(), "Battery Voltage");
  EXPECT_EQ(TransmissionConfigCubit::ensureSystemInput(*cfg, 1), battery);
  EXPECT_EQ(TransmissionConfigCubit::ensureSystemInput(*cfg, 3)->itemName(), "Ignition status");
}

TEST(DevicePinRowsTest, ShippedZozOutputRowsCarryTheirFunctionsChannel) {
  // Rows are the output-capable pins in connector order, d1, p1, p2 then both. The CAN-only pin
  // adds no row, so ordinals run 1 to 4.
  ConfigDeviceType type;
  ConnectorPin d1, p1, p2, both, none;
  d1.ioTypes = {{PinIoType::digitalOutput, 1}};
  p1.ioTypes = {{PinIoType::powerOutput, 1}};
  p2.ioTypes = {{PinIoType::powerOutput, 2}};
  both.ioTypes = {{PinIoType::digitalOutput, 5}, {PinIoType::powerOutput, 6}};
  none.ioTypes = {{PinIoType::canHigh, 1}};
  type.connectors = {ConnectorInfo{"a", {d1, none, p1}}, ConnectorInfo{"b", {p2, both}}};
  const auto rows = pinRows(type, PinRowKind::output);
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(channelForOrdinal(rows, 1), 1);
  EXPECT_FALSE(isPowerOrdinal(rows, 1));
  EXPECT_EQ(channelForOrdinal(rows, 3), 2);
  EXPECT_TRUE(isPowerOrdinal(rows, 4)) << "a pin with a power function makes a PWM output";
  // A pin with both functions counts as power and reports its power channel 6, not digital channel
  // 5.
  EXPECT_EQ(channelForOrdinal(rows, 4), 6);
  EXPECT_EQ(ordinalForChannel(rows, 1, false), 1);
  EXPECT_EQ(ordinalForChannel(rows, 1, true), 2);
  // A channel on no row has no ordinal. With no rows at all, the channel itself is returned.
  EXPECT_EQ(ordinalForChannel(rows, 9, false), std::nullopt);
  EXPECT_EQ(ordinalForChannel({}, 9, false), 9) << "a type without rows keeps the device's pin";
}

// ---- configure flow ----------------------------------------------------------------------

TEST_F(TransmissionConfigCubitTest, ValidateByDeviceType) {
  struct Case {
    QString type;
    int controller, ecu;
    QList<int> presets;
    bool valid;
  };
  // ZOZ needs a controller and an ECU preset. IO CAN additionally needs at least one transmission
  // preset.
  const std::vector<Case> cases{
      {"ZOZ", 1, 50, {}, true},        {"ZOZ", -1, 50, {}, false},      {"ZOZ", 1, -1, {}, false},
      {"IO CAN", 2, 50, {}, false},    {"IO CAN", 2, 50, {70}, true},   {"IO CAN", -1, 50, {70}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.type + QString(" %1 %2").arg(c.controller).arg(c.ecu)).toStdString());
    loadNew(c.type);
    holder_->setEcuProtocol(c.ecu);
    run(holder_->setControllerProtocol(c.controller));
    run(holder_->setMultipleTransmissionProtocols(c.presets));
    auto result = runTask(holder_->validate());
    // A missing result becomes the opposite of the expectation, so an unfinished validation fails
    // the row.
    EXPECT_EQ(result.value.value_or(!c.valid), c.valid);
  }
}

TEST_F(TransmissionConfigCubitTest, ConfigureFlowBuildsTheZozConfigurationFromTheForm) {
  auto old = loadNew("ZOZ");
  run(holder_->setTransmissionProtocol(1));
  holder_->setEcuProtocol(50);
  run(holder_->setEcuCan("CAN 2"));
  holder_->setShifterProtocol(40);
  holder_->setWheelSize(634.5);
  holder_->setDiffRatio(3.9);
  // The bindings point at leaves of the old configuration. The flow finds the new controller's
  // parameter of the same key, since a binding keeps its key.
  holder_->setAnalogInputBinding(9, leaf(*old, "(Transmission sensors) - Turbine speed"));
  holder_->setDigitalInputBinding(2, leaf(*old, "(Driver controls) - Brake"));
  holder_->setDigitalOutputBinding(3, leaf(*old, "(Outputs) - Shift lock"));
  holder_->setDigitalOutputBinding(12, leaf(*old, "(Outputs) - Park lock magnet"));
  ASSERT_EQ(state().analogInputBindings.size(), 1u);

  // Records isConfiguring on each publication during the flow, to check it was raised and then
  // cleared.
  std::vector<bool> configuring;
  QObject::connect(holder_.get(), &TransmissionConfigCubit::stateChanged,
                   [&](const TransmissionConfigState& s) { configuring.push_back(s.isConfiguring); });
  QString loadedName;
  QObject::connect(&configuration_, &ConfigurationCubit::stateChanged, [&](const ConfigurationState& s) {
    if (auto* l = std::get_if<ConfigurationLoaded>(&s)) loadedName = l->configName;
  });
  auto fresh = configure();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(ConfigurationStateX::config(configuration_.state()), fresh);
  EXPECT_EQ(loadedName, "New Config");
  EXPECT_NE(fresh, old);
  EXPECT_TRUE(configuring.front());
  EXPECT_FALSE(state().isConfiguring);

  // Networks, presets on their buses (the shifter had no network chosen: the first).
  std::vector<qint64> ids;
  for (CanbusNetwork* n : devicesOf<CanbusNetwork>(*fresh)) ids.push_back(n->getPin());
  EXPECT_EQ(ids, (std::vector<qint64>{1, 2}));
  EXPECT_EQ(networkOf(*presetOfType(*fresh, 50))->getPin(), 2);
  EXPECT_EQ(networkOf(*presetOfType(*fresh, 40))->getPin(), 1);
  EXPECT_EQ(state().ecuCan, "CAN 2");
  EXPECT_EQ(state().shifterCan, "CAN 1");

  // Speed calculation: the integer wheel diameter is rounded half away from zero.
  const ParameterValue& wheel = leaf(*fresh, "(Speed calculation) - Wheel diameter")->value();
  ASSERT_TRUE(std::holds_alternative<qint64>(wheel));
  // 634.5 is stored as the integer 635.
  EXPECT_EQ(std::get<qint64>(wheel), 635);
  const ParameterValue& ratio = leaf(*fresh, "(Speed calculation) - Diff ratio")->value();
  ASSERT_TRUE(std::holds_alternative<double>(ratio));
  EXPECT_EQ(std::get<double>(ratio), 3.9);

  // System inputs, the wake-up input taken over by the ignition status.
  const auto system = devicesOf<SystemInput>(*fresh);
  ASSERT_EQ(system.size(), 3u);
  // Of the three system inputs, the third on pin 3 is the ignition status, and the controller's
  // ignition input points to it.
  EXPECT_EQ(system[2]->getPin(), 3);
  EXPECT_EQ(leaf(*fresh, "(Inputs) - Ignition")->deviceValue(), system[2]);

  // Bound pins: each device sits on its row's channel, named after the parameter, and the
  // new controller's parameter of the same key points to it.
  auto* turbine = dynamic_cast<AnalogInput*>(leaf(*fresh, "(Transmission sensors) - Turbine speed")->deviceValue());
  ASSERT_TRUE(turbine);
  EXPECT_EQ(turbine->getPin(), 9);
  EXPECT_EQ(turbine->itemName(), "Turbine speed");
  auto* brake = dynamic_cast<DigitalInput*>(leaf(*fresh, "(Driver controls) - Brake")->deviceValue());
  ASSERT_TRUE(brake);
  EXPECT_EQ(brake->getPin(), 2);
  auto* shiftLock = dynamic_cast<DigitalOutput*>(leaf(*fresh, "(Outputs) - Shift lock")->deviceValue());
  ASSERT_TRUE(shiftLock);
  EXPECT_EQ(shiftLock->getPin(), 3);
  EXPECT_EQ(shiftLock->itemName(), "Shift lock");
  auto* magnet = dynamic_cast<PWMOutput*>(leaf(*fresh, "(Outputs) - Park lock magnet")->deviceValue());
  ASSERT_TRUE(magnet) << "ordinal 12 is the sixth power pin";
  // Ordinal 12 lies in the power range, so it is power channel 12 - 6 = 6 and becomes a PWM
  // output.
  EXPECT_EQ(magnet->getPin(), 6);

  // The re-initialisation reads the same rows back.
  EXPECT_EQ(keys(state().analogInputBindings), std::vector<int>{9});
  EXPECT_EQ(keys(state().digitalInputBindings), std::vector<int>{2});
  EXPECT_EQ(keys(state().digitalOutputBindings), (std::vector<int>{3, 12}));
  EXPECT_EQ(state().wheelSize, 635.0);
}

TEST_F(TransmissionConfigCubitTest, ConfigureFlowOnTheIoCanTypeKeepsPresetNetworks) {
  auto old = loadNew("IO CAN");
  run(holder_->setControllerProtocol(2));
  holder_->setTransmissionCan("CAN 3");
  run(holder_->setMultipleTransmissionProtocols({70, 71}));
  run(holder_->setTransmissionPresetCan(71, "CAN 2"));
  holder_->setEcuProtocol(51);
  // A renamed network: the preset follows its CAN ID, not the digits of its name.
  networkOf(*presetOfType(*old, 70))->setItemName("Powertrain");
  run(holder_->setEcuCan("Powertrain"));
  auto fresh = configure();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(networkOf(*presetOfType(*fresh, 70))->getPin(), 3);
  EXPECT_EQ(networkOf(*presetOfType(*fresh, 71))->getPin(), 2);
  EXPECT_EQ(networkOf(*presetOfType(*fresh, 51))->getPin(), 3);
  EXPECT_EQ(state().transmissionProtocols, (QList<int>{70, 71}));
  // After re-init the transmission protocol reads back as the chosen controller protocol 2.
  EXPECT_EQ(state().transmissionProtocol, 2);
}

TEST_F(TransmissionConfigCubitTest, FailedConfigureFlowReplacesNothing) {
  struct Case {
    QString name;
    std::function<void()> arrange;
    std::string error;
  };
  // A type with no connectors, so there is no CAN bus for the ECU preset.
  ConfigDeviceType noCan;
  noCan.deviceId = 2;
  noCan.deviceName = "Bench";
  noCan.pattern = "DUV.*";
  const std::vector<Case> cases{
      {"a preset type the database lacks",
       [&] {
         loadNew("ZOZ");
         holder_->setEcuProtocol(99);
       },
       "Could not create preset of type 99"},
      {"a device type without CAN pins",
       [&] {
         loadNew(noCan);
         holder_->setEcuProtocol(50);
       },
       "This device type has no CAN bus for the selected presets."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    c.arrange();
    // On failure the configuration cubit must still hold the same configuration object, and
    // isConfiguring must be cleared.
    auto before = ConfigurationStateX::config(configuration_.state());
    auto result = runTask(holder_->runConfigureFlow());
    EXPECT_EQ(result.error.value_or(""), c.error);
    EXPECT_EQ(ConfigurationStateX::config(configuration_.state()), before);
    EXPECT_FALSE(state().isConfiguring);
  }
}

TEST_F(TransmissionConfigCubitTest, UnknownControllerTypeConfiguresNetworksAndPresetsOnly) {
  loadNew("ZOZ");
  // Protocol 77 matches no controller. The flow still creates networks and the ECU preset but adds
  // no controller or system inputs.
  run(holder_->setTransmissionProtocol(77));
  holder_->setEcuProtocol(50);
  auto fresh = configure();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->controllerFactory().controllers().empty());
  EXPECT_TRUE(devicesOf<SystemInput>(*fresh).empty());
  EXPECT_NE(presetOfType(*fresh, 50), nullptr);
}

}  // namespace
}  // namespace oskro
