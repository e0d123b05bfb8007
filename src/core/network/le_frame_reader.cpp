/*
 * Implements the little-endian length-prefixed framing: encodeLeFrame builds one frame, and
 * LeFrameReader::feed runs a two-state machine (Length, then Payload) over a growing buffer. feed
 * advances offset_ past each consumed field instead of removing bytes per frame, and compacts the
 * buffer once per call. A reader that has failed stays failed until reset restores the initial
 * state.
 */
#include "core/network/le_frame_reader.h"

#include <QtEndian>

namespace oskro {

namespace {
// Above this capacity an emptied buffer is freed rather than kept for reuse.
constexpr qsizetype kKeptCapacity = 1024 * 1024;
}  // namespace

QByteArray encodeLeFrame(QByteArrayView payload) {
  QByteArray frame(4 + payload.size(), Qt::Uninitialized);
  // A zero-length payload gives a bare 4-byte header; memcpy is skipped for it.
  qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
  if (!payload.isEmpty()) memcpy(frame.data() + 4, payload.data(), static_cast<size_t>(payload.size()));
  return frame;
}

LeFrameReader::Result LeFrameReader::feed(QByteArrayView chunk) {
  Result result;
  if (failed_) return result;
  buffer_.append(chunk.data(), chunk.size());
  for (;;) {
    const qsizetype available = buffer_.size() - offset_;
    if (state_ == State::Length) {
      if (available < 4) break;
      // Example: the bytes 05 00 00 00 give 5, so the next 5 bytes become one payload.
      expectedLength_ = qFromLittleEndian<quint32>(buffer_.constData() + offset_);
      offset_ += 4;
      if (expectedLength_ > kMaxPayloadLength) {
        result.oversizedLength = expectedLength_;
        failed_ = true;
        buffer_.clear();
        offset_ = 0;
        return result;
      }
      state_ = State::Payload;
    } else {
      if (available < static_cast<qsizetype>(expectedLength_)) break;
      result.payloads.emplace_back(buffer_.constData() + offset_,
                                   static_cast<qsizetype>(expectedLength_));
      offset_ += expectedLength_;
      expectedLength_ = 0;
      state_ = State::Length;
    }
  }
  // Drop consumed bytes; what stays is at most one partial frame.
  if (offset_ == buffer_.size()) {
    // Keep a small buffer for the next chunk, release a large one.
    if (buffer_.capacity() > kKeptCapacity) {
      buffer_.clear();
    } else {
      buffer_.resize(0);
    }
    offset_ = 0;
  } else if (offset_ > 0) {
    buffer_.remove(0, offset_);
    offset_ = 0;
  }
  return result;
}

void LeFrameReader::reset() {
  state_ = State::Length;
  expectedLength_ = 0;
  buffer_.clear();
  offset_ = 0;
  failed_ = false;
}

}  // namespace oskro
