/*
 * Decodes bit-addressed signals out of CAN frames and covers what is built on that: raw decoding
 * under endianness, sign, float and multiplexer rules, mode numbering, time series for plotting,
 * value summaries, an index of frames by bus and identifier, JSON export and import, and clipboard
 * rows. The helpers make frames on bus 1 with identifier 0x1A3 and signals that target the same
 * bus and identifier, so each case changes only the fields it checks. buildSeries and
 * summarizeAnalysis accept either a frame vector or a CanFrameIndex, and both forms must give the
 * same results. Ids of signals read from JSON or the clipboard come from an IdFor callback that is
 * indexed by position.
 */
#include "features/can_dump/domain/can_signal.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <limits>
#include <set>

#include "features/can_dump/domain/can_signal_formats.h"

using namespace oskro;

namespace {

// Hex text to bytes, so "0080" is the two bytes 0x00 then 0x80.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A non-extended frame whose default bus and identifier match those of signal(), so a signal reads
// it unless a case changes either one.
CanFrame frameOf(const char* data, int bus = 1, std::uint32_t id = 0x1A3, double t = 0) {
  return CanFrame::make(bus, id, false, t, hex(data));
}

// Every signal made here has the id "sig-0"; fields not set here keep CanSignalDefinition's
// defaults, which the JSON golden text shows as multiplier 1, no multiplexer and any frame length.
CanSignalDefinition signal(CanSignalMode mode, std::int64_t offset, std::int64_t length, int bus = 1,
                           std::int64_t frame = 0x1A3) {
  CanSignalDefinition s;
  s.id = "sig-0";
  s.bus = bus;
  s.frame = frame;
  s.mode = mode;
  s.offsetBits = offset;
  s.lengthBits = length;
  return s;
}

using M = CanSignalMode;

}  // namespace

