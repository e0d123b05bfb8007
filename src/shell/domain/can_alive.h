#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <unordered_map>

namespace oskro {

// When each CAN identifier was last seen on each bus, in microseconds of a monotonic clock.
// The status bar records every captured frame and asks, once a second, whether a preset's
// identifier is alive on its bus.
class CanAliveTable {
 public:
  static constexpr qint64 kAliveForUs = 1'000'000;

  void record(std::uint32_t identifier, int bus, qint64 nowUs) { lastSeen_[key(identifier, bus)] = nowUs; }
  // Seen on that bus at most one second before `nowUs`.
  bool isAlive(std::uint32_t identifier, int bus, qint64 nowUs) const {
    const auto it = lastSeen_.find(key(identifier, bus));
    return it != lastSeen_.end() && nowUs - it->second <= kAliveForUs;
  }
  void clear() { lastSeen_.clear(); }
  std::size_t size() const { return lastSeen_.size(); }

 private:
  static std::uint64_t key(std::uint32_t identifier, int bus) {
    return (std::uint64_t(identifier) << 32) | std::uint32_t(bus);
  }
  std::unordered_map<std::uint64_t, qint64> lastSeen_;
};

}  // namespace oskro
