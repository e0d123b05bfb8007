#include "components/dialogs/dialog_end.h"

#include <QCoro/QCoroSignal>
#include <QDialog>

namespace oskro {

DialogEndWatch::DialogEndWatch(QDialog* dialog) {
  const auto end = [this] {
    if (told_) return;
    told_ = true;
    emit ended();
  };
  connect(dialog, &QDialog::finished, this, end);
  connect(dialog, &QObject::destroyed, this, end);
}

QCoro::Task<> untilDialogEnded(QDialog* dialog) {
  if (!dialog) co_return;
  auto* watch = new DialogEndWatch(dialog);
  co_await qCoro(watch, &DialogEndWatch::ended);
  // Still inside the signal that woke us: let the event loop dispose of it.
  watch->deleteLater();
}

}  // namespace oskro
