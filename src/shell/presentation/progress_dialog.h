#pragma once

#include "components/dialogs/content_dialog.h"

class QLabel;

namespace oskro {

// The main window's modal progress dialog, at most 260 pixels wide: a progress ring, a
// 12-pixel gap and a text that may change while it is open (or, for the restarting dialog, a
// title line above the text). It guards running work, so Escape does not close it; its owner
// closes it through its handle.
class ProgressDialog : public ContentDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 260;

  explicit ProgressDialog(const QString& message, QWidget* parent = nullptr, const QString& heading = {});
  QString message() const;
  void setMessage(const QString& message);
  QString heading() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* heading_;
  QLabel* text_;
};

}  // namespace oskro
