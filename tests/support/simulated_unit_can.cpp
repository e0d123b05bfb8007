// The CAN capture and bus commands of SimulatedUnit.
#include <QTimer>

#include "core/base/timing.h"
#include "support/simulated_unit.h"

namespace oskro::test {

// perTick is clamped to at least 1. A timer that is already running is restarted, so the new
// period applies at once.
void SimulatedUnit::setCandumpRate(std::chrono::milliseconds period, int perTick) {
  candumpPeriod_ = period;
  candumpPerTick_ = std::max(1, perTick);
  if (candumpTimer_ && candumpTimer_->isActive()) timing::start(*candumpTimer_, candumpPeriod_);
}

// Frame n is fully determined by n: the kind cycles with n % 6, the bus with n % 3, and the
// timestamp is n * 10. For example, n = 7 gives kind 1 on bus 1 at 70, extended 0x18DAF110 with
// data DE AD 07 EF.
cmd::CandumpResp SimulatedUnit::candumpFrame(std::uint64_t n) {
  cmd::CandumpResp f;
  const auto kind = n % 6;
  f.set_canid(std::uint32_t(n % 3));
  f.set_timestamp(std::uint32_t(n * 10));
  const auto b = static_cast<unsigned char>(n & 0xFF);
  std::string data;
  switch (kind) {
    case 0:  // standard, 8 bytes, the first counting
      f.set_msgid(0x123);
      data = std::string{char(b), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, char(0x77)};
      break;
    case 1:  // extended, 4 bytes
      f.set_msgid(0x18DAF110);
      f.set_isextended(true);
      data = std::string{char(0xDE), char(0xAD), char(b), char(0xEF)};
      break;
    case 2:  // FD with bit-rate switch, 64 bytes
      f.set_msgid(0x7FF);
      f.set_isfd(true);
      f.set_isbrs(true);
      for (int i = 0; i < 64; ++i) data.push_back(char((i + b) & 0xFF));
      break;
    case 3:  // FD without bit-rate switch, 12 bytes, extended
      f.set_msgid(0x1ABCDE);
      f.set_isextended(true);
      f.set_isfd(true);
      for (int i = 0; i < 12; ++i) data.push_back(char(i * 17));
      break;
    case 4:  // no data
      f.set_msgid(0x5);
      break;
    // For n = 11: kind 5, msgid 0x100 + 1 = 0x101, data 0B F4.
    default:  // standard, 2 bytes, changing every frame
      f.set_msgid(0x100 + std::uint32_t((n / 6) % 4));
      data = std::string{char(b), char(~b)};
      break;
  }
  // Only the no-data kind leaves the data field unset; every other kind sets it.
  if (!data.empty() || kind != 4) f.set_data(data);
  return f;
}

void SimulatedUnit::sendCandumpFrame(const cmd::CandumpResp& frame) {
  cmd::Response r;
  *r.mutable_candump() = frame;
  QByteArray payload = QByteArray::fromStdString(r.SerializeAsString());
  // A third byte below 0x70 stays under 0x80 after adding 0x0F (at most 0x7E), so it remains a
  // one-byte length.
  if (candumpOverlong_ && payload.size() >= 3 && quint8(payload[0]) == 0x8A && quint8(payload[1]) == 0x01 &&
      quint8(payload[2]) < 0x70) {
    payload[2] = char(quint8(payload[2]) + 0x0F);  // declares 15 bytes more than it holds
  }
  sendPayload(payload);
  // The sent count is also the n of the next frame, so the sequence continues across stops and
  // restarts.
  ++candumpSent_;
}

void SimulatedUnit::onCandumpTick() {
  // While stopped or hung up the timer may keep firing, but it sends nothing.
  if (!candumpRunning_ || isHungUp()) return;
  for (int i = 0; i < candumpPerTick_; ++i) {
    cmd::CandumpResp frame = candumpFrame(candumpSent_);
    // Bus numbers are shifted by the first bus; with a first bus of 2, frames go to buses 2, 3 and
    // 4.
    frame.set_canid(frame.canid() + std::uint32_t(candumpFirstBus_));
    sendCandumpFrame(frame);
  }
}

std::optional<cmd::Response> SimulatedUnit::answerCan(const cmd::Command& command) {
  cmd::Response r;
  // Echoes the requested bus. `none` gives no answer, `ok` gives Ok, and any other setting gives
  // Fault.
  auto answerResult = [this](auto* answer, std::uint32_t canId) -> bool {
    if (canAnswer_ == CanAnswer::none) return false;
    answer->set_canid(canId);
    answer->set_result(canAnswer_ == CanAnswer::ok ? std::decay_t<decltype(*answer)>::Ok
                                                   : std::decay_t<decltype(*answer)>::Fault);
    return true;
  };
  switch (command.req_case()) {
    case cmd::Command::kCandumpStart:
      candumpRunning_ = true;
      if (!candumpTimer_) {
        candumpTimer_ = std::make_unique<QTimer>();
        connect(candumpTimer_.get(), &QTimer::timeout, this, &SimulatedUnit::onCandumpTick);
      }
      // Starting again restarts the timer even if capture is already running.
      timing::start(*candumpTimer_, candumpPeriod_);
      // Capture begins even when the start itself goes unanswered.
      if (!candumpStartAnswered_) return std::nullopt;
      r.mutable_candumpstart();
      return r;
    case cmd::Command::kCandumpStop:
      candumpRunning_ = false;
      if (candumpTimer_) candumpTimer_->stop();
      r.mutable_candumpstop();
      return r;
    case cmd::Command::kCanSetupBaudrate:
      if (!answerResult(r.mutable_cansetupbaudrate(), command.cansetupbaudrate().canid())) return std::nullopt;
      return r;
    case cmd::Command::kCanSetupTermination:
      if (!answerResult(r.mutable_cansetuptermination(), command.cansetuptermination().canid())) return std::nullopt;
      return r;
    case cmd::Command::kCanSendMessage:
      if (!answerResult(r.mutable_cansendmessage(), command.cansendmessage().canid())) return std::nullopt;
      return r;
    // Unhandled command kinds get no answer.
    default:
      return std::nullopt;
  }
}

}  // namespace oskro::test
