/*
 * Checks how CanbusPresetAutoConnect pairs two registries kept under the same string keys: preset
 * fields (DeviceParameter) on one side and controller parameters on the other. connectIO copies
 * the device of one key's preset field into the controller parameter, and connectAllInputs does
 * this for every key. getControllerInput finds the wakeup parameter, and disconnectPresetIO clears
 * the controller parameters bound to one preset's devices and drops that preset's keys.
 * Registering a key binds nothing by itself. A parameter destroyed after it was registered is
 * treated as if it had never been registered.
 */
#include "model/canbus_preset_auto_connect.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/controllers/controller_parameters.h"
#include "model/kinds/analog_input.h"
#include "stand_in_devices.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

// A configuration with one CAN preset whose tree holds two preset inputs ("inTurbine"
// and "inOutput" at different depths), a field holding an output, and one
// controller with parameters of several kinds, the way presets and controllers
// register them while they build their trees.
class AutoConnectTest : public ::testing::Test {
 protected:
  AutoConnectTest() {
    // Each preset field is added with its device already set, so connecting only has to copy the
    // value. The lamp field holds an output device, which the connect methods must skip.
    turbineField = preset.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Turbine speed"),
                                                    {.value = DeviceRef(&turbine)});
    // A group of kind nothing puts the output speed field one level deeper. This lets
    // disconnectPresetIO show that it looks down the whole preset tree and not just at its first
    // level.
    auto* group = preset.fields->addChildParameter(ParameterKind::nothing, QStringLiteral("Shaft"));
    outputField = group->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Output speed"),
                                           {.value = DeviceRef(&outputSpeed)});
    lampField = preset.fields->addChildParameter(ParameterKind::outputDevice, QStringLiteral("Lamp"),
                                                 {.value = DeviceRef(&lamp)});

    // Lamp is of kind inputDevice even though it is registered under "outLamp". So when it is left
    // unset, the cause is the output on the preset side and not the controller kind.
    inTurbine = controllerRoot.addChild(QStringLiteral("Turbine"), {.parameterType = ParameterKind::inputDevice});
    inOutput = controllerRoot.addChild(QStringLiteral("Output"), {.parameterType = ParameterKind::inputDevice});
    inLamp = controllerRoot.addChild(QStringLiteral("Lamp"), {.parameterType = ParameterKind::inputDevice});
    // Gain is of kind integer, and no preset field is registered for it until a test adds one. It
    // shows where connectIO and connectAllInputs handle the controller kind differently.
    gain = controllerRoot.addChild(QStringLiteral("Gain"), {.parameterType = ParameterKind::integer});
  }

  void registerPreset() {
    // Keys are inserted in this order, and LaterRegistrationReplacesInPlace relies on the registry
    // keeping insertion order.
    auto& presets = connect.presetRegisterIO();
    presets.insert(QStringLiteral("inTurbine"), turbineField);
    presets.insert(QStringLiteral("inOutput"), outputField);
    presets.insert(QStringLiteral("outLamp"), lampField);
  }
  void registerController() {
    auto& controllers = connect.controllerRegisterIO();
    controllers.insert(QStringLiteral("inTurbine"), inTurbine);
    controllers.insert(QStringLiteral("inOutput"), inOutput);
    controllers.insert(QStringLiteral("outLamp"), inLamp);
    controllers.insert(QStringLiteral("gain"), gain);
  }

  // Counts the changes published by a controller parameter.
  std::shared_ptr<int> countChanges(ControllerParameters* parameter) {
    // The counter sits behind a shared_ptr so the listener lambda owns a copy of it. The test
    // reads the same int through the returned pointer.
    auto count = std::make_shared<int>(0);
    // Changes may be published after the setter returns, which is why the tests wait with
    // waitUntil instead of reading the count at once.
    parameter->listen(nullptr, [count](ControllerParameters&) { ++*count; });
    return count;
  }

  // The devices are declared before the preset, so they are destroyed after it. The preset's
  // fields, which hold references to these devices, never outlive them.
  testing::StandInPresetInput turbine{1};
  testing::StandInPresetInput outputSpeed{2};
  testing::StandInPresetOutput lamp{3};
  testing::StandInPreset preset;
  DeviceParameter* turbineField;
  DeviceParameter* outputField;
  DeviceParameter* lampField;

  ControllerParameters controllerRoot{nullptr, QStringLiteral("Shift control")};
  ControllerParameters* inTurbine;
  ControllerParameters* inOutput;
  ControllerParameters* inLamp;
  ControllerParameters* gain;

  // Declared last, so it is destroyed first, while the parameters its registries point at still
  // exist.
  CanbusPresetAutoConnect connect;
};

