/*
 * Runs a confirmation dialog as a coroutine. It waits for the dialog to end and reads the answer
 * only while the dialog still exists, then checks that the calling widget does too.
 */
#include "features/expert_mode/presentation/expert_dialogs.h"

#include <QPointer>

#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/dialog_end.h"

namespace oskro {

QCoro::Task<bool> confirmExpertAction(QWidget* context, QString title, QString message, QString confirmText,
                                      QString cancelText) {
  if (!context) co_return false;
  QPointer<QWidget> guard(context);
  QPointer<ConfirmationDialog> dialog = new ConfirmationDialog(title, message, confirmText, cancelText, context->window());
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  const bool yes = dialog && dialog->answer();
  if (dialog) dialog->deleteLater();
  // A confirmed answer still counts as no when the context widget was destroyed during the wait.
  co_return yes && guard;
}

}  // namespace oskro
