/*
 * Tests LogChannelBuilder, which turns a loaded configuration into datalog channels. Each input,
 * output and splitter output gets a channel, and the channels come either grouped by device kind
 * or as one flat list. The transmission configuration's inputs are added on channel numbers that
 * no device uses. Fixture loads devices of most kinds with numbered datalogger channels. Each test
 * calls grouped, flat, channelOf or transmissionConfigChannels and compares compact "NAME#id" text
 * built by the two describe helpers.
 */
#include "model/log/log_channel_builder.h"

#include <gtest/gtest.h>

#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/canbus_router.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/canx_input_group.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

using Strings = std::vector<std::string>;

// "NAME#id" per channel, for compact comparisons.
Strings describe(const QList<LogChannel>& channels) {
  Strings out;
  for (const auto& c : channels) {
    // Every channel the builder returns must carry no samples, and this is checked for each
    // channel described.
    EXPECT_TRUE(c.logs.isEmpty());
    out.push_back(QStringLiteral("%1#%2").arg(c.name).arg(c.channelId).toStdString());
  }
  return out;
}

// "Group: NAME#id ..." per group.
Strings describe(const LogChannelGroups& groups) {
  Strings out;
  // Groups are read in the container's own order, so the expected lists also check the order of
  // the groups.
  for (const auto& [name, channels] : groups) {
    std::string line = name.toStdString() + ":";
    for (const auto& c : describe(channels)) line += " " + c;
    out.push_back(line);
  }
  return out;
}

template <class T>
T* numbered(T* device, qint64 channel, const char* name = nullptr) {
  // Sets the pending datalogger id and applies it, so the id becomes current; the builder uses the
  // current id, as the provisional-channel test shows.
  device->newDataloggerId = channel;
  device->applyNewId();
  if (name) device->setItemName(QString::fromUtf8(name));
  return device;
}

// A loaded configuration with one device of most categories: inputs (one in a CANX
// group), outputs, a splitter output, a CAN network with a preset and a router.
struct Fixture {
  // config comes before model because model refers into it; state wraps config as a loaded
  // configuration named "Unit", which grouped and flat take.
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  ConfigurationState state{ConfigurationLoaded{config, QStringLiteral("Unit")}};

  Fixture() {
    numbered(model.addDevice(std::make_unique<AnalogInput>(3)), 12, "oil_temp");
    // Channel -1: BRAKE here and LAMP below are listed, but enabledOnly drops them.
    numbered(model.addDevice(std::make_unique<DigitalInput>()), -1, "brake");
    std::vector<std::unique_ptr<CanbusSignalInput>> signalInputs;
    signalInputs.push_back(config->canbusFactory().createCanbusInput());
    signalInputs.push_back(config->canbusFactory().createCanbusInput());
    // The two CAN signal inputs are numbered before they move into the CANX group. The builder
    // lists them under CAN Bus Input; the group itself gets no channel.
    numbered(signalInputs[0].get(), 15, "rpm");
    numbered(signalInputs[1].get(), 14, "Lambda");
    model.addDevice(std::make_unique<CanxInputGroup>(QStringLiteral("ECU"), std::move(signalInputs)));
    numbered(model.addDevice(std::make_unique<AnalogInput>(4)), 11, "a_pedal");
    numbered(model.addDevice(std::make_unique<PWMOutput>()), 20, "line pressure");
    numbered(model.addDevice(std::make_unique<DigitalOutput>()), -1, "lamp");
    auto network = config->canbusFactory().createCanbusNetwork();
    network->setPin(1);
    model.addDevice(std::move(network));
    model.addDevice(config->canbusFactory().createCanbusRouter());
    // The model supplies splitter output 0; it is numbered like the others and listed under
    // Controller.
    auto* splitter = model.splitterOutput(0);
    splitter->setItemName(QStringLiteral("shift_solenoids"));
    splitter->newDataloggerId = 30;
    splitter->applyNewId();
  }

