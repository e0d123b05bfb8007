/*
 * Tests the frame layer under the serial link: CRC-32C, COBS encoding and decoding, the frame
 * header with its two CRCs, the two framings, the choice of framing by USB identity, and
 * FrameExtractor. A COBS frame is the COBS-encoded header and payload followed by a zero
 * delimiter. A length frame is a four-byte little-endian length followed by the raw payload.
 * FrameExtractor takes bytes in arbitrary chunks, keeps partial frames between calls and passes
 * each good payload to a handler, dropping damaged frames and trimming its buffer when input
 * cannot become a frame.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "core/utils/crc32c.h"
#include "link/serial_frames.h"

namespace oskro::frames {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Collects the payloads from all chunks in order; the same extractor carries partial frames from
// one chunk to the next.
std::vector<QByteArray> feedAll(FrameExtractor& extractor, const std::vector<QByteArray>& chunks) {
  std::vector<QByteArray> out;
  for (const auto& chunk : chunks) extractor.feed(chunk, [&](QByteArray p) { out.push_back(p); });
  return out;
}

TEST(Crc32C, CheckValuesAndChunkedComputation) {
  // The well-known CRC-32C check value for the nine digits; an empty input gives 0.
  EXPECT_EQ(Crc32C::compute("123456789", 9), 0xE3069283u);
  EXPECT_EQ(Crc32C::compute("", 0), 0x00000000u);
  // The sliced fast path and the byte tail agree with a running computation over any split.
  QByteArray data(1000, Qt::Uninitialized);
  for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + 7) & 0xFF);
  const auto whole = Crc32C::compute(data.constData(), size_t(data.size()));
  // Splits include empty halves at 0 and 1000 and short odd lengths, so both the fast path and the
  // byte tail are hit on either side of the split.
  for (int split : {0, 1, 7, 8, 9, 500, 999, 1000}) {
    // Extending from 0 must equal a fresh computation, which the running check relies on.
    const auto first = Crc32C::extend(0, data.constData(), size_t(split));
    EXPECT_EQ(Crc32C::extend(first, data.constData() + split, size_t(data.size() - split)), whole)
        << split;
  }
}

TEST(Cobs, EncodesTheStandardCases) {
  // An empty input still needs one code byte; each zero becomes a code byte giving the distance to
  // the next zero or to the end.
  EXPECT_EQ(cobsEncode({}), hex("01"));
  EXPECT_EQ(cobsEncode(hex("00")), hex("0101"));
  EXPECT_EQ(cobsEncode(hex("1100")), hex("021101"));
  EXPECT_EQ(cobsEncode(hex("110022")), hex("02110222"));

  const QByteArray run254(254, '\x11');
  // A code byte FF marks a full block of 254 non-zero bytes with no zero implied; the empty
  // remainder after it still gets its own code byte 01.
  EXPECT_EQ(cobsEncode(run254), hex("FF") + run254 + hex("01"));
  const QByteArray run255(255, '\x11');
  // With 255 bytes the one byte left over forms a second block, 02 followed by that byte.
  EXPECT_EQ(cobsEncode(run255), hex("FF") + run254 + hex("0211"));
}

TEST(Cobs, DecodesAndRejects) {
  EXPECT_EQ(cobsDecode(hex("0211")), hex("11"));
  EXPECT_EQ(cobsDecode(hex("021101")), hex("1100"));
  EXPECT_EQ(cobsDecode(hex("01")), QByteArray());
  // A code byte that reaches past the end, a zero inside the encoding, and a lone zero all fail to
  // decode.
  EXPECT_FALSE(cobsDecode(hex("0311")).has_value());    // block runs past the end
  EXPECT_FALSE(cobsDecode(hex("021100")).has_value());  // code byte 0
  EXPECT_FALSE(cobsDecode(hex("00")).has_value());

  // Round trip over zero runs and block boundaries.
  for (int size : {0, 1, 253, 254, 255, 508, 509, 1000}) {
    for (int zeroEvery : {0, 1, 3, 254, 255}) {
      QByteArray data(size, Qt::Uninitialized);
      for (int i = 0; i < size; ++i)
        data[i] = (zeroEvery && i % zeroEvery == 0) ? '\0' : char(1 + i % 255);
      const QByteArray encoded = cobsEncode(data);
      // The encoding must never contain a zero, since zero is the frame delimiter.
      EXPECT_FALSE(encoded.contains('\0'));
      EXPECT_EQ(cobsDecode(encoded), data) << size << " " << zeroEvery;
    }
  }
}

TEST(Frames, BuildsTheWorkedExampleInBothFramings) {
  Hdr header;
  header.payloadLength = 2;
  header.payloadCrc = Crc32C::compute("\x4A\x00", 2);
  // The header is 12 bytes; its last four hold the header CRC in little-endian order, as the next
  // line confirms.
  EXPECT_EQ(header.toBytesWithComputedCrc(), hex("020002008042 27B4 7D3C1F6F"));
  EXPECT_EQ(header.headerCrc, 0x6F1F3C7Du);

  // The COBS frame is the encoded header and payload plus the 00 delimiter; the length frame is
  // the little-endian length 2 followed by the payload unchanged.
  EXPECT_EQ(buildCobsFrame(hex("4A00")), hex("02020202 0A8042 27B4 7D3C1F6F 4A01 00"));
  EXPECT_EQ(buildLengthFrame(hex("4A00")), hex("02000000 4A00"));
  EXPECT_EQ(buildFrame(hex("4A00"), false), hex("020000004A00"));

  // Empty payload: length 0 and payload CRC 0 in the header.
  const auto empty = buildCobsFrame({});
  ASSERT_TRUE(empty);
  // chopped(1) drops the delimiter before decoding.
  const auto decoded = cobsDecode(empty->chopped(1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->mid(0, 8), hex("0200000000000000"));
  EXPECT_EQ(buildLengthFrame({}), hex("00000000"));

  // The 16-bit length field: 65,535 bytes fit, one more cannot be framed.
  EXPECT_TRUE(buildCobsFrame(QByteArray(65535, '\x01')));
  // A 65,536-byte payload does not fit the 16-bit length field, so no frame is built.
  EXPECT_FALSE(buildCobsFrame(QByteArray(65536, '\x01')));
}

TEST(Frames, ChoosesTheFramingByUsbIdentity) {
  struct Case {
    int vid, pid;
    bool cobs;
  };
  // The cases cover several pairs that select COBS and near neighbours that do not: the next
  // product ids, and the same product id under another vendor id.
  for (const Case& c : {Case{0x0451, 0xBEF3, true}, Case{0x04D8, 0xE4C0, true},
                        Case{0x04D8, 0xE4C1, true}, Case{0x04D8, 0xE4C2, true},
                        Case{0x04D8, 0xE4C3, true}, Case{0x04D8, 0xEEEF, false},
                        Case{0x04D8, 0xEEF0, false}, Case{0x04D8, 0xE4C4, false},
                        Case{0x0451, 0xE4C0, false}, Case{0x1234, 0xBEF3, false}}) {
    EXPECT_EQ(usesCobsFraming(c.vid, c.pid), c.cobs) << std::hex << c.vid << ":" << c.pid;
  }
}

// A decoded COBS frame with the given fields, re-encoded for the wire.
QByteArray cobsWire(const QByteArray& decoded) { return cobsEncode(decoded) + QByteArray(1, '\0'); }

// Decoded header and payload of a valid frame, for tests that damage single bytes and re-encode.
QByteArray validDecoded(const QByteArray& payload) {
  return *cobsDecode(buildCobsFrame(payload)->chopped(1));
}

TEST(Frames, ValidatesHeaderAndPayloadInOrder) {
  const QByteArray good = validDecoded(hex("0A0B0C"));
  ASSERT_TRUE(Hdr::parseAndValidate(good));

  QByteArray wrongFormat = good;
  // Byte 0 is the format byte.
  wrongFormat[0] = 1;
  QByteArray wrongHeaderCrc = good;
  // Byte 9 lies inside the header CRC, which occupies bytes 8 to 11.
  wrongHeaderCrc[9] = char(wrongHeaderCrc[9] ^ 0x40);
  QByteArray wrongPayloadCrc = good;
  // Byte 13 is the second payload byte, so only the payload CRC disagrees.
  wrongPayloadCrc[13] = char(wrongPayloadCrc[13] ^ 0x01);
  const QByteArray oneMore = good + hex("00");
  // One byte more or less than the declared length fails, and 11 bytes are shorter than the
  // 12-byte header.
  const QByteArray oneLess = good.chopped(1);
  for (const QByteArray& bad : {good.left(11), wrongFormat, wrongHeaderCrc, wrongPayloadCrc, oneMore,
                                oneLess}) {
    EXPECT_FALSE(Hdr::parseAndValidate(bad)) << bad.toHex().constData();
  }

  // Flags are not checked on receipt (but they are covered by the header CRC).
  Hdr flagged;
  flagged.flags = 0x5A;
  flagged.payloadLength = 1;
  flagged.payloadCrc = Crc32C::compute("\x07", 1);
  const auto parsed = Hdr::parseAndValidate(flagged.toBytesWithComputedCrc() + hex("07"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->flags, 0x5A);
}

TEST(FrameExtractor, CobsSplitsJoinsAndSkipsDamagedFrames) {
  const QByteArray a = *buildCobsFrame(hex("0101"));
  const QByteArray b = *buildCobsFrame(hex("0202"));
  const QByteArray c = *buildCobsFrame(QByteArray(600, '\x03'));

  {  // Two whole frames and the first half of a third in one chunk.
    FrameExtractor x(true);
    std::vector<QByteArray> got = feedAll(x, {a + b + c.left(300)});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], hex("0101"));
    EXPECT_EQ(got[1], hex("0202"));
    // The rest completes the frame held in the buffer, which then empties.
    got = feedAll(x, {c.mid(300)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], QByteArray(600, '\x03'));
    EXPECT_EQ(x.bufferedSize(), 0);
  }
  {  // One byte at a time.
    FrameExtractor x(true);
    std::vector<QByteArray> chunks;
    for (char ch : a + c) chunks.push_back(QByteArray(1, ch));
    const auto got = feedAll(x, chunks);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].size(), 600);
  }
  {  // Damaged frames between good ones, empty frames, garbage: only the good ones come out.
    QByteArray wrongFormat = validDecoded(hex("09"));
    wrongFormat[0] = 1;
    QByteArray wrongPayloadCrc = validDecoded(hex("09"));
    // Byte 12 is the single payload byte, changed from 09 to 08.
    wrongPayloadCrc[12] = 0x08;
    QByteArray wrongHeaderCrc = validDecoded(hex("09"));
    // Byte 8 is the first byte of the header CRC.
    wrongHeaderCrc[8] = char(wrongHeaderCrc[8] + 1);
    // Leading zeros are empty frames, 0311 00 is a block that cannot be decoded, the 09 frame with
    // FF appended is one byte too long, and the lone 00 is another empty frame.
    const QByteArray stream = hex("0000") + a + cobsWire(wrongFormat) + hex("0311 00") +
                              cobsWire(wrongHeaderCrc) + b + cobsWire(wrongPayloadCrc) +
                              cobsWire(validDecoded(hex("09")) + hex("FF")) + hex("00") + a;
    FrameExtractor x(true);
    const auto got = feedAll(x, {stream});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], hex("0101"));
    EXPECT_EQ(got[1], hex("0202"));
    EXPECT_EQ(got[2], hex("0101"));
  }
}

TEST(FrameExtractor, LengthFramingHandlesEmptySplitAndBackToBackFrames) {
  const QByteArray stream = buildLengthFrame({}) + buildLengthFrame(hex("4A00")) +
                            buildLengthFrame(QByteArray(1000, '\x05'));
  // Steps of 3, 4 and 5 cut inside or right after the four-byte length prefix, and step 1 feeds
  // byte by byte.
  for (int step : {1, 3, 4, 5, 1000, int(stream.size())}) {
    FrameExtractor x(false);
    std::vector<QByteArray> chunks;
    for (int i = 0; i < stream.size(); i += step) chunks.push_back(stream.mid(i, step));
    const auto got = feedAll(x, chunks);
    ASSERT_EQ(got.size(), 3u) << step;
    EXPECT_EQ(got[0], QByteArray());
    EXPECT_EQ(got[1], hex("4A00"));
    EXPECT_EQ(got[2], QByteArray(1000, '\x05'));
    EXPECT_EQ(x.bufferedSize(), 0);
  }
}

TEST(FrameExtractor, TrimsHalfTheExcessOfWhatCannotBecomeAFrame) {
  {  // 70,000 bytes without a zero: 2,232 removed from the head, 67,768 kept.
    FrameExtractor x(true);
    feedAll(x, {QByteArray(70000, '\x11')});
    // With 2,232 removed as half the excess, the excess is 4,464 bytes, which puts the trim limit
    // at 65,536.
    EXPECT_EQ(x.bufferedSize(), 67768);
  }
  {  // Garbage in front of a frame is trimmed away; the frame behind it survives.
    const QByteArray tail = *buildCobsFrame(hex("BB"));
    FrameExtractor x(true);
    // The 70,000 garbage bytes overflow the limit before the delimiter arrives, yet the frame
    // after the delimiter is intact.
    const auto got = feedAll(x, {QByteArray(69000, '\x11'), QByteArray(1000, '\x11') + hex("00") + tail});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], hex("BB"));
  }
  {  // A length framing stuck on a huge length stays bounded and recovers after the trim.
    FrameExtractor x(false);
    // The declared length is huge, so the extractor keeps waiting for a payload that never
    // completes.
    feedAll(x, {hex("FFFFFF7F")});
    for (int i = 0; i < 40; ++i) {
      feedAll(x, {QByteArray(4096, '\x00')});
      // The buffer never exceeds the limit by more than one chunk.
      EXPECT_LE(x.bufferedSize(), kReceiveBufferLimit + 4096);
    }
  }
}

TEST(FrameExtractor, TheLargestFramesSurviveTheTrimInAnyChunking) {
  // A 65,535-byte payload makes a wire frame longer than the trim limit in both framings.
  QByteArray big(65535, Qt::Uninitialized);
  for (int i = 0; i < big.size(); ++i) big[i] = char(1 + i % 200);
  const QByteArray small = hex("0102");
  for (bool cobs : {true, false}) {
    const QByteArray stream = *buildFrame(small, cobs) + *buildFrame(big, cobs) +
                              *buildFrame(big, cobs) + *buildFrame(small, cobs);
    // A frame longer than the trim limit must survive, so the trim cannot cut into a frame that is
    // still arriving.
    ASSERT_GT(buildFrame(big, cobs)->size(), kReceiveBufferLimit);
    for (qsizetype step : {qsizetype(1000), qsizetype(4096), qsizetype(16384), qsizetype(65000),
                           stream.size()}) {
      FrameExtractor x(cobs);
      std::vector<QByteArray> chunks;
      for (qsizetype i = 0; i < stream.size(); i += step) chunks.push_back(stream.mid(i, step));
      const auto got = feedAll(x, chunks);
      ASSERT_EQ(got.size(), 4u) << cobs << " " << step;
      EXPECT_EQ(got[1], big);
      EXPECT_EQ(got[2], big);
      EXPECT_EQ(got[3], small);
    }
  }
}

TEST(FrameExtractor, HandlerMayClearOrFeedAgain) {
  const QByteArray a = *buildCobsFrame(hex("01"));
  const QByteArray b = *buildCobsFrame(hex("02"));
  {
    FrameExtractor x(true);
    std::vector<QByteArray> got;
    x.feed(a + b, [&](QByteArray p) {
      got.push_back(p);
      x.clear();  // a listener stopped listening: the rest of the chunk is gone
    });
    EXPECT_EQ(got.size(), 1u);
    // Clearing inside the handler drops the second frame that was still buffered.
    EXPECT_EQ(x.bufferedSize(), 0);
  }
  {
    FrameExtractor x(true);
    std::vector<QByteArray> got;
    // The lambda captures handler by reference, which stays valid because handler lives until the
    // end of this block.
    FrameExtractor::Handler handler = [&](QByteArray p) {
      got.push_back(p);
      if (got.size() == 1) x.feed(b, handler);  // nested chunk, taken by the running loop
    };
    x.feed(a, handler);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], hex("02"));
  }
}

}  // namespace
}  // namespace oskro::frames
