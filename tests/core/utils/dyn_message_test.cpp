/*
 * Tests DynMessage, which decodes protobuf wire bytes against a DynMessageDescriptor of numbered,
 * typed fields and writes them back out. mergeFromBuffer appends one FieldEntry per occurrence it
 * reads, holding the number, the wire type, and either the decoded value or the raw bytes. It also
 * stores each decoded value in values by number. writeToBuffer follows the entries in read order,
 * writing the current value from values, else the entry's own value or raw bytes, and then adds
 * fields set only in values, in ascending number. DynByteReader and DynByteWriter supply the
 * varint and fixed-width primitives, and a fixture compares both directions with the protobuf
 * library's dynamic messages.
 */
#include "core/utils/dyn_message.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using oskro::DynByteReader;
using oskro::DynByteWriter;
using oskro::DynFieldType;
using oskro::DynMessage;
using oskro::DynMessageDescriptor;
using oskro::DynMessageError;
using oskro::DynValue;
using oskro::FieldEntry;

namespace {

// Accepts hex digits with no separators, for example "089601" gives three bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

DynMessageDescriptor describe(std::initializer_list<std::pair<int, DynFieldType>> fields) {
  DynMessageDescriptor d;
  // Each field is named "field" followed by its number. A repeated number in the list overwrites
  // the earlier type.
  for (const auto& [number, type] : fields) d.fields[number] = {QStringLiteral("field%1").arg(number), type};
  return d;
}

// The error text of reading `bytes`, and what was read before it.
struct ReadFailure {
  // The kind that DynMessageError reported; the tests compare it with the kind each case expects.
  DynMessageError::Kind kind;
  std::string text;
};
ReadFailure readFailure(DynMessage& message, const QByteArray& bytes) {
  try {
    message.mergeFromBuffer(bytes);
  } catch (const DynMessageError& e) {
    // Returns on the first error. The message keeps its entries and values up to that point, so
    // callers can check what was read before the failure.
    return {e.kind(), e.what()};
  }
  ADD_FAILURE() << "reading " << bytes.toHex().constData() << " did not fail";
  // Reached only when no error was thrown; the test is then marked failed and an empty result is
  // returned.
  return {};
}

// Every field type once, under numbers 1 to 11 in the order of DynFieldType.
DynMessageDescriptor allTypes() {
  return describe({{1, DynFieldType::int32},
                   {2, DynFieldType::sint32},
                   {3, DynFieldType::uint32},
                   {4, DynFieldType::int64},
                   {5, DynFieldType::sint64},
                   {6, DynFieldType::uint64},
                   {7, DynFieldType::float_},
                   {8, DynFieldType::double_},
                   {9, DynFieldType::bool_},
                   {10, DynFieldType::string},
                   {11, DynFieldType::bytes}});
}

}  // namespace

TEST(DynFieldType, NamesParseExactlyAndPrintWithTheirEnumName) {
  const char* names[] = {"int32", "sint32", "uint32", "int64",  "sint64", "uint64",
                         "float", "double", "bool",   "string", "bytes"};
  // Position i in names must equal the enumerator's value, so the parse result is checked against
  // the loop index.
  for (int i = 0; i < 11; ++i) {
    const auto type = oskro::parseDynFieldType(QString::fromLatin1(names[i]));
    EXPECT_EQ(static_cast<int>(type), i);
    EXPECT_EQ(oskro::toString(type), QStringLiteral("DynFieldType.") + QLatin1String(names[i]));
  }
  // Parsing is exact and case-sensitive: different case, a prefix, an empty name, an unknown type
  // and trailing spaces all fail with kind argument.
  for (const char* bad : {"Int32", "int", "", "group", "string "}) {
    try {
      oskro::parseDynFieldType(QString::fromLatin1(bad));
      ADD_FAILURE() << bad << " was accepted";
    } catch (const DynMessageError& e) {
      EXPECT_EQ(e.kind(), DynMessageError::Kind::argument);
      EXPECT_EQ(std::string(e.what()), std::string("Unsupported field type: ") + bad);
    }
  }
}

TEST(DynMessage, EmptyBufferReadsNothingAndWritesNothing) {
  DynMessage message(allTypes());
  // An empty buffer is valid input and adds no entries, so writing yields an empty buffer and not
  // a zero tag.
  message.mergeFromBuffer({});
  EXPECT_TRUE(message.entries.empty());
  EXPECT_TRUE(message.values.empty());
  EXPECT_EQ(message.writeToBuffer(), QByteArray());
}