TEST_F(AutoConnectTest, ConnectIoBindsWhicheverSideIsCreatedSecond) {
  // The controller is loaded; a preset created new registers and connects its keys.
  registerController();
  const auto changes = countChanges(inTurbine);
  registerPreset();
  // The preset registers after the controller, yet the parameter stays empty until connectIO is
  // called for the key.
  EXPECT_EQ(inTurbine->deviceValue(), nullptr) << "registering alone binds nothing (a preset read from a blob)";
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_EQ(inTurbine->deviceValue(), &turbine);
  // Exactly one change is published for the one binding.
  EXPECT_TRUE(test::waitUntil([&] { return *changes == 1; }));
  EXPECT_EQ(inOutput->deviceValue(), nullptr) << "only the given key";

  // The other way round: the preset exists, a controller created new connects.
  CanbusPresetAutoConnect other;
  other.presetRegisterIO().insert(QStringLiteral("inOutput"), outputField);
  ControllerParameters fresh(nullptr, QStringLiteral("Output"), {.parameterType = ParameterKind::inputDevice});
  other.controllerRegisterIO().insert(QStringLiteral("inOutput"), &fresh);
  other.connectIO(QStringLiteral("inOutput"));
  EXPECT_EQ(fresh.deviceValue(), &outputSpeed);
}

TEST_F(AutoConnectTest, ConnectIoNeedsBothSidesAndAnInputDevice) {
  registerController();
  registerPreset();
  // Known on one side only.
  connect.connectIO(QStringLiteral("gain"));
  connect.connectIO(QStringLiteral("unknown"));
  EXPECT_FALSE(gain->hasValue());
  // The preset field holds an output, nothing, a list, a group of inputs.
  connect.connectIO(QStringLiteral("outLamp"));
  EXPECT_FALSE(inLamp->hasValue());
  turbineField->clearValue();
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_FALSE(inTurbine->hasValue());
  // A list holding a single input is still not one input device, so nothing is bound.
  turbineField->setValue(ParameterValue{DeviceRefList{DeviceRef(&turbine)}});
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_FALSE(inTurbine->hasValue());
  testing::StandInInputGroup group(2);
  turbineField->setValue(&group);
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_FALSE(inTurbine->hasValue());

  // The controller parameter's own kind plays no part.
  AnalogInput analog(4);
  auto* presetGain = preset.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Gain"),
                                                      {.value = DeviceRef(&analog)});
  connect.presetRegisterIO().insert(QStringLiteral("gain"), presetGain);
  connect.connectIO(QStringLiteral("gain"));
  EXPECT_EQ(gain->deviceValue(), &analog);
}

TEST_F(AutoConnectTest, LaterRegistrationReplacesInPlace) {
  registerPreset();
  registerController();
  auto* replacement = preset.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Turbine 2"),
                                                       {.value = DeviceRef(&outputSpeed)});
  // Inserting an existing key replaces its value and keeps its position, so the key order stays
  // inTurbine, inOutput, outLamp.
  connect.presetRegisterIO().insert(QStringLiteral("inTurbine"), replacement);
  EXPECT_EQ(connect.presetRegisterIO().keys(),
            (QStringList{QStringLiteral("inTurbine"), QStringLiteral("inOutput"), QStringLiteral("outLamp")}));
  EXPECT_EQ(connect.presetRegisterIO().value(QStringLiteral("inTurbine")), replacement);
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_EQ(inTurbine->deviceValue(), &outputSpeed);
}

