#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <optional>

namespace oskro {

// The two framings of the unit's serial link. A port uses one of them for its whole life.
//  - COBS: a 12-byte header (format 2, flags, payload length, CRC-32C of the payload, CRC-32C of
//    the first 8 header bytes), then the payload; the whole is COBS-encoded and ended by a zero.
//  - Length ("RAW" in diagnostic lines): a 32-bit little-endian length, then the payload.
namespace frames {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint8_t kFormat = 2;
// The 16-bit length field limits COBS payloads to this size.
inline constexpr std::size_t kMaxCobsPayload = 65535;
// The receive buffer is trimmed when it holds more than this after a chunk arrives.
inline constexpr qsizetype kReceiveBufferLimit = 65536;
// The longest COBS-encoded frame (12 + 65,535 bytes before encoding), without its zero.
inline constexpr qsizetype kMaxCobsEncodedFrame =
    qsizetype(kHeaderSize + kMaxCobsPayload) + qsizetype(kHeaderSize + kMaxCobsPayload) / 254 + 1;

// True when a port with this USB identity speaks the COBS framing, false for length framing.
bool usesCobsFraming(int usbVendorId, int usbProductId);

// In-memory form of the COBS frame header. All fields are little-endian on the wire.
struct Hdr {
  std::uint8_t format = kFormat;
  std::uint8_t flags = 0;
  std::uint16_t payloadLength = 0;
  std::uint32_t payloadCrc = 0;
  std::uint32_t headerCrc = 0;

  // The 12 header bytes; computes the header CRC over bytes 0..7 and stores it in headerCrc.
  QByteArray toBytesWithComputedCrc();

  // Validates a decoded frame (header and payload) in this order: at least 12 bytes, format 2,
  // header CRC, exact size 12 + payload length, payload CRC. Nothing when any test fails.
  static std::optional<Hdr> parseAndValidate(QByteArrayView decoded);
};

// COBS encoding without the terminating zero (an empty input encodes as 01).
QByteArray cobsEncode(QByteArrayView bytes);
// Appends the encoding of `bytes` to `out`.
void cobsEncodeInto(QByteArrayView bytes, QByteArray& out);
// COBS decoding of one encoded frame (without its terminating zero); nothing when invalid.
std::optional<QByteArray> cobsDecode(QByteArrayView encoded);
// Decodes into `out` (cleared first); false when the input is not valid COBS.
bool cobsDecodeInto(QByteArrayView encoded, QByteArray& out);

// Complete wire bytes of one COBS frame (header, payload, COBS, terminating zero). Payloads
// longer than kMaxCobsPayload cannot be described by the header: nothing is returned for them.
std::optional<QByteArray> buildCobsFrame(QByteArrayView payload);
// Complete wire bytes of one length frame.
QByteArray buildLengthFrame(QByteArrayView payload);
// The frame in the chosen framing; nothing when the payload cannot be framed.
std::optional<QByteArray> buildFrame(QByteArrayView payload, bool useCobs);

// Receive side: keeps the bytes that have not yet formed a whole frame and hands on every
// complete payload in arrival order. Frames that fail decoding or validation are dropped
// without a trace.
//
// The buffer is bounded by the trimming rule: when more than kReceiveBufferLimit bytes are held
// after a chunk, the oldest half of the excess is removed. Trimming never cuts a frame that can
// still be valid: the frames completed by the chunk are handed on first, and an incomplete frame
// is kept while it may still become a valid one (COBS: at most kMaxCobsEncodedFrame bytes;
// length framing: a declared length of at most 65,535 bytes). Otherwise the largest frames the
// framings allow could never be received.
class FrameExtractor {
 public:
  using Handler = std::function<void(QByteArray payload)>;

  explicit FrameExtractor(bool useCobs) : useCobs_(useCobs) {}

  bool useCobs() const { return useCobs_; }

  // Appends one received chunk and hands every complete payload to `onPayload`. The handler may
  // call clear() or feed() again (a nested chunk is queued and processed by the running loop).
  void feed(QByteArrayView chunk, const Handler& onPayload);

  // Forgets every buffered byte.
  void clear();

  // Bytes held that have not yet formed a frame.
  qsizetype bufferedSize() const { return buffer_.size() - head_; }

 private:
  void trimRemainder();
  void compact();
  bool nextCobs(QByteArray& payload);
  bool nextRaw(QByteArray& payload);

  bool useCobs_;
  QByteArray buffer_;
  qsizetype head_ = 0;  // start of the unconsumed bytes in buffer_
  bool busy_ = false;
  QByteArray scratch_;  // decoded COBS frame
};

}  // namespace frames
}  // namespace oskro