TEST(DynMessage, ReadFieldIsWrittenBackWithItsCurrentValue) {
  DynMessage message(describe({{1, DynFieldType::int32}}));
  // Tag 0x08 is field 1 with wire type 0 (varint). The payload 0x96 0x01 gives 0x16 + (1 << 7) =
  // 150.
  message.mergeFromBuffer(hex("089601"));
  EXPECT_EQ(message.values.at(1), DynValue(qint64{150}));
  ASSERT_EQ(message.entries.size(), 1u);
  // The wire type is stored as 0, and rawBytes stays empty because the value was decoded.
  EXPECT_EQ(message.entries[0], (FieldEntry{1, 0, qint64{150}, std::nullopt}));
  EXPECT_EQ(message.writeToBuffer(), hex("089601"));
  // Changing values re-encodes the read entry in place; 1 fits in the single varint byte 0x01.
  message.values[1] = qint64{1};
  EXPECT_EQ(message.writeToBuffer(), hex("0801"));
}

TEST(DynMessage, VarintFieldsAreWrittenByTheirType) {
  struct Case {
    DynFieldType type;
    DynValue value;
    const char* bytes;
  };
  // Each case is written with only that value set and then read back, and must give the same
  // DynValue. Signed 32-bit types use zig-zag, n = -1 -> 1 and INT32_MIN -> 0xFFFFFFFF. uint64
  // holds its pattern in a qint64.
  const Case cases[] = {
      {DynFieldType::int32, qint64{-1}, "08ffffffffffffffffff01"},  // ten bytes, as for int64
      {DynFieldType::int32, qint64{0}, "0800"},
      {DynFieldType::uint32, qint64{4294967295}, "08ffffffff0f"},
      {DynFieldType::sint32, qint64{-1}, "0801"},
      {DynFieldType::sint32, qint64{-2147483648LL}, "08ffffffff0f"},
      {DynFieldType::sint32, qint64{2147483647}, "08feffffff0f"},
      {DynFieldType::int64, qint64{-2}, "08feffffffffffffffff01"},
      {DynFieldType::uint64, qint64{-1}, "08ffffffffffffffffff01"},  // the pattern of 2^64 - 1
      {DynFieldType::sint64, std::numeric_limits<qint64>::min(), "08ffffffffffffffffff01"},
      {DynFieldType::sint64, qint64{-3}, "0805"},
      {DynFieldType::bool_, true, "0801"},
      {DynFieldType::bool_, false, "0800"},
  };
  for (const Case& c : cases) {
    DynMessage message(describe({{1, c.type}}));
    message.values[1] = c.value;
    const QByteArray written = message.writeToBuffer();
    EXPECT_EQ(written, hex(c.bytes)) << oskro::toString(c.type).toStdString();
    DynMessage back(describe({{1, c.type}}));
    back.mergeFromBuffer(written);
    EXPECT_EQ(back.values.at(1), c.value) << oskro::toString(c.type).toStdString();
  }
  // The example of the sint32 field numbered 2.
  DynMessage message(describe({{2, DynFieldType::sint32}}));
  message.values[2] = qint64{-1};
  EXPECT_EQ(message.writeToBuffer(), hex("1001"));
  message.values[2] = qint64{-2147483648LL};
  EXPECT_EQ(message.writeToBuffer(), hex("10ffffffff0f"));
}

TEST(DynMessage, FixedWidthAndLengthDelimitedFields) {
  DynMessage message(allTypes());
  // Expected tags: float field 7 with wire type 5 is 0x3d, double field 8 with wire type 1 is
  // 0x41, and string 10 and bytes 11 with wire type 2 are 0x52 and 0x5a. Fixed-width payloads are
  // little-endian.
  message.values[7] = 0.1;  // nearest single
  message.values[8] = -2.5;
  // Strings are written as UTF-8 with a length prefix; these two characters take 2 + 3 = 5 bytes.
  message.values[10] = QStringLiteral("\u00c4\u20ac");
  message.values[11] = QByteArray("\x00\xff", 2);
  EXPECT_EQ(message.writeToBuffer(), hex("3dcdcccc3d"
                                         "4100000000000004c0"
                                         "5205c384e282ac"
                                         "5a0200ff"));
  DynMessage back(allTypes());
  back.mergeFromBuffer(message.writeToBuffer());
  // A float field reads back as the double of the nearest single, not the 0.1 that was set.
  EXPECT_EQ(back.values.at(7), DynValue(static_cast<double>(0.1f)));
  EXPECT_EQ(back.values.at(8), DynValue(-2.5));
  EXPECT_EQ(back.values.at(10), DynValue(QStringLiteral("\u00c4\u20ac")));
  EXPECT_EQ(back.values.at(11), DynValue(QByteArray("\x00\xff", 2)));

  // Whole numbers are accepted for reals, lists of numbers for bytes (cut to 8 bits).
  DynMessage loose(allTypes());
  loose.values[7] = qint64{1};
  loose.values[8] = qint64{-1};
  // Each list element keeps its low 8 bits: 258 becomes 0x02 and -1 becomes 0xff.
  loose.values[11] = QList<qint64>{1, 256 + 2, -1};
  EXPECT_EQ(loose.writeToBuffer(), hex("3d0000803f"
                                       "41000000000000f0bf"
                                       "5a030102ff"));
  // Beyond the single range a float is infinite, not undefined.
  DynMessage huge(describe({{1, DynFieldType::float_}}));
  // The float written is negative infinity, 0xff800000 in little-endian order.
  huge.values[1] = -1e300;
  EXPECT_EQ(huge.writeToBuffer(), hex("0d000080ff"));
}

