/*
 * Tests for the device family and IODeviceModel, the list of configured inputs, outputs, presets,
 * networks and splitter outputs. They check naming, ids that stay pending until applyNewId,
 * channel numbers given to new inputs, lookups by id, splitter outputs rebuilt from saved entries,
 * and removal, which detaches devices and can take a preset's own devices with it. Devices are
 * added as unique_ptr and returned as raw pointers, and removeDevice hands ownership back to the
 * test or returns null for a device the model does not hold.
 */
#include "model/io_device_model.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "model/conversions.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/splitter_output.h"
#include "stand_in_devices.h"

namespace oskro {
namespace {

using namespace testing;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(DeviceFamily, NamesFollowTheStoredNameOrTheDefault) {
  // The default name is built from the current pin, so it changes with setPin until a name is
  // stored.
  AnalogInput input(3);
  EXPECT_TRUE(input.isDefaultName());
  EXPECT_EQ(input.itemName(), QStringLiteral("AnalogInput(3)"));
  input.setPin(5);
  EXPECT_EQ(input.itemName(), QStringLiteral("AnalogInput(5)")) << "default name follows the settings";
  input.setItemName(QStringLiteral("Oil temp"));
  EXPECT_FALSE(input.isDefaultName());
  EXPECT_EQ(input.itemName(), QStringLiteral("Oil temp"));
  // An empty name brings the default back for itemName, while storedItemName still returns the
  // last non-empty name.
  input.setItemName(QString());
  EXPECT_TRUE(input.isDefaultName());
  EXPECT_EQ(input.itemName(), QStringLiteral("AnalogInput(5)"));
  EXPECT_EQ(input.storedItemName(), QStringLiteral("Oil temp"));
}

TEST(DeviceFamily, NumberingIsAppliedOnlyThroughApplyNewId) {
  DigitalInput input;
  EXPECT_EQ(input.id, 0);
  EXPECT_EQ(input.getDataloggerId(), 0);
  // newId and newDataloggerId are pending values; id and the datalogger id change only when
  // applyNewId copies them.
  input.newId = 21;
  input.newDataloggerId = 10;
  EXPECT_EQ(input.id, 0);
  input.applyNewId();
  EXPECT_EQ(input.id, 21);
  EXPECT_EQ(input.getDataloggerId(), 10);
  StandInNetwork network;
  // This network reports datalogger id -1 and ignores setPin, keeping pin 0.
  EXPECT_EQ(network.getDataloggerId(), -1);
  EXPECT_EQ(network.getPin(), 0);
  network.setPin(5);
  EXPECT_EQ(network.getPin(), 0);
}

TEST(DeviceFamily, EnumerationsHaveTheirTextForms) {
  EXPECT_EQ(toString(DeviceType::canbusPreset), QStringLiteral("DeviceType.canbusPreset"));
  EXPECT_EQ(toString(DeviceType::input), QStringLiteral("DeviceType.input"));
  EXPECT_EQ(toString(NotificationType::warning), QStringLiteral("NotificationType.warning"));
}

TEST(IODeviceModel, NewInputsTakeProvisionalChannelsAndOutputsStayUnnumbered) {
  IODeviceModel model;
  // Inputs take channels 0, 1, 2 in add order while their id stays 0; an output gets neither.
  auto* a = model.addDevice(std::make_unique<AnalogInput>());
  auto* b = model.addDevice(std::make_unique<AnalogInput>());
  auto* c = model.addDevice(std::make_unique<AnalogInput>());
  EXPECT_EQ(a->dataloggerId, 0);
  EXPECT_EQ(b->dataloggerId, 1);
  EXPECT_EQ(c->dataloggerId, 2);
  EXPECT_EQ(c->id, 0);
  auto* out = model.addDevice(std::make_unique<StandInOutput>());
  EXPECT_EQ(out->id, 0);
  EXPECT_EQ(out->dataloggerId, 0);
  EXPECT_EQ(model.devices().size(), 4u);
}

TEST(IODeviceModel, GroupsStandForTheirMembersWhereInputsAreListed) {
  IODeviceModel model;
  auto* group = model.addDevice(std::make_unique<StandInInputGroup>(2));
  auto* digital = model.addDevice(std::make_unique<DigitalInput>());
  // The group is listed as its two members, but devicesInCategory counts the group itself, giving
  // two devices.
  const auto inputs = model.inputDevices();
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0], group->members[0].get());
  EXPECT_EQ(inputs[1], group->members[1].get());
  EXPECT_EQ(inputs[2], digital);
  EXPECT_EQ(model.devicesInCategory(DeviceType::input).size(), 2u);
  auto* next = model.addDevice(std::make_unique<AnalogInput>());
  // Three inputs are listed, so the next input takes channel 3.
  EXPECT_EQ(next->dataloggerId, 3);

