/*
 * Builds and parses two wire framings. COBS frames wrap a header with length and CRC-32C checks
 * around the payload and end with a zero byte. Length frames carry a four-byte little-endian
 * prefix, and buildFrame picks between the two per port. FrameExtractor keeps received chunks in
 * one buffer read from a head index, hands each complete payload to the handler, skips COBS frames
 * that fail decoding or checks, and trims an oversized remainder.
 */
#include "link/serial_frames.h"

#include <cstring>

#include "core/utils/crc32c.h"

namespace oskro::frames {

namespace {

void putLe16(char* p, std::uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}

void putLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

std::uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
         std::uint32_t(u[3]) << 24;
}

std::uint32_t crcOf(QByteArrayView bytes) {
  return Crc32C::compute(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// Any vendor not listed, and any unlisted product of the two listed vendors, gets length frames.
bool usesCobsFraming(int usbVendorId, int usbProductId) {
  if (usbVendorId == 0x0451) return usbProductId == 0xBEF3;
  if (usbVendorId == 0x04D8) return usbProductId >= 0xE4C0 && usbProductId <= 0xE4C3;
  return false;
}

// Writes format, flags, payload length and payload CRC into bytes 0 to 7, little endian. It then
// writes the CRC-32C of those eight bytes into bytes 8 to 11 and keeps it in headerCrc.
QByteArray Hdr::toBytesWithComputedCrc() {
  QByteArray out(int(kHeaderSize), '\0');
  char* p = out.data();
  p[0] = char(format);
  p[1] = char(flags);
  putLe16(p + 2, payloadLength);
  putLe32(p + 4, payloadCrc);
  headerCrc = Crc32C::compute(p, 8);
  putLe32(p + 8, headerCrc);
  return out;
}

std::optional<Hdr> Hdr::parseAndValidate(QByteArrayView decoded) {
  if (decoded.size() < qsizetype(kHeaderSize)) return std::nullopt;
  const char* p = decoded.data();
  Hdr h;
  h.format = std::uint8_t(p[0]);
  if (h.format != kFormat) return std::nullopt;
  h.flags = std::uint8_t(p[1]);
  h.payloadLength = std::uint16_t(std::uint8_t(p[2]) | std::uint8_t(p[3]) << 8);
  h.payloadCrc = le32(p + 4);
  h.headerCrc = le32(p + 8);
  if (h.headerCrc != Crc32C::compute(p, 8)) return std::nullopt;
  // The decoded frame must be exactly the header plus the declared payload; extra or missing bytes
  // reject it before the payload CRC is computed.
  if (decoded.size() != qsizetype(kHeaderSize) + h.payloadLength) return std::nullopt;
  if (h.payloadCrc != Crc32C::compute(p + kHeaderSize, h.payloadLength)) return std::nullopt;
  return h;
}

// Appends to out. Each code byte is one more than the count of data bytes before the next zero,
// and a run of 254 non-zero bytes closes its block with code 0xFF. Example: 11 00 22 encodes as 02
// 11 02 22, and an empty input as 01.
void cobsEncodeInto(QByteArrayView bytes, QByteArray& out) {
  const qsizetype n = bytes.size();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype start = out.size();
  // Worst case: one code byte per 254 data bytes, plus the first code byte.
  out.resize(start + n + n / 254 + 1);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  qsizetype codePos = start;
  qsizetype w = start + 1;
  unsigned char code = 1;
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    if (b != 0) {
      o[w++] = b;
      ++code;
      if (code == 0xFF) {
        o[codePos] = code;
        codePos = w++;
        code = 1;
      }
    } else {
      o[codePos] = code;
      codePos = w++;
      code = 1;
    }
  }
  o[codePos] = code;
  out.resize(w);
}

QByteArray cobsEncode(QByteArrayView bytes) {
  QByteArray out;
  cobsEncodeInto(bytes, out);
  return out;
}

bool cobsDecodeInto(QByteArrayView encoded, QByteArray& out) {
  const qsizetype n = encoded.size();
  const auto* in = reinterpret_cast<const unsigned char*>(encoded.data());
  out.resize(n);  // the decoded size never exceeds the encoded size
  char* o = out.data();
  qsizetype w = 0;
  qsizetype pos = 0;
  while (pos < n) {
    const unsigned char c = in[pos];
    // A zero code, or a block running past the end, makes the whole input invalid and leaves out
    // empty.
    if (c == 0 || pos + c > n) {
      out.resize(0);
      return false;
    }
    std::memcpy(o + w, in + pos + 1, size_t(c - 1));
    w += c - 1;
    pos += c;
    // Every block except a full 0xFF block and the final one stood for a zero, so 02 11 02 22
    // decodes to 11 00 22.
    if (c != 0xFF && pos != n) o[w++] = 0;
  }
  out.resize(w);
  return true;
}

std::optional<QByteArray> cobsDecode(QByteArrayView encoded) {
  QByteArray out;
  if (!cobsDecodeInto(encoded, out)) return std::nullopt;
  return out;
}

std::optional<QByteArray> buildCobsFrame(QByteArrayView payload) {
  if (payload.size() > qsizetype(kMaxCobsPayload)) return std::nullopt;
  Hdr h;
  h.payloadLength = std::uint16_t(payload.size());
  h.payloadCrc = crcOf(payload);
  QByteArray raw = h.toBytesWithComputedCrc();
  raw.append(payload.data(), payload.size());
  QByteArray wire;
  // Exactly the worst-case encoded size plus the delimiter, so both the encoding and the append
  // fit without reallocating.
  wire.reserve(raw.size() + raw.size() / 254 + 2);
  cobsEncodeInto(raw, wire);
  // This zero is the delimiter nextCobs searches for; COBS leaves no zero inside the encoded
  // bytes.
  wire.append('\0');
  return wire;
}

QByteArray buildLengthFrame(QByteArrayView payload) {
  QByteArray wire(4, '\0');
  // nextRaw reads these four bytes back with le32.
  putLe32(wire.data(), std::uint32_t(payload.size()));
  wire.append(payload.data(), payload.size());
  return wire;
}

std::optional<QByteArray> buildFrame(QByteArrayView payload, bool useCobs) {
  if (useCobs) return buildCobsFrame(payload);
  return buildLengthFrame(payload);
}

void FrameExtractor::clear() {
  buffer_.clear();
  head_ = 0;
}

void FrameExtractor::compact() {
  if (head_ == 0) return;
  if (head_ >= buffer_.size()) {
    buffer_.resize(0);  // keeps the allocation for the next chunk
  } else {
    buffer_.remove(0, head_);
  }
  head_ = 0;
}

void FrameExtractor::trimRemainder() {
  const qsizetype held = bufferedSize();
  if (held <= kReceiveBufferLimit) return;
  // What is held is one incomplete frame (every complete one was handed on). Keep it while it
  // can still become a valid frame.
  if (useCobs_) {
    if (held <= kMaxCobsEncodedFrame) return;
  } else if (held >= 4 && le32(buffer_.constData() + head_) <= kMaxCobsPayload) {
    return;
  }
  // Drops half of the excess from the front. Example: 100 bytes over the limit moves head_ by 50,
  // so the buffer can stay above the limit until later chunks trim it again.
  head_ += (held - kReceiveBufferLimit) / 2;
}

bool FrameExtractor::nextCobs(QByteArray& payload) {
  while (true) {
    const qsizetype held = bufferedSize();
    if (held <= 0) return false;
    const char* base = buffer_.constData() + head_;
    const void* zero = std::memchr(base, 0, size_t(held));
    if (!zero) return false;
    const qsizetype len = static_cast<const char*>(zero) - base;
    const QByteArrayView encoded(base, len);
    // The frame and its delimiter are consumed before any check, so a bad frame is dropped and the
    // search goes on with the next one.
    head_ += len + 1;
    // Consecutive zeros yield empty frames, which are skipped.
    if (len == 0) continue;
    if (!cobsDecodeInto(encoded, scratch_)) continue;
    const auto hdr = Hdr::parseAndValidate(scratch_);
    if (!hdr) continue;
    // Copies only the payload after the header, because scratch_ is overwritten by the next
    // decode.
    payload = scratch_.mid(qsizetype(kHeaderSize), hdr->payloadLength);
    return true;
  }
}

bool FrameExtractor::nextRaw(QByteArray& payload) {
  const qsizetype held = bufferedSize();
  if (held < 4) return false;
  const char* base = buffer_.constData() + head_;
  const std::uint64_t length = le32(base);
  // Summed in 64 bits so that a declared length near 2^32 cannot overflow. The frame waits until
  // all of its bytes have arrived.
  if (std::uint64_t(held) < length + 4) return false;
  payload = QByteArray(base + 4, qsizetype(length));
  head_ += qsizetype(length) + 4;
  return true;
}

void FrameExtractor::feed(QByteArrayView chunk, const Handler& onPayload) {
  // While a handler runs, the outer call's loop is still walking the buffer, so a nested call only
  // appends and leaves compaction to the outer call.
  if (!busy_) compact();
  buffer_.append(chunk.data(), chunk.size());
  if (busy_) return;  // a handler fed a chunk: the running loop below picks it up

  busy_ = true;
  // Clears the busy flag and compacts even when a handler throws.
  struct Release {
    FrameExtractor* self;
    ~Release() {
      self->busy_ = false;
      self->compact();
    }
  } release{this};

  QByteArray payload;
  auto extractAll = [&] {
    while (useCobs_ ? nextCobs(payload) : nextRaw(payload)) onPayload(std::move(payload));
  };
  extractAll();
  // One trim per chunk. Trimming a length-framed remainder moves its start, from where a new
  // length is read: that frame may already be complete.
  const qsizetype before = bufferedSize();
  trimRemainder();
  if (!useCobs_ && bufferedSize() != before) extractAll();
}

}  // namespace oskro::frames
