/*
 * Checks how ConfigDiffBuilder compares two configuration sources and how files are decoded into
 * sources. Small helpers build inputs and sources so that each test sets only the fields that
 * matter, and diff runs the builder once. The tests fix how items are paired across the two sides,
 * how each difference is titled, pathed and ordered, and how values are shown as text, Base64,
 * byte counts or cut strings. They also cover how backup segments are summarised and which error
 * text each malformed file raises.
 */
#include "features/expert_mode/domain/config_diff_builder.h"

#include <gtest/gtest.h>

#include "core/utils/crc32.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"

namespace oskro {
namespace {

// An id of 0 leaves the id unset, so such an input is paired by alias or by position.
config::Input input(int id, const std::string& alias = "", int type = 0, int channel = 0) {
  config::Input i;
  if (id) i.set_id(id);
  i.set_alias(alias);
  i.set_type(type);
  i.set_dataloggerchannel(channel);
  return i;
}

// Named "x" with no segment map: a plain configuration rather than a backup.
ConfigSource source(std::vector<config::Input> inputs, std::vector<config::Map> maps = {}) {
  ConfigSource s{"x", {}, std::nullopt};
  for (auto& i : inputs) *s.config.add_inputs() = i;
  for (auto& m : maps) *s.config.add_maps() = m;
  return s;
}

std::vector<ConfigDiff> diff(const ConfigSource& a, const ConfigSource& b) { return ConfigDiffBuilder(a, b).build(); }

TEST(ConfigDiff, IdenticalSourcesAndChannelOnlyDifferencesGiveNothing) {
  EXPECT_TRUE(diff(source({input(1, "a")}), source({input(1, "a")})).empty());
  // Only the datalogger channel differs (7 against 9), and that yields no difference.
  EXPECT_TRUE(diff(source({input(3, "a", 2, 7)}), source({input(3, "a", 2, 9)})).empty());
}

TEST(ConfigDiff, RemovedItemShowsItsDisplayJsonWithoutChannel) {
  const auto d = diff(source({input(21, "Oil", 2, 5)}), source({}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].kind, DiffKind::removed);
  EXPECT_EQ(d[0].section, "Inputs");
  EXPECT_EQ(d[0].title, "Oil  id 21  type 2");
  EXPECT_EQ(d[0].path, "Inputs / Oil  id 21  type 2");
  EXPECT_FALSE(d[0].right.has_value());
  // The display JSON leaves out the datalogger channel 5.
  EXPECT_EQ(*d[0].left, "{\n  \"id\": 21,\n  \"type\": 2,\n  \"alias\": \"Oil\"\n}");
  EXPECT_TRUE(std::holds_alternative<config::Input>(d[0].leftMessage));
}

TEST(ConfigDiff, MatchingByIdAliasAndPosition) {
  // Without id: by alias and type wherever they stand; without alias: by position and type.
  const auto d1 = diff(source({input(0, "x", 1), input(0, "y", 1)}), source({input(0, "y", 1), input(0, "x", 1)}));
  EXPECT_TRUE(d1.empty());
  const auto d2 = diff(source({input(0, "", 1), input(0, "", 2)}), source({input(0, "", 2), input(0, "", 1)}));
  EXPECT_EQ(d2.size(), 4u) << "positions swap: each side's two items are added and removed";
  config::Map m1, m2;
  m1.set_id(3);
  m1.set_alias("torque");
  m2.set_id(8);
  m2.set_alias("torque");
  // Maps with different ids but the same alias are still paired, and the id change is one member
  // difference titled with the left map's id 3.
  const auto d3 = diff(source({}, {m1}), source({}, {m2}));
  ASSERT_EQ(d3.size(), 1u);
  EXPECT_EQ(d3[0].path, "Maps / torque  id 3  type 0 / id");
  EXPECT_EQ(d3[0].title, "torque  id 3  type 0: id");
  EXPECT_EQ(*d3[0].left, "3");
  EXPECT_EQ(*d3[0].right, "8");
  EXPECT_TRUE(d3[0].isMapDifference());
}

TEST(ConfigDiff, MemberValueTexts) {
  auto a = input(4, "In");
  auto b = input(4, "In");
  a.set_minvalue(2.0f);
  b.set_minvalue(1.5f);
  b.set_unit("bar");
  a.set_config(std::string(15, 'q'));
  b.set_config(std::string(16, 'q'));
  // Three differences in member-name order: config, minValue, unit.
  const auto d = diff(source({a}), source({b}));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].title, "In  id 4  type 0: config");
  EXPECT_EQ(d[0].kind, DiffKind::changed);
  // 15 bytes are shown as Base64, while 16 bytes are shown only as a byte count.
  EXPECT_EQ(*d[0].left, QByteArray(15, 'q').toBase64());
  EXPECT_EQ(*d[0].right, "<16 bytes>");
  EXPECT_EQ(d[1].title, "In  id 4  type 0: minValue");
  EXPECT_EQ(*d[1].left, "2");
  EXPECT_EQ(*d[1].right, "1.5");
  EXPECT_EQ(d[2].title, "In  id 4  type 0: unit");
  EXPECT_EQ(d[2].kind, DiffKind::added);
  EXPECT_FALSE(d[2].left.has_value());
  EXPECT_EQ(*d[2].right, "bar");
}