// The example bytes, from byte 0, are 12 34 56 78 9A BC DE F7. Little-endian bits 8..23 read bytes
// 1 and 2 as 0x5634 = 22068, and big endian gives 0x3456 = 13398. Little-endian bits 36..43 are
// 0xC9, which is -55 when signed. Big-endian bits 32..43 are counted from the top of byte 0 and
// read 0x9AB, which is -1621 when signed. A range that runs past byte 7 keeps only its 4 inner
// bits: the low nibble 7 in big endian, the top nibble 15 in little endian.
TEST(CanSignalDecode, WorkedExampleAndEdgeCases) {
  const char* example = "123456789ABCDEF7";
  struct Case {
    const char* name;
    const char* data;
    CanSignalDefinition signal;
    std::optional<double> value;
  };
  // The multiplexer is 4 bits at bit 0 and must equal 2. Little endian reads byte 0's low nibble,
  // 2, and decodes 0x12. Big endian reads the top nibble, 1, so the frame is rejected.
  auto muxed = [](M mode) {
    auto s = signal(mode, 0, 8);
    s.muxOffsetBits = 0;
    s.muxLengthBits = 4;
    s.muxValue = 2;
    return s;
  };
  // A frameLength of -1 accepts any data length, while 8 rejects the six-byte frame.
  auto withLength = [](CanSignalDefinition s, std::int64_t frameLength) {
    s.frameLength = frameLength;
    return s;
  };
  // Float modes read an IEEE single only at 32 bits and otherwise read an unsigned integer: bytes
  // 2 and 3, 80 3F, give 0x3F80 = 16256. A length of 0 or above 64 decodes nothing, and 64 bits
  // come back signed even in an unsigned mode. A frame on another bus or identifier decodes
  // nothing, while missing data bytes read as zeros.
  const std::vector<Case> cases{
      {"LE uint 8/16", example, signal(M::unsignedLittleEndian, 8, 16), 22068},
      {"BE uint 8/16", example, signal(M::unsignedBigEndian, 8, 16), 13398},
      {"LE int 36/8", example, signal(M::signedLittleEndian, 36, 8), -55},
      {"BE int 32/12", example, signal(M::signedBigEndian, 32, 12), -1621},
      {"BE uint 60/8 keeps only the bits inside", example, signal(M::unsignedBigEndian, 60, 8), 7},
      {"LE uint 60/8 leaves zeros at the top", example, signal(M::unsignedLittleEndian, 60, 8), 15},
      {"mux selects LE", example, muxed(M::unsignedLittleEndian), 0x12},
      {"mux rejects BE (reads 1)", example, muxed(M::unsignedBigEndian), std::nullopt},
      {"float32 LE", "0000803F", signal(M::float32LittleEndian, 0, 32), 1.0},
      {"float32 BE", "3F800000", signal(M::float32BigEndian, 0, 32), 1.0},
      {"float32 LE 16 bits is unsigned", "0000803F", signal(M::float32LittleEndian, 16, 16), 16256},
      {"float32 BE infinity", "7F800000", signal(M::float32BigEndian, 0, 32), std::numeric_limits<double>::infinity()},
      {"signed 16 0x8000", "0080", signal(M::signedLittleEndian, 0, 16), -32768},
      {"unsigned 16 0x8000", "0080", signal(M::unsignedLittleEndian, 0, 16), 32768},
      {"length 0", example, signal(M::unsignedLittleEndian, 0, 0), std::nullopt},
      {"length 65", example, signal(M::unsignedLittleEndian, 0, 65), std::nullopt},
      {"64 bits read as signed", "FFFFFFFFFFFFFFFF", signal(M::unsignedLittleEndian, 0, 64), -1},
      {"other bus", example, signal(M::unsignedLittleEndian, 0, 8, 2), std::nullopt},
      {"other identifier", example, signal(M::unsignedLittleEndian, 0, 8, 1, 0x1A4), std::nullopt},
      {"frame length 8 against dlc 6", "010203040506", withLength(signal(M::unsignedLittleEndian, 0, 8), 8),
       std::nullopt},
      {"frame length any against dlc 6", "010203040506", withLength(signal(M::unsignedLittleEndian, 0, 8), -1), 1},
      // Negative positions: the byte index truncates toward zero, so -1..-7 read byte 0's bits
      // 7..1 (low three bits of the position); -8 and below are outside.
      {"negative offset LE", "FF", signal(M::unsignedLittleEndian, -4, 8), 0xFF},
      {"negative offset far outside", "FF", signal(M::unsignedLittleEndian, -16, 8), 0},
      {"empty data", "", signal(M::unsignedLittleEndian, 0, 8), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = decodeRawValue(c.signal, frameOf(c.data));
    // Presence is checked first, so the comparison below never dereferences an empty optional.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_EQ(*value, *c.value);
    }
  }
}

// The multiplexer offset keeps its default of bit 0, so with length 4 the field is the low nibble
// of byte 0.
TEST(CanSignalDecode, MultiplexedSignalDecodesOnlyItsFrames) {
  auto s = signal(M::unsignedLittleEndian, 8, 8);
  s.muxLengthBits = 4;
  s.muxValue = 3;
  std::vector<CanFrame> frames{frameOf("0311"), frameOf("0422"), frameOf("1333"), frameOf("F344")};
  int decoded = 0;
  for (const auto& f : frames) decoded += decodeRawValue(s, f).has_value();
  EXPECT_EQ(decoded, 3);  // low nibble 3 in frames 1, 3 and 4
  s.muxLengthBits = 65;   // no bit read: the field is 0
  s.muxValue = 0;
  EXPECT_TRUE(matchesMux(s, frameOf("FF")));
}

// Qt values are one-based, with 1 the first mode and 6 the last. Zero, negatives and the smallest
// int64 give the first mode, and values above 6 give the last.
TEST(CanSignalModes, OneBasedNumbersAndLabels) {
  const std::vector<std::pair<std::int64_t, M>> cases{{1, M::unsignedLittleEndian}, {6, M::float32BigEndian},
                                                       {0, M::unsignedLittleEndian}, {-5, M::unsignedLittleEndian},
                                                       {7, M::float32BigEndian},     {3, M::signedLittleEndian},
                                                       {std::numeric_limits<std::int64_t>::min(), M::unsignedLittleEndian}};
  for (const auto& [n, mode] : cases) EXPECT_EQ(can_signal_mode::fromQtValue(n), mode) << n;
  EXPECT_EQ(can_signal_mode::label(M::float32LittleEndian), "float32 (LE)");
  EXPECT_EQ(can_signal_mode::label(M::signedBigEndian), "BE int");
}

