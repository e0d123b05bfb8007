#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace oskro {

// A warning notice inside a page or dialog: a tinted, outlined box with a warning icon,
// a bold title and its text (below, the caller may add more).
class WarningNotice : public QWidget {
  Q_OBJECT
 public:
  WarningNotice(const QString& title, const QString& text, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  // Where callers put what follows the text.
  QVBoxLayout* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QLabel* text_;
  QVBoxLayout* content_;
};

}  // namespace oskro
