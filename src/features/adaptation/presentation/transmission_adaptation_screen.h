#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "features/adaptation/domain/adaptation_context.h"
#include "features/adaptation/domain/transmission_adaptation_controller.h"

class QLabel;
class QTimer;

namespace oskro {

class GearProgressBar;
class GearTile;
class ProgressRing;

// The gear-by-gear view of a controller (static) adaptation: one tile per gear, a segmented
// progress bar and a status line, driven by the unit's adaptation status (polled every
// 500 ms and on every live packet) and by the live "Adaptation Gear" value. When the unit is
// idle as the view opens, it starts a controller adaptation after the touchpoint
// precondition. Its state is mirrored into the controller, which outlives the view.
class TransmissionAdaptationScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kPollPeriod{500};
  static constexpr std::chrono::milliseconds kSpinTurn{900};
  // How often the opening looks again whether an earlier question has been answered.
  static constexpr std::chrono::milliseconds kQueryWait{50};

  TransmissionAdaptationScreen(TransmissionAdaptationController* controller, AdaptationContext context, int gearCount,
                               QWidget* parent = nullptr);
  ~TransmissionAdaptationScreen() override;

  const GearAdaptationState& state() const { return state_; }
  bool polling() const;
  bool spinning() const;
  // Stops the poll and the spin, mirrors the state into the controller and detaches from it.
  void closeView();

 private:
  QCoro::Task<> open();
  QCoro::Task<> startAdaptation();
  QCoro::Task<> sync();
  void startPolling();
  void stopPolling();
  void setSpinning(bool on);
  void startRequiredCapture();
  void onLiveState(const DeviceLiveDataState& state);
  // The one-question-at-a-time guard, kept by the controller (or by the view without one).
  bool beginQuery();
  void endQuery(QPointer<TransmissionAdaptationController> controller);
  void mirror();
  void publishFlags();
  void rebuild();
  bool shown() const { return !closed_; }

  QPointer<TransmissionAdaptationController> controller_;
  AdaptationContext context_;
  GearAdaptationState state_;
  TransmissionAdaptationApi api_;
  std::optional<DeviceLiveDataResponseModel> lastReading_;
  bool syncInFlight_ = false;
  bool closed_ = false;
  int angle_ = 0;
  QTimer* poll_ = nullptr;
  QTimer* spin_;
  ProgressRing* busy_;
  QLabel* message_;
  GearProgressBar* bar_;
  std::vector<GearTile*> tiles_;
};

// Shows the view in a modal dialog ("Done"; or "Hide" and "Cancel") and returns its handle.
// "Done" and "Hide" close it and call `onClose`; a confirmed "Cancel" resets the unit, then
// closes it and calls `onClose`; Escape closes it without calling `onClose`.
QPointer<ContentDialog> showTransmissionAdaptationDialog(QWidget* view, AdaptationContext context,
                                                         TransmissionAdaptationController* controller, int gearCount,
                                                         std::function<void()> onClose);

}  // namespace oskro
