/*
 * Checks the configuration codec. ConfigSerializer turns the model of a ConfigDeserialize into a
 * protobuf ConfigData payload, and its frame and encrypt wrap that payload in an image: a 4-byte
 * little-endian size header, the payload, then a 4-byte checksum. ConfigDeserializer reads an
 * image back into devices, CAN networks, presets, controllers and maps. An element that fails is
 * skipped and described in skippedElements. A broken frame, an unreadable payload or a missing
 * reference database throws instead. Many tests write, read and write again, and then compare the
 * bytes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "config.pb.h"
#include "config_canbus.pb.h"
#include "config_inputs.pb.h"
#include "config_outputs.pb.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/io_map_widget.h"
#include "model/controllers/map_list_model.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_deserializer.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_preset_factory.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/canbus_router.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/device_kinds.h"
#include "model/kinds/map_output.h"
#include "model/kinds/const_input.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/map_input.h"
#include "model/kinds/math_input.h"
#include "model/kinds/preset_input.h"
#include "model/kinds/preset_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/splitter_output.h"
#include "support/await_sync.h"

namespace oskro {
namespace {

using test::awaitSync;

// Spaces are removed before decoding, so byte tables can be written in groups.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// The size is passed explicitly, so zero bytes inside a protobuf string are kept.
QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

config::ConfigData parsePayload(const QByteArray& payload) {
  config::ConfigData data;
  // EXPECT rather than ASSERT, so a payload that does not parse still returns whatever was read
  // and the test goes on.
  EXPECT_TRUE(data.ParseFromArray(payload.constData(), int(payload.size())));
  return data;
}

QByteArray imageOf(const config::ConfigData& data) {
  // Adds the size header and checksum, which gives an image that read accepts.
  return ConfigSerializer::frame(bytesOf(data.SerializeAsString()));
}

ConfigDeviceType unitType() {
  // Every read is given this device type, and the erased-image test checks that it comes back
  // unchanged in the result.
  ConfigDeviceType type;
  type.deviceId = 4;
  type.deviceName = QStringLiteral("ZOZ");
  return type;
}

// Every test reads with the shipped reference database, in a private storage root.
class ConfigCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // Storage is pointed at the temporary root before the database is closed. This way no
    // connection left by an earlier test is reused, and the next read opens the database again.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
  }
  void TearDown() override {
    // Mirrors SetUp so later tests do not inherit this root or an open connection.
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }

  static std::shared_ptr<ConfigDeserialize> read(const QByteArray& image, bool fromDevice = false,
                                                 std::shared_ptr<const config::ConfigData> transmission = nullptr) {
    // awaitSync waits for the asynchronous read. A new reader is made on every call because one
    // reader serves only one read (see AReaderServesOneRead).
    return awaitSync(ConfigDeserializer().deserialize(image, fromDevice, unitType(), std::move(transmission)));
  }
  // Returns the payload without a frame, for comparing bytes.
  static QByteArray payloadOf(const ConfigDeserialize& config) { return ConfigSerializer(config).serialize(); }

  QTemporaryDir root_;
};

TEST_F(ConfigCodecTest, AnEmptyModelWritesOnlyTheCanObjectCount) {
  const auto config = ConfigDeserialize::empty();
  // An empty model still writes a CAN object count, so the payload is not empty.
  EXPECT_EQ(ConfigSerializer(*config).serialize(), hex("40 01"));
  // The framed image is a size header giving 2, the two payload bytes, then four checksum bytes.
  EXPECT_EQ(ConfigSerializer(*config).encrypt(), hex("02 00 00 00 40 01 0B 6B D7 73"));
}

TEST_F(ConfigCodecTest, ErasedAndZeroLengthImagesGiveAnEmptyConfiguration) {
  const struct {
    const char* name;
    QByteArray image;
  } cases[] = {
      {"erased", hex("FF FF FF FF")},
      {"erased segment", hex("FF FF FF FF FF FF FF FF FF FF FF FF")},
      {"zero length with checksum", ConfigSerializer::frame({})},
      {"zero length without checksum", hex("00 00 00 00")},
  };
  // The same pointer must come back in transmissionConfigData, which shows it is passed through
  // and not rebuilt.
  auto transmission = std::make_shared<config::ConfigData>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These images count as a blank device segment rather than an error. They produce an empty
    // configuration that still carries the type, the transmission data and the fromDevice flag.
    const auto config = read(c.image, true, transmission);
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->ioDeviceModel().devices().empty());
    EXPECT_TRUE(config->controllerFactory().controllers().empty());
    EXPECT_TRUE(config->mapListModel().containers().empty());
    // The map list is shared with the controller factory, not a second copy.
    EXPECT_EQ(&config->mapListModel(), &config->controllerFactory().mapListModel());
    EXPECT_EQ(config->deviceType, unitType());
    EXPECT_EQ(config->transmissionConfigData, transmission);
    EXPECT_TRUE(config->loadedFromDevice);
    EXPECT_FALSE(config->hasReadProblems());
  }
}

TEST_F(ConfigCodecTest, ImagesThatCannotBeReadFailWithAClearText) {
  const struct {
    QByteArray image;
    QString message;
    QString cause;
  } cases[] = {
      {hex("01 02 03"),
       "Cannot deserialize config: file/segment has 3 bytes, but the 4-byte size header is missing.",
       "Config data is too short"},
      {QByteArray(), "Cannot deserialize config: file/segment has 0 bytes, but the 4-byte size header is missing.",
       "Config data is too short"},
      {hex("05 00 00 00 40 01"),
       "Cannot deserialize config: the size header gives 5 payload bytes, but only 2 follow it.",
       "Config data is truncated"},
      {hex("FE FF FF FF 40 01"),
       "Cannot deserialize config: the size header gives 4294967294 payload bytes, but only 2 follow it.",
       "Config data is truncated"},
      {ConfigSerializer::frame(hex("1A 05 08")),
       "Cannot deserialize config: the payload of 3 bytes is not a configuration message.",
       "ConfigData cannot be parsed"},
  };
  // Each case must throw, and the message gives the numbers found. For example, FE FF FF FF read
  // little-endian is 4294967294 payload bytes, while only 2 follow. The last case frames 3 bytes
  // correctly, but they do not parse as ConfigData.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    try {
      read(c.image);
      ADD_FAILURE() << "no failure";
    } catch (const ConfigDeserializationException& e) {
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.cause, c.cause);
      EXPECT_TRUE(e.stackTrace().startsWith("#0 ")) << e.stackTrace().toStdString();
      // toString joins the message, the cause and the stack trace, and what() gives the same text.
      EXPECT_EQ(e.toString(), c.message + "\nCause: " + c.cause + "\nStack trace:\n" + e.stackTrace());
      EXPECT_EQ(QString::fromUtf8(e.what()), e.toString());
      // A copy (as an exception travels) shows the same trace.
      const ConfigDeserializationException copy = e;
      EXPECT_EQ(copy.toString(), e.toString());
    }
  }
}

// An image with one constant input.
QByteArray oneInputPayload() {
  // One input entry, filled in the way the writer stores a ConstInput, so that only the frame
  // changes between the checksum cases.
  config::ConfigData data;
  auto* input = data.add_inputs();
  input->set_id(21);
  input->set_dataloggerchannel(10);
  input->set_type(6);
  input->set_alias("Level");
  input->set_config(ConstInput().serializeConfig().toStdString());
  data.set_canobjectcount(1);
  return bytesOf(data.SerializeAsString());
}

TEST_F(ConfigCodecTest, TheChecksumIsCheckedWhenPresentAndAWrongOneIsRecorded) {
  // The image is 4 + L + 4 bytes: size header, payload, checksum.
  const QByteArray good = ConfigSerializer::frame(oneInputPayload());
  QByteArray wrong = good;
  // Flipping bits in the last checksum byte leaves the payload intact. The read must still load it
  // and only record the mismatch.
  wrong[wrong.size() - 1] = char(wrong[wrong.size() - 1] ^ 0x5A);
  const struct {
    const char* name;
    QByteArray image;
    bool mismatch;
  } cases[] = {
      {"correct", good, false},
      {"correct, bytes behind it", good + hex("FF FF FF FF"), false},
      {"wrong", wrong, true},
      {"none (4 + L bytes)", good.left(good.size() - 4), false},
      {"cut short", good.left(good.size() - 2), true},
  };
  // Worked cases. Trailing bytes after a correct checksum are ignored. Dropping all 4 checksum
  // bytes means there is nothing to check. Dropping only 2 leaves a partial checksum, which counts
  // as a mismatch. In every case the one input still loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = read(c.image);
    ASSERT_EQ(config->ioDeviceModel().devices().size(), 1u);
    EXPECT_EQ(config->ioDeviceModel().inputDevices()[0]->itemName(), "Level");
    EXPECT_EQ(config->checksumMismatch, c.mismatch);
    EXPECT_EQ(config->hasReadProblems(), c.mismatch);
    EXPECT_TRUE(config->skippedElements.isEmpty());
  }
}

TEST_F(ConfigCodecTest, TheWriterNumbersDevicesChannelsAndCanObjects) {
  const auto config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  auto* analog = model.addDevice(std::make_unique<AnalogInput>());
  auto* presetIn = model.addDevice(std::make_unique<PresetInput>());
  auto* digital = model.addDevice(std::make_unique<DigitalInput>());
  auto* presetOut = model.addDevice(std::make_unique<PresetOutput>());
  auto* pwm = model.addDevice(std::make_unique<PWMOutput>());
  SplitterOutput* splitter = model.splitterOutput(0);
  splitter->parameter()->setValue(ParameterValue{DeviceRefList{DeviceRef(pwm)}});
  const qint64 analogId = analog->id;

  // The writer gives inputs and outputs each their own ids starting at 21, in model order, with
  // the splitter last among the outputs. Datalogger channels run on from 10 across the inputs and
  // then the outputs, so the six devices get 10 to 15.
  const config::ConfigData data = parsePayload(ConfigSerializer(*config).serialize());
  // Pending numbers only: the current ones stay until the bytes are read again.
  EXPECT_EQ(analog->id, analogId);
  const std::vector<NumberedDevice*> devices{analog, presetIn, digital, presetOut, pwm, splitter};
  const qint64 ids[] = {21, 22, 23, 21, 22, 23};
  for (size_t i = 0; i < devices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(devices[i]->newId, ids[i]);
    EXPECT_EQ(devices[i]->newDataloggerId, qint64(10 + i));
  }
  // The preset input and the preset output take CAN objects 1 and 2, and the written count is 3.
  EXPECT_EQ(presetIn->getCanObjectId(), 1);
  EXPECT_EQ(presetOut->canObject->intValue(), 2);
  EXPECT_EQ(data.canobjectcount(), 3u);

  ASSERT_EQ(data.inputs_size(), 3);
  ASSERT_EQ(data.outputs_size(), 3);
  const int inputTypes[] = {0, 14, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(data.inputs(i).id(), 21 + i);
    EXPECT_EQ(data.inputs(i).dataloggerchannel(), 10 + i);
    EXPECT_EQ(data.inputs(i).type(), inputTypes[i]);
  }
  const int outputTypes[] = {7, 0, 5};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(data.outputs(j).id(), quint32(21 + j));
    EXPECT_EQ(data.outputs(j).dataloggerchannel(), 13 + j);
    EXPECT_EQ(data.outputs(j).type(), outputTypes[j]);
  }
  const config::Output& split = data.outputs(2);
  EXPECT_EQ(split.pin(), 0u);
  EXPECT_EQ(split.alias(), "Controller");
  config::SplitterOutputConfigData splitConfig;
  ASSERT_TRUE(splitConfig.ParseFromString(split.config()));
  ASSERT_EQ(splitConfig.outputids_size(), 1);
  // The splitter refers to the PWM output by the id just assigned to it (22), not by its current
  // id.
  EXPECT_EQ(splitConfig.outputids(0), 22);
}

TEST_F(ConfigCodecTest, EntriesOfUnknownKindAreSkippedAndRecorded) {
  config::ConfigData data;
  const auto addInput = [&](int id, int type, const QByteArray& config) {
    auto* in = data.add_inputs();
    in->set_id(id);
    in->set_dataloggerchannel(id - 11);
    in->set_type(type);
    in->set_pin(3);
    in->set_alias("In " + std::to_string(id));
    in->set_config(config.toStdString());
  };
  // Entries are added as input[0], input[1] and input[2]. The one in the middle has a type no
  // input kind knows.
  addInput(21, 6, ConstInput().serializeConfig());
  addInput(22, 9, hex("08 01"));
  addInput(23, 2, DigitalInput().serializeConfig());
  auto* out = data.add_outputs();
  out->set_id(21);
  out->set_type(6);
  out->set_alias("Gone");
  auto* pwmEntry = data.add_outputs();
  pwmEntry->set_id(22);
  pwmEntry->set_dataloggerchannel(14);
  pwmEntry->set_type(0);
  pwmEntry->set_config(PWMOutput().serializeConfig().toStdString());

  // The unknown input and the unknown output are dropped, and each leaves one line in
  // skippedElements. The other devices keep the ids that were written, so the inputs are 21 and
  // 23.
  const auto config = read(imageOf(data));
  const IODeviceModel& model = config->ioDeviceModel();
  ASSERT_EQ(model.inputDevices().size(), 2u);
  EXPECT_EQ(model.inputDevices()[0]->id, 21);
  EXPECT_EQ(model.inputDevices()[1]->id, 23);
  ASSERT_EQ(model.outputDevices().size(), 1u);
  EXPECT_EQ(model.outputDevices()[0]->id, 22);
  // Each skipped line gives the element's index within its list, its fields, and a hex preview of
  // its settings, followed by the cause.
  EXPECT_EQ(config->skippedElements,
            (QStringList{"Cannot deserialize input[1]: id=22, type=9, pin=3, logger=11, alias=\"In 22\", "
                         "configBytes=2, config=08 01.\nCause: No input kind has the type 9",
                         "Cannot deserialize output[0]: id=21, type=6, pin=0, logger=0, alias=\"Gone\", "
                         "configBytes=0, config=.\nCause: No output kind has the type 6"}));
  // Skipping elements does not set the checksum flag. The image was framed correctly.
  EXPECT_FALSE(config->checksumMismatch);
}

TEST_F(ConfigCodecTest, FailedElementsAreSkippedAndTheRestLoads) {
  config::ConfigData data;
  auto* bad = data.add_inputs();
  bad->set_id(21);
  bad->set_dataloggerchannel(10);
  // Three 0xff bytes make the CAN signal input fail while it reads its settings, after it has
  // already taken part in the frame table.
  bad->set_type(4);  // a CAN signal input whose settings are not its message
  bad->set_config(std::string("\xff\xff\xff", 3));
  auto* good = data.add_inputs();
  good->set_id(22);
  good->set_dataloggerchannel(11);
  good->set_type(6);
  good->set_config(ConstInput().serializeConfig().toStdString());
  auto* driver = data.add_drivers();
  driver->set_id(0);
  driver->set_type(999);
  auto* map = data.add_maps();
  map->set_id(11);
  map->set_config(std::string(30, '\x01'));
  auto* router = data.add_canbusrouter();
  router->set_sourcecanbusid(1);
  router->set_destinationcanbusid(2);

  // Four elements fail in different ways. The input, the driver and the map are skipped and
  // recorded in that order. The router is kept.
  const auto config = read(imageOf(data));
  ASSERT_EQ(config->ioDeviceModel().inputDevices().size(), 1u);
  EXPECT_EQ(config->ioDeviceModel().inputDevices()[0]->id, 22);
  // The CAN signal input that failed left its frame table.
  EXPECT_EQ(config->canbusFactory().inputFrames->size(), 0);
  ASSERT_EQ(config->skippedElements.size(), 3);
  EXPECT_TRUE(config->skippedElements[0].startsWith(
      "Cannot deserialize input[0]: id=21, type=4, pin=0, logger=10, alias=\"\", configBytes=3, config=ff ff ff.\n"
      "Cause: "))
      << config->skippedElements[0].toStdString();
  EXPECT_EQ(config->skippedElements[1],
            "Cannot deserialize driver[0]: id=0, type=999, configBytes=0, config=.\nCause: Controller [999] doesn't "
            "exists");
  // The 30-byte map settings are cut to 24 bytes followed by " ...", the same rule
  // HexPreviewShowsAtMost24Bytes checks.
  EXPECT_EQ(config->skippedElements[2].toStdString(),
            "Cannot deserialize map[0]: id=11, configBytes=30, config=01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 "
            "01 01 01 01 01 01 01 01 01 ....\nCause: No map table of the controllers has the id 11");
  // The router reads (its networks are unknown here, which it tolerates).
  EXPECT_EQ(config->ioDeviceModel().canbusRouters().size(), 1u);
  // hasReadProblems is true because of the skipped elements, even though the checksum is fine.
  EXPECT_TRUE(config->hasReadProblems());
}

TEST_F(ConfigCodecTest, AnInputWithChannelZeroTakesItsPlaceAmongTheInputs) {
  config::ConfigData data;
  for (int i = 0; i < 3; ++i) {
    auto* in = data.add_inputs();
    in->set_id(21 + i);
    in->set_dataloggerchannel(i == 2 ? 0 : 40 + i);
    in->set_type(6);
    in->set_config(ConstInput().serializeConfig().toStdString());
  }
  const auto config = read(imageOf(data));
  const auto inputs = config->ioDeviceModel().inputDevices();
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0]->dataloggerId, 40);
  EXPECT_EQ(inputs[1]->dataloggerId, 41);
  // Worked case: the third input (index 2) is written with channel 0 and is read with channel 2,
  // its position among the inputs. The first two keep the 40 and 41 they were given.
  EXPECT_EQ(inputs[2]->dataloggerId, 2);
}

TEST_F(ConfigCodecTest, ASplitterEntryAddsNoDeviceButItsOutputsAreFoundLater) {
  config::ConfigData data;
  for (int j = 0; j < 2; ++j) {
    auto* out = data.add_outputs();
    out->set_id(21 + j);
    out->set_dataloggerchannel(10 + j);
    out->set_type(0);
    out->set_config(PWMOutput().serializeConfig().toStdString());
  }
  config::SplitterOutputConfigData splitter;
  splitter.add_outputids(22);
  splitter.add_outputids(21);
  auto* entry = data.add_outputs();
  entry->set_id(23);
  entry->set_dataloggerchannel(12);
  entry->set_type(5);
  entry->set_config(splitter.SerializeAsString());

  const auto config = read(imageOf(data));
  IODeviceModel& model = config->ioDeviceModel();
  EXPECT_EQ(model.devices().size(), 2u);
  EXPECT_TRUE(model.splitterOutputs().empty());
  // A splitter entry only records its channel and its output ids, in the written order 22 then 21,
  // under its own id 23. No device is created while reading.
  ASSERT_EQ(model.splitterConfigs().count(23), 1u);
  EXPECT_EQ(model.splitterConfigs().at(23), (SplitterConfig{12, {22, 21}}));
  // The splitter is built on request from the stored settings, after the outputs it names exist.
  SplitterOutput* made = model.splitterOutput(23);
  made->applyNewId();
  EXPECT_EQ(made->dataloggerId, 12);
  const QByteArray written = ConfigSerializer(*config).serialize();
  const config::ConfigData back = parsePayload(written);
  ASSERT_EQ(back.outputs_size(), 3);
  config::SplitterOutputConfigData backSplitter;
  ASSERT_TRUE(backSplitter.ParseFromString(back.outputs(2).config()));
  // The output order read from the entry is written back unchanged.
  EXPECT_EQ(std::vector<int>(backSplitter.outputids().begin(), backSplitter.outputids().end()),
            (std::vector<int>{22, 21}));
}

TEST_F(ConfigCodecTest, ACanbusEntryBecomesANetworkNamedAfterItsCanId) {
  config::ConfigData data;
  auto* canbus = data.add_canbus();
  canbus->set_canbusid(2);
  canbus->set_baudrate(500000);
  const auto config = read(imageOf(data));
  const auto networks = config->ioDeviceModel().canbusNetworkDevices();
  ASSERT_EQ(networks.size(), 1u);
  // The network takes its name and id from canbusId, so 2 becomes "CAN 2".
  EXPECT_EQ(networks[0]->itemName(), "CAN 2");
  EXPECT_EQ(networks[0]->canbusNetworkId(), 2);
}

TEST_F(ConfigCodecTest, ReferencesToLaterDevicesAreResolvedAndWrittenBack) {
  const auto original = ConfigDeserialize::empty();
  IODeviceModel& model = original->ioDeviceModel();
  auto* math = model.addDevice(std::make_unique<MathInput>(model));
  auto* mapInput = model.addDevice(std::make_unique<MapInput>(model));
  auto* level = model.addDevice(std::make_unique<ConstInput>());
  level->setItemName(QStringLiteral("Level"));
  // The math input is stored before both devices it refers to, so the reader can resolve these
  // references only after the later inputs exist.
  math->left->setValue(static_cast<IODevice*>(level));
  math->right->setValue(static_cast<IODevice*>(mapInput));
  mapInput->input->setValue(static_cast<IODevice*>(level));
  // The map input refers back to the level constant and is given a two-point map.
  mapInput->map->setData({0, 100}, {5, 50});
  const QByteArray first = ConfigSerializer(*original).serialize();

  const auto loaded = read(ConfigSerializer::frame(first));
  EXPECT_FALSE(loaded->hasReadProblems()) << loaded->skippedElements.join('\n').toStdString();
  const auto inputs = loaded->ioDeviceModel().inputDevices();
  ASSERT_EQ(inputs.size(), 3u);
  auto* mathBack = dynamic_cast<MathInput*>(inputs[0]);
  auto* mapBack = dynamic_cast<MapInput*>(inputs[1]);
  ASSERT_NE(mathBack, nullptr);
  ASSERT_NE(mapBack, nullptr);
  EXPECT_EQ(mathBack->left->deviceValue(), inputs[2]);
  EXPECT_EQ(mathBack->right->deviceValue(), inputs[1]);
  EXPECT_EQ(mapBack->input->deviceValue(), inputs[2]);
  // The map's channel comes from the level input it reads. Level is the third input, so it is
  // written with channel 10 + 2 = 12.
  EXPECT_EQ(mapBack->map->channelLabel(), std::optional<QString>("LEVEL"));
  EXPECT_EQ(mapBack->map->channelId(), std::optional<qint64>(12));
  // A payload read and written again gives the same bytes, so resolving the references loses
  // nothing.
  EXPECT_EQ(ConfigSerializer(*loaded).serialize(), first);
}

// A configuration with every input and output kind, two CAN networks with signal
// inputs and outputs in standard and extended frames, a router, presets on both
// networks, the controllers of a type with their maps and splitter outputs, and a
// math input that refers to a device stored after it.
void buildRichConfiguration(ConfigDeserialize& config) {
  IODeviceModel& model = config.ioDeviceModel();
  CanbusFactory& can = config.canbusFactory();
  IODevice* networks[2];
  for (int n = 0; n < 2; ++n) {
    auto network = can.createCanbusNetwork();
    network->setPin(n + 1);
    // Network 1 gets 500 with termination on, and network 2 gets 1000 with termination off, so a
    // mix-up between the two networks would show in the bytes.
    network->baudrate->setValue(qint64{n == 0 ? 500 : 1000});
    network->termination->setValue(n == 0);
    networks[n] = model.addDevice(std::move(network));
  }
  auto* math = model.addDevice(std::make_unique<MathInput>(model));
  math->setItemName(QStringLiteral("Sum"));
  std::vector<IDevice*> inputs;
  // One device is made for each input type in this list, and inputs[i] follows the list order.
  // Below, inputs[4] is the type 6 device and inputs[6] is the type 11 device.
  for (int type : {0, 2, 3, 5, 6, 7, 11, 12, 13, 15, 16, 17}) {
    auto device = createInputKind(type, model);
    EXPECT_NE(device, nullptr) << type;
    inputs.push_back(model.addDevice(std::move(device)));
  }
  const struct {
    qint64 network;
    qint64 frame;
    bool extended;
  } signalSpots[] = {{1, 0x100, false}, {1, 0x100, false}, {1, 0x200, false}, {2, 0x18FF0001, true}};
  for (const auto& spot : signalSpots) {
    auto signal = can.createCanbusInput();
    signal->setPin(spot.network);
    signal->frameType->setValue(qint64{spot.extended ? 1 : 0});
    signal->frameId->setValue(spot.frame);
    model.addDevice(std::move(signal));
  }
  auto* level = dynamic_cast<ConstInput*>(inputs[4]);
  EXPECT_NE(level, nullptr);
  level->setItemName(QStringLiteral("Level"));
  // The math input was added before the inputs it refers to, which puts forward references into
  // the payload.
  math->left->setValue(static_cast<IODevice*>(level));
  math->right->setValue(static_cast<IODevice*>(inputs[0]));
  auto* mapInput = dynamic_cast<MapInput*>(inputs[6]);
  EXPECT_NE(mapInput, nullptr);
  mapInput->input->setValue(static_cast<IODevice*>(math));
  mapInput->map->setData({0, 50, 100}, {10, 20, 40});

  std::vector<ODevice*> outputs;
  for (int type : {0, 1, 3, 4, 10}) {
    auto device = createOutputKind(type, model);
    EXPECT_NE(device, nullptr) << type;
    outputs.push_back(model.addDevice(std::move(device)));
  }
  // outputs[3] is the device made for type 4, following the order of the type list.
  auto* mapOutput = dynamic_cast<MapOutput*>(outputs[3]);
  EXPECT_NE(mapOutput, nullptr);
  mapOutput->output->setValue(static_cast<IODevice*>(outputs[0]));
  // Two standard outputs on network 1 share frame 0x300, and one extended output goes on network
  // 2.
  for (int n = 0; n < 3; ++n) {
    auto output = can.createCanbusOutput();
    output->setPin(n == 2 ? 2 : 1);
    output->frameType->setValue(qint64{n == 2 ? 1 : 0});
    output->frameId->setValue(qint64{n == 2 ? 0x1ABCDE : 0x300});
    model.addDevice(std::move(output));
  }
  auto router = can.createCanbusRouter();
  router->canbusSourceId->setValue(networks[0]);
  router->canbusDestinationId->setValue(networks[1]);
  model.addDevice(std::move(router));

  // Presets are created by name from the reference database, one on each network. A missing preset
  // is reported, and the rest of the build goes on without it.
  auto lever = awaitSync(config.canbusPresetFactory().create(QStringLiteral("Shift-by-wire selector lever"), 1));
  EXPECT_NE(lever, nullptr);
  if (lever) model.addDevice(std::move(lever));
  auto ecu = awaitSync(config.canbusPresetFactory().create(QStringLiteral("Engine ECU broadcast (11-bit)"), 2));
  EXPECT_NE(ecu, nullptr);
  if (ecu) model.addDevice(std::move(ecu));

  // Controllers of types 1 and 2 bring their own maps and splitter outputs.
  awaitSync(config.controllerFactory().createControllerByType(1));
  awaitSync(config.controllerFactory().createControllerByType(2));
}

// Counts the entries of one type, to check that each kind reached the payload at least once.
int count(const google::protobuf::RepeatedPtrField<config::Input>& list, int type) {
  return int(std::count_if(list.begin(), list.end(), [type](const config::Input& e) { return e.type() == type; }));
}
int count(const google::protobuf::RepeatedPtrField<config::Output>& list, int type) {
  return int(std::count_if(list.begin(), list.end(), [type](const config::Output& e) { return e.type() == type; }));
}

TEST_F(ConfigCodecTest, ARichConfigurationReadsAndWritesBackTheSamePayload) {
  const auto original = ConfigDeserialize::empty();
  buildRichConfiguration(*original);
  const QByteArray first = ConfigSerializer(*original).serialize();
  const config::ConfigData data = parsePayload(first);
  // Everything made it into the payload.
  for (int type : {0, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17}) EXPECT_GE(count(data.inputs(), type), 1) << type;
  for (int type : {0, 1, 2, 3, 4, 5, 7, 10}) EXPECT_GE(count(data.outputs(), type), 1) << type;
  ASSERT_EQ(data.canbus_size(), 2);
  // The worked frame grouping: network 1 has two standard input frames, the first with two inputs,
  // and one output frame with two outputs.
  EXPECT_EQ(data.canbus(0).standardinputframecount(), 2);
  EXPECT_EQ(data.canbus(0).standardinputframes(0).inputcount(), 2);
  EXPECT_EQ(data.canbus(1).extendedinputframecount(), 1);
  EXPECT_EQ(data.canbus(0).standardoutputframecount(), 1);
  EXPECT_EQ(data.canbus(0).standardoutputframes(0).outputcount(), 2);
  EXPECT_EQ(data.canbus(1).extendedoutputframecount(), 1);
  EXPECT_EQ(data.canbus(0).entitiescount(), 1);
  EXPECT_EQ(data.canbus(1).entitiescount(), 1);
  EXPECT_EQ(data.canbusrouter_size(), 1);
  EXPECT_GE(data.drivers_size(), 2);
  EXPECT_GE(data.maps_size(), 1);
  EXPECT_GT(data.canobjectcount(), 1u);

  // Read as coming from the device. It must load with no skipped elements and the same counts of
  // devices, splitters, controllers and maps.
  const auto loaded = read(ConfigSerializer::frame(first), true);
  EXPECT_FALSE(loaded->hasReadProblems()) << loaded->skippedElements.join('\n').toStdString();
  EXPECT_EQ(loaded->ioDeviceModel().devices().size(), original->ioDeviceModel().devices().size());
  EXPECT_EQ(loaded->ioDeviceModel().splitterOutputs().size(), original->ioDeviceModel().splitterOutputs().size());
  EXPECT_EQ(loaded->controllerFactory().controllers().size(), original->controllerFactory().controllers().size());
  EXPECT_EQ(loaded->mapListModel().mapList().size(), original->controllerFactory().mapListModel().mapList().size());
  const QByteArray second = ConfigSerializer(*loaded).serialize();
  // A controller names its splitter outputs after their parameters when it reads
  // them; new ones keep the default name. Nothing else changes.
  config::ConfigData renamed = data;
  const config::ConfigData back = parsePayload(second);
  ASSERT_EQ(renamed.outputs_size(), back.outputs_size());
  for (int j = 0; j < renamed.outputs_size(); ++j) {
    // Only the splitter entries (type 5) may differ. The first write calls them "Controller", and
    // the reloaded controller names them after their parameters. Copying the names across makes
    // the rest of the payload comparable byte for byte.
    if (renamed.outputs(j).type() != 5) continue;
    EXPECT_EQ(renamed.outputs(j).alias(), "Controller");
    renamed.mutable_outputs(j)->set_alias(back.outputs(j).alias());
  }
  // The comparison is made on hex strings so that a failure prints a readable difference.
  EXPECT_EQ(bytesOf(renamed.SerializeAsString()).toHex().toStdString(), second.toHex().toStdString());

  // An image written from a configuration that was read reads and writes back the same.
  const auto again = read(ConfigSerializer(*loaded).encrypt());
  EXPECT_FALSE(again->hasReadProblems());
  EXPECT_EQ(ConfigSerializer(*again).serialize().toHex().toStdString(), second.toHex().toStdString());
}

TEST_F(ConfigCodecTest, AWriteFailsAsAWholeNamingTheElement) {
  const auto config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  model.addDevice(std::make_unique<ConstInput>());
  auto* level = model.addDevice(std::make_unique<ConstInput>());
  level->setItemName(QStringLiteral("Level"));
  // A value of 5000000000 is beyond what the writer accepts. It must fail the whole write rather
  // than produce part of an image.
  level->valueParam->setValue(qint64{5000000000});
  try {
    ConfigSerializer(*config).encrypt();
    ADD_FAILURE() << "no failure";
  } catch (const ConfigSerializationError& e) {
    // The error names the element by list index and alias: input[1] "Level".
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot serialize input[1] \"Level\": ")) << e.what();
  }
  level->valueParam->setValue(qint64{5});
  // Once the value is valid, the same model writes without error.
  EXPECT_NO_THROW(ConfigSerializer(*config).encrypt());
}

TEST_F(ConfigCodecTest, APresetThatCannotBeRebuiltKeepsTheNetworkAndItsOtherPresets) {
  config::ConfigData data;
  auto* canbus = data.add_canbus();
  canbus->set_canbusid(1);
  auto* broken = canbus->add_entityhandler();
  broken->set_type(40);
  broken->set_config(std::string("\xff\xff\xff", 3));
  // The second handler has the same type but no settings, and it is expected to load.
  canbus->add_entityhandler()->set_type(40);
  const auto config = read(imageOf(data));
  const IODeviceModel& model = config->ioDeviceModel();
  EXPECT_EQ(model.canbusNetworkDevices().size(), 1u);
  // The network and its other preset are kept. Only one skipped line is written, for the whole
  // network entry.
  EXPECT_EQ(model.canbusPresetsDevices(1).size(), 1u);
  ASSERT_EQ(config->skippedElements.size(), 1);
  EXPECT_TRUE(config->skippedElements[0].startsWith(
      QStringLiteral("Cannot deserialize canbus[0]: canbusId=1, handlers=2, bytes=%1.\nCause: Preset 0 of type 40: ")
          .arg(canbus->ByteSizeLong())))
      << config->skippedElements[0].toStdString();
}

TEST_F(ConfigCodecTest, ASecondNetworkWithTheSameIdIsSkippedWithItsPresets) {
  // Presets and frame tables are kept per network id: read both, and each network would write
  // the presets of the two, doubling them on every round.
  config::ConfigData data;
  // The third entry repeats id 1. Only the first network with a given id is kept.
  for (const int id : {1, 2, 1}) {
    auto* canbus = data.add_canbus();
    canbus->set_canbusid(id);
    canbus->set_baudrate(id == 2 ? 250000 : 500000);
    canbus->add_entityhandler()->set_type(40);
  }
  const auto config = read(imageOf(data));
  const IODeviceModel& model = config->ioDeviceModel();
  EXPECT_EQ(model.canbusNetworkDevices().size(), 2u);
  EXPECT_EQ(model.canbusPresetsDevices(1).size(), 1u);
  EXPECT_EQ(model.canbusPresetsDevices(2).size(), 1u);
  ASSERT_EQ(config->skippedElements.size(), 1);
  EXPECT_EQ(config->skippedElements[0],
            QStringLiteral("Cannot deserialize canbus[2]: canbusId=1, handlers=1, bytes=%1.\n"
                           "Cause: Another network has the id 1")
                .arg(data.canbus(2).ByteSizeLong()));

  // What is written reads and writes back the same, one network and one preset per id.
  const QByteArray written = payloadOf(*config);
  const config::ConfigData back = parsePayload(written);
  ASSERT_EQ(back.canbus_size(), 2);
  // After the read, each written network carries exactly one preset, so nothing doubles.
  for (const auto& canbus : back.canbus()) EXPECT_EQ(canbus.entityhandler_size(), 1) << canbus.canbusid();
  const auto again = read(ConfigSerializer::frame(written));
  EXPECT_TRUE(again->skippedElements.isEmpty()) << again->skippedElements.join('\n').toStdString();
  // Reading and writing again gives the same payload, so the result stays stable.
  EXPECT_EQ(payloadOf(*again), written);
}

TEST_F(ConfigCodecTest, AReferenceDatabaseThatCannotBeOpenedFailsTheRead) {
  DatabaseHelper::closeDatabase();
  // Pointing the shipped path at a file that does not exist makes the read throw, rather than
  // record a skipped element.
  DatabaseHelper::setShippedDatabasePath(root_.filePath("missing.db"));
  EXPECT_THROW(read(ConfigSerializer::frame(oneInputPayload())), std::exception);
}

TEST_F(ConfigCodecTest, AReaderServesOneRead) {
  ConfigDeserializer reader;
  const auto config = awaitSync(reader.deserialize(hex("00 00 00 00"), false, unitType()));
  // The result shares the reader's device model and CAN factory, which is why a reader cannot be
  // used twice.
  EXPECT_EQ(&config->ioDeviceModel(), &reader.ioDeviceModel());
  EXPECT_EQ(&config->canbusFactory(), reader.canbusFactory());
  // A second deserialize on the same reader throws.
  EXPECT_THROW(awaitSync(reader.deserialize(hex("00 00 00 00"), false, unitType())),
               ConfigDeserializationException);
}

TEST(ConfigDeserializerTest, HexPreviewShowsAtMost24Bytes) {
  EXPECT_EQ(ConfigDeserializer::hexPreview({}), "");
  // Bytes are written in lower case and separated by single spaces, and an empty input gives an
  // empty string.
  EXPECT_EQ(ConfigDeserializer::hexPreview(hex("00 AB ff")), "00 ab ff");
  const QByteArray bytes24(24, '\x7f');
  EXPECT_EQ(ConfigDeserializer::hexPreview(bytes24), QString("7f ").repeated(23) + "7f");
  // Worked case: 25 bytes show the first 24 followed by " ...", while exactly 24 bytes show no
  // marker.
  EXPECT_EQ(ConfigDeserializer::hexPreview(bytes24 + "A"), QString("7f ").repeated(23) + "7f ...");
}

}  // namespace
}  // namespace oskro
