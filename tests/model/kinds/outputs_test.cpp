/*
 * Tests the output device kinds: the parameter tree each one builds, how its name, type and pin
 * are derived, which config bytes it writes, which fields it reads back, and which settings make a
 * write or read fail. Byte expectations are given as spaced hex text and compared with what
 * `serializeConfig` returns. Write cases build their device inside a lambda, so each case starts
 * from a fresh default device. Failures are compared as text through `failureOf`, which yields "no
 * failure" when nothing is thrown. Map and splitter outputs refer to other outputs, so those cases
 * share a model filled by `ModelWithOutputs`.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>

#include "config_outputs.pb.h"
#include "model/controllers/io_map_widget.h"
#include "model/io_device_model.h"
#include "model/kinds/current_output.h"
#include "model/kinds/dac_output.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/kind_support.h"
#include "model/kinds/map_output.h"
#include "model/kinds/preset_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/splitter_output.h"
#include "kind_test_support.h"

namespace oskro {
namespace {

using testing::ChangeCounter;
using testing::describe;
using testing::failureOf;
using testing::hex;

// Loaded digital outputs 21 to 23 (ids equal to the writer's numbers).
struct ModelWithOutputs {
  // Owns the devices; `outputs` only holds raw pointers into it, which stay usable as long as this
  // object lives.
  IODeviceModel model;
  std::vector<DigitalOutput*> outputs;
  ModelWithOutputs() {
    for (qint64 i = 0; i < 3; ++i) {
      auto* output = model.addDevice(std::make_unique<DigitalOutput>());
      // Both ids are set because the tests below read and write references by number: the splitter
      // case writes a device that has only `newId` set, and the map case resolves a device that
      // has only `id` set.
      output->id = output->newId = 21 + i;
      outputs.push_back(output);
    }
  }
};

// Each default tree is rendered line by line as name, kind, default value and any unit, choice
// list or range, with two spaces of indent per nesting level; a change to a default or to node
// order breaks these lists.
TEST(Outputs, TreesMatchTheirTables) {
  PWMOutput pwm;
  EXPECT_EQ(describe(*pwm.deviceParameter()),
            (QStringList{
                "PWM Output nothing",
                "  Power Output Pin int=1",
                "  Frequency int=1000 [Hz]",
                "  Duty Cycle int=0",
                "  Polarity enum {normal|inverted}",
                "  Peak And Hold Enable bool=false",
                "    Peak value double=0.0 [%]",
                "    Peak time int=0 [ms]",
                "    Hold value double=0.0 [%]",
                "    Proportional hold bool=false",
            }));
  DacOutput dac;
  EXPECT_EQ(describe(*dac.deviceParameter()),
            (QStringList{
                "Analog nothing",
                "  Analog pin int=1 pin",
                "  Voltage Range int=0 {5V|Device 5V|12V|Raw}",
                "  Interpolation bool=false",
                "    Interpolation In 1 int=0",
                "    Interpolation In 2 int=0",
                "    Interpolation Out 1 double=0.0",
                "    Interpolation Out 2 double=0.0",
            }));
  CurrentOutput current;
  EXPECT_EQ(describe(*current.deviceParameter()),
            (QStringList{
                "Current nothing",
                "  Power Output Pin int=1",
                "  Current Settings nothing",
                "    Current range double=1.0",
                "    Lambda double=0.999",
                "    Resistance double=3.0",
                "    Resistance Max double=6.0",
                "    Resistance Min double=2.0",
                "    Frequency int=1000",
                "  Interpolation bool=false",
                "    Interpolation In 1 int=0",
                "    Interpolation In 2 int=0",
                "    Interpolation Out 1 double=0.0",
                "    Interpolation Out 2 double=0.0",
                "  Peak And Hold Enable bool=false",
                "    Peak value double=0.0",
                "    Peak time int=0",
                "    Hold value double=0.0",
                "    Proportional hold bool=false",
            }));
  DigitalOutput digital;
  EXPECT_EQ(describe(*digital.deviceParameter()),
            (QStringList{"Digital nothing", "  Digital Output Pin int=1 int 1..6"}));
  IODeviceModel model;
  // A map output needs the model so that its "Output" node can refer to other devices in it.
  MapOutput map(model);
  EXPECT_EQ(describe(*map.deviceParameter()),
            (QStringList{"Map Output nothing", "  Output ODevice", "  Default value int=0", "  Map IoMapWidget=Map"}));
  // Child 2 is the "Map" node, and its editor value must be the same map object the device exposes
  // as `map`.
  EXPECT_EQ(map.deviceParameter()->child(2)->mapEditorValue(), map.map);
  PresetOutput preset;
  EXPECT_EQ(describe(*preset.deviceParameter()), (QStringList{"Preset output nothing", "  Object Id int=0"}));
}

TEST(Outputs, NamesTypesAndPins) {
  IODeviceModel model;
  struct Case {
    std::unique_ptr<ODevice> device;
    const char* typeName;
    const char* defaultName;
    int type;
    qint64 pin;
  };
  // Expected type numbers are not consecutive (0, 1, 3, 4, 5, 7, 10); default names end in the pin
  // for pin-based kinds, and in the object id for the preset.
  Case cases[] = {
      {std::make_unique<PWMOutput>(), "PWM Output", "PWM Output 1", 0, 1},
      {std::make_unique<DacOutput>(), "Analog Output", "DAC 1", 1, 1},
      {std::make_unique<CurrentOutput>(), "Current Output", "Current Output 1", 3, 1},
      {std::make_unique<MapOutput>(model), "Map Output", "Map Output", 4, 0},
      {std::make_unique<SplitterOutput>(&model), "Controller", "Controller", 5, 0},
      {std::make_unique<PresetOutput>(), "Preset Output", "Preset Output 0", 7, 0},
      {std::make_unique<DigitalOutput>(), "Digital Output", "Digital Output 1", 10, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.device->deviceTypeName(), QString::fromUtf8(c.typeName));
    EXPECT_EQ(c.device->itemName(), QString::fromUtf8(c.defaultName));
    EXPECT_EQ(c.device->outputType(), c.type);
    EXPECT_EQ(c.device->getPin(), c.pin);
    // Devices reporting pin 0 are not put through the set-and-clear checks below.
    if (c.pin == 0) continue;
    // Names follow the pin; a pin node without value fails getPin.
    c.device->setPin(5);
    EXPECT_EQ(c.device->getPin(), 5);
    EXPECT_TRUE(c.device->itemName().endsWith(QLatin1String(" 5"))) << c.device->itemName().toStdString();
    // The first node whose name ends in "pin" in any case is found, for example "Power Output Pin"
    // or "Analog pin", and its value is removed.
    c.device->deviceParameter()
        ->findFirstDeviceParameter([](DeviceParameter& n) { return n.name().endsWith("pin", Qt::CaseInsensitive); })
        ->clearValue();
    EXPECT_NE(failureOf([&] { c.device->getPin(); }), "no failure") << c.typeName;
    // With no pin value, `getPin` throws, yet the item name still builds and shows -1 in place of
    // the pin.
    EXPECT_TRUE(c.device->itemName().endsWith(QLatin1String(" -1"))) << c.device->itemName().toStdString();
  }
  PresetOutput preset;
  // The preset's name follows its object id rather than a pin: 3 gives "Preset Output 3".
  preset.canObject->setValue(3);
  EXPECT_EQ(preset.itemName(), QStringLiteral("Preset Output 3"));
  EXPECT_EQ(preset.presetObjectId(), 3);
}

TEST(Outputs, WritesTheseBytes) {
  ModelWithOutputs m;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<IODevice>()> make;
    const char* bytes;
  };
  // Each case's description states the rule it pins down; the expected bytes are the complete
  // serialized message.
  const Case cases[] = {
      {"pwm default: explicit zeros, no mode or current limit", [] { return std::make_unique<PWMOutput>(); },
       "0800 8801e807 a00100 a80100 b00100 b80100 c00100"},
      {"pwm every field, peak 12.9 and hold -3.5 truncated",
       [] {
         auto d = std::make_unique<PWMOutput>();
         d->polarity->setValue(ParameterValue{toMember(Polarity::inverted)});
         d->frequency->setValue(200);
         d->peakAndHoldEnable->setValue(true);
         // Fractional peak and hold values are written truncated toward zero, so 12.9 is written
         // as 12 and -3.5 as -3.
         d->peakAndHoldPeakValue->setValue(12.9);
         d->peakAndHoldPeakTime->setValue(5);
         d->peakAndHoldHoldValue->setValue(-3.5);
         d->peakAndHoldHoldProportional->setValue(true);
         return d;
       },
       "0801 8801c801 a00101 a80118 b0010a b80105 c00101"},
      {"pwm normal polarity",
       [] {
         auto d = std::make_unique<PWMOutput>();
         d->polarity->setValue(ParameterValue{toMember(Polarity::normal)});
         return d;
       },
       "0800 8801e807 a00100 a80100 b00100 b80100 c00100"},
      {"pwm duty cycle is not stored",
       [] {
         auto d = std::make_unique<PWMOutput>();
         // Child 2 of the PWM tree is "Duty Cycle"; setting it leaves the bytes identical to the
         // default case.
         d->deviceParameter()->child(2)->setValue(70);
         return d;
       },
       "0800 8801e807 a00100 a80100 b00100 b80100 c00100"},
      {"dac: always empty",
       [] {
         // The DAC writes nothing at all, whatever its range or interpolation settings are.
         auto d = std::make_unique<DacOutput>();
         d->voltageRange->setValue(2);
         d->interpolation->setValue(true);
         d->interpolationOutB->setValue(4.5);
         return d;
       },
       ""},
      {"current default", [] { return std::make_unique<CurrentOutput>(); },
       "1003 2000 2800 3000 3800 4000 492b8716d9cef7ef3f 8801e807 a00100 a80100 b00100 b80100 c00100 "
       "c9010000000000000040 d1010000000000001840 e101000000000000f03f"},
      {"current resistance 3.7 and outputs truncated, resistanceDouble absent",
       [] {
         auto d = std::make_unique<CurrentOutput>();
         d->resistance->setValue(3.7);
         d->interpolationOutA->setValue(-1.9);
         d->interpolationOutB->setValue(2.9);
         return d;
       },
       "1003 2000 2800 3000 3801 4004 492b8716d9cef7ef3f 8801e807 a00100 a80100 b00100 b80100 c00100 "
       "c9010000000000000040 d1010000000000001840 e101000000000000f03f"},
      {"digital pin 5",
       [] {
         auto d = std::make_unique<DigitalOutput>();
         d->setPin(5);
         return d;
       },
       "05"},
      {"digital pin 300: the low 8 bits",
       [] {
         auto d = std::make_unique<DigitalOutput>();
         // A digital output's blob only keeps the low byte of the pin: 300 is 256 + 44, so the
         // byte written is 44.
         d->setPin(300);
         return d;
       },
       "2c"},
      {"map output default", [&] { return std::make_unique<MapOutput>(m.model); }, "1000"},
      {"map output to 22, default -7, two points",
       [&] {
         auto d = std::make_unique<MapOutput>(m.model);
         // The map refers to the second output, whose number is 22.
         d->output->setValue(m.outputs[1]);
         d->defaultValue->setValue(-7);
         d->map->setData({1, 2}, {5, 6});
         return d;
       },
       "0816 100d 1a020a0c 22020204"},
      {"map output with more outputs than inputs",
       [&] {
         auto d = std::make_unique<MapOutput>(m.model);
         // Three outputs against one input are written as they stand, without being cut to
         // matching lengths.
         d->map->setData({1}, {5, 6, 7});
         return d;
       },
       "1000 1a010a 220102"},
      {"preset output 4",
       [] {
         auto d = std::make_unique<PresetOutput>();
         d->canObject->setValue(4);
         return d;
       },
       "0804"},
      {"preset output unset writes 0",
       [] {
         auto d = std::make_unique<PresetOutput>();
         d->canObject->clearValue();
         return d;
       },
       "0800"},
  };
  // A new device is built for every case, so state changed in one case cannot leak into another.
  for (const auto& c : cases) EXPECT_EQ(c.make()->serializeConfig(), hex(c.bytes)) << c.what;

  // A splitter skips empty entries: outputs numbered 22 and 25.
  auto* fifth = m.model.addDevice(std::make_unique<DigitalOutput>());
  // Only `newId` is set here, which is enough for the splitter to write 25.
  fifth->newId = 25;
  SplitterOutput splitter(&m.model);
  // The middle entry is an empty reference, so the list written has two numbers, not three.
  splitter.deviceParameter()->setValue(
      ParameterValue{DeviceRefList{DeviceRef(m.outputs[1]), DeviceRef(), DeviceRef(fifth)}});
  EXPECT_EQ(splitter.serializeConfig(), hex("0a02 1619"));
}

TEST(Outputs, ReadsItsFields) {
  ModelWithOutputs m;
  {
    PWMOutput pwm;
    // These bytes carry more fields than the PWM output writes, and reading must not break on
    // them.
    const QByteArray bytes = hex("0801 1001 1805 8801c801 a00101 a80118 b0010a b80105 c00101");
    ChangeCounter counter(*pwm.deviceParameter());
    pwm.deserializeConfig(bytes);
    // Delivers events queued during `deserializeConfig` before the counter and values are checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pwm.polarity->enumValue(), toMember(Polarity::inverted));
    EXPECT_EQ(pwm.frequency->intValue(), 200);
    EXPECT_EQ(pwm.peakAndHoldEnable->flagValue(), true);
    EXPECT_EQ(pwm.peakAndHoldPeakValue->value(), ParameterValue{12.0});
    EXPECT_EQ(pwm.peakAndHoldPeakTime->intValue(), 5);
    EXPECT_EQ(pwm.peakAndHoldHoldValue->value(), ParameterValue{-3.0});
    EXPECT_EQ(pwm.peakAndHoldHoldProportional->flagValue(), true);
    // Seven distinct parameters changed, one for each field that was read; "Duty Cycle" is not
    // among them because it is not part of the blob.
    EXPECT_EQ(counter.counts.size(), 7u);
    EXPECT_EQ(counter.counts.count("Duty Cycle"), 0u);
    config::PwmConfiguration rewritten;
    ASSERT_TRUE(rewritten.ParseFromString(pwm.serializeConfig().toStdString()));
    // Fields that were only read are not written back, so rewriting drops them.
    EXPECT_FALSE(rewritten.has_mode()) << "mode and current limit are not the application's";
    EXPECT_FALSE(rewritten.has_currentlimit());
    // An empty blob is still applied: polarity returns to normal rather than keeping the inverted
    // value.
    pwm.deserializeConfig(hex(""));
    EXPECT_EQ(pwm.polarity->enumValue(), toMember(Polarity::normal));
  }
  {
    // Several Current settings are given non-default values so the round trip below checks that
    // they survive.
    CurrentOutput written;
    written.currentRange->setValue(2.5);
    written.lambda->setValue(0.5);
    written.resistanceMin->setValue(1.25);
    written.interpolationInA->setValue(-4);
    written.interpolationOutB->setValue(300.0);
    written.peakAndHoldPeakValue->setValue(80.0);
    CurrentOutput read;
    ChangeCounter counter(*read.deviceParameter());
    read.deserializeConfig(written.serializeConfig());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(read.currentRange->realValue(), 2.5);
    EXPECT_EQ(read.lambda->realValue(), 0.5);
    // Resistance was never set on `written`, so the default of 3.0 comes through the round trip.
    EXPECT_EQ(read.resistance->value(), ParameterValue{3.0});
    EXPECT_EQ(read.resistanceMin->realValue(), 1.25);
    EXPECT_EQ(read.interpolationInA->intValue(), -4);
    EXPECT_EQ(read.interpolationOutB->value(), ParameterValue{300.0});
    EXPECT_EQ(read.peakAndHoldPeakValue->value(), ParameterValue{80.0});
    // Sixteen distinct parameters reported a change while the written blob was applied.
    EXPECT_EQ(counter.counts.size(), 16u);
    // Writing what was read reproduces the original bytes exactly.
    EXPECT_EQ(read.serializeConfig(), written.serializeConfig());
  }
  {
    // An output id that matches no output: no output, the table is still filled.
    MapOutput map(m.model);
    // The map's title is taken from the device's item name, as the check further down shows.
    map.setItemName(QStringLiteral("Line pressure"));
    config::MapOutputConfigData message;
    message.set_outputid(99);
    message.set_defaultvalue(12);
    message.add_inputvalues(1);
    message.add_outputvalues(2);
    map.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    // Id 99 matches no device yet, but the default value and the map table are still applied.
    EXPECT_EQ(map.output->deviceValue(), nullptr);
    EXPECT_EQ(map.defaultValue->intValue(), 12);
    EXPECT_EQ(map.map->inputValues(), (QList<qint64>{1}));
    EXPECT_EQ(map.map->outputValues(), (QList<qint64>{2}));
    EXPECT_EQ(map.map->title(), QStringLiteral("Line pressure"));
    EXPECT_EQ(map.map->channelLabel(), std::nullopt);
    EXPECT_EQ(map.map->channelId(), std::nullopt);
    // ... and once the output stored later in the blob is there, it is found.
    auto* later = m.model.addDevice(std::make_unique<DigitalOutput>());
    // Only `id` is set; `resolveReferences` finds the device by it once the device exists, without
    // the blob being read again.
    later->id = 99;
    map.resolveReferences();
    EXPECT_EQ(map.output->deviceValue(), later);

    message.set_outputid(23);
    // Reading again with id 23 picks the third loaded output directly.
    map.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    EXPECT_EQ(map.output->deviceValue(), m.outputs[2]);
  }
  {
    PresetOutput preset;
    preset.deserializeConfig(hex("0807"));
    EXPECT_EQ(preset.getCanObjectId(), 7);
    DigitalOutput digital;
    // The byte is ignored, so the pin keeps its default of 1.
    digital.deserializeConfig(hex("09"));  // reads nothing: the pin comes with the entry
    EXPECT_EQ(digital.getPin(), 1);
  }
}

// The DAC neither reads settings from nor writes them to the blob, but bytes that cannot be parsed
// still throw.
TEST(Outputs, DacOutputKeepsItsSettingsOutOfTheBlob) {
  DacOutput dac;
  dac.voltageRange->setValue(2);
  config::DacConfiguration message;
  message.set_range(config::DacConfiguration::rangeRaw);
  message.set_enableinterpolation(true);
  message.set_outmaxvalue(5);
  ChangeCounter counter(*dac.deviceParameter());
  dac.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
  QCoreApplication::sendPostedEvents();
  // Voltage range stays 2 even though the message asks for the raw range, and no parameter reports
  // a change.
  EXPECT_EQ(dac.voltageRange->intValue(), 2) << "nothing is taken from the message";
  EXPECT_TRUE(counter.counts.empty());
  EXPECT_TRUE(dac.serializeConfig().isEmpty());
  EXPECT_THROW(dac.deserializeConfig(hex("0a ff ff")), DeviceConfigError);
}

// Serializing must fail with the exact text shown whenever a value is missing or cannot fit its
// field.
TEST(Outputs, SettingsThatCannotBeWrittenFailTheWrite) {
  IODeviceModel model;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<IODevice>()> make;
    const char* failure;
  };
  const Case cases[] = {
      {"pwm without frequency",
       [] {
         auto d = std::make_unique<PWMOutput>();
         d->frequency->clearValue();
         return d;
       },
       "PWM Output \"PWM Output 1\": \"Frequency\" has no value"},
      {"pwm with a negative frequency",
       [] {
         auto d = std::make_unique<PWMOutput>();
         d->frequency->setValue(-50);
         return d;
       },
       "The negative value -50 does not fit the field frequency"},
      {"pwm without hold value",
       [] {
         auto d = std::make_unique<PWMOutput>();
         d->peakAndHoldHoldValue->clearValue();
         return d;
       },
       "PWM Output \"PWM Output 1\": \"Hold value\" has no value"},
      {"current without lambda",
       [] {
         auto d = std::make_unique<CurrentOutput>();
         d->lambda->clearValue();
         return d;
       },
       "Current Output \"Current Output 1\": \"Lambda\" has no value"},
      {"current with a negative resistance",
       [] {
         // -0.5 truncates to 0, which fits, so this write succeeds.
         auto d = std::make_unique<CurrentOutput>();
         d->resistance->setValue(-0.5);
         return d;
       },
       "no failure"},  // truncates to 0
      {"current with resistance -1.5",
       [] {
         // -1.5 truncates to -1, and the error names that truncated value rather than -1.5.
         auto d = std::make_unique<CurrentOutput>();
         d->resistance->setValue(-1.5);
         return d;
       },
       "The negative value -1 does not fit the field resistance"},
      {"current peak value beyond 32 bits",
       [] {
         // 5e9 is larger than any 32-bit integer, so the peak value field rejects it.
         auto d = std::make_unique<CurrentOutput>();
         d->peakAndHoldPeakValue->setValue(5e9);
         return d;
       },
       "The value 5000000000 does not fit the field peakAndHoldPeakValue"},
      {"map output without default value",
       [&] {
         auto d = std::make_unique<MapOutput>(model);
         d->defaultValue->clearValue();
         return d;
       },
       "Map Output \"Map Output\": \"Default value\" has no value"},
      {"digital output without pin",
       [] {
         auto d = std::make_unique<DigitalOutput>();
         // Clearing the pin also changes the item name to "Digital Output -1", which then appears
         // in the error.
         d->pin->clearValue();
         return d;
       },
       "Digital Output \"Digital Output -1\": \"Digital Output Pin\" has no value"},
      {"preset output negative id",
       [] {
         auto d = std::make_unique<PresetOutput>();
         d->canObject->setValue(-2);
         return d;
       },
       "The negative value -2 does not fit the field canObjectId"},
  };
  // The device is kept in a local so the lambda passed to `failureOf` can call it by reference.
  for (const auto& c : cases) {
    auto device = c.make();
    EXPECT_EQ(failureOf([&] { device->serializeConfig(); }), c.failure) << c.what;
  }
  // Bytes that cannot be parsed make reading throw `DeviceConfigError` for each of these kinds.
  PWMOutput pwm;
  EXPECT_THROW(pwm.deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  CurrentOutput current;
  EXPECT_THROW(current.deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  MapOutput map(model);
  EXPECT_THROW(map.deserializeConfig(hex("0a ff ff")), DeviceConfigError);
}

}  // namespace
}  // namespace oskro