// Only shown signals produce series, and only from frames on their bus, so the hidden copy and the
// bus-2 frame add nothing. Each sample is raw times multiplier plus add: 10*0.5+10 = 15 and
// 20*0.5+10 = 20. Series are named by bus, identifier and bit offset; a name already taken gets a
// suffixed form, and a suffixed name that repeats as well gets "#2".
TEST(CanSignalSeries, OneSeriesPerShownSignalWithUniqueNames) {
  auto a = std::make_shared<CanSignalDefinition>(signal(M::unsignedLittleEndian, 16, 8));
  a->id = "sig-1";
  a->multiplier = 0.5;
  a->add = 10;
  auto b = std::make_shared<CanSignalDefinition>(*a);
  b->id = "sig-22";
  auto c = std::make_shared<CanSignalDefinition>(*a);
  c->id = "sig-2x";  // its suffixed name repeats b's
  auto hidden = std::make_shared<CanSignalDefinition>(*a);
  hidden->show = false;
  const std::vector<CanFrame> frames{frameOf("00000A", 1, 0x1A3, 1.0005), frameOf("000014", 1, 0x1A3, -0.0005),
                                     frameOf("00001E", 2, 0x1A3, 3)};
  const SeriesMap series = buildSeries(frames, {a, hidden, b, c});
  EXPECT_EQ(series.keys(), (std::vector<QString>{"CAN1 0x1A3 @16", "CAN1 0x1A3 @16 (sig-)", "CAN1 0x1A3 @16 (sig-) #2"}));
  const LogSeries& samples = *series.find("CAN1 0x1A3 @16");
  ASSERT_EQ(samples.size(), 2);
  EXPECT_EQ(samples[0].t, 1001 * 1000);  // 1000.5 ms rounds half away from zero
  // -0.0005 s is -0.5 ms, which rounds away from zero to -1 before the factor of 1000.
  EXPECT_EQ(samples[1].t, -1 * 1000);
  EXPECT_FALSE(samples[0].isUtc);
  EXPECT_EQ(std::get<double>(samples[0].v), 15.0);
  EXPECT_EQ(std::get<double>(samples[1].v), 20.0);
  // An empty signal list gives an empty map, not a map of empty series.
  EXPECT_TRUE(buildSeries(frames, {}).isEmpty());
}

// The form depends on the count of distinct values: none gives "No matching frames", one gives
// "const", up to 17 give a list, and 18 or more give min and max. framesOf(n) sends byte values
// 0..n-1, so n is also the count of distinct values.
TEST(CanSignalSummary, FormsByTheNumberOfDistinctValues) {
  auto s = signal(M::unsignedLittleEndian, 0, 8);
  auto framesOf = [](int count) {
    std::vector<CanFrame> out;
    for (int i = 0; i < count; ++i) out.push_back(CanFrame::make(1, 0x1A3, false, i, QByteArray(1, char(i))));
    return out;
  };
  EXPECT_EQ(summarizeAnalysis({}, s), "No matching frames");
  EXPECT_EQ(summarizeAnalysis({frameOf("0C"), frameOf("0C")}, s), "const 12");
  EXPECT_EQ(summarizeAnalysis(framesOf(3), s), "values [0, 1, 2]");
  EXPECT_TRUE(summarizeAnalysis(framesOf(17), s).startsWith("values [0, 1, 2, 3,"));
  // Seventeen values have sixteen separators, which shows the list is not cut short.
  EXPECT_EQ(summarizeAnalysis(framesOf(17), s).count(", "), 16);
  EXPECT_EQ(summarizeAnalysis(framesOf(18), s), "min: 0  max: 17");
  EXPECT_EQ(summarizeAnalysis(framesOf(40), s), "min: 0  max: 39");
  auto zeroLength = s;
  zeroLength.lengthBits = 0;
  // A zero-length signal decodes nothing, and that is reported the same as having no frames.
  EXPECT_EQ(summarizeAnalysis(framesOf(3), zeroLength), "No matching frames");
  auto f = signal(M::float32BigEndian, 0, 32);
  EXPECT_EQ(summarizeAnalysis({frameOf("7F800000")}, f), "const Infinity");
  // Values that are not whole print with three decimals and whole ones without any, so 2.5 and 3
  // print as shown.
  EXPECT_EQ(summarizeAnalysis({frameOf("40200000"), frameOf("40400000")}, f), "values [2.500, 3]");
}

