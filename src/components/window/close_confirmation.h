#pragma once

#include <QPointer>
#include <functional>

#include "components/dialogs/content_dialog.h"

class QPushButton;

namespace oskro {

// The question asked before the window closes: "Confirm close" with "Yes" (filled, first)
// and "No". It is shown without blocking; `answered` gets true for "Yes" and false for "No"
// or Escape, once.
class CloseConfirmationDialog : public ContentDialog {
  Q_OBJECT
 public:
  explicit CloseConfirmationDialog(QWidget* parent);
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }

  // Opens the question window-modally and returns its handle; the dialog deletes itself
  // once closed.
  static QPointer<CloseConfirmationDialog> ask(QWidget* parent, std::function<void(bool)> answered);

 private:
  QPushButton* yes_;
  QPushButton* no_;
};

}  // namespace oskro