TEST_F(AutoConnectTest, ConnectAllInputsCountsTheInputParametersItSets) {
  // With both registries empty, the count is zero.
  EXPECT_EQ(connect.connectAllInputs(), 0);
  registerPreset();
  EXPECT_EQ(connect.connectAllInputs(), 0) << "keys known only on the preset side";

  registerController();
  const auto turbineChanges = countChanges(inTurbine);
  const auto gainChanges = countChanges(gain);
  // The output field is skipped; a non-input controller parameter is left alone.
  auto* presetGain = preset.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Gain"),
                                                      {.value = DeviceRef(&turbine)});
  connect.presetRegisterIO().insert(QStringLiteral("gain"), presetGain);
  // Worked count for the four keys known on both sides. inTurbine and inOutput are set, giving 2.
  // outLamp is skipped because the preset holds an output. gain is skipped because, unlike
  // connectIO, connectAllInputs leaves a controller parameter alone when it is not of kind
  // inputDevice.
  EXPECT_EQ(connect.connectAllInputs(), 2);
  EXPECT_EQ(inTurbine->deviceValue(), &turbine);
  EXPECT_EQ(inOutput->deviceValue(), &outputSpeed);
  EXPECT_FALSE(inLamp->hasValue());
  EXPECT_FALSE(gain->hasValue());
  EXPECT_TRUE(test::waitUntil([&] { return *turbineChanges == 1; }));
  // The gain parameter published nothing, because it was never set.
  EXPECT_EQ(*gainChanges, 0);

  // Each run sets (and publishes) again.
  EXPECT_EQ(connect.connectAllInputs(), 2);
  // The value is the same device, but the second run publishes again, so the count reaches 2.
  EXPECT_TRUE(test::waitUntil([&] { return *turbineChanges == 2; }));
}

TEST_F(AutoConnectTest, ControllerInputIsTheWakeupParameterHoldingAnInput) {
  // With nothing registered under "inWakeup", the result is null.
  EXPECT_EQ(connect.getControllerInput(), nullptr);
  auto* wakeup = controllerRoot.addChild(QStringLiteral("Wakeup"), {.parameterType = ParameterKind::inputDevice});
  connect.controllerRegisterIO().insert(QStringLiteral("inWakeup"), wakeup);
  EXPECT_EQ(connect.getControllerInput(), nullptr) << "holds nothing";
  wakeup->setValue(DeviceRef(&lamp));
  EXPECT_EQ(connect.getControllerInput(), nullptr) << "holds an output";
  wakeup->setValue(DeviceRef(&turbine));
  EXPECT_EQ(connect.getControllerInput(), wakeup);

  // Of another kind, even holding an input.
  auto* typed = controllerRoot.addChild(QStringLiteral("Wakeup"), {.parameterType = ParameterKind::untyped});
  typed->setValue(DeviceRef(&turbine));
  connect.controllerRegisterIO().insert(QStringLiteral("inWakeup"), typed);
  EXPECT_EQ(connect.getControllerInput(), nullptr);
}

