/*
 * Checks the four measured input kinds (analog, digital, frequency and analog switch), which,
 * unlike the computed kinds, own a pin. Each test drives a device through its parameter nodes or
 * through hand-built protobuf messages, then compares the bytes serializeConfig writes or the node
 * values deserializeConfig leaves. Voltages are stored as ADC counts whose scale depends on the
 * Voltage Range node, so several tests trace volts to counts and back and check that repeated
 * saves and loads do not drift. The later tests cover which nodes publish on a read, which
 * settings fail a write and what bytes that cannot be parsed do.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/frequency_input.h"
#include "model/kinds/kind_support.h"
#include "kind_test_support.h"

namespace oskro {
namespace {

using testing::ChangeCounter;
using testing::describe;
using testing::hex;

TEST(MeasuredInputs, TreesMatchTheirTables) {
  // U+03A9 is the Greek capital omega, used as the ohm suffix on the resistor nodes.
  const QString ohm(QChar(0x03A9));
  AnalogInput analog;
  EXPECT_EQ(describe(*analog.deviceParameter()),
            (QStringList{
                "Analog nothing",
                "  Analog pin int=-1 pin int 1..12",
                "  Voltage Range int=0 {5V|Device 5V|12V|Raw}",
                "  Saturation bool=false",
                "  Low Pass Filter bool=false",
                "  Interpolation bool=false",
                "    Interpolation In 1 double=0.0 int 0..0 real 0..12 [V]",
                "    Interpolation In 2 double=0.0 real 0..12 [V]",
                "    Interpolation Out 1 int=0 int 0..10000",
                "    Interpolation Out 2 int=0 int 0..10000",
                "  Allowed Range nothing",
                "    Allowed Range Min int=0 real 0..12 [V]",
                "    Allowed Range Max int=0 real 0..12 [V]",
                "  Pullup bool=false",
            }));
  DigitalInput digital;
  EXPECT_EQ(describe(*digital.deviceParameter()),
            (QStringList{
                "Digital nothing",
                "  Digital Pin int=-1 pin int 1..4",
                "  Invert Signal bool=false",
                "  Filter Enable bool=false",
                "    Delay int=50 int 0..2000 real -1e+11..0 scaling 0 [ms]",
                "    Cooldown int=200 int 0..2000 real -1e+11..0 scaling 0 [ms]",
            }));
  FrequencyInput frequency;
  // The frequency pin defaults to 1 and carries no range hints, unlike the analog pins, which
  // default to -1 within 1..12.
  EXPECT_EQ(describe(*frequency.deviceParameter()),
            (QStringList{
                "Frequency nothing",
                "  Frequency pin int=1 pin",
                "  Tooth count int=60",
                "  Missing tooth count int=2",
                "  Input mode int=0 {Frequency|Duty|Time|Voltage|Counter}",
                "  Pullups nothing",
                "    150R bool=false",
                "    330R bool=false",
                "    1000R bool=false",
                "    2200R bool=false",
                "  Reference voltage 5V pullup nothing",
                "    Reference Voltage double=2.5",
                "    Reference Voltage Hi double=5.0",
                "    Reference Voltage Lo double=0.0",
                "    Fault Voltage Hi double=5.0",
                "    Fault Voltage Lo double=0.0",
            }));
  AnalogSwitchInput analogSwitch;
  EXPECT_EQ(describe(*analogSwitch.deviceParameter()),
            (QStringList{
                "Analog Switch nothing",
                "  Analog pin int=-1 pin int 1..12",
                "  Voltage Range int=0 {5V|Device 5V|12V|Raw}",
                "  Switch Mode int=0 {Resistor divider|Voltage ranges}",
                "  Resistor Divider nothing",
                "    Pullup Value int=0 int 0..10000000 [" + ohm + "]",
                "    Pulldown Value int=0 int 0..10000000 [" + ohm + "]",
                "    Precision int=0 int 0..100000",
                "  Voltage mode nothing",
                "    Voltage Min double=0.0 real 0..12 [V]",
                "    Voltage Max double=0.0 real 0..12 [V]",
                "  Filter Enable bool=false",
                "    Delay int=50 int 0..10000000 [ms]",
                "    Cooldown int=200 int 0..10000000 [ms]",
            }));
}

TEST(MeasuredInputs, NamesTypesAndPins) {
  AnalogInput analog;
  // DigitalInput takes its pin at construction; the other kinds start from their node defaults.
  DigitalInput digital(3);
  FrequencyInput frequency;
  AnalogSwitchInput analogSwitch;
  EXPECT_EQ(analog.deviceTypeName(), QStringLiteral("Analog Input"));
  EXPECT_EQ(digital.deviceTypeName(), QStringLiteral("Digital Input"));
  EXPECT_EQ(frequency.deviceTypeName(), QStringLiteral("Frequency Input"));
  EXPECT_EQ(analogSwitch.deviceTypeName(), QStringLiteral("Analog Switch Input"));
  EXPECT_EQ(analog.inputType(), 0);
  EXPECT_EQ(digital.inputType(), 2);
  EXPECT_EQ(frequency.inputType(), 3);
  EXPECT_EQ(analogSwitch.inputType(), 5);

  // Generated names embed the pin, as Kind(pin) for analog, digital and switch and as "Frequency"
  // and the pin for frequency, and setPin renames them.
  EXPECT_EQ(analog.getPin(), -1);
  EXPECT_EQ(analog.itemName(), QStringLiteral("AnalogInput(-1)"));
  EXPECT_EQ(digital.getPin(), 3);
  EXPECT_EQ(digital.itemName(), QStringLiteral("DigitalInput(3)"));
  EXPECT_EQ(frequency.itemName(), QStringLiteral("Frequency 1"));
  analogSwitch.setPin(2);
  EXPECT_EQ(analogSwitch.itemName(), QStringLiteral("AnalogSwitchInput(2)"));
  frequency.setPin(4);
  EXPECT_EQ(frequency.getPin(), 4);
  EXPECT_EQ(frequency.itemName(), QStringLiteral("Frequency 4"));

  // A pin cleared in the editor.
  analog.pinParam->clearValue();
  EXPECT_EQ(analog.getPin(), -1);
  frequency.pin->clearValue();
  EXPECT_THROW(frequency.getPin(), DeviceConfigError);
  EXPECT_EQ(frequency.itemName(), QStringLiteral("Frequency -1"));
}

TEST(MeasuredInputs, DefaultsWriteTheseBytes) {
  // Each device is a temporary, so every write sees only the constructor's defaults.
  EXPECT_EQ(AnalogInput().serializeConfig(), hex("0800 1000 1800 2000 2800 3000 3800 4000 4800 5000 5800"));
  EXPECT_EQ(DigitalInput().serializeConfig(), hex("0800 1064 209003 5000"));
  EXPECT_EQ(FrequencyInput().serializeConfig(), hex("083c 188004 408008 4800 508008 5800 6000 7002"));
  EXPECT_EQ(AnalogSwitchInput().serializeConfig(), hex("0800 1000 1800 2000 2800 3064 409003 4800 5000 5800"));
}

TEST(MeasuredInputs, AnalogInputWritesEveryMappedSetting) {
  AnalogInput input;
  // Voltage Range 2 is 12V in the node's choices, so the interpolation and allowed-range volts
  // below are written as counts on the 12 V scale.
  input.voltageRangeParam->setValue(2);  // 12V
  input.saturateParam->setValue(true);
  input.interpolationParam->setValue(true);
  input.interpolationInAParam->setValue(6.0);
  input.interpolationInBParam->setValue(12.0);
  input.interpolationOutAParam->setValue(100);
  input.interpolationOutBParam->setValue(10000);
  input.faultMinValueParam->setValue(1);
  input.faultMaxValueParam->setValue(11);
  input.pullupEnableParam->setValue(true);
  EXPECT_EQ(input.serializeConfig(), hex("0802 1001 1800 2001 288008 308010 38c801 40a09c01 48aa01 50d40e 5801"));
}

TEST(MeasuredInputs, VoltageScaleFollowsTheRange) {
  struct Case {
    qint64 range;
    double volts;
    qint32 counts;
  };
  // The expected counts are volts over full scale times 1024, rounded down: 2.5 of 5 gives 512,
  // 6.0 of 12 gives 512, 4.35 of 5 gives 890.88 and so 890, and 4.999 gives 1023; range 3, Raw,
  // writes 300 unscaled.
  const Case cases[] = {{0, 2.5, 512}, {1, 2.5, 512}, {2, 6.0, 512}, {3, 300.0, 300}, {0, 4.999, 1023},
                        {0, 4.35, 890}};
  for (const auto& c : cases) {
    AnalogInput input;
    input.voltageRangeParam->setValue(c.range);
    input.interpolationInAParam->setValue(c.volts);
    config::AdcConfiguration written;
    ASSERT_TRUE(written.ParseFromString(input.serializeConfig().toStdString()));
    EXPECT_EQ(written.inminvalue(), c.counts) << c.range << " " << c.volts;

    AnalogInput readBack;
    // Writing what was read must repeat the same bytes, so the conversion back from counts has to
    // land on a value that converts to the same count.
    readBack.deserializeConfig(input.serializeConfig());
    EXPECT_EQ(readBack.serializeConfig(), input.serializeConfig()) << "a second write changed the bytes";
  }
}

TEST(MeasuredInputs, AllowedRangeIsWholeVoltsAndSurvivesRepeatedReadsAndWrites) {
  AnalogInput input;
  // 5 V on the default 5V range gives 5/5 × 1024 = 1024 counts.
  input.faultMaxValueParam->setValue(5);
  config::AdcConfiguration written;
  ASSERT_TRUE(written.ParseFromString(input.serializeConfig().toStdString()));
  EXPECT_EQ(written.faultmaxvalue(), 1024);

  struct Case {
    config::AdcConfiguration::AdcRange range;
    qint32 counts;
    qint64 volts;
  };
  // On read, counts become whole volts: 1023 on the 5V range gives 4, and 170, the count for 2 V
  // on 12V (2/12 × 1024 = 170.67, kept as 170), reads back as 2, so a write-read cycle returns the
  // volt it started from.
  for (const Case& c : {Case{config::AdcConfiguration::range5V, 1023, 4},
                        Case{config::AdcConfiguration::range12V, 255, 2},
                        Case{config::AdcConfiguration::range12V, 170, 2},  // written for 2 V
                        Case{config::AdcConfiguration::range5V, 819, 4}}) {
    config::AdcConfiguration message;
    message.set_range(c.range);
    message.set_faultmaxvalue(c.counts);
    AnalogInput read;
    read.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    EXPECT_EQ(read.faultMaxValueParam->intValue(), c.volts) << c.counts;
  }

  // Every whole volt of every range stays the same through ten saves and loads.
  for (qint64 range = 0; range < 4; ++range) {
    for (qint64 volts = 0; volts <= 12; ++volts) {
      AnalogInput device;
      device.voltageRangeParam->setValue(range);
      device.faultMinValueParam->setValue(volts);
      // Each round copies the value read back into device, so any drift would add up over the ten
      // rounds.
      for (int round = 0; round < 10; ++round) {
        AnalogInput next;
        next.deserializeConfig(device.serializeConfig());
        device.faultMinValueParam->setValue(*next.faultMinValueParam->intValue());
      }
      EXPECT_EQ(device.faultMinValueParam->intValue(), volts) << "range " << range;
    }
  }
}

TEST(MeasuredInputs, AMessageWithoutRangeReadsAsFiveVolts) {
  config::AdcConfiguration message;
  // With no range field, 1024 counts read on the 5V scale as 5.0 V, and the range node set to 2
  // beforehand is reset to 0.
  message.set_inminvalue(1024);
  AnalogInput input;
  input.voltageRangeParam->setValue(2);
  input.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
  EXPECT_EQ(input.voltageRangeParam->intValue(), 0);
  EXPECT_EQ(input.interpolationInAParam->realValue(), 5.0);
  // An absent saturate flag reads as false instead of keeping the node's value.
  EXPECT_EQ(input.saturateParam->flagValue(), false);
}

TEST(MeasuredInputs, FrequencyInputMapping) {
  FrequencyInput input;
  // Per the read below, enabled pullups travel as a list of resistor values, such as 330.
  input.pullup150->setValue(true);
  input.pullup2200->setValue(true);
  input.mode->setValue(4);
  EXPECT_EQ(input.serializeConfig(), hex("083c 1204960198 11 188004 408008 4800 508008 5800 6004 7002"));

  config::PhonicWheelConfiguration message;
  // The reference voltage is read from counts: 1000 × 5 / 1024 = 4.8828125 V.
  message.set_referencevoltage(1000);
  // The duplicate 330 turns one pullup on, and 47 matches none of the four resistors, so only 330R
  // is on; 150R, set before the read, is cleared.
  for (quint32 v : {330u, 330u, 47u}) message.add_enablepullups(v);
  // Time is index 2 of the Input mode choices.
  message.set_mode(config::PhonicWheelConfiguration::Time);
  message.set_medianfilterlength(9);  // not the application's: dropped on the next write
  FrequencyInput read;
  read.pullup150->setValue(true);
  read.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
  EXPECT_EQ(read.referenceVoltage->realValue(), 4.8828125);
  EXPECT_EQ(read.pullup150->flagValue(), false);
  EXPECT_EQ(read.pullup330->flagValue(), true);
  EXPECT_EQ(read.pullup1000->flagValue(), false);
  EXPECT_EQ(read.pullup2200->flagValue(), false);
  EXPECT_EQ(read.mode->intValue(), 2);
  // The message carries no tooth count, so the node reads 0 instead of keeping its default of 60.
  EXPECT_EQ(read.toothCount->intValue(), 0);
  config::PhonicWheelConfiguration rewritten;
  ASSERT_TRUE(rewritten.ParseFromString(read.serializeConfig().toStdString()));
  EXPECT_FALSE(rewritten.has_medianfilterlength());
  EXPECT_FALSE(rewritten.has_signalmode());
}

TEST(MeasuredInputs, DigitalInputMapping) {
  DigitalInput input;
  input.cooldown->setValue(300);
  input.invertSignal->setValue(true);
  EXPECT_EQ(input.serializeConfig(), hex("0800 1064 20d804 5001"));

  config::DigitalInConfiguration message;
  message.set_invert(true);
  message.set_enablefilter(true);
  // The delay of -7 is taken as read even though it lies outside the node's 0..2000 range;
  // interspace becomes Cooldown, and hold is dropped.
  message.set_delay(-7);
  message.set_interspace(9);
  message.set_hold(5);
  DigitalInput read;
  read.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
  EXPECT_EQ(read.invertSignal->flagValue(), true);
  EXPECT_EQ(read.filterEnable->flagValue(), true);
  EXPECT_EQ(read.delay->intValue(), -7);
  EXPECT_EQ(read.cooldown->intValue(), 9);
  config::DigitalInConfiguration rewritten;
  ASSERT_TRUE(rewritten.ParseFromString(read.serializeConfig().toStdString()));
  // Neither hold nor mode is written back.
  EXPECT_FALSE(rewritten.has_hold());
  EXPECT_FALSE(rewritten.has_mode());
}

TEST(MeasuredInputs, AnalogSwitchInputMapping) {
  AnalogSwitchInput input;
  // Switch mode 1 is Voltage ranges and Voltage Range 2 is 12V; the read below must restore all
  // four changed nodes and rewrite the same bytes.
  input.switchModeParam->setValue(1);
  input.voltageRangeParam->setValue(2);
  input.voltageMaxParam->setValue(9.0);
  input.pullupValueParam->setValue(4700);
  EXPECT_EQ(input.serializeConfig(), hex("0802 10dc24 1800 2000 2800 3064 409003 4801 5000 588006"));

  AnalogSwitchInput read;
  read.deserializeConfig(input.serializeConfig());
  EXPECT_EQ(read.switchModeParam->intValue(), 1);
  EXPECT_EQ(read.voltageRangeParam->intValue(), 2);
  EXPECT_EQ(read.voltageMaxParam->realValue(), 9.0);
  EXPECT_EQ(read.pullupValueParam->intValue(), 4700);
  EXPECT_EQ(read.serializeConfig(), input.serializeConfig());
}

TEST(MeasuredInputs, ReadingPublishesEveryMappedSettingEvenWhenUnchanged) {
  struct Case {
    std::unique_ptr<IDevice> device;
    std::map<QString, int> expected;
  };
  std::vector<Case> cases;
  // No pin node appears in any expected map, so reading publishes only settings that the message
  // carries, and the pin is not among them.
  cases.push_back({std::make_unique<AnalogInput>(),
                   {{"Voltage Range", 1}, {"Saturation", 1}, {"Low Pass Filter", 1}, {"Interpolation", 1},
                    {"Interpolation In 1", 1}, {"Interpolation In 2", 1}, {"Interpolation Out 1", 1},
                    {"Interpolation Out 2", 1}, {"Allowed Range Min", 1}, {"Allowed Range Max", 1}, {"Pullup", 1}}});
  cases.push_back({std::make_unique<DigitalInput>(),
                   {{"Invert Signal", 1}, {"Filter Enable", 1}, {"Delay", 1}, {"Cooldown", 1}}});
  cases.push_back({std::make_unique<FrequencyInput>(),
                   {{"Tooth count", 1}, {"Missing tooth count", 1}, {"Input mode", 1}, {"150R", 1}, {"330R", 1},
                    {"1000R", 1}, {"2200R", 1}, {"Reference Voltage", 1}, {"Reference Voltage Hi", 1},
                    {"Reference Voltage Lo", 1}, {"Fault Voltage Hi", 1}, {"Fault Voltage Lo", 1}}});
  cases.push_back({std::make_unique<AnalogSwitchInput>(),
                   {{"Voltage Range", 1}, {"Switch Mode", 1}, {"Pullup Value", 1}, {"Pulldown Value", 1},
                    {"Precision", 1}, {"Voltage Min", 1}, {"Voltage Max", 1}, {"Filter Enable", 1}, {"Delay", 1},
                    {"Cooldown", 1}}});
  for (auto& c : cases) {
    const QByteArray bytes = c.device->serializeConfig();
    ChangeCounter counter(*c.device->deviceParameter());
    c.device->deserializeConfig(bytes);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.counts, c.expected) << c.device->deviceTypeName().toStdString();
  }
}

TEST(MeasuredInputs, SettingsThatCannotBeWrittenFailTheWrite) {
  {
    AnalogInput input;
    // Unlike the compare input's cleared nodes, a cleared Saturation node fails the analog write.
    input.saturateParam->clearValue();
    EXPECT_THROW(input.serializeConfig(), DeviceConfigError);
  }
  {
    AnalogInput input;
    // 7 lies outside Voltage Range's four choices.
    input.voltageRangeParam->setValue(7);
    EXPECT_THROW(input.serializeConfig(), DeviceConfigError);
  }
  {
    AnalogSwitchInput input;
    input.pullupValueParam->setValue(-1);  // unsigned field
    EXPECT_THROW(input.serializeConfig(), DeviceConfigError);
  }
  {
    DigitalInput input;
    // 2^31 does not fit the 32-bit delay field.
    input.delay->setValue(qint64{1} << 31);
    EXPECT_THROW(input.serializeConfig(), DeviceConfigError);
  }
  {
    FrequencyInput input;
    input.referenceVoltageLo->setValue(-1.0);  // negative count in an unsigned field
    EXPECT_THROW(input.serializeConfig(), DeviceConfigError);
  }
  {
    DigitalInput input;
    input.cooldown->clearValue();
    try {
      input.serializeConfig();
      FAIL() << "no failure";
    } catch (const DeviceConfigError& e) {
      // The text takes the same shape as for the computed kinds: type name, then the quoted item
      // name with its pin, then the quoted node name.
      EXPECT_STREQ(e.what(), "Digital Input \"DigitalInput(-1)\": \"Cooldown\" has no value");
    }
  }
}

TEST(MeasuredInputs, BytesThatAreNotTheKindsMessageFailTheRead) {
  const QByteArray garbage = hex("0a ff ff");  // a length running past the end
  AnalogInput analog;
  EXPECT_THROW(analog.deserializeConfig(garbage), DeviceConfigError);
  DigitalInput digital;
  EXPECT_THROW(digital.deserializeConfig(garbage), DeviceConfigError);
  FrequencyInput frequency;
  EXPECT_THROW(frequency.deserializeConfig(garbage), DeviceConfigError);
  AnalogSwitchInput analogSwitch;
  EXPECT_THROW(analogSwitch.deserializeConfig(garbage), DeviceConfigError);
  // Only the analog device is checked afterwards, and its range is still the default 0.
  EXPECT_EQ(analog.voltageRangeParam->intValue(), 0) << "a failed read changes nothing";
}

TEST(MeasuredInputs, PinsMovedAfterReadingAreTheOnesWritten) {
  AnalogInput input;
  input.setItemName(QStringLiteral("Oil"));
  // Reading default bytes does not fix the pin: later setPin calls move it, and getPin returns the
  // last one set.
  input.deserializeConfig(AnalogInput().serializeConfig());
  input.setPin(3);
  input.setPin(5);
  EXPECT_EQ(input.getPin(), 5);
  // toString names a member as the enumeration's name, a dot, then the member's name.
  EXPECT_EQ(toString(VoltageRange::vr5V), QStringLiteral("VoltageRange.vr5V"));
  EXPECT_EQ(toString(SwitchMode::smVoltage), QStringLiteral("SwitchMode.smVoltage"));
  EXPECT_EQ(toString(FrequencyMode::counter), QStringLiteral("FrequencyMode.counter"));
}

}  // namespace
}  // namespace oskro
