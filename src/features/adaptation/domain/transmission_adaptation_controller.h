#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "link/device_repository.h"

namespace oskro {

// The state of one gear tile.
enum class GearAdaptStatus { waiting, running, done, failed };

QString labelOf(GearAdaptStatus status);  // "Waiting", "Running", "Done", "Failed"

// One gear tile: "R" for reverse or the gear number in decimal.
struct GearAdaptItem {
  QString label;
  GearAdaptStatus status = GearAdaptStatus::waiting;
  std::optional<QString> message;

  // The same label with the given status; the given message, or the old one when none.
  GearAdaptItem copyWith(GearAdaptStatus newStatus, std::optional<QString> newMessage = std::nullopt) const {
    return {label, newStatus, newMessage ? newMessage : message};
  }
  bool operator==(const GearAdaptItem&) const = default;
};

// What the gear-by-gear view shows; kept by TransmissionAdaptationController between two
// openings of the view.
struct GearAdaptationState {
  static constexpr auto kReady = "Ready to start adaptation";

  bool running = false;
  bool finished = false;
  double progress = 0;
  QString message = QString::fromLatin1(kReady);
  std::vector<GearAdaptItem> gears;
  std::vector<int> order;
  int doneCount = 0;
  std::optional<int> lastLiveGear;
  bool controllerAdaptationSeen = false;

  bool operator==(const GearAdaptationState&) const = default;
};

// The rules of the gear view, without widgets.
namespace gear_adaptation {

// "R", then "1" to `gearCount`, each waiting without message.
std::vector<GearAdaptItem> makeInitialGears(int gearCount);
// With a leading "R": 0, the odd tiles, then the even ones; without: the even tiles, then the
// odd ones. Every tile index once.
std::vector<int> buildOddThenEvenOrder(const std::vector<GearAdaptItem>& gears);
// The tile of a gear number: "R" for -1, else the tile whose label's digits read as the
// number; none when no tile matches.
std::optional<int> indexForAdaptationGear(const std::vector<GearAdaptItem>& gears, int gear);
// "R", "1st", "2nd", "3rd", "4th", ... (11th, 21th); other labels unchanged.
QString gearTitle(const QString& label);
// The progress as the percentage text: rounded, halves away from zero, then "%".
QString percentText(double progress);

// A new run: the order built, no gear done, every tile waiting, running.
void beginRun(GearAdaptationState& state, std::optional<int> liveGear);
// The gear the unit reports adapting now.
void applyLiveGear(GearAdaptationState& state, std::optional<int> gear);
// The unit's adaptation status, as the view's sync takes it.
void applyStatus(GearAdaptationState& state, AdaptationStatus status);

}  // namespace gear_adaptation

// The handle an open gear view attaches to the controller: the view's live running and
// finished flags, for the dialog's buttons.
class TransmissionAdaptationApi {
 public:
  bool running = false;
  bool finished = false;
};

// Keeps the gear view's state while its dialog is hidden, so that a later opening shows the
// same progress, and tells the dialog's buttons whether the run has finished. Made once by the
// status bar and handed to every opening.
class TransmissionAdaptationController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const GearAdaptationState& state() const { return state_; }
  TransmissionAdaptationApi* attached() const { return api_; }
  // Finished as the buttons see it: the attached view's flag, else the kept one.
  bool isFinished() const { return api_ ? api_->finished : state_.finished; }
  bool isRunning() const { return api_ ? api_->running : state_.running; }

  void attach(TransmissionAdaptationApi* api);
  // Forgets the handle only when it is the attached one; notifies in any case.
  void detach(TransmissionAdaptationApi* api);
  void updateFromState(const GearAdaptationState& state);
  void notify() { emit changed(); }

  // One question to the unit about its adaptation at a time, across every opening of the
  // view: a view hidden while its question is on the way still holds it until the answer.
  bool tryBeginUnitQuery() {
    if (unitQuery_) return false;
    unitQuery_ = true;
    return true;
  }
  void endUnitQuery() { unitQuery_ = false; }
  bool unitQueryInFlight() const { return unitQuery_; }

 signals:
  void changed();

 private:
  TransmissionAdaptationApi* api_ = nullptr;
  GearAdaptationState state_;
  bool unitQuery_ = false;
};

}  // namespace oskro
