// The UDS page's decoders and text helpers.

#include <gtest/gtest.h>

#include "features/uds/domain/dtc_descriptions.h"
#include "features/uds/domain/uds_messages.h"

namespace oskro::uds {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// An F101 answer: the header up to byte 20, then these 8-byte entries.
QByteArray identification(std::initializer_list<const char*> entries, int tail = 0) {
  // Three header bytes plus 17 zero bytes make 20, so the first entry starts at offset 20. The
  // tail of 0x01 bytes follows the entries.
  QByteArray m = hex("62f101") + QByteArray(17, '\x00');
  for (const char* e : entries) m += hex(e);
  return m + QByteArray(tail, '\x01');
}

// Spaces are removed anywhere before the digits are paired, so " 2 2F 19 0 " gives 22 f1 90. An
// odd number of digits, a non-hex character, a tab or a sign gives nullopt, and empty text gives
// an empty array.
TEST(UdsText, HexStringToBytes) {
  struct Case {
    const char* text;
    std::optional<QByteArray> bytes;
  };
  const Case cases[] = {
      {"22 f1 90", hex("22f190")}, {"22F190", hex("22f190")}, {"  2 2F 19 0 ", hex("22f190")},
      {"", QByteArray()},          {"22F", std::nullopt},     {"zz", std::nullopt},
      {"2g", std::nullopt},        {"22\tF1", std::nullopt},  {"+1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hexStringToBytes(QString::fromLatin1(c.text)), c.bytes);
  }
  EXPECT_EQ(hexEncode(hex("00ABff")), "00abff");
  // Four bytes as hex, then the three numbers each padded to three digits.
  EXPECT_EQ(formatVersionBlock(hex("00001a2b"), 1, 2, 3), "00001a2b-001.002.003");
  EXPECT_EQ(formatVersionBlock(hex("ffffffff"), 255, 0, 99), "ffffffff-255.000.099");
}

// Rounds to three significant digits: 12.345 gives 12.3, 9.999 rounds up to 10.0, 0.001 gives
// 0.00100 and zero gives 0.00.
TEST(UdsText, RatiosWithThreeSignificantDigits) {
  const std::pair<double, const char*> cases[] = {
      {3.15, "3.15"},   {0.1, "0.100"},     {12.345, "12.3"},  {-0.2, "-0.200"}, {0.0, "0.00"},
      {9.999, "10.0"},  {32.767, "32.8"},   {-32.768, "-32.8"}, {0.001, "0.00100"}, {1.0, "1.00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formatThreeSignificant(value), text) << value;
}

TEST(UdsDecode, ShortAnswers) {
  EXPECT_EQ(std::get<VinAnswer>(decodeUdsAnswer(hex("62f190") + "WZO5A8C00TS123456")).vin, "WZO5A8C00TS123456");
  // Not valid UTF-8: shown with replacement characters.
  EXPECT_EQ(std::get<VinAnswer>(decodeUdsAnswer(hex("62f19057ff5a"))).vin, QString::fromUtf8("W\xEF\xBF\xBDZ"));
  // 62 c0 00 and then the state byte: 0x80 reads as locked and 0x7f as not locked.
  EXPECT_TRUE(std::get<ImmobiliserAnswer>(decodeUdsAnswer(hex("62c00080"))).locked);
  EXPECT_FALSE(std::get<ImmobiliserAnswer>(decodeUdsAnswer(hex("62c0007f"))).locked);
  // After 62 da 40 come two signed 16-bit ratios in thousandths and a status word: 0x0c4e = 3150
  // gives 3.15, 0xff38 = -200 gives -0.200, and status 0001 reads as Adapted.
  const auto adapted = std::get<RatioAnswer>(decodeUdsAnswer(hex("62da400c4e0c4e0001")));
  EXPECT_EQ(adapted.status, "Adapted");
  EXPECT_EQ(adapted.ratioA, "3.15");
  EXPECT_EQ(adapted.ratioB, "3.15");
  EXPECT_EQ(std::get<RatioAnswer>(decodeUdsAnswer(hex("62da400c4e0c4e0000"))).status, "Not adapted");
  EXPECT_EQ(std::get<RatioAnswer>(decodeUdsAnswer(hex("62da40ff38006400ff"))).ratioA, "-0.200");
  EXPECT_EQ(std::get<RatioAnswer>(decodeUdsAnswer(hex("62da40ff38006400ff"))).ratioB, "0.100");

  // Shapes that change nothing.
  for (const char* other : {"62f190", "62c000", "62da400c4e0c4e00", "7f2231", "7f2278", "54", "6eda15", "5902",
                            "59027f420001", "", "62", "62f1"}) {
    EXPECT_TRUE(std::holds_alternative<OtherAnswer>(decodeUdsAnswer(hex(other)))) << other;
  }
}

TEST(UdsDecode, IdentificationEntriesByClass) {
  const auto rows = [](const QByteArray& m) { return std::get<IdentificationAnswer>(decodeUdsAnswer(m)).rows; };
  // 36 bytes: entries at 20 and 28 only.
  auto r = rows(identification({"0100001a2b010203", "0600002c3d040506"}));
  EXPECT_EQ(r[kHwel], "00001a2b-001.002.003");
  EXPECT_EQ(r[kBtld], "00002c3d-004.005.006");
  EXPECT_FALSE(r[kCafd] || r[kSwfl1] || r[kSwfl2] || r[kType] || r[kVin] || r[kImmo]);
  // A trailing part shorter than an entry is not read; 27 bytes are no list at all.
  r = rows(identification({"0500009eaf101112"}, 7));
  EXPECT_EQ(r[kCafd], "00009eaf-016.017.018");
  // 20 header bytes plus a 7-byte tail make 27 bytes, and no full entry fits.
  EXPECT_TRUE(std::holds_alternative<OtherAnswer>(decodeUdsAnswer(identification({}, 7))));
  // The first two class-8 entries fill the two SWFL rows; a third and other classes are ignored;
  // a later entry of the same class wins.
  r = rows(identification({"0800000001010101", "0300000002020202", "0800000003030303", "0800000004040404",
                           "0100000005050505", "0100000006060606"}));
  // Two 08 entries fill SWFL1 and SWFL2, and the last 01 entry (…0006) replaces the earlier HWEL.
  EXPECT_EQ(r[kSwfl1], "00000001-001.001.001");
  EXPECT_EQ(r[kSwfl2], "00000003-003.003.003");
  EXPECT_EQ(r[kHwel], "00000006-006.006.006");
}

TEST(UdsDecode, FaultRecords) {
  // After 59 02 ff, each record is four bytes: a three-byte code and one status byte.
  auto rows = std::get<DtcAnswer>(decodeUdsAnswer(hex("5902ff42000109"))).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (DtcRow{"420001", "", "Electronic pressure control valve A: Short circuit to ground"}));
  EXPECT_TRUE(std::get<DtcAnswer>(decodeUdsAnswer(hex("5902ff"))).rows.empty());
  // Six bytes after the header: one record, the last two bytes ignored.
  rows = std::get<DtcAnswer>(decodeUdsAnswer(hex("5902ffcf040308abcd"))).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].description, "EGS,PT-CAN: Communication fault");
  // A code missing from the table, and one in the table without a text.
  rows = std::get<DtcAnswer>(decodeUdsAnswer(hex("5902ff42199901" "02ff1801"))).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (DtcRow{"421999", "", ""}));
  EXPECT_EQ(rows[1], (DtcRow{"02ff18", "", ""}));
}