  group->members[1]->id = 44;
  EXPECT_EQ(model.inputById(44), group->members[1].get());
}

TEST(IODeviceModel, ANewInputNeverTakesAChannelInUse) {
  IODeviceModel model;
  auto* first = model.addDevice(std::make_unique<AnalogInput>());
  model.addDevice(std::make_unique<AnalogInput>());
  model.addDevice(std::make_unique<AnalogInput>());  // channels 0, 1, 2
  model.removeDevice(first);
  // Two inputs are left, so n is 2, which the third input still uses.
  auto* added = model.addDevice(std::make_unique<AnalogInput>());
  EXPECT_EQ(added->dataloggerId, 3);

  // Channels read from a blob (10, 11) do not disturb a free n.
  IODeviceModel loaded;
  for (qint64 channel : {10, 11}) {
    auto input = std::make_unique<DigitalInput>();
    input->newId = 21 + channel - 10;
    input->newDataloggerId = channel;
    input->applyNewId();
    loaded.addDevice(std::move(input));
  }
  // Two inputs make the count 2, and channels 10 and 11 leave 2 free, so it is used.
  EXPECT_EQ(loaded.addDevice(std::make_unique<DigitalInput>())->dataloggerId, 2);

  // Channels of outputs and splitter outputs count as well (an output not yet
  // numbered shows channel 0).
  IODeviceModel mixed;
  mixed.addDevice(std::make_unique<StandInOutput>());
  mixed.splitterOutput(0)->dataloggerId = 1;
  // No inputs make the count 0; 0 is held by the output and 1 by the splitter, so the new input
  // gets 2.
  EXPECT_EQ(mixed.addDevice(std::make_unique<DigitalInput>())->dataloggerId, 2);
}

TEST(IODeviceModel, LookupsByIdAndObjectId) {
  IODeviceModel model;
  auto* output = model.addDevice(std::make_unique<StandInOutput>(30));
  auto* splitter = model.splitterOutput(31);
  splitter->applyNewId();
  EXPECT_EQ(model.outputById(30), output);
  EXPECT_EQ(model.outputById(31), nullptr) << "splitter outputs are not searched";
  EXPECT_EQ(model.inputById(30), nullptr);

  // The first preset input has no object id and is found under 0.
  auto* unset = model.addDevice(std::make_unique<StandInPresetInput>(std::nullopt));
  auto* three = model.addDevice(std::make_unique<StandInPresetInput>(3));
  auto* presetOut = model.addDevice(std::make_unique<StandInPresetOutput>(3));
  EXPECT_EQ(model.presetInputByObjectId(0), unset) << "a missing object id counts as 0";
  EXPECT_EQ(model.presetInputByObjectId(3), three);
  EXPECT_EQ(model.presetOutputByObjectId(3), presetOut);
  EXPECT_EQ(model.presetOutputByObjectId(4), nullptr);

  auto* unsetNetwork = model.addDevice(std::make_unique<StandInNetwork>());
  auto* networkOne = model.addDevice(std::make_unique<StandInNetwork>());
  networkOne->canId->setValue(1);
  // The unset network is not matched by 0, and canbusNetworkDevices still lists both networks in
  // add order.
  EXPECT_EQ(model.canbusNetworkById(1), networkOne) << "a network without CAN ID never matches";
  EXPECT_EQ(model.canbusNetworkById(0), nullptr);
  EXPECT_EQ(model.canbusNetworkDevices(), (std::vector<IODevice*>{unsetNetwork, networkOne}));

  auto* onOne = model.addDevice(std::make_unique<StandInPreset>(1));
  model.addDevice(std::make_unique<StandInPreset>(2));
  // Only the preset placed on network 1 is returned.
  EXPECT_EQ(model.canbusPresetsDevices(1), std::vector<IODevice*>{onOne});
  EXPECT_EQ(model.outputDevices().size(), 2u);
}

