/*
 * Builds the non-blocking close question on ContentDialog: a word-wrapped label in the body, a
 * "Yes" button that accepts and a "No" button that rejects. ask() opens the dialog window-modally
 * and turns QDialog::finished into a bool for the callback. The dialog deletes itself afterwards.
 */
#include "components/window/close_confirmation.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace oskro {

CloseConfirmationDialog::CloseConfirmationDialog(QWidget* parent)
    : ContentDialog(QStringLiteral("Confirm close"), parent) {
  setWindowTitle(QStringLiteral("Confirm close"));
  auto* text = new QLabel(QStringLiteral("Are you sure you want to close this window?"), this);
  text->setWordWrap(true);
  body()->addWidget(text);
  yes_ = addButton(QStringLiteral("Yes"), true, [this] { accept(); });
  no_ = addButton(QStringLiteral("No"), false, [this] { reject(); });
  setMinimumWidth(360);
}

QPointer<CloseConfirmationDialog> CloseConfirmationDialog::ask(QWidget* parent, std::function<void(bool)> answered) {
  auto* dialog = new CloseConfirmationDialog(parent);
  // Once the dialog is deleted after closing, the QPointer returned to the caller becomes null.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QDialog::finished, dialog,
          [answered = std::move(answered)](int result) { if (answered) answered(result == QDialog::Accepted); });
  dialog->open();
  return dialog;
}

}  // namespace oskro
