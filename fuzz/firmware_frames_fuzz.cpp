// Bytes from the firmware server: however they are chunked, the frame reader must
// give the same payloads, never hold more than it was given, and stop at an
// oversized length.
#include "core/network/le_frame_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size; the rest is the stream.
  const qsizetype step = data[0] % 16 + 1;
  const QByteArrayView stream(reinterpret_cast<const char*>(data) + 1,
                              static_cast<qsizetype>(size - 1));

  oskro::LeFrameReader whole;
  const auto expected = whole.feed(stream);

  oskro::LeFrameReader chunked;
  std::vector<QByteArray> payloads;
  std::optional<quint32> oversized;
  for (qsizetype at = 0; at < stream.size(); at += step) {
    auto result = chunked.feed(stream.sliced(at, std::min(step, stream.size() - at)));
    for (auto& payload : result.payloads) payloads.push_back(std::move(payload));
    if (result.oversizedLength) oversized = result.oversizedLength;
    if (chunked.bufferedBytes() > stream.size()) std::abort();
  }
  if (payloads != expected.payloads || oversized != expected.oversizedLength) std::abort();
  if (whole.bufferedBytes() != chunked.bufferedBytes()) std::abort();

  // What the reader gives back, framed again, reads back the same.
  QByteArray reframed;
  for (const auto& payload : payloads) reframed += oskro::encodeLeFrame(payload);
  oskro::LeFrameReader again;
  if (again.feed(reframed).payloads != payloads) std::abort();
  return 0;
}