// The index by bus and identifier decodes exactly what the whole buffer does, in its order.
TEST(CanSignalIndex, SameSummariesAndSeriesAsTheWholeBuffer) {
  // 400 frames spread over buses 0..2, identifiers 0x100..0x104 and data lengths of 1..4 bytes, so
  // each signal below meets frames that match, frames that do not and frames too short for it.
  std::vector<CanFrame> frames;
  for (int n = 0; n < 400; ++n) {
    const char bytes[] = {char(n), char(n >> 3), char(n % 7), char(n % 2)};
    frames.push_back(CanFrame::make(n % 3, std::uint32_t(0x100 + n % 5), false, n * 0.01, QByteArray(bytes, n % 4 + 1)));
  }
  CanSignalList list;
  const auto add = [&](CanSignalDefinition s, const char* id) {
    s.id = id;
    list.push_back(std::make_shared<CanSignalDefinition>(s));
    return list.back();
  };
  add(signal(M::unsignedLittleEndian, 0, 8, 0, 0x100), "sig-1");
  add(signal(M::signedBigEndian, 4, 12, 1, 0x101), "sig-2");
  // The frame is overwritten after construction, so the identifier passed to signal() here has no
  // effect.
  add(signal(M::unsignedLittleEndian, 0, 8, 2, 0x1FF), "sig-3")->frame = 0x999;  // no frame carries it
  // frameLength 3 makes the frame's data length part of the match.
  add(signal(M::unsignedLittleEndian, 8, 8, 2, 0x104), "sig-4")->frameLength = 3;
  auto mux = add(signal(M::unsignedLittleEndian, 0, 8, 1, 0x103), "sig-5");
  // The multiplexer is byte 3, which exists only when n % 4 == 3. Those n are odd, so byte 3 (n %
  // 2) is 1, and each such frame passes the multiplexer.
  mux->muxOffsetBits = 24;
  mux->muxLengthBits = 8;
  mux->muxValue = 1;
  add(signal(M::unsignedLittleEndian, 0, 8, 0, 0x100), "sig-6")->show = false;
  add(signal(M::unsignedLittleEndian, 0, 8, -1, 0x100), "sig-7");  // a bus no frame has
  const CanFrameIndex index(frames);
  for (const auto& s : list) {
    SCOPED_TRACE(s->id.toStdString());
    // Every signal is compared, including the hidden and unmatched ones, and both sources must
    // agree on those as well.
    EXPECT_EQ(summarizeAnalysis(index, *s), summarizeAnalysis(frames, *s));
  }
  const SeriesMap whole = buildSeries(frames, list);
  const SeriesMap indexed = buildSeries(index, list);
  ASSERT_EQ(indexed.keys(), whole.keys());
  for (const QString& key : whole.keys()) {
    SCOPED_TRACE(key.toStdString());
    const LogSeries& a = *whole.find(key);
    const LogSeries& b = *indexed.find(key);
    ASSERT_EQ(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i) {
      EXPECT_EQ(b[i].t, a[i].t);
      EXPECT_EQ(b[i].v, a[i].v);
    }
  }
  // This keeps the comparison from passing just because both maps are empty.
  EXPECT_GT(whole.find("CAN1 0x101 @4")->size(), 0) << "a signal that decodes";
}