  // A CAN preset that brings one preset input of its own into the model.
  IDevice* addPreset() {
    auto preset = std::make_unique<CanbusPresetJson>(model, config->autoConnect(),
                                                     QStringLiteral("data/presets/k.json"), 7, 4, true);
    // The preset's text declares one input field. Once the preset is added, that input is the
    // model's last input device, and it is numbered 16.
    preset->initFromText(R"({"name": "Keypad", "fields": [
        {"name": "Button", "type": "input", "protoTag": 1, "protoType": "uint32"}]})");
    model.addDevice(std::move(preset));
    auto* input = model.inputDevices().back();
    return numbered(input, 16, "key_1");
  }

  void setTransmission(std::initializer_list<config::Input> inputs) {
    // A fresh ConfigData replaces the previous one, so even an empty list leaves non-null
    // transmission data.
    auto data = std::make_shared<config::ConfigData>();
    for (const auto& i : inputs) *data->add_inputs() = i;
    config->transmissionConfigData = data;
  }
};

config::Input transmissionInput(int id, int channel, int type, unsigned pin, const char* alias = nullptr) {
  config::Input input;
  input.set_id(id);
  input.set_dataloggerchannel(channel);
  input.set_type(type);
  input.set_pin(pin);
  if (alias) input.set_alias(alias);
  return input;
}

TEST(LogChannelBuilder, NothingWithoutALoadedConfiguration) {
  // Initial, loading and error states, and a loaded state with no configuration, all give empty
  // results for every option.
  const ConfigurationState states[] = {ConfigurationInitial{}, ConfigurationLoading{},
                                       ConfigurationError{QStringLiteral("bad")},
                                       ConfigurationLoaded{nullptr, QStringLiteral("none")}};
  for (const auto& state : states) {
    SCOPED_TRACE(toString(state).toStdString());
    EXPECT_TRUE(LogChannelBuilder::grouped(state).isEmpty());
    EXPECT_TRUE(LogChannelBuilder::grouped(state, {.enabledOnly = true}).isEmpty());
    EXPECT_TRUE(LogChannelBuilder::flat(state).isEmpty());
    EXPECT_TRUE(LogChannelBuilder::flat(state, {.enabledOnly = true, .sortByName = true}).isEmpty());
  }
}

// Grouped output sorts channels by name within a group by default, while flat keeps device order;
// with no options, channels -1 are kept.
TEST(LogChannelBuilder, ChannelsOfInputsOutputsAndSplittersGroupedByKind) {
  Fixture f;
  f.addPreset();
  // CAN networks, routers and presets have no channel; the CANX group is listed as its
  // signal inputs; a preset's own input is an input like any other.
  EXPECT_EQ(describe(LogChannelBuilder::grouped(f.state)),
            (Strings{"Analog Input: A PEDAL#11 OIL TEMP#12", "Digital Input: BRAKE#-1",
                     "CAN Bus Input: LAMBDA#14 RPM#15", "Preset Input: KEY 1#16", "PWM Output: LINE PRESSURE#20",
                     "Digital Output: LAMP#-1", "Controller: SHIFT SOLENOIDS#30"}));
  // enabledOnly drops BRAKE and LAMP, which removes their groups entirely, and sortByName false
  // keeps the order in which the devices were added.
  EXPECT_EQ(describe(LogChannelBuilder::grouped(f.state, {.enabledOnly = true, .sortByName = false})),
            (Strings{"Analog Input: OIL TEMP#12 A PEDAL#11", "CAN Bus Input: RPM#15 LAMBDA#14",
                     "Preset Input: KEY 1#16", "PWM Output: LINE PRESSURE#20", "Controller: SHIFT SOLENOIDS#30"}));
  EXPECT_EQ(describe(LogChannelBuilder::flat(f.state)),
            (Strings{"OIL TEMP#12", "A PEDAL#11", "BRAKE#-1", "RPM#15", "LAMBDA#14", "KEY 1#16", "LINE PRESSURE#20",
                     "LAMP#-1", "SHIFT SOLENOIDS#30"}));
  EXPECT_EQ(describe(LogChannelBuilder::flat(f.state, {.enabledOnly = true, .sortByName = true})),
            (Strings{"A PEDAL#11", "KEY 1#16", "LAMBDA#14", "LINE PRESSURE#20", "OIL TEMP#12", "RPM#15",
                     "SHIFT SOLENOIDS#30"}));
}

