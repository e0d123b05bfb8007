/*
 * Builds a yes/no dialog on ContentDialog with a wrapped message and two footer buttons whose
 * handlers set answer_ before closing; ask() runs it modally on the stack and reads answer_.
 */
#include "components/dialogs/confirmation_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace oskro {

ConfirmationDialog::ConfirmationDialog(const QString& title, const QString& message, const QString& confirmText,
                                       const QString& cancelText, QWidget* parent)
    : ContentDialog(title, parent) {
  setObjectName("confirmationDialog");
  setMaximumContentSize(368, 756);
  auto* text = new QLabel(message);
  text->setObjectName("confirmationMessage");
  text->setWordWrap(true);
  body()->addWidget(text);
  confirm_ = addButton(confirmText, true, [this] {
    answer_ = true;
    accept();
  });
  cancel_ = addButton(cancelText, false, [this] {
    answer_ = false;
    reject();
  });
}

bool ConfirmationDialog::ask(QWidget* parent, const QString& title, const QString& message, const QString& confirmText,
                             const QString& cancelText) {
  ConfirmationDialog dialog(title, message, confirmText, cancelText, parent);
  // exec() blocks in a local event loop until the dialog closes; answer_ stays false unless the
  // confirm button was pressed.
  dialog.exec();
  return dialog.answer();
}

}  // namespace oskro
