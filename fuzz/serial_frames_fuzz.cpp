// Bytes from the serial port cut into arbitrary chunks and fed to the frame extractor of both
// framings: no crash, the buffer stays bounded, and every payload handed on is one that the
// sender side can frame and the extractor gives back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/serial_frames.h"

using namespace oskro::frames;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The payload framed alone and extracted again comes back unchanged.
void checkRoundTrip(const QByteArray& payload, bool useCobs) {
  const auto frame = buildFrame(payload, useCobs);
  check(frame.has_value());
  FrameExtractor x(useCobs);
  int count = 0;
  x.feed(*frame, [&](QByteArray p) {
    ++count;
    check(p == payload);
  });
  check(count == 1 && x.bufferedSize() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool useCobs = (data[0] & 1) != 0;
  ++data;
  --size;

  // Chunking: each chunk is led by one byte giving its size (0 stands for a large chunk).
  FrameExtractor extractor(useCobs);
  std::vector<QByteArray> payloads;
  qsizetype largestChunk = 0;
  size_t pos = 0;
  while (pos < size) {
    size_t want = data[pos++];
    if (want == 0) want = 70000;
    const size_t n = want < size - pos ? want : size - pos;
    const QByteArrayView chunk(reinterpret_cast<const char*>(data + pos), qsizetype(n));
    pos += n;
    largestChunk = std::max(largestChunk, chunk.size());
    extractor.feed(chunk, [&](QByteArray p) { payloads.push_back(std::move(p)); });
    check(extractor.bufferedSize() <= kMaxCobsEncodedFrame + 4 + largestChunk);
  }
  for (const QByteArray& p : payloads) {
    if (useCobs) check(p.size() <= qsizetype(kMaxCobsPayload));
    checkRoundTrip(p, useCobs);
  }

  // COBS itself round-trips any input and never emits a zero.
  const QByteArrayView raw(reinterpret_cast<const char*>(data), qsizetype(size));
  const QByteArray encoded = cobsEncode(raw);
  check(!encoded.contains('\0'));
  const auto decoded = cobsDecode(encoded);
  check(decoded.has_value() && *decoded == raw);
  (void)cobsDecode(raw);
  return 0;
}