TEST(DynMessage, FloatsReadAndWrittenBackKeepTheirBytes) {
  // Signalling NaNs (quiet bit clear) would come back quiet through the hardware
  // conversion; the others pass through it unchanged anyway.
  for (const char* bits : {"0d0100807f", "0d0500a0ff", "0d0000c07f", "0d0100c0ff", "0dffff7f7f", "0d01000000",
                           "0d00000080", "0d0000807f"}) {
    // Each pattern must be written back with the same four bytes it was read with, NaN payloads
    // included.
    DynMessage message(describe({{1, DynFieldType::float_}}));
    message.mergeFromBuffer(hex(bits));
    EXPECT_EQ(message.writeToBuffer(), hex(bits)) << bits;
  }
  DynMessage message(describe({{1, DynFieldType::float_}}));
  message.mergeFromBuffer(hex("0d0100807f"));
  // The value read is still exposed as a double NaN, even though its exact bits are kept for the
  // write.
  EXPECT_TRUE(std::isnan(std::get<double>(message.values.at(1))));

  // A double NaN whose payload lies below the single's fraction stays a NaN.
  quint64 lowPayload = 0x7FF0000000000001ull;
  // memcpy builds the exact bit pattern without breaking aliasing rules.
  double nan = 0;
  std::memcpy(&nan, &lowPayload, sizeof nan);
  message.values[1] = nan;
  // Keeping only the top fraction bits would drop this payload and give infinity. The expected
  // output is a quiet single NaN instead.
  EXPECT_EQ(message.writeToBuffer(), hex("0d0000c07f"));
}

TEST(DynMessage, ReadingDecodesEachTypeFromItsWireTypes) {
  struct Case {
    DynFieldType type;
    const char* bytes;
    DynValue value;
  };
  // A field is decoded from any of its accepted wire types, not only its own. A 32-bit type read
  // from fixed32 keeps the unsigned value, so int32 0xfffffffe stays 4294967294. A bool varint of
  // 2 is true, and an empty string decodes to a null QString.
  const Case cases[] = {
      {DynFieldType::uint32, "0dffffffff", qint64{4294967295}},  // fixed32, not sign-converted
      {DynFieldType::int32, "0dfeffffff", qint64{4294967294}},
      {DynFieldType::int32, "08ffffffffffffffffff01", qint64{-1}},
      {DynFieldType::uint32, "08ffffffff0f", qint64{4294967295}},
      {DynFieldType::int64, "09feffffffffffffff", qint64{-2}},  // fixed64
      {DynFieldType::uint64, "09ffffffffffffffff", qint64{-1}},
      {DynFieldType::sint64, "0803", qint64{-2}},
      {DynFieldType::sint32, "0804", qint64{2}},
      {DynFieldType::bool_, "0802", true},
      {DynFieldType::bool_, "0800", false},
      {DynFieldType::double_, "09000000000000f03f", 1.0},
      {DynFieldType::float_, "0d0000c0bf", -1.5},
      {DynFieldType::string, "0a00", QString()},
      {DynFieldType::string, "0a05efbbbf4142", QStringLiteral("\ufeffAB")},  // a BOM is kept
      {DynFieldType::bytes, "0a03000102", QByteArray("\x00\x01\x02", 3)},
  };
  for (const Case& c : cases) {
    DynMessage message(describe({{1, c.type}}));
    message.mergeFromBuffer(hex(c.bytes));
    // Each buffer holds exactly one occurrence, and both the entry and values must carry the
    // decoded value.
    ASSERT_EQ(message.entries.size(), 1u) << c.bytes;
    EXPECT_EQ(message.values.at(1), c.value) << c.bytes;
    EXPECT_EQ(message.entries[0].value, c.value) << c.bytes;
    EXPECT_FALSE(message.entries[0].rawBytes.has_value()) << c.bytes;
  }
}

