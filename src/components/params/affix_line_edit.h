#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace oskro {

// A one-line text box with an optional text before it (a prefix such as "kbps") and
// after it (a suffix such as "Hz"). The parameter editors' number and text boxes.
class AffixLineEdit : public QWidget {
  Q_OBJECT
 public:
  AffixLineEdit(const QString& prefix, const QString& suffix, const QString& text, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QLabel* prefixLabel() const { return prefix_; }  // null without prefix
  QLabel* suffixLabel() const { return suffix_; }  // null without suffix

 private:
  QLabel* prefix_ = nullptr;
  QLabel* suffix_ = nullptr;
  QLineEdit* edit_;
};

}  // namespace oskro
