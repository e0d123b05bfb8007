#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

namespace oskro {

// One frame received from the diagnostic cable: target and source address from the header, and
// the data (one whole UDS message, service byte first).
struct ParsedFrame {
  int target = 0;
  int source = 0;
  QByteArray data;

  bool operator==(const ParsedFrame&) const = default;
};

namespace isotp {

// Our own address on the cable; every frame we send carries it as the source.
inline constexpr std::uint8_t kTesterAddress = 0xF1;
// The most data one frame carries: the long form's length is one byte.
inline constexpr int kMaxData = 255;
// Data up to this length goes in the short form (length in the format byte).
inline constexpr int kMaxShortData = 63;

// The sum of the bytes, modulo 256.
std::uint8_t checksumSum(QByteArrayView bytes);

// The whole frame for the data: the header with physical addressing (short form up to 63 bytes,
// long form above with the length in byte 3), the data and the additive checksum. Data over 255
// bytes does not fit the length byte; callers refuse it before framing.
QByteArray buildUartFrame(int target, QByteArrayView data);

// Cuts received bytes into frames. Only the low six bits of the format byte are read; there is
// no search for a frame start: after a corrupted format byte the length it names is dropped and
// reading goes on behind it. Between chunks the buffer holds at most the beginning of one frame
// (under 260 bytes).
class FrameParser {
 public:
  using FrameSink = std::function<void(const ParsedFrame&)>;
  using ErrorSink = std::function<void(const QString&)>;

  // Appends the chunk and hands over every whole frame in it, in order. A frame whose checksum
  // does not match is dropped and reported as "Sum is not correct (sum=<s>, chk=<c>)".
  void feed(QByteArrayView chunk, const FrameSink& onFrame, const ErrorSink& onError);
  void clear() { buffer_.clear(); }
  qsizetype buffered() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
};

}  // namespace isotp
}  // namespace oskro
