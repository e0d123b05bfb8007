/*
 * Wraps UDS messages in cable frames and cuts received cable bytes back into frames.
 * buildUartFrame puts a format byte, the target, the tester address, an optional length byte, the
 * data and a checksum around a message. FrameParser reverses this, and checksumSum covers every
 * byte before the checksum on both sides. The parser keeps unused bytes between feed calls, so
 * chunks must be fed in arrival order.
 */
#include "features/uds/data/iso_tp_frames.h"

namespace oskro::isotp {

std::uint8_t checksumSum(QByteArrayView bytes) {
  unsigned sum = 0;
  // Each char is widened through uint8_t, so bytes above 0x7F add as 128..255 rather than as
  // negatives; e.g. 0x80 plus 0xF1 gives 0x171, and the result keeps 0x71.
  for (char c : bytes) sum += static_cast<std::uint8_t>(c);
  return static_cast<std::uint8_t>(sum & 0xFF);
}

QByteArray buildUartFrame(int target, QByteArrayView data) {
  const auto n = data.size();
  QByteArray frame;
  frame.reserve(n + 5);
  // Long form: the format byte 0x80 has no length bits, so the length goes in a fourth header
  // byte.
  if (n > kMaxShortData) {
    frame.append(char(0x80));
    frame.append(char(target & 0xFF));
    frame.append(char(kTesterAddress));
    frame.append(char(n & 0xFF));
  } else {
    frame.append(char(0x80 | n));
    frame.append(char(target & 0xFF));
    frame.append(char(kTesterAddress));
  }
  frame.append(data.data(), n);
  // The checksum covers the header and the data, and is taken from the frame built so far.
  frame.append(char(checksumSum(frame)));
  return frame;
}

void FrameParser::feed(QByteArrayView chunk, const FrameSink& onFrame, const ErrorSink& onError) {
  if (chunk.isEmpty()) return;
  buffer_.append(chunk.data(), chunk.size());
  qsizetype start = 0;  // frames are cut off the front; the rest is moved once at the end
  // Four bytes are enough to read the format byte and, in the long form, the length byte.
  while (buffer_.size() - start >= 4) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(buffer_.constData()) + start;
    const int shortLength = b[0] & 0x3F;
    // Short form: three header bytes, the data and a checksum, so 0x83 means 7 bytes. Long form:
    // four header bytes, so a length byte of 100 means 105 bytes.
    const qsizetype length = shortLength != 0 ? shortLength + 4 : qsizetype(b[3]) + 5;
    if (buffer_.size() - start < length) break;
    const QByteArrayView frame(buffer_.constData() + start, length);
    // start moves on before the checksum test, so a bad frame's bytes are skipped along with it.
    start += length;
    const std::uint8_t sum = checksumSum(frame.first(length - 1));
    const auto received = static_cast<std::uint8_t>(frame[length - 1]);
    if (sum != received) {
      if (onError) onError(QStringLiteral("Sum is not correct (sum=%1, chk=%2)").arg(sum).arg(received));
      continue;
    }
    ParsedFrame parsed;
    parsed.target = static_cast<std::uint8_t>(frame[1]);
    parsed.source = static_cast<std::uint8_t>(frame[2]);
    parsed.data = shortLength != 0 ? frame.sliced(3, shortLength).toByteArray()
                                   : frame.sliced(4, static_cast<std::uint8_t>(frame[3])).toByteArray();
    if (onFrame) onFrame(parsed);
  }
  // The buffer shifts only once per call, and an incomplete tail stays for the next chunk.
  buffer_.remove(0, start);
}

}  // namespace oskro::isotp
