#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class QDialog;

namespace oskro {

// Tells once when a dialog has finished or gone away, whichever comes first.
class DialogEndWatch : public QObject {
  Q_OBJECT
 public:
  explicit DialogEndWatch(QDialog* dialog);

 signals:
  void ended();

 private:
  bool told_ = false;
};

// Completes when the dialog has finished or been destroyed; at once for none. Takes a
// plain pointer, so an awaiting expression creates no temporary that needs destroying.
QCoro::Task<> untilDialogEnded(QDialog* dialog);

}  // namespace oskro