TEST(ConfigDiff, TextsAreNeverTakenForBytes) {
  // 24 letters of Base64 alphabet in an alias stay text: two aliases must not look alike.
  const auto d = diff(source({input(1, "abcdefghijklmnopqrstuvwx")}), source({input(1, "ABCDEFGHIJKLMNOPQRSTUVWX")}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(*d[0].left, "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(*d[0].right, "ABCDEFGHIJKLMNOPQRSTUVWX");
  const auto long300 = diff(source({input(1, std::string(300, 'z'))}), source({input(1, "b")}));
  ASSERT_EQ(long300.size(), 1u);
  // A 300-character text is cut to its first 260 characters, followed by the total length.
  EXPECT_EQ(*long300[0].left, QString(260, 'z') + "... (300 chars)");
  // 28 Base64 characters decode to 28 / 4 × 3 = 21 bytes.
  EXPECT_EQ(tryFormatBase64Bytes("QUJDREVGR0hJSktMTU5PUFFSU1RV"), "<21 bytes>");
  EXPECT_EQ(tryFormatBase64Bytes("not base64 at all, clearly!!"), std::nullopt);
}

TEST(ConfigDiff, KeysInCodeUnitOrder) {
  // Keys compare by code unit, so "alias:" sorts before "id:", and id 10 sorts before id 9 because
  // '1' precedes '9'; keys by position come last.
  const auto d = diff(source({}), source({input(9), input(10), input(0, "z"), input(0)}));
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].title, "z  id 0  type 0") << "alias: before id:";
  EXPECT_EQ(d[1].title, "Input  id 10  type 0");
  EXPECT_EQ(d[2].title, "Input  id 9  type 0");
  EXPECT_EQ(d[3].title, "Input  id 0  type 0") << "index: last";
}

TEST(ConfigDiff, BackupSegments) {
  const auto backup = [](QByteArray valve) {
    ConfigSource s{"b.gcub", {}, SegmentMap{}};
    s.segments->insertOrAssign(SegmentType::config, "cfg");
    s.segments->insertOrAssign(SegmentType::valveAdaptation, valve);
    // The empty static adaptation is equal on both sides and is never reported.
    s.segments->insertOrAssign(SegmentType::staticAdaptation, QByteArray());
    return s;
  };
  EXPECT_TRUE(diff(backup("v1"), backup("v1")).empty());
  const auto changed = diff(backup(QByteArray(40, 'a')), backup("v2"));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].title, "Valve adaptation");
  EXPECT_EQ(changed[0].path, "Segments / Valve adaptation");
  EXPECT_EQ(changed[0].kind, DiffKind::changed);
  EXPECT_EQ(changed[0].segment, SegmentType::valveAdaptation);
  // For 40 bytes of 'a', the summary gives the size, the CRC32 as eight hex digits, and the first
  // 32 bytes as "61" followed by an ellipsis.
  EXPECT_EQ(*changed[0].left, QString("Size: 40 bytes\nCRC32: 0x%1\nPreview: ").arg(Crc32::compute(QByteArray(40, 'a')), 8, 16, QChar('0')) +
                                  QStringList(QList<QString>(32, "61")).join(' ') + " ...");
  const auto removed = diff(backup("v1"), source({}));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].kind, DiffKind::removed);
  EXPECT_FALSE(removed[0].right.has_value());
  EXPECT_EQ(diff(source({}), backup("v1"))[0].kind, DiffKind::added);
}

TEST(ConfigDiff, DecodingFiles) {
  struct Case {
    QString name;
    QByteArray bytes;
    QString failure;
  };
  config::DeviceData noConfig;
  noConfig.set_valveadaptation("v");
  // Each case gives a file name, its bytes and the exact exception text; the extension, in any
  // letter case, decides whether the bytes are read as a configuration file or as a DeviceData
  // backup.
  const std::vector<Case> cases = {
      {"a.conf", QByteArray(3, 0), "Bad state: Configuration file is too short."},
      {"a.zoz", QByteArray(4, 0), "Bad state: Configuration payload size is invalid."},
      {"a.conf", QByteArray::fromHex("0a000000") + QByteArray(3, 0), "Bad state: Configuration payload size is invalid."},
      {"a.conf", QByteArray::fromHex("feffffff00"), "Bad state: Configuration payload size is invalid."},
      {"A.GCUB", QByteArray::fromStdString(noConfig.SerializeAsString()), "Bad state: Backup does not contain a configuration segment."},
      {"b.gcub", QByteArray::fromHex("ff"), "Protocol message could not be parsed as DeviceData."},
      {"c.conf", QByteArray::fromHex("020000000a05"), "Protocol message could not be parsed as ConfigData."},
  };
  for (const auto& c : cases) {
    try {
      decodeConfigFile(c.name, c.bytes);
      ADD_FAILURE() << "accepted " << c.failure.toStdString();
    } catch (const std::exception& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), c.failure);
    }
  }
  // These four bytes decode to an empty configuration instead of raising an error.
  EXPECT_EQ(decodeConfigFile("e.conf", QByteArray::fromHex("ffffffff")).config.SerializeAsString(), "");

  config::ConfigData cfg;
  cfg.set_version(4);
  config::DeviceData backup;
  backup.set_config(serializeSegment(cfg).toStdString());
  backup.set_valveadaptation("valve");
  const ConfigSource s = decodeConfigFile("unit.gcub", QByteArray::fromStdString(backup.SerializeAsString()));
  EXPECT_EQ(s.name, "unit.gcub");
  EXPECT_EQ(s.config.version(), 4u);
  ASSERT_TRUE(s.segments.has_value());
  // The map holds all six segments although the file set only two; the unset static adaptation
  // reads as empty.
  EXPECT_EQ(s.segments->size(), 6u);
  EXPECT_EQ(*s.segments->find(SegmentType::valveAdaptation), "valve");
  EXPECT_EQ(*s.segments->find(SegmentType::staticAdaptation), "");
}

}  // namespace
}  // namespace oskro