// Whole values print with no decimals and others with three. Negative zero prints as "0", and NaN
// and the infinities print by name. 2^53 + 1 is already 2^53 as a double, so it prints as
// 9007199254740992.
TEST(CanSignalSummary, ValueTexts) {
  const std::vector<std::pair<double, QString>> cases{
      {12, "12"},       {-3, "-3"},          {12.5, "12.500"},   {-0.25, "-0.250"},
      {0.0, "0"},       {-0.0, "0"},         {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {9007199254740993.0, "9007199254740992"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(_fmtValue(value), text) << value;
}

// --- JSON and clipboard ------------------------------------------------------------------------

namespace {
// Ids follow each element's position in the input: "sig-0", "sig-1" and so on.
IdFor ids() {
  return [](int i) { return QStringLiteral("sig-%1").arg(i); };
}
}  // namespace

// The golden text fixes key order and number forms: doubles keep a decimal point (1.0, 0.0) while
// integers do not, and the default frameLength is -1.
TEST(CanSignalJson, GoldenDocumentOfADefaultSignal) {
  auto s = std::make_shared<CanSignalDefinition>();
  EXPECT_EQ(encodeSignalsToJson({s}),
            "{\"version\":1,\"signals\":[{\"bus\":0,\"frame\":0,\"offsetBits\":0,\"lengthBits\":8,\"multiplier\":1.0,"
            "\"add\":0.0,\"mode\":0,\"show\":true,\"muxOffsetBits\":0,\"muxLengthBits\":0,\"muxValue\":0,"
            "\"frameLength\":-1,\"comment\":\"\",\"plotIndex\":0}]}");
  s->multiplier = 1e-7;
  s->add = 1e21;
  s->comment = "a \"quoted\"\ttab\n";
  s->mode = M::signedBigEndian;
  const QString json = canSignalToJson(*s);
  // Very small and very large doubles switch to exponent form, with an explicit sign on positive
  // exponents.
  EXPECT_TRUE(json.contains("\"multiplier\":1e-7,\"add\":1e+21,\"mode\":3")) << json.toStdString();
  // Quotes, tabs and newlines in the comment are written as JSON escapes.
  EXPECT_TRUE(json.contains(R"("comment":"a \"quoted\"\ttab\n")")) << json.toStdString();
  s->multiplier = std::numeric_limits<double>::quiet_NaN();
  // NaN has no JSON form, so encoding rejects it with CanSignalFormatError.
  EXPECT_THROW(encodeSignalsToJson({s}), CanSignalFormatError);
}

// Missing fields take their defaults, so a document holding only a frame equals a default signal
// with that frame and the id for index 0.
TEST(CanSignalJson, ReadingAcceptsDefaultsAndRejectsWrongTypes) {
  auto list = decodeSignalsFromJson(R"({"version":1,"signals":[{"frame":419}]})", ids());
  ASSERT_EQ(list.size(), 1u);
  CanSignalDefinition expected;
  expected.id = "sig-0";
  expected.frame = 419;
  EXPECT_TRUE(list[0]->sameFields(expected));

  // A bare array is accepted too. Elements that are not objects are skipped but still use up an
  // index. Out-of-range modes clamp, 9 to the last and -2 to the first. Fractions truncate toward
  // zero, so 1.9 becomes 1 and -1.7 becomes -1. A null comment is accepted.
  list = decodeSignalsFromJson(R"([{"mode":9,"bus":1.9}, 5, {"mode":-2,"plotIndex":-1.7,"show":false,"comment":null}])", ids());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->mode, M::float32BigEndian);
  EXPECT_EQ(list[0]->bus, 1);
  EXPECT_EQ(list[1]->id, "sig-2");  // the skipped element consumed index 1
  EXPECT_EQ(list[1]->mode, M::unsignedLittleEndian);
  EXPECT_EQ(list[1]->plotIndex, -1);
  EXPECT_FALSE(list[1]->show);

  // A missing or non-array "signals" and a document that is not an object give an empty list, not
  // an error.
  EXPECT_TRUE(decodeSignalsFromJson(R"({"version":1})", ids()).empty());
  EXPECT_TRUE(decodeSignalsFromJson(R"({"signals":{}})", ids()).empty());
  EXPECT_TRUE(decodeSignalsFromJson("42", ids()).empty());
  // A field of the wrong JSON type, an integer out of range, or text that is not JSON throws.
  for (const char* bad : {R"({"signals":[{"bus":"1"}]})", R"({"signals":[{"show":1}]})",
                          R"({"signals":[{"comment":3}]})", R"({"signals":[{"frame":1e300}]})", "{not json"}) {
    EXPECT_ANY_THROW(decodeSignalsFromJson(bad, ids())) << bad;
  }
}

// Every field survives encoding and decoding, including a negative offset, the 29-bit identifier
// 0x1FFFFFFF and a non-ASCII comment; only the id is replaced, with one from the callback.
TEST(CanSignalJson, RoundTripKeepsEveryFieldButTheId) {
  auto s = std::make_shared<CanSignalDefinition>(signal(M::float32LittleEndian, -3, 32, 7, 0x1FFFFFFF));
  s->multiplier = 0.1;
  s->add = -273.15;
  s->show = false;
  s->muxOffsetBits = 4;
  s->muxLengthBits = 4;
  s->muxValue = 9;
  s->frameLength = 64;
  s->comment = QString::fromUtf8("Öl \xF0\x9F\x9A\x97");
  s->plotIndex = 2;
  auto back = decodeSignalsFromJson(encodeSignalsToJson({s}), ids());
  ASSERT_EQ(back.size(), 1u);
  s->id = "sig-0";
  EXPECT_TRUE(back[0]->sameFields(*s));
}

// The row is tab-separated: bus, frame as lowercase 0x hex, offset, length, multiplier, add, the
// one-based mode (4 for signedBigEndian), show, mux offset, length and value, frame length,
// comment, and then the summary. Reading the row back trims the comment and ignores the summary.
TEST(CanSignalClipboard, RowsWrittenAndReadBack) {
  auto s = signal(M::signedBigEndian, 12, 10);
  s.multiplier = 0.5;
  s.comment = " engine speed ";
  const QString row = signalToClipboardRow(s, "values [1, 2]");
  EXPECT_EQ(row, "1\t0x1a3\t12\t10\t0.5\t0.0\t4\ttrue\t0\t0\t0\t-1\t engine speed \tvalues [1, 2]");
  const auto back = parseClipboardSignalRow(row, "sig-9");
  ASSERT_TRUE(back);
  s.id = "sig-9";
  s.comment = "engine speed";
  EXPECT_TRUE(back->sameFields(s));
}

// A row without tabs is split on white space. At least 12 fields are needed, so the 11-field row
// is dropped, as are the header and blank lines. The frame field is always hex. Empty or
// unreadable fields fall back to defaults, and mode 7 clamps to the last mode. Show is true for
// "1" and "TRUE" but false for "yes". Fields after the comment are ignored.
TEST(CanSignalClipboard, ReaderAcceptsTypedRowsAndSkipsOthers) {
  const QString header = "Bus\tFrame\tOffset\tLength\tMul\tAdd\tMode\tShow\tMuxOff\tMuxLen\tMuxVal\tLen\tComment";
  const QString text = header + "\r\n" + "0\t1A3\t0\t8\t1\t0\t0\t1\t0\t0\t0\t-1\n" +  // 12 fields, mode 0
                       "0\t1A3\t0\t8\t1\t0\t1\t1\t0\t0\t0\n" +                       // 11 fields: rejected
                       "\n   \n" + "2 0X1a3 4 16 2.5e1 NaN 7 yes 0 0 0 8 two words here\n" +
                       "1\t100\tx\t\t\t\t\tTRUE\t\t\t\t\tnote\ttab\tmore";
  const CanSignalList list = parseClipboardSignalRows(text, ids());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->id, "sig-0");
  EXPECT_EQ(list[0]->frame, 0x1A3);
  EXPECT_EQ(list[0]->mode, M::unsignedLittleEndian);
  EXPECT_TRUE(list[0]->show);
  EXPECT_EQ(list[0]->comment, "");
  EXPECT_EQ(list[1]->id, "sig-1");
  EXPECT_EQ(list[1]->bus, 2);
  EXPECT_EQ(list[1]->frame, 0x1A3);
  EXPECT_EQ(list[1]->multiplier, 25.0);
  EXPECT_TRUE(std::isnan(list[1]->add));
  EXPECT_EQ(list[1]->mode, M::float32BigEndian);
  EXPECT_FALSE(list[1]->show);
  EXPECT_EQ(list[1]->frameLength, 8);
  EXPECT_EQ(list[1]->comment, "two");  // white-space split keeps the first word
  EXPECT_EQ(list[2]->frame, 0x100);    // never decimal
  EXPECT_EQ(list[2]->offsetBits, 0);   // fallbacks
  EXPECT_EQ(list[2]->lengthBits, 8);
  EXPECT_EQ(list[2]->multiplier, 1.0);
  EXPECT_EQ(list[2]->frameLength, -1);
  EXPECT_TRUE(list[2]->show);
  EXPECT_EQ(list[2]->comment, "note");
}

// _parseInt trims spaces and accepts a sign and 0x hex; fractions, overflow and other text give
// the fallback, while the minimum int64 still reads. _parseDouble accepts "Infinity" and overflow
// to infinity but not "inf".
TEST(CanSignalClipboard, NumberReaders) {
  const std::vector<std::pair<QString, std::int64_t>> ints{
      {"12", 12}, {" -7 ", -7}, {"+3", 3}, {"0x1F", 31}, {"0x", 99}, {"1.5", 99}, {"", 99}, {"abc", 99},
      {"99999999999999999999", 99}, {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
  for (const auto& [text, value] : ints) EXPECT_EQ(_parseInt(text, 99), value) << text.toStdString();
  const std::vector<std::pair<QString, double>> reals{{"1.5", 1.5},   {"-2e3", -2000}, {".5", 0.5}, {"5.", 5},
                                                      {"x", 7},       {"", 7},        {"inf", 7},  {"1e400", INFINITY},
                                                      {"Infinity", INFINITY}, {"-Infinity", -INFINITY}};
  for (const auto& [text, value] : reals) EXPECT_EQ(_parseDouble(text, 7), value) << text.toStdString();
}

// Rows pasted in quick bursts, into a list that grows, all get ids of their own:
// "sig-paste-" and the wall clock in microseconds, none already in the list.
TEST(CanSignalClipboard, PastedRowsGetIdsUniqueInTheList) {
  const QString row = signalToClipboardRow(signal(M::unsignedLittleEndian, 0, 8), "no samples");
  const QString rows = QStringList(50, row).join('\n');
  // Both bounds are in microseconds, so the digits after the 10-character "sig-paste-" prefix can
  // be checked against the clock, with 1000 µs of slack at the top.
  const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
  CanSignalList list;
  // Each paste gets a generator made from the list as it stands, so ids from earlier pastes count
  // as taken; 40 pastes of 50 rows give 2000 ids that must all differ.
  for (int paste = 0; paste < 40; ++paste) {
    const CanSignalList pasted = parseClipboardSignalRows(rows, pastedSignalIds(list));
    ASSERT_EQ(pasted.size(), 50u);
    list.insert(list.end(), pasted.begin(), pasted.end());
  }
  std::set<QString> ids;
  for (const auto& s : list) ids.insert(s->id);
  EXPECT_EQ(ids.size(), list.size());
  ASSERT_TRUE(list.front()->id.startsWith("sig-paste-"));
  const qint64 first = list.front()->id.mid(10).toLongLong();
  EXPECT_GE(first, before);
  EXPECT_LE(first, QDateTime::currentMSecsSinceEpoch() * 1000 + 1000);

  // Ids of the coming microseconds already in the list are passed by.
  CanSignalList ahead;
  const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
  // The ids for the next 5000 microseconds are taken in advance, so the generator has to step past
  // every one of them.
  for (qint64 us = now; us < now + 5000; ++us) {
    auto s = std::make_shared<CanSignalDefinition>(signal(M::unsignedLittleEndian, 0, 8));
    s->id = "sig-paste-" + QString::number(us);
    ahead.push_back(std::move(s));
  }
  std::set<QString> taken;
  for (const auto& s : ahead) taken.insert(s->id);
  for (const auto& s : parseClipboardSignalRows(rows, pastedSignalIds(ahead))) EXPECT_FALSE(taken.count(s->id)) << s->id.toStdString();
}
