#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>

#include "features/adaptation/domain/adaptation_context.h"
#include "features/adaptation/domain/transmission_adaptation_controller.h"

namespace oskro {

// The one entry point of the status bar into the adaptation dialogs: what a tap on the
// adaptation status opens for the unit's current status.
// - `idle`: the setup dialog "Adaptation";
// - `outputWaiting`, `outputAdaptation`: the progress dialog, with `statusLabel` (the status'
//   display name); a confirmed cancel resets the unit and calls `onClose`;
// - `controllerWaiting`, `controllerAdaptation`: the gear-by-gear view with `controller` (kept
//   by the caller for its lifetime) and `gearCount` forward gears; "Done", "Hide" and a
//   confirmed "Cancel" call `onClose`.
// Any other status opens nothing. Completes once the dialog is shown, with its handle (none
// when nothing opened); the caller closes the progress dialog through it when the unit is
// idle again.
QCoro::Task<QPointer<QDialog>> openAdaptationDialogFor(QWidget* view, AdaptationContext context, AdaptationStatus status,
                                                       TransmissionAdaptationController* controller, int gearCount,
                                                       QString statusLabel, std::function<void()> onClose);

}  // namespace oskro