TEST_F(AutoConnectTest, RemovingAPresetClearsOnlyItsBindings) {
  registerPreset();
  registerController();
  // A second preset whose input stays registered and bound.
  testing::StandInPreset otherPreset;
  testing::StandInPresetInput otherInput{9};
  auto* otherField = otherPreset.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Pedal"),
                                                           {.value = DeviceRef(&otherInput)});
  connect.presetRegisterIO().insert(QStringLiteral("inPedal"), otherField);
  auto* pedal = controllerRoot.addChild(QStringLiteral("Pedal"), {.parameterType = ParameterKind::inputDevice});
  connect.controllerRegisterIO().insert(QStringLiteral("inPedal"), pedal);
  // Three keys are bound: inTurbine, inOutput and inPedal.
  ASSERT_EQ(connect.connectAllInputs(), 3);

  // The turbine input is bound twice, the output speed sits deeper in the tree, and
  // an unrelated input is bound by hand.
  auto* secondTurbine = controllerRoot.addChild(QStringLiteral("Turbine 2"), {.parameterType = ParameterKind::untyped});
  secondTurbine->setValue(DeviceRef(&turbine));
  connect.controllerRegisterIO().insert(QStringLiteral("inTurbine2"), secondTurbine);
  AnalogInput analog(2);
  gain->setValue(DeviceRef(&analog));
  const auto changes = countChanges(secondTurbine);

  // Worked count: inTurbine, secondTurbine and inOutput, which is found one level down under
  // Shaft, give 3. Gain is left alone because it holds the analog input, which belongs to no
  // preset. Pedal is left alone because it belongs to the other preset.
  EXPECT_EQ(connect.disconnectPresetIO(*preset.root), 3);
  EXPECT_FALSE(inTurbine->hasValue());
  EXPECT_FALSE(secondTurbine->hasValue());
  EXPECT_FALSE(inOutput->hasValue());
  EXPECT_TRUE(test::waitUntil([&] { return *changes == 1; }));
  EXPECT_EQ(pedal->deviceValue(), &otherInput);
  EXPECT_EQ(gain->deviceValue(), &analog);
  EXPECT_EQ(connect.presetRegisterIO().keys(), QStringList{QStringLiteral("inPedal")});
  // The controller side still holds 6 keys: inTurbine, inOutput, outLamp, gain, inPedal and
  // inTurbine2.
  EXPECT_EQ(connect.controllerRegisterIO().size(), 6) << "controller side is never pruned";

  // Devices referred to through a list count as the preset's devices too.
  auto* list = otherPreset.fields->addChildParameter(ParameterKind::outputList, QStringLiteral("Lamps"),
                                                     {.value = DeviceRefList{DeviceRef(), DeviceRef(&lamp)}});
  (void)list;
  inLamp->setValue(DeviceRef(&lamp));
  // The lamp belongs to the main preset, but the other preset's output list also refers to it, so
  // inLamp is cleared together with pedal, giving 2.
  EXPECT_EQ(connect.disconnectPresetIO(*otherPreset.root), 2);
  EXPECT_FALSE(inLamp->hasValue());
  EXPECT_FALSE(pedal->hasValue());
  EXPECT_EQ(connect.presetRegisterIO().size(), 0);
}

TEST_F(AutoConnectTest, DestroyedParametersCountAsAbsent) {
  registerPreset();
  // A controller that has been removed leaves its registrations behind.
  auto removed = std::make_unique<ControllerParameters>(nullptr, QStringLiteral("Old"),
                                                        ControllerParameterOptions{.parameterType = ParameterKind::inputDevice});
  removed->setValue(DeviceRef(&turbine));
  connect.controllerRegisterIO().insert(QStringLiteral("inTurbine"), removed.get());
  connect.controllerRegisterIO().insert(QStringLiteral("inWakeup"), removed.get());
  removed.reset();
  // The only registered controller parameter for inTurbine has been destroyed. The call must
  // neither bind nor touch it, and neither may the three calls that follow.
  connect.connectIO(QStringLiteral("inTurbine"));
  EXPECT_EQ(connect.connectAllInputs(), 0);
  EXPECT_EQ(connect.getControllerInput(), nullptr);
  EXPECT_EQ(connect.disconnectPresetIO(*preset.root), 0);

  // A preset parameter that is gone is not read.
  registerPreset();
  // Registering again replaces the dead registration for inTurbine with a live parameter, so
  // inTurbine can be bound once more.
  registerController();
  {
    testing::StandInPreset gone;
    auto* field = gone.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Speed"),
                                                 {.value = DeviceRef(&turbine)});
    // The preset that owns this field is destroyed at the end of the block, leaving a registration
    // that points at a destroyed field.
    connect.presetRegisterIO().insert(QStringLiteral("inOutput"), field);
  }
  connect.connectIO(QStringLiteral("inOutput"));
  EXPECT_FALSE(inOutput->hasValue());
  // Of the keys known on both sides, outLamp holds an output and inOutput's field is gone. Only
  // inTurbine is bound.
  EXPECT_EQ(connect.connectAllInputs(), 1) << "only inTurbine is left";
}

}  // namespace
}  // namespace oskro
