// The simulated unit's calibration runs: start, status, the phases of a run and the gear the
// unit reports while it adapts gear by gear.

#include <QTimer>

#include "core/base/timing.h"
#include "support/simulated_unit.h"

namespace oskro::test {

namespace {
constexpr int kIdle = 1;
constexpr int kOutputWaiting = 3;
constexpr int kOutputAdaptation = 4;
constexpr int kControllerWaiting = 5;
constexpr int kControllerAdaptation = 6;
}  // namespace

// Sets the lengths of the waiting and adaptation phases. A length of zero or less arms no timer,
// so the status stays in that phase until stopCalibrationRun or another start.
void SimulatedUnit::setCalibrationPhases(std::chrono::milliseconds waiting, std::chrono::milliseconds running) {
  calibrationWaiting_ = waiting;
  calibrationRunning_ = running;
}

// Sets the gears written to logger channel `channel` during controller adaptation, one every
// `gearStep`; an empty list writes nothing.
void SimulatedUnit::setAdaptationGears(std::uint32_t channel, std::vector<int> gears,
                                       std::chrono::milliseconds gearStep) {
  gearChannel_ = channel;
  gears_ = std::move(gears);
  gearStep_ = gearStep;
}

bool SimulatedUnit::calibrationRunning() const {
  // Statuses 3 to 6 count as a run in progress, so the order of the constants above matters.
  return calibrationStatus_ >= kOutputWaiting && calibrationStatus_ <= kControllerAdaptation;
}

std::optional<cmd::Response> SimulatedUnit::answerCalibration(const cmd::Command& command) {
  cmd::Response r;
  if (command.req_case() == cmd::Command::kCalibrationStart) {
    ++calibrationStarts_;
    // With start answers switched off, the start is counted but no phase begins and nothing is
    // answered.
    if (!calibrationStartAnswered_) return std::nullopt;
    // A started run waits for its preconditions first.
    const auto mode = command.calibrationstart().calibrationmode();
    // Modes other than these two leave the status unchanged but are still answered.
    if (mode == cmd::OutputsOnly) enterCalibrationPhase(kOutputWaiting);
    if (mode == cmd::ControlersOnly) enterCalibrationPhase(kControllerWaiting);
    r.mutable_calibrationstart();
    return r;
  }
  // Any other command routed here is handled as a status request.
  ++statusRequests_;
  if (droppedStatusRequests_ > 0) {
    --droppedStatusRequests_;
    return std::nullopt;
  }
  // Written raw, so that numbers the enumeration does not list reach the application as sent.
  auto* answer = r.mutable_calibrationstatus();
  // The status goes out as a varint in field 1.
  answer->GetReflection()->MutableUnknownFields(answer)->AddVarint(1, static_cast<uint64_t>(calibrationStatus_));
  return r;
}

void SimulatedUnit::enterCalibrationPhase(int status) {
  calibrationStatus_ = status;
  // A single-shot timer is created once; each timeout chains to the next phase through
  // endCalibrationPhase.
  if (!calibrationTimer_) {
    calibrationTimer_ = std::make_unique<QTimer>();
    calibrationTimer_->setSingleShot(true);
    QObject::connect(calibrationTimer_.get(), &QTimer::timeout, this, [this] { endCalibrationPhase(); });
  }
  // Both timers are stopped first, so a re-entered phase starts its full length again and an
  // earlier gear sequence stops writing.
  calibrationTimer_->stop();
  if (gearTimer_) gearTimer_->stop();
  const bool waiting = status == kOutputWaiting || status == kControllerWaiting;
  const auto length = waiting ? calibrationWaiting_ : calibrationRunning_;
  // The first gear is written at once and the rest one per step. For gears {1, 2, 3} with a 100 ms
  // step: 1 at entry, 2 after 100 ms, 3 after 200 ms, and the timer stops on the following tick.
  if (status == kControllerAdaptation && !gears_.empty()) {
    if (!gearTimer_) {
      gearTimer_ = std::make_unique<QTimer>();
      QObject::connect(gearTimer_.get(), &QTimer::timeout, this, [this] {
        if (nextGear_ >= gears_.size()) {
          gearTimer_->stop();
          return;
        }
        loggerValues_[gearChannel_] = gears_[nextGear_++];
      });
    }
    nextGear_ = 0;
    loggerValues_[gearChannel_] = gears_[nextGear_++];
    gearTimer_->start(timing::scaled(gearStep_));
  }
  // Any other status arms no phase timer.
  if (status == kOutputAdaptation || status == kControllerAdaptation || waiting) {
    if (length.count() > 0) calibrationTimer_->start(timing::scaled(length));
  }
}

void SimulatedUnit::endCalibrationPhase() {
  switch (calibrationStatus_) {
    case kOutputWaiting: enterCalibrationPhase(kOutputAdaptation); return;
    case kControllerWaiting: enterCalibrationPhase(kControllerAdaptation); return;
    case kOutputAdaptation:
    case kControllerAdaptation:
      stopCalibrationRun();
      // stopCalibrationRun first sets idle because the status is still in the run range; the end
      // status then replaces it.
      calibrationStatus_ = calibrationEndStatus_;
      return;
    default: return;
  }
}

void SimulatedUnit::stopCalibrationRun() {
  if (calibrationTimer_) calibrationTimer_->stop();
  if (gearTimer_) gearTimer_->stop();
  // Outside a run the status is left alone, so an end status set after a finished run survives.
  if (calibrationRunning()) calibrationStatus_ = kIdle;
}

}  // namespace oskro::test
