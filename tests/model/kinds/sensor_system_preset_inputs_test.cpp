/*
 * Tests the AHRS, reverse-binary-code, system and preset input kinds. It covers the parameter tree
 * each kind builds, its type name, default name and pin, the configuration bytes it writes and
 * reads, and how writing and reading fail. Most tests use ModelWithInputs, whose four loaded
 * constant inputs give the AHRS and RBC inputs something to refer to. Expected blobs are written
 * as hex text and passed through the hex helper. After a read, sending posted events lets
 * ChangeCounter record the change notices per parameter name.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>

#include "config_canbus.pb.h"
#include "config_inputs.pb.h"
#include "model/io_device_model.h"
#include "model/kinds/ahrs_input.h"
#include "model/kinds/const_input.h"
#include "model/kinds/preset_input.h"
#include "model/kinds/rbc_input.h"
#include "model/kinds/system_input.h"
#include "kind_test_support.h"

namespace oskro {
namespace {

using testing::ChangeCounter;
using testing::describe;
using testing::failureOf;
using testing::hex;

// Loaded inputs 21 to 24 (ids equal to the writer's numbers).
struct ModelWithInputs : testing::ConstInputModel {
  // The count 4 gives m.inputs four entries; the tests below index them as m.inputs[0] to
  // m.inputs[3].
  ModelWithInputs() : ConstInputModel(4) {}
};

// Each describe() line is one parameter, indented two spaces under its device's root, and each
// root shows "nothing" as its value.
TEST(SensorSystemPresetInputs, TreesMatchTheirTables) {
  IODeviceModel model;
  AhrsInput ahrs(model);
  EXPECT_EQ(describe(*ahrs.deviceParameter()),
            (QStringList{"AHRS nothing", "  Acc X IDevice", "  Acc Y IDevice", "  Acc Z IDevice", "  Gyro X IDevice",
                         "  Gyro Y IDevice", "  Gyro Z IDevice", "  Gyro Range dynamic=0 int 0..100000"}));
  RbcInput rbc(model);
  EXPECT_EQ(describe(*rbc.deviceParameter()),
            (QStringList{"RBC Input nothing", "  Input 1 IDevice", "  Input 2 IDevice", "  Input 3 IDevice",
                         "  Input 4 IDevice"}));
  // SystemInput and PresetInput are built without a model; neither tree below has an IDevice
  // parameter.
  SystemInput system;
  // The system input has one int parameter, 1 by default, whose choices list five channel names;
  // the next test shows that channel 1 names the first of them.
  EXPECT_EQ(describe(*system.deviceParameter()),
            (QStringList{"System Input nothing", "  Input int=1 int 0..0 real 0..0 "
                                                 "{|Battery Voltage|5V Output voltage|Ignition status|OC alert|OC sense}"}));
  PresetInput preset;
  EXPECT_EQ(describe(*preset.deviceParameter()), (QStringList{"Preset input nothing", "  Object Id int=0"}));
}

// Checks each kind's fixed type name, default item name, input type number and pin. It then checks
// how the system name follows the channel and how the preset name follows the CAN object id.
TEST(SensorSystemPresetInputs, NamesTypesAndPins) {
  IODeviceModel model;
  struct Case {
    std::unique_ptr<IDevice> device;
    const char* typeName;
    const char* defaultName;
    int type;
    qint64 pin;
  };
  // Only the system input has a default pin other than 0: its channel 1, which is why its default
  // name is "Battery Voltage".
  Case cases[] = {
      {std::make_unique<AhrsInput>(model), "AHRS Input", "AHRS Input", 12, 0},
      {std::make_unique<RbcInput>(model), "Reverse binary code Input", "RBC Input", 13, 0},
      {std::make_unique<SystemInput>(), "System input", "Battery Voltage", 17, 1},
      {std::make_unique<PresetInput>(), "Preset Input", "Preset Input 0", 14, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.device->deviceTypeName(), QString::fromUtf8(c.typeName));
    EXPECT_EQ(c.device->itemName(), QString::fromUtf8(c.defaultName));
    EXPECT_EQ(c.device->inputType(), c.type);
    EXPECT_EQ(c.device->getPin(), c.pin);
  }

  // The system channel is the pin; a stored name is kept but never shown.
  const std::pair<qint64, const char*> channels[] = {{0, ""},         {1, "Battery Voltage"}, {2, "5V Output voltage"},
                                                     {3, "Ignition status"}, {4, "OC alert"}, {5, "OC sense"},
                                                     {7, ""},         {-1, ""}};
  // Each channel gets a fresh SystemInput with "Battery" stored as its name. Channels 0, 7 and -1
  // fall outside the choice list and give an empty name. Every channel writes an empty
  // configuration.
  for (const auto& [index, name] : channels) {
    SystemInput system;
    system.setItemName(QStringLiteral("Battery"));
    system.setPin(index);
    EXPECT_EQ(system.getPin(), index);
    EXPECT_EQ(system.itemName(), QString::fromUtf8(name)) << index;
    EXPECT_EQ(system.storedItemName(), QStringLiteral("Battery"));
    EXPECT_TRUE(system.serializeConfig().isEmpty());
  }
  SystemInput cleared;
  // With the pin cleared, getPin fails with a message that names the device by its empty name and
  // names the parameter. itemName gives a null string instead of failing.
  cleared.pin->clearValue();
  EXPECT_EQ(failureOf([&] { cleared.getPin(); }), "System input \"\": \"Input\" has no value");
  EXPECT_EQ(cleared.itemName(), QString());

  // The preset input's name follows its CAN object id; clearing the name returns to it.
  PresetInput preset;
  // An explicit name wins over the object id; setting a null name falls back to "Preset Input"
  // plus the current id, here 2.
  preset.setItemName(QStringLiteral("Engine speed"));
  preset.canObject->setValue(2);
  EXPECT_EQ(preset.itemName(), QStringLiteral("Engine speed"));
  preset.setItemName(QString());
  EXPECT_EQ(preset.itemName(), QStringLiteral("Preset Input 2"));
  EXPECT_EQ(preset.getCanObjectId(), 2);
  // With no object id, getCanObjectId and presetObjectId both give 0 instead of failing.
  preset.canObject->clearValue();
  EXPECT_EQ(preset.getCanObjectId(), 0);
  EXPECT_EQ(preset.presetObjectId(), 0);
}

// Each case builds its device through a lambda, so every case starts from a fresh device over the
// same model with its four loaded inputs.
TEST(SensorSystemPresetInputs, WritesTheseBytes) {
  ModelWithInputs m;
  auto* fresh = m.model.addDevice(std::make_unique<ConstInput>());  // current id 0
  // fresh has current id 0 and pending id 25; the AHRS case that refers to it expects the pending
  // id in the blob.
  fresh->newId = 25;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<IDevice>()> make;
    const char* bytes;
  };
  const Case cases[] = {
      {"ahrs default: no axis, gyro range 0", [&] { return std::make_unique<AhrsInput>(m.model); }, "3800"},
      {"ahrs with acc X, gyro Z and range 12",
       [&] {
         auto d = std::make_unique<AhrsInput>(m.model);
         d->accX->setValue(m.inputs[3]);
         d->gyroZ->setValue(m.inputs[1]);
         d->gyroRange->setValue(12);
         return d;
       },
       "0818 3016 380c"},
      {"ahrs axis refers to a new input: its pending id",
       [&] {
         auto d = std::make_unique<AhrsInput>(m.model);
         d->accY->setValue(fresh);
         return d;
       },
       "1019 3800"},
      {"ahrs gyro range as a real is truncated",
       [&] {
         auto d = std::make_unique<AhrsInput>(m.model);
         // 12.9 writes the same bytes as the integer 12 in the earlier case, so the fraction is
         // dropped, not rounded.
         d->gyroRange->setValue(12.9);
         return d;
       },
       "380c"},
      {"ahrs gyro range without value writes 0",
       [&] {
         auto d = std::make_unique<AhrsInput>(m.model);
         // A cleared gyro range writes the same bytes as the default instead of failing.
         d->gyroRange->clearValue();
         return d;
       },
       "3800"},
      {"rbc empty", [&] { return std::make_unique<RbcInput>(m.model); }, ""},
      {"rbc Input 1 and 2",
       [&] {
         auto d = std::make_unique<RbcInput>(m.model);
         d->inputs[0]->setValue(m.inputs[0]);
         d->inputs[1]->setValue(m.inputs[2]);
         return d;
       },
       "0a02 1517"},
      {"rbc all four",
       [&] {
         auto d = std::make_unique<RbcInput>(m.model);
         // Slot i gets m.inputs[3 - i], so the references are written in the reverse order of the
         // loaded inputs.
         for (size_t i = 0; i < 4; ++i) d->inputs[i]->setValue(m.inputs[3 - i]);
         return d;
       },
       "0a04 18171615"},
      {"system", [] { return std::make_unique<SystemInput>(); }, ""},
      {"preset default", [] { return std::make_unique<PresetInput>(); }, "0800"},
      {"preset 3",
       [] {
         auto d = std::make_unique<PresetInput>();
         d->canObject->setValue(3);
         return d;
       },
       "0803"},
      {"preset unset writes 0",
       [] {
         auto d = std::make_unique<PresetInput>();
         d->canObject->clearValue();
         return d;
       },
       "0800"},
  };
  // make() runs inside the loop, so each case's device lives only for its own comparison.
  for (const auto& c : cases) EXPECT_EQ(c.make()->serializeConfig(), hex(c.bytes)) << c.what;
}

// RBC slots must be filled from Input 1 with no gap. serializeConfig reports the first empty slot
// that has a filled slot after it.
TEST(SensorSystemPresetInputs, RbcInputRefusesAGapThatWouldMoveAnInputToAnotherSlot) {
  ModelWithInputs m;
  RbcInput rbc(m.model);
  // Slots 0 and 2 are empty and slots 1 and 3 are filled, so the first gap reported is Input 1,
  // before Input 2.
  rbc.inputs[1]->setValue(m.inputs[0]);
  rbc.inputs[3]->setValue(m.inputs[2]);
  EXPECT_EQ(failureOf([&] { rbc.serializeConfig(); }),
            "Reverse binary code Input \"RBC Input\": \"Input 1\" has no input while \"Input 2\" has one; the inputs "
            "must fill the slots from \"Input 1\" on");
  // With Input 1 filled, the next gap is Input 3, which comes before the filled Input 4.
  rbc.inputs[0]->setValue(m.inputs[1]);
  EXPECT_EQ(failureOf([&] { rbc.serializeConfig(); }),
            "Reverse binary code Input \"RBC Input\": \"Input 3\" has no input while \"Input 4\" has one; the inputs "
            "must fill the slots from \"Input 1\" on");
  rbc.inputs[2]->setValue(m.inputs[3]);
  EXPECT_EQ(rbc.serializeConfig(), hex("0a04 16151817"));

  // An input the model no longer holds leaves its slot empty as well.
  auto removed = m.model.removeDevice(m.inputs[0]);
  // Removing m.inputs[0], the device held by Input 2, makes that slot a gap while Inputs 3 and 4
  // are still set. Only the failure is checked here, not its text.
  EXPECT_NE(failureOf([&] { rbc.serializeConfig(); }), "no failure");
  rbc.inputs[3]->clearValue();
  rbc.inputs[1]->clearValue();
  // Input 3 still holds m.inputs[3] after the empty Input 2, so this write fails too.
  EXPECT_NE(failureOf([&] { rbc.serializeConfig(); }), "no failure");
  rbc.inputs[2]->clearValue();
  // Only Input 1 is left, holding m.inputs[1], so one reference is written.
  EXPECT_EQ(rbc.serializeConfig(), hex("0a01 16")) << "empty slots after the last input are fine";
}

// Reading turns each written number into the model input with that id, and writing again gives the
// same bytes back.
TEST(SensorSystemPresetInputs, ReadsItsFields) {
  ModelWithInputs m;
  {
    RbcInput rbc(m.model);
    rbc.deserializeConfig(hex("0a02 1517"));
    EXPECT_EQ(rbc.inputs[0]->deviceValue(), m.inputs[0]);
    EXPECT_EQ(rbc.inputs[1]->deviceValue(), m.inputs[2]);
    EXPECT_EQ(rbc.inputs[2]->deviceValue(), nullptr);
    EXPECT_EQ(rbc.serializeConfig(), hex("0a02 1517"));

    // Six numbers: the first four fill the slots, the rest is ignored.
    ChangeCounter counter(*rbc.deviceParameter());
    // Of the six numbers, only four fill slots. Each slot parameter then reports exactly one
    // change once the posted events are delivered.
    rbc.deserializeConfig(hex("0a06 18171615 1516"));
    QCoreApplication::sendPostedEvents();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rbc.inputs[i]->deviceValue(), m.inputs[3 - i]);
    EXPECT_EQ(counter.counts, (std::map<QString, int>{{"Input 1", 1}, {"Input 2", 1}, {"Input 3", 1}, {"Input 4", 1}}));

    // Fewer numbers: the slots beyond the list keep their inputs; unknown numbers give none.
    rbc.deserializeConfig(hex("0a02 63 16"));
    // The first number matches no loaded input and leaves slot 0 empty. Slot 1 takes m.inputs[1],
    // and slots 2 and 3 keep m.inputs[1] and m.inputs[0] from the previous read.
    EXPECT_EQ(rbc.inputs[0]->deviceValue(), nullptr);
    EXPECT_EQ(rbc.inputs[1]->deviceValue(), m.inputs[1]);
    EXPECT_EQ(rbc.inputs[2]->deviceValue(), m.inputs[1]);
    EXPECT_EQ(rbc.inputs[3]->deviceValue(), m.inputs[0]);
  }
  {
    AhrsInput ahrs(m.model);
    // accX is set before the read and is null afterwards, so a field absent from the message
    // clears its reference instead of keeping it.
    ahrs.accX->setValue(m.inputs[0]);
    config::AhrsInputConfiguration message;
    message.set_accy(22);
    message.set_gyrox(24);
    message.set_gyroy(77);
    message.set_gyrorange(2000);
    ChangeCounter counter(*ahrs.deviceParameter());
    ahrs.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ahrs.accX->deviceValue(), nullptr);
    EXPECT_EQ(ahrs.accY->deviceValue(), m.inputs[1]);
    EXPECT_EQ(ahrs.gyroX->deviceValue(), m.inputs[3]);
    EXPECT_EQ(ahrs.gyroY->deviceValue(), nullptr);
    EXPECT_EQ(ahrs.gyroRange->intValue(), 2000);
    // Seven distinct parameter names report a change, including the ones that were empty both
    // before and after the read.
    EXPECT_EQ(counter.counts.size(), 7u);

    // 77 is an input stored later in the blob.
    auto* later = m.model.addDevice(std::make_unique<ConstInput>());
    // Id 77 matched nothing when it was read. Once an input with that id exists, resolveReferences
    // fills gyroY without reading again.
    later->id = 77;
    ahrs.resolveReferences();
    EXPECT_EQ(ahrs.gyroY->deviceValue(), later);
  }
  {
    PresetInput preset;
    config::CanObjectInputData message;
    message.set_canobjectid(9);
    message.set_enablefilter(true);
    message.set_delay(3);
    // The message also carries filter and delay fields; only the object id is taken, and only it
    // is written back.
    preset.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    EXPECT_EQ(preset.getCanObjectId(), 9);
    EXPECT_EQ(preset.serializeConfig(), hex("0809")) << "the filter fields are not written";
  }
}

TEST(SensorSystemPresetInputs, FailuresOfTheWrite) {
  IODeviceModel model;
  AhrsInput ahrs(model);
  // 2^31 is one past the largest signed 32-bit value, and the write refuses it with the value and
  // the field name.
  ahrs.gyroRange->setValue(qint64{1} << 31);
  EXPECT_EQ(failureOf([&] { ahrs.serializeConfig(); }), "The value 2147483648 does not fit the field gyroRange");
  PresetInput preset;
  // A negative CAN object id is refused with a message of its own.
  preset.canObject->setValue(-1);
  EXPECT_EQ(failureOf([&] { preset.serializeConfig(); }), "The negative value -1 does not fit the field canObjectId");

  const QByteArray garbage = hex("0a ff ff");
  RbcInput rbc(model);
  // RbcInput, AhrsInput and PresetInput each throw DeviceConfigError on this blob.
  EXPECT_THROW(rbc.deserializeConfig(garbage), DeviceConfigError);
  EXPECT_THROW(ahrs.deserializeConfig(garbage), DeviceConfigError);
  EXPECT_THROW(preset.deserializeConfig(garbage), DeviceConfigError);
  SystemInput system;
  system.deserializeConfig(garbage);  // reads nothing
  // The system input keeps its default channel 1 after the unreadable blob.
  EXPECT_EQ(system.getPin(), 1);
}

}  // namespace
}  // namespace oskro
