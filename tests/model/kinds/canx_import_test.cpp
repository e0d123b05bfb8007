/*
 * Checks CANX import in two layers. canx::parse turns the text of a CANbuseXport XML document into
 * frames whose channels each carry a CanbusInputConfiguration. Identifiers come from the mob's
 * canbusID, or from a base passed to parse, plus the frame offset. CanBusPresetCanxImporter parses
 * through an awaitable call, keeps the frames of the last CANX document it accepted, and turns
 * chosen channels into CanbusSignalInput devices. Those devices are either wrapped in one
 * CanxInputGroup or added to the model one by one, with their frames recorded in the factory's
 * inputFrames.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canx_importer.h"
#include "model/kinds/canx_input_group.h"
#include "support/await_sync.h"
#include "oskro_test_paths.h"

namespace oskro {
namespace {

using Message = config::CanbusInputConfiguration;

// A file that cannot be opened fails the test, but an empty string is still returned for parsing.
QString fixture(const char* name) {
  QFile file(QStringLiteral(OSKRO_TEST_DATA_DIR "/canx/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

void deliver() { QCoreApplication::sendPostedEvents(); }

// An empty optional means the field must be absent from the message, not zero.
struct Expected {
  const char* key;
  quint32 messageId;
  std::optional<Message::InputType> type;
  quint32 offset;
  std::optional<quint32> length;
};

// Channels are compared by position, so the expected list must follow document order: frames
// first, then channels within each frame.
void expectChannels(const std::vector<CanxChannel>& channels, const std::vector<Expected>& expected,
                    Message::IdType idType = Message::Standard) {
  ASSERT_EQ(channels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& c = channels[i].configuration;
    const auto& e = expected[i];
    EXPECT_EQ(channels[i].key(), e.key);
    EXPECT_EQ(c.messageid(), e.messageId) << e.key;
    EXPECT_EQ(c.messageidtype(), idType) << e.key;
    EXPECT_EQ(c.has_type(), e.type.has_value()) << e.key;
    if (e.type) {
      EXPECT_EQ(c.type(), *e.type) << e.key;
    }
    EXPECT_EQ(c.offset(), e.offset) << e.key;
    EXPECT_EQ(c.has_length(), e.length.has_value()) << e.key;
    if (e.length) {
      EXPECT_EQ(c.length(), *e.length) << e.key;
    }
    // Nothing else of the message is set.
    EXPECT_FALSE(c.has_timeoutmode() || c.has_defaultvalue() || c.has_rawminvalue() || c.has_saturate()) << e.key;
  }
}

// Only the first mob contributes frames. Keys take the form "<frame id>:<channel
// name>:<byteOffset>", and the message offset can differ from the key's byte offset, as Flags
// shows with byte 2 and offset 19.
TEST(CanxImport, ValidFileGivesFramesAndChannels) {
  const auto result = canx::parse(fixture("valid.canx"));
  ASSERT_TRUE(result.isCanx);
  ASSERT_EQ(result.frames.size(), 2u);  // only the first "mob"
  EXPECT_EQ(result.frames[0].id, "EngineStatus");
  EXPECT_EQ(result.frames[0].offset, 5);
  EXPECT_EQ(result.frames[1].offset, 0x10);
  std::vector<CanxChannel> all;
  for (const auto& f : result.frames)
    for (const auto& c : f.channels) all.push_back(c);
  expectChannels(all, {
                          {"EngineStatus:Speed:3", 0x18FF0005, Message::SignedBigEndian, 3, 2},
                          {"EngineStatus:Coolant:0", 0x18FF0005, Message::UnsignedLittleEndian, 0, 1},
                          {"EngineStatus:Flags:2", 0x18FF0005, Message::BitField, 19, 4},
                          {"Pressures:Oil:4", 0x18FF0010, Message::FloatLittleEndian, 4, 4},
                          {"Pressures:Unnamed:0", 0x18FF0010, Message::UnsignedBigEndian, 0, 4},
                      });
  EXPECT_EQ(all[0].name, "Speed");
  EXPECT_EQ(all[0].frameId, "EngineStatus");
  EXPECT_EQ(all[0].byteOffset, 3);
  EXPECT_EQ(all[0].type, "s16-be");

  // Another base id gives other identifiers but the same keys.
  const auto rebased = canx::parse(fixture("valid.canx"), 0x100, Message::Extended);
  // With base 0x100, frame offsets 5 and 0x10 give 0x105 and 0x110.
  EXPECT_EQ(rebased.frames[0].channels[0].configuration.messageid(), 0x105u);
  EXPECT_EQ(rebased.frames[1].channels[0].configuration.messageid(), 0x110u);
  EXPECT_EQ(rebased.frames[0].channels[0].configuration.messageidtype(), Message::Extended);
  EXPECT_EQ(rebased.frames[1].channels[1].key(), all[4].key());
}

// A frame without an id keeps an empty id, so its keys start with ":"; missing numbers read as 0,
// with type and length left unset.
TEST(CanxImport, MissingPartsTakeDefaults) {
  const auto result = canx::parse(fixture("missing_parts.canx"));
  ASSERT_TRUE(result.isCanx);
  ASSERT_EQ(result.frames.size(), 2u);
  EXPECT_EQ(result.frames[0].id, "");
  EXPECT_EQ(result.frames[1].id, "NoChannels");
  EXPECT_EQ(result.frames[1].offset, 0);
  EXPECT_TRUE(result.frames[1].channels.empty());
  expectChannels(result.frames[0].channels, {
                                                {":Unnamed:0", 0, std::nullopt, 0, std::nullopt},
                                                {":Odd:0", 0, std::nullopt, 0, std::nullopt},
                                            });
  // Without "mob" or "frame" the document is still a CANX file without frames.
  for (const char* text : {"<CANbuseXport/>", "<CANbuseXport><other/></CANbuseXport>",
                           "<CANbuseXport><x><mob><frame/></mob></x></CANbuseXport>"}) {
    const auto empty = canx::parse(QString::fromUtf8(text));
    EXPECT_TRUE(empty.isCanx) << text;
    EXPECT_TRUE(empty.frames.empty()) << text;
  }
}

TEST(CanxImport, HexadecimalAndSignedForms) {
  const auto result = canx::parse(fixture("hex_forms.canx"));
  expectChannels(result.frames.at(0).channels, {
                                                   {"H:A:2", 0x190, Message::UnsignedLittleEndian, 2, 2},
                                                   {"H:B:1", 0x190, Message::SignedLittleEndian, 1, 2},
                                               });
  struct Case {
    const char* canbusId;
    quint32 messageId;
  };
  // canbusID is read as hex with or without "0x". An empty or unreadable value counts as 0,
  // leaving only the frame offset 1.
  for (const Case& c : {Case{"18ff0000", 0x18FF0001}, Case{"0x18FF0000", 0x18FF0001}, Case{"", 1},
                        Case{"zz", 1}, Case{"0x", 1}}) {
    const auto parsed = canx::parse(QStringLiteral("<CANbuseXport><mob canbusID=\"%1\"><frame offset=\"1\">"
                                                   "<channel/></frame></mob></CANbuseXport>")
                                        .arg(QLatin1String(c.canbusId)));
    EXPECT_EQ(parsed.frames.at(0).channels.at(0).configuration.messageid(), c.messageId) << c.canbusId;
  }
  // Integers beyond 64 bits or with stray characters count as absent.
  const auto odd = canx::parse(QStringLiteral(
      "<CANbuseXport><mob><frame offset=\"99999999999999999999\"><channel byteOffset=\"1e3\"/>"
      "<channel byteOffset=\"0x\"/><channel byteOffset=\"-\"/><channel byteOffset=\" 7 \"/></frame></mob>"
      "</CANbuseXport>"));
  EXPECT_EQ(odd.frames.at(0).offset, 0);
  const auto& channels = odd.frames.at(0).channels;
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(channels[0].byteOffset, 0);
  EXPECT_EQ(channels[1].byteOffset, 0);
  EXPECT_EQ(channels[2].byteOffset, 0);
  // Surrounding spaces are accepted, unlike "1e3", "0x" or a lone "-".
  EXPECT_EQ(channels[3].byteOffset, 7);
}

// BigEndianBits keeps its offset and length but leaves the type unset, while SignedBits is written
// as the unsigned BitField type.
TEST(CanxImport, BitFields) {
  const auto result = canx::parse(fixture("bit_fields.canx"));
  expectChannels(result.frames.at(0).channels, {
                                                   {"Bits:LowNibble:2", 0x100, Message::BitField, 19, 4},
                                                   {"Bits:BigEndianBits:2", 0x100, std::nullopt, 19, 4},
                                                   {"Bits:SignedBits:7", 0x100, Message::BitField, 63, 1},
                                                   {"Bits:OnlyPosition:1", 0x100, Message::SignedLittleEndian, 1, 1},
                                               });
}

// A well-formed document with another root is not CANX and yields no frames without throwing.
// Broken XML, an empty string or several roots throw CanxFormatError.
TEST(CanxImport, MalformedOrForeignDocuments) {
  EXPECT_FALSE(canx::parse(fixture("wrong_root.canx")).isCanx);
  EXPECT_TRUE(canx::parse(fixture("wrong_root.canx")).frames.empty());
  for (const char* text : {"", "not xml at all", "<CANbuseXport>", "<CANbuseXport></Other>", "<a/><b/>",
                           "<CANbuseXport><mob canbusID='1></mob></CANbuseXport>"}) {
    EXPECT_THROW(canx::parse(QString::fromUtf8(text)), CanxFormatError) << text;
  }
  try {
    canx::parse(fixture("not_well_formed.canx"));
    ADD_FAILURE() << "no error";
  } catch (const CanxFormatError& e) {
    // The message gives the line and column of the XML fault.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("The file is not well-formed XML (line 5, column")) << e.what();
  }
  // An external entity is never loaded.
  try {
    // The test passes whether parsing rejects the entity or ignores it; only text taken from it
    // must never appear in a frame id.
    const auto result = canx::parse(fixture("external_entity.canx"));
    for (const auto& f : result.frames) EXPECT_FALSE(f.id.contains("root")) << f.id.toStdString();
  } catch (const CanxFormatError&) {
  }
}

// parseXmlFile reports through an awaitable bool. True replaces the stored frames, even with an
// empty CANX document. False for a foreign root, or a throw for broken XML, keeps the frames from
// before.
TEST(CanxImport, ParseXmlFileKeepsFramesOfTheLastCanxDocument) {
  IODeviceModel model;
  CanbusFactory factory(model);
  CanBusPresetCanxImporter importer(factory, model);
  EXPECT_TRUE(importer.frames().empty());
  EXPECT_TRUE(test::awaitSync(importer.parseXmlFile(fixture("valid.canx"))));
  EXPECT_EQ(importer.frames().size(), 2u);
  EXPECT_EQ(importer.channels().size(), 5u);
  // channels() lists all frames' channels in order, so index 2 is the third channel of the first
  // frame.
  EXPECT_EQ(importer.channels()[2].key(), "EngineStatus:Flags:2");

  EXPECT_FALSE(test::awaitSync(importer.parseXmlFile(fixture("wrong_root.canx"))));
  EXPECT_EQ(importer.frames().size(), 2u);
  EXPECT_THROW(test::awaitSync(importer.parseXmlFile(fixture("not_well_formed.canx"))), CanxFormatError);
  EXPECT_EQ(importer.frames().size(), 2u);
  EXPECT_TRUE(test::awaitSync(importer.parseXmlFile(QStringLiteral("<CANbuseXport/>"))));
  EXPECT_TRUE(importer.frames().empty());
}

TEST(CanxImport, ImportIntoOneGroup) {
  IODeviceModel model;
  CanbusFactory factory(model);
  CanBusPresetCanxImporter importer(factory, model);
  ASSERT_TRUE(test::awaitSync(importer.parseXmlFile(fixture("valid.canx"), 0x100, Message::Extended)));
  const auto channels = importer.channels();
  const std::vector<CanxChannel> chosen{channels[0], channels[2], channels[3]};
  // The group name is trimmed. The group takes the chosen network as its pin, has datalogger id -1
  // and writes no bytes of its own, and its tree's children are the inputs' trees.
  importer.importChannels(chosen, 3, QStringLiteral("  Engine  "));
  deliver();

  ASSERT_EQ(model.devices().size(), 1u);
  auto* group = dynamic_cast<CanxInputGroup*>(model.devices()[0].get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->deviceType(), DeviceType::input);
  EXPECT_EQ(group->deviceTypeName(), "CANX Input Group");
  EXPECT_EQ(group->itemName(), "Engine");
  EXPECT_EQ(group->getPin(), 3);
  EXPECT_EQ(group->getDataloggerId(), -1);
  EXPECT_TRUE(group->serializeConfig().isEmpty());
  ASSERT_EQ(group->deviceParameter()->childCount(), 3);
  EXPECT_EQ(group->deviceParameter()->child(1), group->inputs()[1]->deviceParameter());

  const auto inputs = model.inputDevices();
  ASSERT_EQ(inputs.size(), 3u);
  const char* names[] = {"Speed", "Flags", "Oil"};
  for (size_t i = 0; i < 3; ++i) {
    auto* input = dynamic_cast<CanbusSignalInput*>(inputs[i]);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->itemName(), names[i]);
    EXPECT_EQ(input->getPin(), 3);
    EXPECT_EQ(input->frameType->intValue(), 1);  // Extended, as chosen for the import
    EXPECT_EQ(input->timeoutType->intValue(), 0);
    // Each input records network 3, its frame's identifier and the extended type; per-network
    // counts then tally two channels on 0x105 and one on 0x110.
    EXPECT_EQ(factory.inputFrames->record(input),
              (CanInputFrameData{3, i == 2 ? 0x110 : 0x105, CanInputFrameType::extended}));
  }
  EXPECT_EQ(factory.inputFrames->getExtendedFramesData(3), (InputFrameCounts{{0x105, 2}, {0x110, 1}}));
  // The parsed channels are left as they were.
  EXPECT_EQ(importer.channels()[0].configuration.SerializeAsString(), channels[0].configuration.SerializeAsString());

  // Removing the group removes its inputs' frame records.
  auto removed = model.removeDevice(group);
  EXPECT_EQ(factory.inputFrames->size(), 0);
  EXPECT_TRUE(model.inputDevices().empty());
}

TEST(CanxImport, ImportWithoutGroupNameAddsInputsOneByOne) {
  IODeviceModel model;
  CanbusFactory factory(model);
  CanBusPresetCanxImporter importer(factory, model);
  ASSERT_TRUE(test::awaitSync(importer.parseXmlFile(fixture("valid.canx"))));
  const auto channels = importer.channels();
  // A name of only spaces trims to empty, so no group is made. Each input is added on its own with
  // datalogger ids 0, 1, 2 in order and keeps the standard frame type of the parse.
  importer.importChannels({channels[0], channels[1], channels[4]}, 2, QStringLiteral("   "));
  deliver();
  ASSERT_EQ(model.devices().size(), 3u);
  qint64 channel = 0;
  for (const auto& device : model.devices()) {
    auto* input = dynamic_cast<CanbusSignalInput*>(device.get());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getPin(), 2);
    EXPECT_EQ(input->frameType->intValue(), 0);
    EXPECT_EQ(input->dataloggerId, channel++);
  }
  // The channel without a name yields an input named Unnamed.
  EXPECT_EQ(model.devices()[2]->itemName(), "Unnamed");
  EXPECT_EQ(factory.inputFrames->getStandardFramesData(2), (InputFrameCounts{{0x18FF0005, 2}, {0x18FF0010, 1}}));
  // A standard frame cannot carry these identifiers: the write reports it.
  EXPECT_THROW(model.devices()[0]->serializeConfig(), DeviceConfigError);
}

// 0x100000000 plus the frame offset 0x100 gives 0x100000100, kept whole in the frame ID, so the
// write must throw rather than send a shortened identifier.
TEST(CanxImport, IdentifiersBeyondThirtyTwoBitsAreNotCutDown) {
  IODeviceModel model;
  CanbusFactory factory(model);
  CanBusPresetCanxImporter importer(factory, model);
  ASSERT_TRUE(test::awaitSync(importer.parseXmlFile(
      QStringLiteral("<CANbuseXport><mob canbusID=\"0x100000000\"><frame offset=\"0x100\"><channel type=\"u8\"/>"
                     "</frame></mob></CANbuseXport>"),
      std::nullopt, Message::Extended)));
  importer.importChannels(importer.channels(), 1, {});
  auto* input = dynamic_cast<CanbusSignalInput*>(model.devices().at(0).get());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->frameId->intValue(), 0x100000100LL);
  EXPECT_THROW(input->serializeConfig(), DeviceConfigError);
  deliver();
}

}  // namespace
}  // namespace oskro
