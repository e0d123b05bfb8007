#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "features/can_dump/data/can_frame.h"

namespace oskro {

// One byte position of a row: the byte (none beyond an imported frame's data) and the frame
// time, in seconds, at which it last took a different value.
struct ByteCell {
  std::optional<int> value;
  double changedAt = 0;
  bool operator==(const ByteCell&) const = default;
};

// A table row's key: the bus and the identifier. One identifier on two buses is two frames.
// On bus 0 the key is the identifier itself.
using FrameKey = std::uint64_t;
constexpr FrameKey frameKey(int canId, std::uint32_t msgId) {
  return (FrameKey(std::uint32_t(canId)) << 32) | msgId;
}

// The latest frame of one identifier on one bus. The extended flag is that of the first frame
// seen; length, time and cells those of the latest.
struct FrameRow {
  std::uint32_t msgId = 0;
  int canId = 0;
  bool isExtended = false;
  int dlc = 0;
  double timestamp = 0;
  std::vector<ByteCell> cells;

  FrameRow copyWith(std::vector<ByteCell> newCells, int newDlc, double newTimestamp) const {
    return FrameRow{msgId, canId, isExtended, newDlc, newTimestamp, std::move(newCells)};
  }
  FrameKey key() const { return frameKey(canId, msgId); }
  bool operator==(const FrameRow&) const = default;
};

using FrameRowPtr = std::shared_ptr<const FrameRow>;

// Key (bus and identifier) to row, in the order keys were first inserted. A value type whose copies
// share their unchanged rows: storing one row copies a few dozen pointers, not the table, so a
// new state per frame stays cheap. Copies never see each other's changes.
class FrameRowMap {
 public:
  static constexpr int kChunk = 32;

  const FrameRow* find(FrameKey key) const;
  bool contains(FrameKey key) const { return find(key) != nullptr; }
  std::size_t size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  const FrameRow& at(std::size_t position) const { return *rowPtr(position); }
  const FrameRowPtr& rowPtr(std::size_t position) const {
    return (*chunks_[position / kChunk])[position % kChunk];
  }
  std::vector<FrameKey> keys() const;

  // A copy with the row stored under its key: a known key keeps its place, a new one goes to
  // the end.
  FrameRowMap with(FrameRowPtr row) const;
  // A copy keeping the `count` most recently inserted rows.
  FrameRowMap newest(std::size_t count) const;

  template <typename F>
  void forEach(F f) const {
    for (std::size_t i = 0; i < size_; ++i) f(at(i));
  }

  friend bool operator==(const FrameRowMap& a, const FrameRowMap& b);

 private:
  using Chunk = std::array<FrameRowPtr, kChunk>;
  using Index = QHash<FrameKey, std::uint32_t>;
  std::shared_ptr<Index> ownIndex() const;

  std::vector<std::shared_ptr<const Chunk>> chunks_;
  std::size_t size_ = 0;
  // Key to position, shared along a line of copies that only append: a copy trusts an entry
  // only when it points inside the copy at a row of that key.
  std::shared_ptr<Index> index_;
};

// Row keys (bus and identifier) in the order they entered the list; a value type whose copies
// share storage.
class IdOrder {
 public:
  std::size_t size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  FrameKey at(std::size_t i) const { return (*ids_)[i]; }
  bool contains(FrameKey id) const;
  std::vector<FrameKey> toVector() const;
  IdOrder appended(FrameKey id) const;
  IdOrder newest(std::size_t count) const;
  friend bool operator==(const IdOrder& a, const IdOrder& b) { return a.toVector() == b.toVector(); }

 private:
  std::shared_ptr<std::vector<FrameKey>> ids_;
  std::shared_ptr<QHash<FrameKey, std::uint32_t>> index_;
  std::size_t size_ = 0;
};

enum class DisplayBase { hex };

struct CandumpIdle {
  bool operator==(const CandumpIdle&) const = default;
  QString toString() const { return QStringLiteral("CandumpIdle()"); }
};

struct CandumpStreaming {
  FrameRowMap latestByMsgId;
  IdOrder order;
  DisplayBase base = DisplayBase::hex;
  bool paused = false;
  bool recording = false;
  std::optional<QString> lastError;

  struct Changes {
    std::optional<FrameRowMap> latestByMsgId = std::nullopt;
    std::optional<IdOrder> order = std::nullopt;
    std::optional<bool> paused = std::nullopt;
    std::optional<bool> recording = std::nullopt;
    std::optional<QString> lastError = std::nullopt;  // always taken: a copy without it clears the error
  };
  CandumpStreaming copyWith(Changes changes) const;

  bool operator==(const CandumpStreaming&) const = default;
  QString toString() const;
};

using CandumpState = std::variant<CandumpIdle, CandumpStreaming>;
QString toString(const CandumpState& state);

// The table after one frame: the row of its bus and identifier updated (bytes that keep their
// value keep their time), its key added to the order; then the order trimmed to its newest 500 when
// above 1000 and the rows to their newest 1000 when above 2000.
struct FrameTableUpdate {
  FrameRowMap rows;
  IdOrder order;
};
FrameTableUpdate applyFrame(const FrameRowMap& rows, const IdOrder& order, int canId, std::uint32_t msgId,
                            bool isExtended, int dlc, double timestamp, const CanPayload& data);

}  // namespace oskro
