#pragma once

#include <QDialog>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace oskro {

// A modal dialog in the application's look: a title, a body and a footer of buttons.
class ContentDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ContentDialog(const QString& title, QWidget* parent = nullptr);

  QString title() const;
  QVBoxLayout* body() const { return body_; }
  // A footer button; accent buttons are filled with the accent colour. Buttons share the
  // footer's width equally. The text is shown as given ("&" is no mnemonic); button() finds
  // the button by that same text.
  QPushButton* addButton(const QString& text, bool accent, std::function<void()> onPressed);
  QPushButton* button(const QString& text) const;
  // Largest size the dialog takes.
  void setMaximumContentSize(int width, int height);

  // Sized within the dialog's limits, with wrapped texts measured at that width.
  QSize sizeHint() const override;

 private:
  QLabel* title_;
  QVBoxLayout* body_;
  QHBoxLayout* footer_;
};

}  // namespace oskro
