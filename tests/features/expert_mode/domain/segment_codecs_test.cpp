/*
 * Tests the segment codecs. deserializeSegment turns a stored segment image into a readable report
 * plus the parsed ConfigData, serializeSegment builds such an image, and the formatting and JSON
 * helpers render single entries, hex dumps, matrices and numbers. An image is a 4-byte
 * little-endian payload length, the protobuf payload and a 4-byte CRC trailer. The local image
 * helper rebuilds it independently, so the codec's output can be compared with it byte for byte.
 */
#include <gtest/gtest.h>

#include <QString>

#include "config_maps.pb.h"
#include "core/utils/crc32.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_json_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"

namespace oskro {
namespace {

// Texts print readably in failures.
std::string s(const QString& t) { return t.toStdString(); }

// Writes v as four little-endian bytes, lowest first; 10 gives 0a 00 00 00.
QByteArray le32(quint32 v) {
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// The CRC is computed over the length header and the payload together, then appended after them.
QByteArray image(const config::ConfigData& c) {
  std::string payload;
  c.SerializeToString(&payload);
  QByteArray bytes = le32(static_cast<quint32>(payload.size())) + QByteArray::fromStdString(payload);
  return bytes + le32(Crc32::compute(bytes));
}

// One of everything the report lists.
config::ConfigData richConfig() {
  config::ConfigData c;
  c.set_version(3);
  c.set_zozno("ZOZ-77");
  c.set_devicedescription("bench unit");
  auto* bus = c.add_canbus();
  bus->set_canbusid(1);
  bus->set_baudrate(500);
  bus->set_fdenable(true);
  bus->set_fdbaudrate(2000);
  bus->add_standardinputframes()->set_messageid(0x123);
  auto* out = bus->add_standardoutputframes();
  out->set_messageid(0x7E0);
  out->set_period(10);
  out->set_framelength(8);
  out->set_updateifdirty(true);
  auto* handler = bus->add_entityhandler();
  handler->set_type(2);
  handler->set_config(std::string("\x01\x02", 2));
  auto* in = c.add_inputs();
  in->set_id(21);
  in->set_dataloggerchannel(4);
  in->set_type(25);
  in->set_pin(3);
  in->set_alias("Oil temp");
  in->set_minvalue(0.1f);
  // A NaN maximum checks that both the report and the JSON print it as NaN.
  in->set_maxvalue(std::nanf(""));
  in->set_unit("C");
  in->set_config("abc");
  auto* o = c.add_outputs();
  o->set_id(2);
  o->set_type(6);
  o->set_alias("Valve");
  auto* map = c.add_maps();
  map->set_id(5);
  map->set_alias("torque_map");
  map->set_maptunerid(-2);
  map->set_type(config::Map_MapType_Interpolated3dMap);
  config::Map3D grid;
  grid.add_x(1);
  grid.add_y(2);
  grid.add_values(-3);
  map->set_config(grid.SerializeAsString());
  auto* d = c.add_drivers();
  d->set_id(9);
  d->set_type(4);
  d->set_config(std::string(3, '\xff'));
  auto* e = c.add_estimationdata();
  e->set_id(85);
  e->set_size(3);
  e->add_thetavalues(1.5);
  e->add_thetavalues(1e-7);
  e->add_pvalues(2.0);
  e->set_initialized(true);
  // Only yMax saturation is set, so yMin stays at its 0.0 default in the texts.
  e->set_ymaxsaturation(1e21);
  auto* r = c.add_canbusrouter();
  r->set_sourcecanbusid(1);
  r->set_destinationcanbusid(2);
  return c;
}

TEST(SegmentDecode, MessagesForShortErasedOverlongAndMalformedImages) {
  struct Case {
    SegmentType type;
    QByteArray bytes;
    QString text;
  };
  // Each malformed image yields only an explanatory text and no config. Under four bytes cannot
  // hold the header. An all-0xff length is reported as erased whatever follows. A length of 10
  // needs 4 + 10 = 14 bytes, but the image has only 12. A payload protobuf cannot parse names the
  // parse failure.
  const std::vector<Case> cases = {
      {SegmentType::valveAdaptation, QByteArray(3, 0),
       "Cannot deserialize Valve adaptation: segment is shorter than the 4-byte size header."},
      {SegmentType::config, QByteArray::fromHex("ffffffff0102"), "Configuration is empty or erased."},
      {SegmentType::staticAdaptation, QByteArray::fromHex("ffffffff"), "Static adaptation is empty or erased."},
      {SegmentType::config, le32(10) + QByteArray(8, 0),
       "Cannot deserialize Configuration: payload length 10 exceeds segment size 12."},
      // A length near 2^32 must not wrap round when the header is added.
      {SegmentType::dynamicAdaptation, le32(0xFFFFFFFE) + QByteArray(8, 0),
       "Cannot deserialize Dynamic adaptation: payload length 4294967294 exceeds segment size 12."},
      {SegmentType::config, le32(2) + QByteArray::fromHex("0a05") + le32(0),
       "Cannot deserialize Configuration: Protocol message could not be parsed as ConfigData."},
  };
  for (const auto& c : cases) {
    const auto result = deserializeSegment(c.type, c.bytes);
    EXPECT_EQ(result.text, c.text);
    EXPECT_FALSE(result.config.has_value()) << c.text.toStdString();
  }
}

TEST(SegmentDecode, EmptyPayloadIsAnEmptyConfigurationWithoutTrailer) {
  // A zero length with nothing after it decodes to an empty configuration: unset scalars print as
  // not set, empty lists as none in the report and as [] in the JSON, and unset scalars are left
  // out of the JSON.
  const auto result = deserializeSegment(SegmentType::transmissionConfig, le32(0));
  ASSERT_TRUE(result.config.has_value());
  EXPECT_EQ(result.text,
            "Decoded Transmission configuration\n"
            "Payload size: 0 bytes\n"
            "CRC trailer: No CRC trailer\n"
            "Version: not set\n"
            "Device: not set\n"
            "Description: not set\n"
            "\n"
            "CAN buses: 0\n  none\n"
            "Inputs: 0\n  none\n"
            "Outputs: 0\n  none\n"
            "Maps: 0\n  none\n"
            "Drivers: 0\n  none\n"
            "Estimations: 0\n  none\n"
            "CAN routers: 0\n  none\n"
            "\n--- JSON ---\n"
            "{\n  \"canbus\": [],\n  \"inputs\": [],\n  \"outputs\": [],\n  \"maps\": [],\n  \"drivers\": [],\n"
            "  \"estimationData\": [],\n  \"canbusRouter\": []\n}");
}

TEST(SegmentDecode, StoredCrcIsShownNotCheckedAndTrailingBytesIgnored) {
  QByteArray bytes = image(richConfig());
  // Flipping bits in the stored CRC still decodes, and the report shows the stored value, so the
  // CRC is displayed without being compared.
  bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x5A);
  const QString stored = formatTrailerCrc(bytes, bytes.size() - 4);
  // Extra bytes after the trailer do not change the decode or where the trailer is read.
  bytes += QByteArray("tail bytes");
  const auto result = deserializeSegment(SegmentType::config, bytes);
  ASSERT_TRUE(result.config.has_value());
  EXPECT_TRUE(result.text.contains("CRC trailer: " + stored + "\n"));
  // Fewer than four trailer bytes: no trailer.
  const QByteArray cut = image(richConfig()).chopped(2);
  EXPECT_TRUE(deserializeSegment(SegmentType::config, cut).text.contains("CRC trailer: No CRC trailer\n"));
}

TEST(SegmentDecode, ReportOfRichSegment) {
  const QString text = deserializeSegment(SegmentType::config, image(richConfig())).text;
  // The report is split at the JSON marker, so the text part is compared whole and the JSON part
  // piece by piece.
  const QString head = text.section("--- JSON ---", 0, 0);
  const QByteArray img = image(richConfig());
  // Payload size is the image minus its 4-byte header and 4-byte trailer. Frame ids print in
  // decimal, 0x123 as 291 and 0x7E0 as 2016. The float 0.1 is widened to double as
  // 0.10000000149011612, unknown type numbers get (Unknown), and byte fields show only their
  // length.
  EXPECT_EQ(s(head), s(
            "Decoded Configuration\n"
            "Payload size: " + QString::number(img.size() - 8) + " bytes\n"
            "CRC trailer: " + formatTrailerCrc(img, img.size() - 4) + "\n"
            "Version: 3\nDevice: ZOZ-77\nDescription: bench unit\n\n"
            "CAN buses: 1\n"
            "  CAN 1: baudrate=500 fdEnable=true fdBaudrate=2000 termination=false\n"
            "    Standard input frames:\n      id=291\n"
            "    Extended input frames:\n      none\n"
            "    Standard output frames:\n      msgId=2016 period=10 frameLength=8 updateIfDirty=true\n"
            "    Extended output frames:\n      none\n"
            "    Entity handlers:\n      type=2 config=2 bytes\n"
            "Inputs: 1\n"
            "  #21 logger=4 type=25 (Unknown) pin=3 alias=\"Oil temp\" min=0.10000000149011612 max=NaN unit=\"C\" config=3 bytes\n"
            "Outputs: 1\n"
            "  #2 logger=0 type=6 (Unknown) pin=0 alias=\"Valve\" min=0.0 max=0.0 unit=\"\" config=0 bytes\n"
            "Maps: 1\n  #5 alias=\"torque_map\" tuner=-2 type=Interpolated3dMap config=9 bytes\n"
            "Drivers: 1\n  #9 type=4 config=3 bytes\n"
            "Estimations: 1\n"
            "  #85 size=3 pValues=1 thetaValues=2 initialized=true enableSaturation=false dynamicSaturation=false "
            "yMin=0.0 yMax=1e+21\n"
            "CAN routers: 1\n  source=1 destination=2\n\n"));
  const QString json = text.section("--- JSON ---\n", 1);
  // The JSON keeps camelCase names in field order, writes NaN as a string, doubles in short form
  // such as 1e-7 and 1e+21, zero as 0.0, and byte fields in base64, so abc becomes YWJj; it has no
  // trailing newline.
  EXPECT_TRUE(json.startsWith("{\n  \"version\": 3,\n  \"zozNo\": \"ZOZ-77\",\n  \"deviceDescription\": \"bench unit\",\n"));
  EXPECT_TRUE(json.contains("\"minValue\": 0.10000000149011612,\n")) << json.toStdString();
  EXPECT_TRUE(json.contains("\"maxValue\": \"NaN\",\n"));
  EXPECT_TRUE(json.contains("\"thetaValues\": [\n        1.5,\n        1e-7\n      ]"));
  EXPECT_TRUE(json.contains("\"yMaxSaturation\": 1e+21\n"));
  EXPECT_TRUE(json.contains("\"yMinSaturation\": 0.0,\n"));
  EXPECT_TRUE(json.contains("\"type\": \"Interpolated3dMap\"\n"));
  EXPECT_TRUE(json.contains("\"config\": \"YWJj\",\n"));
  EXPECT_TRUE(json.contains("\"extendedInputFrames\": [],\n"));
  EXPECT_FALSE(json.endsWith("\n"));
}

TEST(SegmentDetails, DetailTextsEndWithTheDebugText) {
  const auto c = richConfig();
  // Each details text lists the fields, then after a blank line the Protobuf debug text; byte
  // fields show as hex in the first part and as decimal lists in the second.
  EXPECT_EQ(s(driverDetails(c.drivers(0))), std::string(
            "Driver #9\ntype: 4\nconfig bytes: 3\nconfig: ff ff ff\n\nProtobuf\nid: 9\ntype: 4\nconfig: [255, 255, 255]\n"));
  // The debug part leaves out fields still at their defaults, so the false flags and
  // yMinSaturation appear only in the first part.
  EXPECT_EQ(s(estimationDetails(c.estimationdata(0))), std::string(
            "Estimation #85\nsize: 3\ninitialized: true\nenableSaturation: false\ndynamicSaturation: false\n"
            "yMinSaturation: 0.0\nyMaxSaturation: 1e+21\npValues: 2.0\nthetaValues: 1.5, 1e-7\n\nProtobuf\n"
            "id: 85\nsize: 3\nthetaValues: 1.5\nthetaValues: 1e-7\npValues: 2.0\ninitialized: true\nyMaxSaturation: 1e+21\n"));
  EXPECT_EQ(s(mapDetails(c.maps(0))), std::string(
            "Map #5\nalias: torque_map\nmapTunerId: -2\ntype: Interpolated3dMap\nconfig bytes: 9\nconfig: 0a 01 02 12 01 04 1a 01 05\n"
            "\nProtobuf\nid: 5\nalias: torque_map\nmapTunerId: -2\ntype: Interpolated3dMap\nconfig: [10, 1, 2, 18, 1, 4, 26, 1, 5]\n"));
  EXPECT_TRUE(inputDetails(c.inputs(0)).startsWith(
      "Input #21\nalias: Oil temp\ntype: 25 (Unknown)\npin: 3\ndataloggerChannel: 4\nminValue: 0.10000000149011612\n"
      "maxValue: NaN\nunit: C\nconfig bytes: 3\nconfig: 61 62 63\n\nProtobuf\n"));
  EXPECT_TRUE(outputDetails(c.outputs(0)).startsWith("Output #2\nalias: Valve\ntype: 6 (Unknown)\n"));
  EXPECT_EQ(s(canbusDetails(c.canbus(0))), std::string(
            "CAN 1\nbaudrate: 500\nfdEnable: true\nfdBaudrate: 2000\nenableTermination: false\n\n"
            "Standard input frames\n  id=291\nExtended input frames\n  none\n"
            "Standard output frames\n  msgId=2016 period=10 frameLength=8 updateIfDirty=true\n"
            "Extended output frames\n  none\nEntity handlers\n  type=2\n  config=01 02\n\nProtobuf\n"
            "canbusId: 1\nbaudrate: 500\nstandardInputFrames: {\n  messageId: 291\n}\n"
            "standardOutputFrames: {\n  messageId: 2016\n  frameLength: 8\n  period: 10\n  updateIfDirty: true\n}\n"
            "entityHandler: {\n  type: 2\n  config: [1, 2]\n}\nfdEnable: true\nfdBaudrate: 2000\n"));
}

TEST(SegmentDetails, DebugTextShowsUnknownFields) {
  config::CanbusRouterConfig router;
  router.set_sourcecanbusid(1);
  ASSERT_TRUE(router.MergeFromString(std::string("\x38\x07", 2)));  // field 7, varint 7
  // Unknown fields are printed by number after the known ones.
  EXPECT_EQ(debugText(router), "sourceCanbusId: 1\n7: 7\n");
}

TEST(SegmentEncode, RoundTripAndEmptyImage) {
  // An empty config serializes to eight zero bytes, that is, a zero length and a zero trailer.
  EXPECT_EQ(serializeSegment(config::ConfigData()), QByteArray(8, 0));
  const auto c = richConfig();
  const QByteArray bytes = serializeSegment(c);
  EXPECT_EQ(bytes, image(c));
  const auto back = deserializeSegment(SegmentType::config, bytes);
  ASSERT_TRUE(back.config.has_value());
  // Decoding the built image gives back a message that serializes to the same bytes as the
  // original.
  EXPECT_EQ(back.config->SerializeAsString(), c.SerializeAsString());
}

TEST(SegmentFormat, HexTextsAndPreview) {
  EXPECT_EQ(segmentToHex({}), "");
  EXPECT_EQ(segmentToHex(QByteArray::fromHex("00ff10")), "00 ff 10");
  QByteArray seventeen;
  for (int i = 0; i < 17; ++i) seventeen.append(static_cast<char>(0x41 + i));
  seventeen[1] = '\n';
  // The dump prints an 8-digit hex offset, 16 bytes per line, then the bytes as text, with
  // non-printable ones such as the newline shown as dots. A short last line is padded by three
  // spaces for each missing byte, 15 × 3 = 45, so the text column lines up. A final newline leaves
  // an empty last element after the split.
  const QString dump = segmentToHexDump(seventeen);
  const QStringList lines = dump.split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "00000000  41 0a 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  A.CDEFGHIJKLMNOP");
  EXPECT_EQ(lines[1], "00000010  51" + QString(45, ' ') + "  Q");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(segmentToHexDump({}), "");
  // The preview shows the message trimmed when it has visible text, and falls back to the hex dump
  // when the message is blank or absent.
  EXPECT_EQ(segmentPreviewText(seventeen, QString("message  \n")), "message");
  EXPECT_EQ(segmentPreviewText(seventeen, QString(" \n")), dump);
  EXPECT_EQ(segmentPreviewText(seventeen), dump);
}

TEST(SegmentFormat, MatricesAndTypeNames) {
  // Flat lists fill rows of the given width and pad the last row with zeros; width 0 is treated as
  // one column, and an empty list gives one zero row.
  EXPECT_EQ(matrixFromFlat(QList<double>{1, 2, 3, 4, 5}, 2), (Matrix{{1, 2}, {3, 4}, {5, 0}}));
  EXPECT_EQ(matrixFromFlat(QList<double>{1, 2, 3, 4, 5}, 0), (Matrix{{1}, {2}, {3}, {4}, {5}}));
  EXPECT_EQ(matrixFromFlat(QList<double>{}, 3), (Matrix{{0, 0, 0}}));
  // An empty matrix reports 0 as its minimum.
  EXPECT_EQ(minMatrixValue({}), 0.0);
  EXPECT_EQ(maxMatrixValue({{1, -4}, {7, 2}}), 7.0);
  EXPECT_EQ(minMatrixValue({{1, -4}, {7, 2}}), -4.0);
  EXPECT_EQ(inputTypeName(0), "AdcInput");
  EXPECT_EQ(inputTypeName(19), "WaveformInput");
  // Numbers outside the name tables, including gaps such as outputs 6, 8 and 9, map to Unknown
  // instead of failing.
  EXPECT_EQ(inputTypeName(-1), "Unknown");
  EXPECT_EQ(inputTypeName(25), "Unknown");
  for (int t : {6, 8, 9, -1, 11}) EXPECT_EQ(outputTypeName(t), "Unknown");
  EXPECT_EQ(outputTypeName(10), "DigitalOutput");
  EXPECT_EQ(outputTypeName(7), "CanObjectOutput");
}

TEST(SegmentJson, NumbersAndEmptyContainers) {
  // Non-finite numbers become JSON strings, since JSON has no literal for them, while finite ones
  // stay numbers.
  EXPECT_EQ(jsonNumber(std::nan("")), "NaN");
  EXPECT_EQ(jsonNumber(-INFINITY), "-Infinity");
  EXPECT_EQ(jsonNumber(2.5), 2.5);
  // With indent 2, whole doubles keep .0, empty arrays print as [] and nested arrays put one item
  // per line; indent -1 gives compact output.
  EXPECT_EQ(encodeJson(nlohmann::ordered_json{{"a", 1.0}, {"b", nlohmann::ordered_json::array()}, {"c", {1, 2}}}, 2),
            "{\n  \"a\": 1.0,\n  \"b\": [],\n  \"c\": [\n    1,\n    2\n  ]\n}");
  EXPECT_EQ(encodeJson(nlohmann::ordered_json{{"a", 1e-7}, {"b", "x"}}, -1), "{\"a\":1e-7,\"b\":\"x\"}");
}

}  // namespace
}  // namespace oskro
