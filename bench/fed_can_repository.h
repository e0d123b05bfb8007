#pragma once

// A capture repository fed by a benchmark with the frames it makes: start, stop and set-up
// succeed at once, and feed() hands a frame to the capture holder as the unit's would arrive.

#include "features/can_dump/data/can_repository.h"

namespace oskro::bench {

class FedRepository final : public CanRepository {
 public:
  QCoro::Task<bool> startCandump() override { co_return true; }
  QCoro::Task<bool> stopCandump() override { co_return true; }
  QCoro::Task<ResponseStatus> setupBaudrate(int, int, bool, int) override { co_return ResponseStatus{}; }
  QCoro::Task<ResponseStatus> setupTermination(int, bool) override { co_return ResponseStatus{}; }
  QCoro::Task<ResponseStatus> sendMessage(int, std::uint32_t, QByteArray, bool, bool, bool) override {
    co_return ResponseStatus{};
  }
  void feed(const CanFrame& frame) { emit frameReceived(frame); }
};

}  // namespace oskro::bench
