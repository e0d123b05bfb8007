/*
 * Opens the dialog that fits the unit's current adaptation status and returns the shown dialog as
 * a plain QDialog handle. The setup path awaits its own show task. The progress and gear-view
 * paths are built right away and wrapped at once.
 */
#include "features/adaptation/presentation/adaptation_entry.h"

#include "features/adaptation/presentation/adaptation_dialogs.h"
#include "features/adaptation/presentation/transmission_adaptation_screen.h"

namespace oskro {

QCoro::Task<QPointer<QDialog>> openAdaptationDialogFor(QWidget* view, AdaptationContext context, AdaptationStatus status,
                                                       TransmissionAdaptationController* controller, int gearCount,
                                                       QString statusLabel, std::function<void()> onClose) {
  switch (status) {
    case AdaptationStatus::idle: {
      auto showing = showAdaptationSetupDialog(view, std::move(context));
      // Only the setup path awaits. If the dialog is gone when the await resumes, the QPointer is
      // null and the returned handle is empty.
      QPointer<AdaptationSetupDialog> dialog = co_await std::move(showing);
      co_return QPointer<QDialog>(dialog.data());
    }
    case AdaptationStatus::outputWaiting:
    case AdaptationStatus::outputAdaptation:
      co_return QPointer<QDialog>(showAdaptationProgressDialog(view, std::move(context), std::move(onClose), statusLabel).data());
    case AdaptationStatus::controllerWaiting:
    case AdaptationStatus::controllerAdaptation:
      co_return QPointer<QDialog>(
          showTransmissionAdaptationDialog(view, std::move(context), controller, gearCount, std::move(onClose)).data());
    default: co_return QPointer<QDialog>();
  }
}

}  // namespace oskro
