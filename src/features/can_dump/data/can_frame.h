#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

namespace oskro {

// The data bytes of one CAN frame. Up to eight bytes (every classic frame) live inside the
// value itself, so a dump of millions of frames makes no heap block per payload; longer
// payloads (CAN FD, or whatever an imported line holds) share one implicitly shared block.
class CanPayload {
 public:
  static constexpr qsizetype kInline = 8;

  CanPayload() = default;
  explicit CanPayload(QByteArrayView bytes) { assign(bytes); }

  void assign(QByteArrayView bytes) {
    size_ = bytes.size();
    if (size_ <= kInline) {
      large_ = QByteArray();
      for (qsizetype i = 0; i < size_; ++i) small_[std::size_t(i)] = std::uint8_t(bytes[i]);
    } else {
      large_ = bytes.toByteArray();
    }
  }

  qsizetype size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  const std::uint8_t* data() const {
    return size_ <= kInline ? small_.data() : reinterpret_cast<const std::uint8_t*>(large_.constData());
  }
  std::uint8_t operator[](qsizetype i) const { return data()[i]; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size_; }
  QByteArrayView view() const { return QByteArrayView(reinterpret_cast<const char*>(data()), size_); }
  QByteArray toByteArray() const { return view().toByteArray(); }

  friend bool operator==(const CanPayload& a, const CanPayload& b) { return a.view() == b.view(); }

 private:
  qsizetype size_ = 0;
  std::array<std::uint8_t, kInline> small_{};
  QByteArray large_;
};

// One captured or imported CAN frame. `dlc` is always the number of data bytes (up to 64 for
// CAN FD, not the 4-bit code); `timestamp` is in seconds.
struct CanFrame {
  // The flags sit together so that a frame takes 64 bytes (a dump holds millions).
  int canId = 0;               // bus number
  std::uint32_t msgId = 0;     // identifier
  bool isExtended = false;     // 29-bit identifier
  bool isBrs = false;
  bool isFd = false;
  int dlc = 0;
  double timestamp = 0;
  CanPayload data;

  static CanFrame make(int canId, std::uint32_t msgId, bool isExtended, double timestamp, QByteArrayView data,
                       bool isBrs = false, bool isFd = false) {
    CanFrame f;
    f.canId = canId;
    f.msgId = msgId;
    f.isExtended = isExtended;
    f.timestamp = timestamp;
    f.data.assign(data);
    f.dlc = int(f.data.size());
    f.isBrs = isBrs;
    f.isFd = isFd;
    return f;
  }

  bool operator==(const CanFrame&) const = default;
  QString toString() const;
};

}  // namespace oskro