TEST(IODeviceModel, SplitterOutputsAreRebuiltFromTheirSavedEntries) {
  IODeviceModel model;
  auto* o21 = model.addDevice(std::make_unique<StandInOutput>(21));
  auto* o22 = model.addDevice(std::make_unique<StandInOutput>(22));
  // 99 names no held output and is dropped; the saved config records only the outputs that were
  // found.
  model.setupSplitterOutput(30, 12, {21, 99, 22});
  auto* splitter = model.splitterOutput(30);
  EXPECT_EQ(splitter->parameter()->deviceListValue(), (DeviceRefList{DeviceRef(o21), DeviceRef(o22)}));
  EXPECT_EQ(splitter->newId, 30);
  EXPECT_EQ(splitter->newDataloggerId, 12);
  EXPECT_EQ(splitter->id, 0) << "the controller applies the id";
  EXPECT_EQ(model.splitterConfigs().at(30), (SplitterConfig{12, {21, 22}}));

  auto* o40 = model.addDevice(std::make_unique<StandInOutput>(40));
  // With no saved entry, an id that names a held output builds a splitter over that output alone,
  // at channel 0.
  auto* direct = model.splitterOutput(40);
  EXPECT_EQ(direct->parameter()->deviceListValue(), DeviceRefList{DeviceRef(o40)});
  EXPECT_EQ(direct->newDataloggerId, 0);
  EXPECT_EQ(model.splitterConfigs().at(40), (SplitterConfig{0, {40}}));

  // Id 0 gives an empty splitter that is appended last and adds no config entry.
  auto* empty = model.splitterOutput(0);
  EXPECT_FALSE(empty->parameter()->hasValue());
  EXPECT_EQ(empty->newId, 0);
  EXPECT_EQ(empty->newDataloggerId, 0);
  ASSERT_EQ(model.splitterOutputs().size(), 3u);
  EXPECT_EQ(model.splitterOutputs().back().get(), empty);
  EXPECT_EQ(model.splitterConfigs().count(0), 0u);
}

TEST(IODeviceModel, RemovingASplitterRemovesThatSplitterOnly) {
  IODeviceModel model;
  auto* output = model.addDevice(std::make_unique<StandInOutput>(23));
  auto* first = model.splitterOutput(0);
  auto* second = model.splitterOutput(0);
  // After a write the pending id of a splitter may equal an output's current id.
  first->newId = 23;
  second->newId = 24;

  auto removedOutput = model.removeDevice(output);
  EXPECT_EQ(removedOutput.get(), output);
  EXPECT_EQ(model.splitterOutputs().size(), 2u) << "an unrelated splitter was removed";

  auto removed = model.removeDevice(second);
  EXPECT_EQ(removed.get(), second);
  ASSERT_EQ(model.splitterOutputs().size(), 1u);
  EXPECT_EQ(model.splitterOutputs()[0].get(), first);
}

TEST(IODeviceModel, RemovingAPresetRemovesTheDevicesItCreatedAnywhereInItsTree) {
  IODeviceModel model;
  auto* network = model.addDevice(std::make_unique<StandInNetwork>());
  auto* preset = model.addDevice(std::make_unique<StandInPreset>());
  auto* shallow = model.addDevice(std::make_unique<StandInPresetInput>(1));
  auto* deep = model.addDevice(std::make_unique<StandInPresetOutput>(2));
  auto* unrelated = model.addDevice(std::make_unique<AnalogInput>());
  // The network is referenced from canbusId and the AnalogInput from the fields tree; neither of
  // them goes with the preset.
  preset->canbusId->setValue(network);
  preset->fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Speed"), {.value = DeviceRef(shallow)});
  auto* group = preset->fields->addChildParameter(ParameterKind::nothing, QStringLiteral("Group"));
  auto* inner = group->addChildParameter(ParameterKind::nothing, QStringLiteral("Inner"));
  inner->addChildParameter(ParameterKind::outputDevice, QStringLiteral("Valve"), {.value = DeviceRef(deep)});
  inner->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Other"), {.value = DeviceRef(unrelated)});

  QPointer<IODevice> watchShallow(shallow);
  QPointer<IODevice> watchDeep(deep);
  auto removed = model.removeDevice(preset);
  EXPECT_EQ(removed.get(), preset);
  std::vector<IODevice*> left;
  for (const auto& d : model.devices()) left.push_back(d.get());
  EXPECT_EQ(left, (std::vector<IODevice*>{network, unrelated}));
  // Settings that still point at the preset's devices keep naming them while the
  // removed preset is kept; they go with it.
  EXPECT_TRUE(watchShallow && watchDeep);
  removed.reset();
  EXPECT_FALSE(watchShallow || watchDeep);

  // A preset the model does not hold takes its devices out and destroys them.
  StandInPreset stray;
  auto* own = model.addDevice(std::make_unique<StandInPresetInput>(3));
  stray.fields->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Own"), {.value = DeviceRef(own)});
  QPointer<IODevice> watchOwn(own);
  // For a preset the model does not hold, its referenced preset input is taken out of the model
  // and destroyed at once, and null is returned.
  EXPECT_EQ(model.removeDevice(&stray), nullptr);
  EXPECT_FALSE(watchOwn);
  EXPECT_EQ(model.devices().size(), 2u);
}