TEST(LogChannelBuilder, NamesAreCurrentUpperCaseWithBlanksAndSortByCharacterCodes) {
  Fixture f;
  auto& model = f.config->ioDeviceModel();
  // A new input takes a provisional channel (0 and up) and is kept with enabledOnly.
  auto* fresh = model.addDevice(std::make_unique<AnalogInput>(9));
  // fresh is never numbered, so it keeps the provisional channel it got when added; setting the
  // pending 99 does not change that channel.
  fresh->setItemName(QStringLiteral("x_y__z"));
  // A pending channel is not the channel: the current one counts.
  fresh->newDataloggerId = 99;
  // Upper-casing turns underscores into one blank each, so "x_y__z" becomes "X Y  Z". Names sort
  // by character code, which puts ÄRGER after every ASCII name.
  auto* lower = numbered(model.addDevice(std::make_unique<AnalogInput>(8)), 13, "ärger");
  ASSERT_GE(fresh->dataloggerId, 0);
  const auto analog = *LogChannelBuilder::grouped(f.state, {.enabledOnly = true}).find(QStringLiteral("Analog Input"));
  EXPECT_EQ(describe(analog),
            (Strings{"A PEDAL#11", "OIL TEMP#12", QStringLiteral("X Y  Z#%1").arg(fresh->dataloggerId).toStdString(),
                     "ÄRGER#13"}));
  // Default names follow the settings at each call.
  lower->setItemName(QString());
  // With its name cleared, channelOf builds the name from the device's default name at this call,
  // upper-cased.
  EXPECT_EQ(LogChannelBuilder::channelOf(*lower).name, "ANALOGINPUT(8)");
}

// Builds a connector pin from its printed number and, for each pin function, the pin number it
// serves.
ConnectorPin pin(const char* number, std::map<PinIoType, qint64> ioTypes) {
  ConnectorPin p;
  p.pinNumber = QString::fromUtf8(number);
  p.ioTypes = std::move(ioTypes);
  return p;
}

// The name joins the trimmed alias, or "Input #id" when the alias is missing or blank, with the
// input type's pin function. Next comes the printed number of the first connector pin serving that
// function with the input's pin, or else the raw pin number. Example: type 0 with pin 3 finds
// analog input 3 on pin "7".
TEST(LogChannelBuilder, TransmissionInputsOnFreeChannels) {
  struct Case {
    const char* what;
    config::Input input;
    const char* name;  // nullptr: no channel
  };
  const Case cases[] = {
      {"connector pin by function and number", transmissionInput(1, 40, 0, 3, "  Oil \t"), "Oil - Analog pin 7"},
      {"no connector pin with that number", transmissionInput(2, 41, 0, 5, "Oil2"), "Oil2 - Analog pin 5"},
      {"digital", transmissionInput(3, 42, 2, 3, "Kick"), "Kick - Digital pin 1A"},
      {"another function's number is not taken", transmissionInput(4, 43, 3, 3, "Turbine"),
       "Turbine - Frequency pin 3"},
      {"the first matching pin wins, across connectors", transmissionInput(5, 44, 2, 6, "Brake"),
       "Brake - Digital pin 2B"},
      {"analog switch", transmissionInput(6, 45, 5, 3, "Selector"), "Selector - Analog Switch pin 7"},
      {"gear ratio on a frequency pin, no alias", transmissionInput(7, 46, 15, 1), "Input #7 - Gear Ratio pin 9"},
      {"clutch slip, blank alias", transmissionInput(8, 47, 16, 2, " "), "Input #8 - Clutch Slip pin 2"},
      {"other kinds have no pin function", transmissionInput(9, 48, 6, 3, "Const"), "Const - Input pin 3"},
      {"channel 0 is a channel", transmissionInput(13, 0, 0, 3, "Zero"), "Zero - Analog pin 7"},
      {"channel -1 is not logged", transmissionInput(10, -1, 0, 3, "Off"), nullptr},
      {"channel of an input", transmissionInput(11, 12, 0, 3, "Taken"), nullptr},
      {"channel of a CAN signal input in a group", transmissionInput(11, 14, 0, 3, "Taken"), nullptr},
      {"channel of an output", transmissionInput(11, 20, 0, 3, "Taken"), nullptr},
      {"channel of a splitter output", transmissionInput(12, 30, 0, 3, "Taken"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ConnectorInfo first;
    // Pin 1A serves digital input 3 and analog output 3. A digital input with pin 3 finds it,
    // while an analog input with pin 3 finds pin 7.
    first.pins = {pin("1A", {{PinIoType::digitalInput, 3}, {PinIoType::analogOutput, 3}}),
                  pin("7", {{PinIoType::analogInput, 3}})};
    ConnectorInfo second;
    // 2B and 2C both serve digital input 6; 2B comes first and wins. Gear ratio finds the
    // frequency pin "9".
    second.pins = {pin("9", {{PinIoType::frequencyInput, 1}}), pin("2B", {{PinIoType::digitalInput, 6}}),
                   pin("2C", {{PinIoType::digitalInput, 6}})};
    f.config->deviceType.connectors = {first, second};

    f.setTransmission({c.input});
    const auto channels = LogChannelBuilder::transmissionConfigChannels(*f.config);
    // A refused input gives no channel, and grouped then has no transmission group at all.
    if (!c.name) {
      EXPECT_TRUE(channels.isEmpty());
      EXPECT_FALSE(LogChannelBuilder::grouped(f.state).contains(LogChannelBuilder::kTransmissionGroup));
      continue;
    }
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0], (LogChannel{c.input.dataloggerchannel(), QString::fromUtf8(c.name), {}}));
  }
}

