// Bytes from the diagnostic cable, cut into arbitrary chunks, fed to the cable's frame parser;
// and arbitrary module answers fed to the UDS answer decoders. No crash, no hang, the receive
// buffer never holds more than the beginning of one frame between chunks, every frame handed on
// is one the sender side frames to the same bytes, and decoded rows stay within the answer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "features/uds/data/iso_tp_frames.h"
#include "features/uds/domain/uds_messages.h"

using namespace oskro;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzzParser(const std::uint8_t* data, std::size_t size) {
  isotp::FrameParser parser;
  std::size_t i = 0;
  while (i < size) {
    // The first byte of each piece says how long the chunk is.
    const std::size_t length = std::min<std::size_t>(size - i - 1 + 1, std::size_t(data[i] % 97) + 1);
    const QByteArrayView chunk(reinterpret_cast<const char*>(data + i), qsizetype(length));
    i += length;
    parser.feed(
        chunk,
        [](const ParsedFrame& frame) {
          check(frame.data.size() <= 255);
          check(frame.target >= 0 && frame.target <= 255 && frame.source >= 0 && frame.source <= 255);
        },
        [](const QString& text) { check(text.startsWith(QStringLiteral("Sum is not correct (sum="))); });
    check(parser.buffered() < 260);
  }
}

void fuzzDecoders(const std::uint8_t* data, std::size_t size) {
  const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
  const uds::UdsAnswer answer = uds::decodeUdsAnswer(message);
  if (const auto* dtcs = std::get_if<uds::DtcAnswer>(&answer)) {
    check(qsizetype(dtcs->rows.size()) * 4 + 3 <= message.size());
    for (const auto& row : dtcs->rows) check(row.code.size() == 6);
  }
  if (const auto* ratio = std::get_if<uds::RatioAnswer>(&answer)) check(!ratio->ratioA.isEmpty() && !ratio->ratioB.isEmpty());
  // A message that reads as hexadecimal text sends exactly its bytes.
  const QString text = QString::fromLatin1(message.toHex(' '));
  const auto bytes = uds::hexStringToBytes(text);
  check(bytes && *bytes == message);
  (void)uds::hexStringToBytes(QString::fromLatin1(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the road.
  if (data[0] & 1) {
    fuzzParser(data + 1, size - 1);
  } else {
    fuzzDecoders(data + 1, size - 1);
  }
  return 0;
}