TEST(DynMessage, OverLongSint32KeepsItsNumberThroughWriteAndRead) {
  // A sint32 varint wider than 32 bits decodes to a number outside the 32-bit range;
  // writing it must give bytes that read back as that same number.
  DynMessage message(describe({{2, DynFieldType::sint32}}));
  message.mergeFromBuffer(hex("10ffffffffffffff68"));
  const DynValue read = message.values.at(2);
  EXPECT_EQ(read, DynValue(qint64{-29554872554618880}));  // zig-zag of 0xd1ffffffffffff
  const QByteArray written = message.writeToBuffer();
  DynMessage again(describe({{2, DynFieldType::sint32}}));
  again.mergeFromBuffer(written);
  EXPECT_EQ(again.values.at(2), read);
  EXPECT_EQ(again.writeToBuffer(), written);
}

TEST(DynMessage, BytesThatCannotBeDecodedPassThroughInPlace) {
  // Field 5 is unknown; field 3 is a string that arrives as a varint, field 4 an
  // int32 that arrives length-delimited, field 6 a bool that arrives as fixed64.
  auto d = describe({{1, DynFieldType::int32},
                     {2, DynFieldType::int32},
                     {3, DynFieldType::string},
                     {4, DynFieldType::int32},
                     {6, DynFieldType::bool_}});
  // Per segment: field 1 = 1, unknown field 5 (length 3), string 3 as varint 300, int32 4
  // length-delimited, bool 6 as fixed64, and field 2 = 2.
  const QByteArray wire = hex("0801"
                              "2a03616263"
                              "18ac02"
                              "22020102"
                              "310102030405060708"
                              "1002");
  DynMessage message(d);
  message.mergeFromBuffer(wire);
  ASSERT_EQ(message.entries.size(), 6u);
  // rawBytes holds the payload after the tag, including a length prefix where there is one, so a
  // write can copy it unchanged.
  EXPECT_EQ(message.entries[1], (FieldEntry{5, 2, {}, hex("03616263")}));
  EXPECT_EQ(message.entries[2], (FieldEntry{3, 0, {}, hex("ac02")}));
  EXPECT_EQ(message.entries[3], (FieldEntry{4, 2, {}, hex("020102")}));
  EXPECT_EQ(message.entries[4], (FieldEntry{6, 1, {}, hex("0102030405060708")}));
  // Undecodable and unknown occurrences produce entries but no entry in values.
  EXPECT_EQ(message.values.size(), 2u);  // only the decoded ones
  EXPECT_EQ(message.writeToBuffer(), wire);

  // Only the decoded fields 1 and 2 change in the output; every raw entry is copied unchanged.
  message.values[1] = qint64{7};
  message.values[2] = qint64{9};
  EXPECT_EQ(message.writeToBuffer(), hex("0807"
                                         "2a03616263"
                                         "18ac02"
                                         "22020102"
                                         "310102030405060708"
                                         "1009"));
  // A value set for a field that arrived undecodable is written in its place, by its type.
  message.values[4] = qint64{5};
  EXPECT_EQ(message.writeToBuffer(), hex("0807"
                                         "2a03616263"
                                         "18ac02"
                                         "2005"
                                         "310102030405060708"
                                         "1009"));
  // Non-canonical varints of unknown fields are kept byte for byte.
  DynMessage padded(d);
  // Tag 0x38 is field 7 with wire type 0; field 7 is not in d. Its varint is five bytes for the
  // value 1.
  padded.mergeFromBuffer(hex("388180808000"));
  EXPECT_EQ(padded.writeToBuffer(), hex("388180808000"));
}

TEST(DynMessage, ReadOrderIsKeptAndNewFieldsFollowByNumber) {
  auto d = describe({{1, DynFieldType::int32}, {2, DynFieldType::int32}, {3, DynFieldType::int32},
                     {4, DynFieldType::int32}});
  DynMessage ascending(d);
  // Fields 1 and 2 were read, so they keep their places. The new fields 3 and 4 follow in
  // ascending number, whatever order they were set in.
  ascending.mergeFromBuffer(hex("08011002"));
  ascending.values[4] = qint64{4};
  ascending.values[3] = qint64{3};
  EXPECT_EQ(ascending.writeToBuffer(), hex("08011002" "1803" "2004"));

  DynMessage reversed(d);
  // Read order is kept even when it is not ascending.
  reversed.mergeFromBuffer(hex("10020801"));
  EXPECT_EQ(reversed.writeToBuffer(), hex("10020801"));

  // Set only by the caller: ascending, and numbers without descriptor or value are skipped.
  DynMessage fresh(d);
  fresh.values[99] = qint64{1};
  fresh.values[2] = qint64{2};
  // An empty DynValue means "no value", so field 3 is left out, and field 99 is left out because
  // it has no descriptor.
  fresh.values[3] = DynValue{};
  fresh.values[1] = qint64{1};
  EXPECT_EQ(fresh.writeToBuffer(), hex("08011002"));
}

