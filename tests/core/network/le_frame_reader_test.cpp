/*
 * Tests little-endian length framing: encodeLeFrame writes a four-byte length and then the
 * payload, and LeFrameReader::feed takes chunks of any size, returning the payloads completed so
 * far and, for a length above kMaxPayloadLength, that length. bufferedBytes counts what feed holds
 * back for later chunks; after an oversized length the reader stays failed and takes no input
 * until reset().
 */
#include "core/network/le_frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oskro {
namespace {

// fromHex skips the spaces in the text and spaced writes bytes back in the same form, so expected
// values read as the bytes on the wire.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
std::string spaced(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

std::vector<std::string> spacedAll(const std::vector<QByteArray>& payloads) {
  std::vector<std::string> out;
  for (const auto& p : payloads) out.push_back(spaced(p));
  return out;
}

TEST(LeFrameReader, EncodesLengthLittleEndianThenPayload) {
  EXPECT_EQ(spaced(encodeLeFrame(QByteArray("abc"))), "03 00 00 00 61 62 63");
  EXPECT_EQ(spaced(encodeLeFrame(QByteArray())), "00 00 00 00");
  // 258 is 0x0102, so its low byte comes first: 02 01 00 00.
  EXPECT_EQ(spaced(encodeLeFrame(QByteArray(258, 'x')).left(4)), "02 01 00 00");
}

TEST(LeFrameReader, OneBytePerChunkPublishesAfterTheLastByte) {
  LeFrameReader reader;
  const QByteArray stream = hex("03 00 00 00 61 62 63");
  // Each of the six bytes before the last leaves the frame short, so none of them publishes.
  for (qsizetype i = 0; i < stream.size() - 1; ++i) {
    EXPECT_TRUE(reader.feed(stream.mid(i, 1)).payloads.empty()) << "byte " << i + 1;
  }
  const auto last = reader.feed(stream.right(1));
  EXPECT_EQ(spacedAll(last.payloads), std::vector<std::string>{"61 62 63"});
  EXPECT_EQ(reader.bufferedBytes(), 0);
}

struct ChunkCase {
  const char* name;
  std::vector<const char*> chunks;
  std::vector<std::string> payloads;  // in order, over all chunks
  // keptBytes is bufferedBytes after the last chunk; a partial header counts, as the 05 00 of the
  // first case gives 2.
  qsizetype keptBytes;
};

class LeFrameReaderChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(LeFrameReaderChunks, PublishesEveryCompletePayloadInOrder) {
  const ChunkCase& c = GetParam();
  LeFrameReader reader;
  std::vector<std::string> payloads;
  for (const char* chunk : c.chunks) {
    const auto result = reader.feed(hex(chunk));
    EXPECT_FALSE(result.oversizedLength.has_value());
    for (const auto& p : spacedAll(result.payloads)) payloads.push_back(p);
  }
  EXPECT_EQ(payloads, c.payloads);
  EXPECT_EQ(reader.bufferedBytes(), c.keptBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LeFrameReaderChunks,
    ::testing::Values(
        ChunkCase{"TwoFramesAndTheStartOfAThird",
                  {"01 00 00 00 aa 02 00 00 00 bb cc 05 00"},
                  {"aa", "bb cc"},
                  2},
        ChunkCase{"RestOfTheThirdCompletesIt",
                  {"01 00 00 00 aa 02 00 00 00 bb cc 01 00", "00 00 dd"},
                  {"aa", "bb cc", "dd"},
                  0},
        ChunkCase{"ZeroLengthFrame", {"00 00 00 00"}, {""}, 0},
        ChunkCase{"ZeroLengthFramesAroundOne",
                  {"00 00 00 00 01 00 00 00 ee 00 00 00 00"},
                  {"", "ee", ""},
                  0},
        ChunkCase{"LengthSplitAcrossChunks", {"02 00", "00", "00 01", "02"}, {"01 02"}, 0},
        ChunkCase{"EmptyChunksChangeNothing", {"", "01 00 00 00", "", "7f"}, {"7f"}, 0},
        ChunkCase{"IncompletePayloadIsKept", {"04 00 00 00 01 02"}, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeFrameReader, OversizedLengthFailsTheStreamAfterTheGoodFrames) {
  LeFrameReader reader;
  // The second header 01 00 00 04 reads as 0x04000001, one above the 64 MiB limit of 0x04000000,
  // so the frame aa before it is still returned and the bb bb after it is dropped.
  const auto result = reader.feed(hex("01 00 00 00 aa 01 00 00 04 bb bb"));
  EXPECT_EQ(spacedAll(result.payloads), std::vector<std::string>{"aa"});
  ASSERT_TRUE(result.oversizedLength.has_value());
  EXPECT_EQ(*result.oversizedLength, LeFrameReader::kMaxPayloadLength + 1);
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.bufferedBytes(), 0);
  // Nothing more is taken, even a valid frame.
  EXPECT_TRUE(reader.feed(hex("01 00 00 00 aa")).payloads.empty());
  EXPECT_EQ(reader.bufferedBytes(), 0);

  reader.reset();
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(spacedAll(reader.feed(hex("01 00 00 00 aa")).payloads), std::vector<std::string>{"aa"});
}

TEST(LeFrameReader, LengthAtTheLimitIsAccepted) {
  LeFrameReader reader;
  // Only the three payload bytes are counted as buffered, so a completed header is not among the
  // counted bytes, as in IncompletePayloadIsKept.
  const auto result = reader.feed(hex("00 00 00 04 01 02 03"));  // exactly 64 MiB announced
  EXPECT_FALSE(result.oversizedLength.has_value());
  EXPECT_TRUE(result.payloads.empty());
  EXPECT_EQ(reader.bufferedBytes(), 3);
}

TEST(LeFrameReader, LargeFrameInManyChunks) {
  LeFrameReader reader;
  // The 1 MiB payload and its header make 1048580 bytes, fed as 699 chunks of 1500 and a last one
  // of 80, so the frame is published once, from the final chunk.
  const QByteArray payload(1 << 20, '\x5a');
  const QByteArray frame = encodeLeFrame(payload);
  std::vector<QByteArray> got;
  for (qsizetype at = 0; at < frame.size(); at += 1500) {
    for (auto& p : reader.feed(frame.mid(at, 1500)).payloads) got.push_back(p);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.front(), payload);
}

}  // namespace
}  // namespace oskro
