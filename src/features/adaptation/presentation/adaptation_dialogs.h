#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "features/adaptation/domain/adaptation_context.h"
#include "features/adaptation/domain/adaptation_precondition.h"

class QLabel;
class QTimer;

namespace oskro {

class ProgressRing;
class AdaptationOptionButton;

// A dialog that guards a running procedure or a wait: Escape and the window's close leave it
// open; only its own buttons end it.
class GuardedContentDialog : public ContentDialog {
  Q_OBJECT
 public:
  using ContentDialog::ContentDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}
};

// Waits, polling fresh live values every 500 ms, until the engine and brake reach the state a
// procedure needs. Escape does not close it; "Cancel" gives false.
class AdaptationPreconditionDialog : public GuardedContentDialog {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kPollPeriod{500};

  AdaptationPreconditionDialog(AdaptationPrecondition precondition, std::optional<DeviceLiveDataResponseModel> reading,
                               AdaptationContext context, QWidget* parent = nullptr);
  bool result() const { return met_; }
  bool refreshInFlight() const { return inFlight_; }

 private:
  QCoro::Task<> refresh();
  void showReading();

  AdaptationPrecondition precondition_;
  std::optional<DeviceLiveDataResponseModel> reading_;
  AdaptationContext context_;
  std::optional<QString> status_;
  bool inFlight_ = false;
  bool met_ = false;
  QTimer* timer_;
  QWidget* rpmRow_;
  QWidget* brakeRow_;
  QLabel* statusText_;
};

// True when the live values already meet the condition, else after the waiting dialog saw
// them meet it; false when the user gave up or `view` is gone.
QCoro::Task<bool> ensureAdaptationPrecondition(QWidget* view, AdaptationPrecondition precondition,
                                               AdaptationContext context);

// The setup dialog "Adaptation": output and static adaptation starts, touchpoint reset and
// factory reset of the dynamic adaptation.
class AdaptationSetupDialog : public ContentDialog {
  Q_OBJECT
 public:
  AdaptationSetupDialog(AdaptationContext context, DynamicAdaptationLearningState learning,
                        std::optional<QString> message, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  bool success() const { return success_; }
  std::optional<QString> statusMessage() const { return message_; }
  DynamicAdaptationLearningState learningState() const { return learning_; }

 private:
  QCoro::Task<> runAdaptation(AdaptationOptionButton* button, AdaptationType type, AdaptationPrecondition precondition,
                              QString atStart, QString atEnd, QString notStarted);
  QCoro::Task<> resetTouchpoint();
  QCoro::Task<> factoryReset();
  void setBusy(const QString& message);
  void rebuild();

  AdaptationContext context_;
  bool busy_ = false;
  bool success_ = false;
  std::optional<QString> message_;
  DynamicAdaptationLearningState learning_;
  std::vector<AdaptationOptionButton*> buttons_;
  AdaptationOptionButton* touchpoint_;
  AdaptationOptionButton* factory_;
  ProgressRing* ring_;
  QWidget* successRow_;
  QLabel* messageText_;
};

// Reads the learning state, then shows the setup dialog; completes once it is shown, with its
// handle (await untilDialogEnded for its end).
QCoro::Task<QPointer<AdaptationSetupDialog>> showAdaptationSetupDialog(QWidget* view, AdaptationContext context);

// "Adaptation in progress" with "Cancel Adaptation"; Escape does not close it. A confirmed
// cancel resets the unit, calls `cancelled` and closes this dialog. Returns its handle (the
// status bar closes it when the unit is idle again).
QPointer<ContentDialog> showAdaptationProgressDialog(QWidget* view, AdaptationContext context,
                                                     std::function<void()> cancelled, const QString& statusLabel);

// "Cancel Adaptation": true for "Yes, Cancel", false for "No", none when closed otherwise
// (Escape).
QCoro::Task<std::optional<bool>> showAdaptationCancelConfirmDialog(QWidget* view);

}  // namespace oskro