TEST(DtcDescriptions, TheModulesCodesWithTheKnownTexts) {
  // 290 − 281 leaves nine codes with a text, as many as the pairs listed below.
  EXPECT_EQ(dtcTableSize(), 290u);
  const std::pair<const char*, const char*> known[] = {
      {"420001", "Electronic pressure control valve A: Short circuit to ground"},
      {"420401", "Gear-ratio monitoring: Clutch A not plausible"},
      {"420501", "ETC voltage supply: Minimum voltage undershot (<7V)"},
      {"420721", "Temperature sensor system: Excess temperature in transmission (approx. 145°C)"},
      {"420911", "EPROM: Check sum monitoring function has detected a deviation in the data, program, boot, "
                 "comparison data or production data block"},
      {"421031", "Programming not possible: Transmission in position P or N"},
      {"cf0403", "EGS,PT-CAN: Communication fault"},
      {"cf2101", "No message (operation of shift paddle, 0x207): Receiver EGS, transmitter FEM/SZL"},
      {"021800", "EGS: Transport mode active"},
  };
  for (const auto& [code, text] : known) EXPECT_EQ(dtcDescription(code), QString::fromUtf8(text)) << code;
  for (const char* code : {"02ff18", "cf0bff", "421722", "cf3801"}) {
    EXPECT_TRUE(isKnownDtc(code)) << code;
    EXPECT_TRUE(dtcDescription(code).isEmpty()) << code;
  }
  EXPECT_FALSE(isKnownDtc("421999"));
  EXPECT_EQ(dtcCodesWithoutDescription().size(), 281u);
}

}  // namespace
}  // namespace oskro::uds