TEST(IODeviceModel, RemovingDetachesTheDeviceAndGroupMembers) {
  IODeviceModel model;
  auto* group = model.addDevice(std::make_unique<StandInInputGroup>(2));
  auto* members = &group->members;
  auto removed = model.removeDevice(group);
  ASSERT_TRUE(removed);
  // Removing a group detaches each member once.
  EXPECT_EQ((*members)[0]->detachCount, 1);
  EXPECT_EQ((*members)[1]->detachCount, 1);
  EXPECT_TRUE(model.devices().empty());

  // A device the model does not hold is still detached; nothing is returned.
  StandInOutput stray;
  EXPECT_EQ(model.removeDevice(&stray), nullptr);
  EXPECT_EQ(stray.detachCount, 1);
}

TEST(IODeviceModel, ReferencesToDevicesNoLongerHeldAreWrittenUnset) {
  IODeviceModel model;
  auto* kept = model.addDevice(std::make_unique<StandInOutput>(21));
  auto* gone = model.addDevice(std::make_unique<StandInOutput>(22));
  auto* group = model.addDevice(std::make_unique<StandInInputGroup>(1));
  kept->newId = 21;
  gone->newId = 22;
  group->members[0]->newId = 25;
  // referenceId reports a held device's pending newId, also for a group member, and nothing for
  // null or a removed device.
  EXPECT_EQ(conversion::referenceId(model, kept), 21);
  EXPECT_EQ(conversion::referenceId(model, group->members[0].get()), 25);
  EXPECT_EQ(conversion::referenceId(model, nullptr), std::nullopt);
  auto removed = model.removeDevice(gone);
  EXPECT_EQ(conversion::referenceId(model, removed.get()), std::nullopt);

  // A splitter skips empty entries and outputs that were removed.
  auto* splitter = model.splitterOutput(0);
  auto* third = model.addDevice(std::make_unique<StandInOutput>(23));
  third->newId = 25;
  kept->newId = 22;
  // The list mixes a held output, an empty entry, a removed output and a second held output; only
  // the newIds 22 and 25 of the held outputs are written.
  splitter->parameter()->setValue(
      ParameterValue{DeviceRefList{DeviceRef(kept), DeviceRef(), DeviceRef(removed.get()), DeviceRef(third)}});
  EXPECT_EQ(splitter->serializeConfig(), hex("0a021619"));  // outputIds [22, 25], packed
  splitter->parameter()->clearValue();
  // A splitter with no value writes empty bytes rather than an empty list.
  EXPECT_EQ(splitter->serializeConfig(), QByteArray());
}

TEST(IODeviceModel, SplitterOutputHasItsFixedNames) {
  // A bare SplitterOutput has the fixed type name Controller as its item name, output type 5, pin
  // 0 and one nameless outputList parameter.
  SplitterOutput splitter;
  EXPECT_EQ(splitter.deviceTypeName(), QStringLiteral("Controller"));
  EXPECT_EQ(splitter.itemName(), QStringLiteral("Controller"));
  EXPECT_EQ(splitter.outputType(), 5);
  EXPECT_EQ(splitter.getPin(), 0);
  EXPECT_EQ(splitter.parameter()->parameterType(), ParameterKind::outputList);
  EXPECT_EQ(splitter.parameter()->name(), QString());
}

}  // namespace
}  // namespace oskro
