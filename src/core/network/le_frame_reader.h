#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace oskro {

// Frames of the firmware server link, in both directions: the payload length as
// 4 bytes, unsigned, little-endian, then the payload.
QByteArray encodeLeFrame(QByteArrayView payload);

// Reassembles frames from the bytes of a stream, whatever the chunking: a frame may
// come in any number of chunks, and one chunk may hold several frames and the start
// of the next. There is no checksum and no resynchronisation.
class LeFrameReader {
 public:
  // The length field is outside input: a length beyond this is taken for a broken
  // stream instead of being buffered.
  static constexpr quint32 kMaxPayloadLength = 64u * 1024u * 1024u;

  struct Result {
    std::vector<QByteArray> payloads;       // every payload the chunk completed, in order
    std::optional<quint32> oversizedLength;  // set when a length beyond the limit arrived
  };

  // Appends a chunk and takes out every complete payload. Once an oversized length
  // has arrived the reader is failed and ignores further bytes until reset.
  Result feed(QByteArrayView chunk);

  void reset();
  bool failed() const { return failed_; }
  qsizetype bufferedBytes() const { return buffer_.size() - offset_; }

 private:
  enum class State { Length, Payload };
  State state_ = State::Length;
  quint32 expectedLength_ = 0;
  QByteArray buffer_;
  qsizetype offset_ = 0;  // start of the bytes not yet consumed
  bool failed_ = false;
};

}  // namespace oskro
