/*
 * Builds the value types behind the live capture table. FrameRowMap and IdOrder are copy-on-write
 * containers whose copies share chunks of row pointers and a key-to-position hash, so each frame
 * makes a new map by copying one chunk rather than the whole table. A line of copies that only
 * append shares one index (and, for IdOrder, one id vector). Each copy limits itself by its own
 * size, and a copy that is no longer the tip of its line rebuilds private storage before
 * appending. applyFrame merges one frame into its row, records the key's first sighting in the
 * order and trims both lists; CandumpStreaming::copyWith assembles the next state from optional
 * changes.
 */
#include "features/can_dump/domain/candump_state.h"

namespace oskro {

// --- FrameRowMap -----------------------------------------------------------------------------

const FrameRow* FrameRowMap::find(FrameKey key) const {
  // A map with no index has never had a row inserted.
  if (!index_) return nullptr;
  auto it = index_->constFind(key);
  // The index may be shared with longer copies of the same line, so an entry counts only when it
  // points inside this copy and the row there carries the same key.
  if (it == index_->cend() || *it >= size_) return nullptr;
  const FrameRow& row = at(*it);
  return row.key() == key ? &row : nullptr;
}

std::vector<FrameKey> FrameRowMap::keys() const {
  std::vector<FrameKey> out;
  out.reserve(size_);
  // Keys come out in position order, oldest insertion first.
  forEach([&](const FrameRow& r) { out.push_back(r.key()); });
  return out;
}

std::shared_ptr<FrameRowMap::Index> FrameRowMap::ownIndex() const {
  // The line's index is ours to extend only while it covers exactly our rows.
  if (index_ && std::size_t(index_->size()) == size_) return index_;
  // Otherwise another copy has already appended past our end, or there is no index, so a private
  // one is rebuilt from our rows with room for the key the caller is about to add.
  auto fresh = std::make_shared<Index>();
  fresh->reserve(qsizetype(size_ + 1));
  for (std::size_t i = 0; i < size_; ++i) fresh->insert(at(i).key(), std::uint32_t(i));
  return fresh;
}

FrameRowMap FrameRowMap::with(FrameRowPtr row) const {
  FrameRowMap next;
  const FrameKey key = row->key();
  // Known key: only the chunk holding its position is copied and its slot replaced, while the
  // other chunks and the index stay shared and the size is unchanged; position 70 means chunk 2,
  // slot 6.
  if (find(key)) {
    const std::size_t position = index_->value(key);
    next.chunks_ = chunks_;
    auto chunk = std::make_shared<Chunk>(*chunks_[position / kChunk]);
    (*chunk)[position % kChunk] = std::move(row);
    next.chunks_[position / kChunk] = std::move(chunk);
    next.size_ = size_;
    next.index_ = index_;
    return next;
  }
  // New key: get an index this copy may extend, then place the row at position size_.
  next.index_ = ownIndex();
  next.chunks_ = chunks_;
  const std::size_t position = size_;
  // A position that is a multiple of kChunk opens a fresh chunk (size 64 writes chunk 2, slot 0);
  // otherwise the partly filled last chunk is copied (size 65 writes chunk 2, slot 1), so older
  // copies keep their own chunk.
  std::shared_ptr<Chunk> chunk = position % kChunk == 0 ? std::make_shared<Chunk>()
                                                        : std::make_shared<Chunk>(*chunks_[position / kChunk]);
  (*chunk)[position % kChunk] = std::move(row);
  if (position % kChunk == 0) next.chunks_.push_back(std::move(chunk));
  else next.chunks_[position / kChunk] = std::move(chunk);
  next.size_ = size_ + 1;
  // This may write into an index shared with older, shorter copies; their find ignores the entry
  // because it lies at or beyond their size.
  next.index_->insert(key, std::uint32_t(position));
  return next;
}

FrameRowMap FrameRowMap::newest(std::size_t count) const {
  // Asking for at least every row returns this map unchanged.
  if (count >= size_) return *this;
  FrameRowMap next;
  // Positions shift, so the kept rows get fresh chunks and a fresh index, while the rows
  // themselves stay shared by pointer; keeping 1000 of 2001 rows moves positions 1001..2000 to
  // 0..999.
  next.index_ = std::make_shared<Index>();
  for (std::size_t i = size_ - count; i < size_; ++i) {
    const std::size_t position = next.size_;
    if (position % kChunk == 0) next.chunks_.push_back(std::make_shared<Chunk>());
    auto* chunk = const_cast<Chunk*>(next.chunks_.back().get());  // still private to `next`
    (*chunk)[position % kChunk] = rowPtr(i);
    next.index_->insert(rowPtr(i)->key(), std::uint32_t(position));
    ++next.size_;
  }
  return next;
}

bool operator==(const FrameRowMap& a, const FrameRowMap& b) {
  if (a.size_ != b.size_) return false;
  for (std::size_t i = 0; i < a.size_; ++i) {
    // Identical row pointers are equal without comparing contents; otherwise rows compare field by
    // field.
    if (a.rowPtr(i) == b.rowPtr(i)) continue;
    if (!(a.at(i) == b.at(i))) return false;
  }
  return true;
}

// --- IdOrder ---------------------------------------------------------------------------------

bool IdOrder::contains(FrameKey id) const {
  if (!index_) return false;
  auto it = index_->constFind(id);
  // Same check as FrameRowMap::find: the shared index may hold ids appended by longer copies.
  return it != index_->cend() && *it < size_ && (*ids_)[*it] == id;
}

std::vector<FrameKey> IdOrder::toVector() const {
  if (!ids_) return {};
  // Only the first size_ entries belong to this copy; the shared vector may be longer.
  return std::vector<FrameKey>(ids_->begin(), ids_->begin() + std::ptrdiff_t(size_));
}

IdOrder IdOrder::appended(FrameKey id) const {
  IdOrder next;
  if (ids_ && ids_->size() == size_) {
    // The tip of its line: extend the shared storage; older copies keep their own length.
    next.ids_ = ids_;
    next.index_ = index_;
  } else {
    // The storage was already extended by another copy, so our prefix is copied and its index
    // rebuilt before appending.
    next.ids_ = std::make_shared<std::vector<FrameKey>>(toVector());
    next.index_ = std::make_shared<QHash<FrameKey, std::uint32_t>>();
    for (std::size_t i = 0; i < size_; ++i) next.index_->insert((*next.ids_)[i], std::uint32_t(i));
  }
  next.ids_->push_back(id);
  next.index_->insert(id, std::uint32_t(size_));
  next.size_ = size_ + 1;
  return next;
}

IdOrder IdOrder::newest(std::size_t count) const {
  if (count >= size_) return *this;
  IdOrder next;
  // Keeps the last count ids in a new vector, renumbered from 0 in a fresh index.
  next.ids_ = std::make_shared<std::vector<FrameKey>>(ids_->begin() + std::ptrdiff_t(size_ - count),
                                                      ids_->begin() + std::ptrdiff_t(size_));
  next.index_ = std::make_shared<QHash<FrameKey, std::uint32_t>>();
  for (std::size_t i = 0; i < count; ++i) next.index_->insert((*next.ids_)[i], std::uint32_t(i));
  next.size_ = count;
  return next;
}

// --- states ----------------------------------------------------------------------------------

CandumpStreaming CandumpStreaming::copyWith(Changes c) const {
  CandumpStreaming next;
  next.latestByMsgId = c.latestByMsgId ? std::move(*c.latestByMsgId) : latestByMsgId;
  next.order = c.order ? std::move(*c.order) : order;
  // The base is always hex, the only DisplayBase value.
  next.base = DisplayBase::hex;
  // paused and recording, like the row map and order, keep their current values when the changes
  // leave them unset.
  next.paused = c.paused.value_or(paused);
  next.recording = c.recording.value_or(recording);
  next.lastError = std::move(c.lastError);
  return next;
}

QString CandumpStreaming::toString() const {
  // Reports how many rows and ordered ids there are, not their contents.
  return QStringLiteral("CandumpStreaming(rows: %1, order: %2, base: hex, paused: %3, recording: %4, lastError: %5)")
      .arg(latestByMsgId.size())
      .arg(order.size())
      .arg(paused ? "true" : "false")
      .arg(recording ? "true" : "false")
      .arg(lastError ? *lastError : QStringLiteral("null"));
}

QString toString(const CandumpState& state) {
  // Dispatches to whichever state alternative is held.
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

FrameTableUpdate applyFrame(const FrameRowMap& rows, const IdOrder& order, int canId, std::uint32_t msgId,
                            bool isExtended, int dlc, double t, const CanPayload& data) {
  // The bus goes in the high 32 bits and the identifier in the low: bus 1, identifier 0x100 gives
  // (1 << 32) | 0x100.
  const FrameKey key = frameKey(canId, msgId);
  std::shared_ptr<FrameRow> row;
  if (const FrameRow* old = rows.find(key)) {
    std::vector<ByteCell> cells = old->cells;
    for (int i = 0; i < dlc && i < data.size(); ++i) {
      const int byte = data[i];
      if (std::size_t(i) < cells.size()) {
        if (cells[std::size_t(i)].value != byte) cells[std::size_t(i)] = ByteCell{byte, t};
      } else {
        cells.push_back(ByteCell{byte, t});
      }
    }
    // copyWith keeps the identifier, bus and extended flag of the first frame seen.
    row = std::make_shared<FrameRow>(old->copyWith(std::move(cells), dlc, t));
  } else {
    row = std::make_shared<FrameRow>();
    row->msgId = msgId;
    row->canId = canId;
    row->isExtended = isExtended;
    row->dlc = dlc;
    row->timestamp = t;
    row->cells.reserve(std::size_t(data.size()));
    // A new row takes one cell per payload byte, all stamped with the frame time, whatever the
    // dlc.
    for (std::uint8_t byte : data) row->cells.push_back(ByteCell{int(byte), t});
  }
  FrameTableUpdate out{rows.with(std::move(row)), order};
  // The order grows only on a key's first sighting; a repeated key keeps its place.
  if (!out.order.contains(key)) out.order = out.order.appended(key);
  // The two lists are trimmed independently: passing 1000 ids cuts the order to its newest 500,
  // passing 2000 rows cuts the map to its newest 1000.
  if (out.order.size() > 1000) out.order = out.order.newest(500);
  if (out.rows.size() > 2000) out.rows = out.rows.newest(1000);
  return out;
}

}  // namespace oskro