TEST(LogChannelBuilder, TransmissionNamesStayUniqueAndTheGroupComesLast) {
  Fixture f;
  // With no connectors set, every name shows the raw pin. The first input in configuration order
  // keeps the plain name, and each later input with the same name gets " [channel]" appended.
  f.setTransmission({
      transmissionInput(1, 52, 0, 3, "Oil"),
      transmissionInput(2, 50, 0, 3, "Oil"),        // same name as the first: gets its channel appended
      transmissionInput(3, 51, 0, 3, "Oil"),        // and so does every further one
      transmissionInput(4, 49, 17, 0, "OIL TEMP"),  // a device is named OIL TEMP: no clash, kind and pin follow
      transmissionInput(5, 53, 99, 0, "ZED"),
      transmissionInput(6, 54, 99, 0, "ZED"),
  });
  // This list is in channel order, 49 to 54.
  EXPECT_EQ(describe(LogChannelBuilder::transmissionConfigChannels(*f.config)),
            (Strings{"OIL TEMP - Input pin 0#49", "Oil - Analog pin 3 [50]#50", "Oil - Analog pin 3 [51]#51",
                     "Oil - Analog pin 3#52", "ZED - Input pin 0#53", "ZED - Input pin 0 [54]#54"}));
  const auto grouped = LogChannelBuilder::grouped(f.state);
  ASSERT_FALSE(grouped.isEmpty());
  EXPECT_EQ(grouped.keys().back(), LogChannelBuilder::kTransmissionGroup);
  // Inside the group, names sort by character code: "OIL TEMP" comes before "Oil", and the plain
  // "Oil" name comes before its suffixed copies.
  EXPECT_EQ(describe(*grouped.find(LogChannelBuilder::kTransmissionGroup)),
            (Strings{"OIL TEMP - Input pin 0#49", "Oil - Analog pin 3#52", "Oil - Analog pin 3 [50]#50",
                     "Oil - Analog pin 3 [51]#51", "ZED - Input pin 0#53", "ZED - Input pin 0 [54]#54"}));
  // The flat list keeps the transmission channels in channel order after the devices.
  const auto flat = describe(LogChannelBuilder::flat(f.state));
  ASSERT_GE(flat.size(), 6u);
  // The flat list starts with the devices in the order they were added and ends with the six
  // transmission channels.
  EXPECT_EQ(Strings(flat.begin(), flat.begin() + 2), (Strings{"OIL TEMP#12", "A PEDAL#11"}));
  EXPECT_EQ(Strings(flat.end() - 6, flat.end()),
            (Strings{"OIL TEMP - Input pin 0#49", "Oil - Analog pin 3 [50]#50", "Oil - Analog pin 3 [51]#51",
                     "Oil - Analog pin 3#52", "ZED - Input pin 0#53", "ZED - Input pin 0 [54]#54"}));
}

TEST(LogChannelBuilder, NoTransmissionGroupWithoutInputs) {
  Fixture f;
  f.setTransmission({});
  EXPECT_FALSE(LogChannelBuilder::grouped(f.state).contains(LogChannelBuilder::kTransmissionGroup));
  // Null transmission data also gives no group.
  f.config->transmissionConfigData = nullptr;
  EXPECT_FALSE(LogChannelBuilder::grouped(f.state).contains(LogChannelBuilder::kTransmissionGroup));
}

}  // namespace
}  // namespace oskro