TEST(DynMessage, RepeatedOccurrencesKeepTheLastValueEachTime) {
  DynMessage message(describe({{1, DynFieldType::int32}, {2, DynFieldType::int32}}));
  // Every read occurrence becomes its own entry, but values holds the last one read, here 2.
  message.mergeFromBuffer(hex("0801" "1005" "0802"));
  EXPECT_EQ(message.values.at(1), DynValue(qint64{2}));
  ASSERT_EQ(message.entries.size(), 3u);
  EXPECT_EQ(message.entries[0].value, DynValue(qint64{1}));
  // Each entry for field 1 writes the current value, so both occurrences come out as 2.
  EXPECT_EQ(message.writeToBuffer(), hex("0802" "1005" "0802"));

  // A second read adds further entries.
  message.mergeFromBuffer(hex("0803"));
  EXPECT_EQ(message.entries.size(), 4u);
  EXPECT_EQ(message.writeToBuffer(), hex("0803" "1005" "0803" "0803"));
}

TEST(DynMessage, RemovingAValueFallsBackToTheReadValueAndNoneDropsTheField) {
  DynMessage message(describe({{1, DynFieldType::int32}, {2, DynFieldType::int32}}));
  message.mergeFromBuffer(hex("0801" "1002"));
  // With no value in values, the entry's own decoded value is written.
  message.values.erase(1);
  EXPECT_EQ(message.writeToBuffer(), hex("0801" "1002"));
  // An explicit empty DynValue removes field 2 from the output, even though it was read.
  message.values[2] = DynValue{};
  EXPECT_EQ(message.writeToBuffer(), hex("0801"));
}

TEST(DynMessage, TagZeroEndsTheReading) {
  DynMessage message(describe({{1, DynFieldType::int32}, {2, DynFieldType::int32}}));
  // The 0x00 byte is a tag of field 0 and stops the read. The bytes after it, including the
  // invalid 0xff, are never looked at.
  message.mergeFromBuffer(hex("0801" "00" "1002" "ff"));
  ASSERT_EQ(message.entries.size(), 1u);
  EXPECT_EQ(message.writeToBuffer(), hex("0801"));
}

TEST(DynMessage, MalformedInputFailsWithItsTextAndKeepsWhatWasRead) {
  struct Case {
    const char* bytes;
    DynMessageError::Kind kind;
    const char* text;
    size_t entriesBefore;
  };
  using K = DynMessageError::Kind;
  // Tags 0x1b, 0x1c, 0x0e and 0x0f carry wire types 3, 4, 6 and 7. A tag varint may take at most
  // five bytes and a value varint ten. A length of 4294967295 fails the remaining-bytes check. The
  // string case is field 4 with payload c3 28, where 0x28 is not a continuation byte.
  const Case cases[] = {
      {"0801" "1b", K::unsupported, "Group wire types are not supported", 1},  // wire type 3
      {"0801" "1c", K::unsupported, "Group wire types are not supported", 1},  // 4
      {"0e", K::unsupported, "Group wire types are not supported", 0},         // 6
      {"0f", K::unsupported, "Group wire types are not supported", 0},         // 7
      {"0801" "8080808080" "01", K::state, "varint32 too long", 1},            // six-byte tag
      {"08" "ffffffffffffffffff" "ff01", K::state, "varint64 too long", 0},  // eleven-byte value
      {"0801" "80", K::state, "Unexpected EOF while reading varint32", 1},
      {"08" "ff", K::state, "Unexpected EOF while reading varint64", 0},
      {"12" "8080", K::state, "Unexpected EOF while reading varint32", 0},  // the length
      {"0801" "1205" "6162", K::state, "Unexpected EOF while reading 5 bytes", 1},
      {"19" "01020304050607", K::state, "Unexpected EOF while reading 8 bytes", 0},
      {"1d" "010203", K::state, "Unexpected EOF while reading 4 bytes", 0},
      {"12" "ffffffff0f", K::state, "Unexpected EOF while reading 4294967295 bytes", 0},
      {"0801" "2202c328", K::format, "Malformed UTF-8 in string field 4", 1},
  };
  for (const Case& c : cases) {
    DynMessage message(describe({{1, DynFieldType::int32}, {4, DynFieldType::string}}));
    const ReadFailure failure = readFailure(message, hex(c.bytes));
    EXPECT_EQ(failure.kind, c.kind) << c.bytes;
    EXPECT_EQ(failure.text, c.text) << c.bytes;
    EXPECT_EQ(message.entries.size(), c.entriesBefore) << c.bytes;
    // Where one entry was read before the error, its decoded value must also be in values.
    if (c.entriesBefore == 1) {
      EXPECT_EQ(message.values.at(1), DynValue(qint64{1})) << c.bytes;
    }
  }
}

