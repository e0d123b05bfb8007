#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace oskro {

// Opens a ConfirmationDialog over the context's window without blocking the event loop; true
// only when its confirm button was pressed (false too when the context went meanwhile).
QCoro::Task<bool> confirmExpertAction(QWidget* context, QString title, QString message, QString confirmText,
                                      QString cancelText);

}  // namespace oskro
