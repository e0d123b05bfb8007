#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QStackedLayout;

namespace oskro {

class ElidedLabel;

// A device's name that turns into a text box on a double click. Enter or leaving the
// box submits: a trimmed, non-empty text other than the current name goes to
// onSubmit; anything else puts the name back.
class EditableDeviceName : public QWidget {
  Q_OBJECT
 public:
  EditableDeviceName(QString name, std::function<void(const QString&)> onSubmit, QWidget* parent = nullptr);

  // A new name from the caller; the box takes it unless it is being edited.
  void setName(const QString& name);
  const QString& name() const { return name_; }
  bool isEditing() const { return editing_; }
  void startEditing();
  void finishEditing();
  QLineEdit* lineEdit() const { return edit_; }
  ElidedLabel* label() const { return label_; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString name_;
  std::function<void(const QString&)> onSubmit_;
  bool editing_ = false;
  QStackedLayout* stack_;
  ElidedLabel* label_;
  QLineEdit* edit_;
};

}  // namespace oskro