TEST(DynMessage, StringFieldsRejectEveryMalformedUtf8Form) {
  for (const char* payload : {"c328", "c3", "c0af", "eda080", "f4908080", "ff", "e282"}) {
    DynMessage message(describe({{1, DynFieldType::string}}));
    // The length byte is the payload size, half its hex digits. All these payloads are under 128
    // bytes, so one byte is enough.
    const QByteArray bytes = hex("0a") + static_cast<char>(std::strlen(payload) / 2) + hex(payload);
    EXPECT_EQ(readFailure(message, bytes).kind, DynMessageError::Kind::format) << payload;
    // A string that fails validation is not stored in values.
    EXPECT_TRUE(message.values.empty()) << payload;
  }
}

TEST(DynMessage, ValuesOfTheWrongKindFailTheWrite) {
  struct Case {
    DynFieldType type;
    DynValue value;
    const char* text;
  };
  // The stored DynValue's kind must suit the field type. A mismatch throws kind argument at write
  // time, with the number, type and kind of value in the message. A whole number is refused for
  // bool, and a flag for every numeric type.
  const Case cases[] = {
      {DynFieldType::int32, 1.5, "Field 1 of type DynFieldType.int32 cannot hold a real number"},
      {DynFieldType::uint64, true, "Field 1 of type DynFieldType.uint64 cannot hold a flag"},
      {DynFieldType::sint32, QStringLiteral("1"), "Field 1 of type DynFieldType.sint32 cannot hold a text"},
      {DynFieldType::bool_, qint64{1}, "Field 1 of type DynFieldType.bool cannot hold a whole number"},
      {DynFieldType::float_, true, "Field 1 of type DynFieldType.float cannot hold a flag"},
      {DynFieldType::string, QByteArray("a"), "Field 1 of type DynFieldType.string cannot hold bytes"},
      {DynFieldType::bytes, QStringLiteral("a"), "Field 1 of type DynFieldType.bytes cannot hold a text"},
      {DynFieldType::int64, QList<qint64>{1}, "Field 1 of type DynFieldType.int64 cannot hold a list of numbers"},
  };
  for (const Case& c : cases) {
    DynMessage message(describe({{1, c.type}}));
    message.values[1] = c.value;
    try {
      message.writeToBuffer();
      ADD_FAILURE() << c.text;
    } catch (const DynMessageError& e) {
      EXPECT_EQ(e.kind(), DynMessageError::Kind::argument);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST(DynByteReaderWriter, VarintsAndRawBytes) {
  DynByteReader reader(hex("ac02" "ffffffff0f" "ffffffffffffffffff01" "0102"));
  // Each read returns the value together with the exact bytes it took, for example 300 from ac 02.
  EXPECT_EQ(reader.readVarint32WithRaw(), std::make_pair(quint32{300}, hex("ac02")));
  EXPECT_EQ(reader.readVarint32WithRaw(), std::make_pair(quint32{0xFFFFFFFF}, hex("ffffffff0f")));
  EXPECT_EQ(reader.readVarint64WithRaw(),
            std::make_pair(std::numeric_limits<quint64>::max(), hex("ffffffffffffffffff01")));
  EXPECT_EQ(reader.readBytes(2), hex("0102"));
  EXPECT_TRUE(reader.atEnd());

  // Values without their bytes, which stay at hand from a position taken before.
  DynByteReader plain(hex("ac02" "0102030405060708" "090a0b0c" "ff"));
  EXPECT_EQ(plain.readVarint32(), 300u);
  // position and bytesSince let a caller recover the raw bytes of several reads after the fact.
  const qsizetype start = plain.position();
  // readFixed reads its count of bytes as a little-endian unsigned number.
  EXPECT_EQ(plain.readFixed(8), 0x0807060504030201u);
  EXPECT_EQ(plain.readFixed(4), 0x0c0b0a09u);
  EXPECT_EQ(plain.bytesSince(start), hex("0102030405060708" "090a0b0c"));
  try {
    // Only the 0xff byte is left, so reading four bytes must fail.
    plain.readFixed(4);
    ADD_FAILURE() << "no failure";
  } catch (const DynMessageError& e) {
    EXPECT_EQ(std::string(e.what()), "Unexpected EOF while reading 4 bytes");
  }

  DynByteWriter writer;
  writer.writeVarint32(300);
  writer.writeVarint64(std::numeric_limits<quint64>::max());
  // Zig-zag maps -2 to 3 and 2 to 4, one byte each.
  writer.writeZigZag32(-2);
  writer.writeZigZag64(2);
  writer.writeFloatLE(1.0);
  writer.writeDoubleLE(-0.0);
  // Writes a varint length before the bytes: 02 then "ab".
  writer.writeLengthDelimited(QByteArray("ab"));
  writer.writeRaw(hex("ee"));
  writer.writeByte(0x7f);
  EXPECT_EQ(writer.toBuffer(), hex("ac02" "ffffffffffffffffff01" "03" "04" "0000803f" "0000000000000080"
                                   "026162" "ee" "7f"));
}

// The same field types and values through the protobuf library's own message
// (proto2, explicit presence) and through DynMessage must give the same bytes.
class DynMessageAgainstProtobuf : public ::testing::Test {
 protected:
  // Builds a proto2 message "Check" at run time, with optional fields f1 to f11 numbered and typed
  // as in allTypes. This lets the library serialize and parse without generated code.
  void SetUp() override {
    namespace pb = google::protobuf;
    pb::FileDescriptorProto file;
    file.set_name("dyn_check.proto");
    file.set_syntax("proto2");
    auto* message = file.add_message_type();
    message->set_name("Check");
    const pb::FieldDescriptorProto::Type types[] = {
        pb::FieldDescriptorProto::TYPE_INT32,  pb::FieldDescriptorProto::TYPE_SINT32,
        pb::FieldDescriptorProto::TYPE_UINT32, pb::FieldDescriptorProto::TYPE_INT64,
        pb::FieldDescriptorProto::TYPE_SINT64, pb::FieldDescriptorProto::TYPE_UINT64,
        pb::FieldDescriptorProto::TYPE_FLOAT,  pb::FieldDescriptorProto::TYPE_DOUBLE,
        pb::FieldDescriptorProto::TYPE_BOOL,   pb::FieldDescriptorProto::TYPE_STRING,
        pb::FieldDescriptorProto::TYPE_BYTES};
    for (int i = 0; i < 11; ++i) {
      auto* field = message->add_field();
      field->set_name("f" + std::to_string(i + 1));
      field->set_number(i + 1);
      field->set_label(pb::FieldDescriptorProto::LABEL_OPTIONAL);
      field->set_type(types[i]);
    }
    // BuildFile returns null if the descriptor is rejected, and the assertion stops SetUp before
    // the prototype is looked up.
    file_ = pool_.BuildFile(file);
    ASSERT_NE(file_, nullptr);
    // The prototype belongs to factory_, which must outlive every message created from it.
    prototype_ = factory_.GetPrototype(file_->FindMessageTypeByName("Check"));
  }

  std::unique_ptr<google::protobuf::Message> newMessage() const {
    // New() returns a caller-owned message, so unique_ptr takes ownership.
    return std::unique_ptr<google::protobuf::Message>(prototype_->New());
  }

  // The pool owns the built descriptors that file_ and prototype_ point into. The order of the
  // members matters on destruction, since factory_ is destroyed before pool_.
  google::protobuf::DescriptorPool pool_;
  google::protobuf::DynamicMessageFactory factory_;
  const google::protobuf::FileDescriptor* file_ = nullptr;
  const google::protobuf::Message* prototype_ = nullptr;
};

TEST_F(DynMessageAgainstProtobuf, SameBytesBothWays) {
  struct Values {
    qint32 i32;
    qint32 s32;
    quint32 u32;
    qint64 i64;
    qint64 s64;
    quint64 u64;
    float f;
    double d;
    bool b;
    const char* text;
    QByteArray bytes;
  };
  // The sets cover zeros, all-ones patterns, type minima and maxima, a denormal, negative zero,
  // multi-byte UTF-8 and a 300-byte blob whose length needs a two-byte varint.
  const Values sets[] = {
      {0, 0, 0, 0, 0, 0, 0.0f, 0.0, false, "", QByteArray()},  // set but zero: still written
      {-1, -1, 4294967295u, -1, -1, std::numeric_limits<quint64>::max(), 0.1f, -1e-300, true, "\xc3\xa4\xe2\x82\xac",
       QByteArray("\x00\xff\x80", 3)},
      {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::min(), 150,
       std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min(), 1ull << 63, -3.4e38f, 1e308, true,
       "calibration", QByteArray(300, 'x')},
      {std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max(), 127, std::numeric_limits<qint64>::max(),
       std::numeric_limits<qint64>::max(), 128, std::numeric_limits<float>::denorm_min(), -0.0, false, "a",
       QByteArray("\x01", 1)},
  };
  for (const Values& v : sets) {
    auto reference = newMessage();
    const auto* r = reference->GetReflection();
    const auto* d = reference->GetDescriptor();
    r->SetInt32(reference.get(), d->FindFieldByNumber(1), v.i32);
    r->SetInt32(reference.get(), d->FindFieldByNumber(2), v.s32);
    r->SetUInt32(reference.get(), d->FindFieldByNumber(3), v.u32);
    r->SetInt64(reference.get(), d->FindFieldByNumber(4), v.i64);
    r->SetInt64(reference.get(), d->FindFieldByNumber(5), v.s64);
    r->SetUInt64(reference.get(), d->FindFieldByNumber(6), v.u64);
    r->SetFloat(reference.get(), d->FindFieldByNumber(7), v.f);
    r->SetDouble(reference.get(), d->FindFieldByNumber(8), v.d);
    r->SetBool(reference.get(), d->FindFieldByNumber(9), v.b);
    r->SetString(reference.get(), d->FindFieldByNumber(10), v.text);
    r->SetString(reference.get(), d->FindFieldByNumber(11), v.bytes.toStdString());
    // The library writes set fields in field-number order, which DynMessage must match for new
    // fields.
    const std::string expected = reference->SerializeAsString();

    // Written by DynMessage, values set in scrambled order.
    DynMessage mine(allTypes());
    mine.values[11] = v.bytes;
    mine.values[3] = qint64{v.u32};
    mine.values[10] = QString::fromUtf8(v.text);
    mine.values[1] = qint64{v.i32};
    mine.values[9] = v.b;
    mine.values[2] = qint64{v.s32};
    mine.values[7] = static_cast<double>(v.f);
    mine.values[4] = v.i64;
    mine.values[8] = v.d;
    // uint64 is stored by its bit pattern in a qint64, so 1 << 63 and the maximum become negative
    // numbers.
    mine.values[6] = static_cast<qint64>(v.u64);
    mine.values[5] = v.s64;
    const QByteArray written = mine.writeToBuffer();
    // Comparing hex strings makes a mismatch readable in the test output.
    EXPECT_EQ(written.toHex().toStdString(), QByteArray::fromStdString(expected).toHex().toStdString());

    // Read by DynMessage from the library's bytes: the same values, written back unchanged.
    DynMessage read(allTypes());
    read.mergeFromBuffer(QByteArray::fromStdString(expected));
    // Reading must recover exactly the values that were set, including the float as its double.
    EXPECT_EQ(read.values, mine.values);
    EXPECT_EQ(read.writeToBuffer(), written);

    // Read by the library from DynMessage's bytes.
    auto parsed = newMessage();
    ASSERT_TRUE(parsed->ParseFromArray(written.constData(), static_cast<int>(written.size())));
    EXPECT_EQ(parsed->SerializeAsString(), expected);
    // No unknown fields means every field DynMessage wrote used a wire type the library accepts
    // for its declared type.
    EXPECT_EQ(parsed->GetReflection()->GetUnknownFields(*parsed).field_count(), 0);
  }
}

TEST_F(DynMessageAgainstProtobuf, UnknownFieldsSurviveBothSides) {
  // The library's message with extra fields it does not describe to DynMessage.
  auto reference = newMessage();
  const auto* r = reference->GetReflection();
  const auto* d = reference->GetDescriptor();
  r->SetInt32(reference.get(), d->FindFieldByNumber(1), -7);
  r->SetString(reference.get(), d->FindFieldByNumber(10), "keep");
  r->SetDouble(reference.get(), d->FindFieldByNumber(8), 2.25);
  r->SetFloat(reference.get(), d->FindFieldByNumber(7), 1.5f);
  // Fields 10, 8 and 7 are not in partial's descriptor, so they come back as raw entries.
  const QByteArray wire = QByteArray::fromStdString(reference->SerializeAsString());

  DynMessage partial(describe({{1, DynFieldType::int32}}));
  partial.mergeFromBuffer(wire);
  // Only field 1 is re-encoded; the raw entries for the other fields pass through to the library's
  // parse below.
  partial.values[1] = qint64{42};
  const QByteArray written = partial.writeToBuffer();

  auto parsed = newMessage();
  ASSERT_TRUE(parsed->ParseFromArray(written.constData(), static_cast<int>(written.size())));
  EXPECT_EQ(parsed->GetReflection()->GetInt32(*parsed, d->FindFieldByNumber(1)), 42);
  EXPECT_EQ(parsed->GetReflection()->GetString(*parsed, d->FindFieldByNumber(10)), "keep");
  EXPECT_EQ(parsed->GetReflection()->GetDouble(*parsed, d->FindFieldByNumber(8)), 2.25);
  EXPECT_EQ(parsed->GetReflection()->GetFloat(*parsed, d->FindFieldByNumber(7)), 1.5f);
}
