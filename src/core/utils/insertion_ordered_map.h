#pragma once

#include <QHash>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace oskro {

// A map that iterates in the order its keys were first inserted. Assigning to a key
// that is present keeps its place; a key that is erased and inserted again goes to
// the end. Lookups are hashed; erasing is linear in the number of entries.
template <typename Key, typename Value>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<Key, Value>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  // Stores the value under the key; returns true when the key was new.
  bool insertOrAssign(const Key& key, Value value) {
    if (auto it = index_.constFind(key); it != index_.cend()) {
      entries_[*it].second = std::move(value);
      return false;
    }
    index_.insert(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
    return true;
  }

  // Removes the key and returns its value, or none when it was absent.
  std::optional<Value> take(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    const std::size_t at = *it;
    index_.erase(it);
    Value value = std::move(entries_[at].second);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return value;
  }

  bool erase(const Key& key) { return take(key).has_value(); }

  bool contains(const Key& key) const { return index_.contains(key); }

  const Value* find(const Key& key) const {
    auto it = index_.constFind(key);
    return it == index_.cend() ? nullptr : &entries_[*it].second;
  }
  Value* find(const Key& key) {
    auto it = index_.constFind(key);
    return it == index_.cend() ? nullptr : &entries_[*it].second;
  }

  std::vector<Key> keys() const {
    std::vector<Key> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }

  std::size_t size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const InsertionOrderedMap& x, const InsertionOrderedMap& y) {
    return x.entries_ == y.entries_;
  }

 private:
  std::vector<Entry> entries_;
  QHash<Key, std::size_t> index_;
};

}  // namespace oskro
