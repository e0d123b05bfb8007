#pragma once

#include "components/dialogs/content_dialog.h"

namespace oskro {

// A yes/no question. The filled confirming button answers true, the plain cancelling
// button false; closing the dialog any other way also counts as false.
class ConfirmationDialog : public ContentDialog {
  Q_OBJECT
 public:
  ConfirmationDialog(const QString& title, const QString& message, const QString& confirmText,
                     const QString& cancelText, QWidget* parent = nullptr);

  bool answer() const { return answer_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Shows the dialog modally and gives its answer.
  static bool ask(QWidget* parent, const QString& title, const QString& message, const QString& confirmText,
                  const QString& cancelText);

 private:
  QPushButton* confirm_;
  QPushButton* cancel_;
  bool answer_ = false;
};

}  // namespace oskro
