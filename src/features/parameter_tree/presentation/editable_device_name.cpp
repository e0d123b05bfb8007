/*
 * Renames a device in place by switching one stacked layout between an elided label and a line
 * edit. A double click starts editing and focuses the box one event later. Enter, or the box
 * losing focus, runs finishEditing, which either submits the trimmed text or puts the stored name
 * back.
 */
#include "features/parameter_tree/presentation/editable_device_name.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

#include "components/controls/elided_label.h"

namespace oskro {

EditableDeviceName::EditableDeviceName(QString name, std::function<void(const QString&)> onSubmit, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), onSubmit_(std::move(onSubmit)) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 6, 0, 6);
  label_ = new ElidedLabel(name_, 1, this);
  label_->setToolTip(QStringLiteral("Double click to rename"));
  edit_ = new QLineEdit(name_, this);
  stack_->addWidget(label_);
  stack_->addWidget(edit_);
  // The filter catches the box losing focus, so clicking elsewhere submits the same way Enter
  // does.
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::returnPressed, this, &EditableDeviceName::finishEditing);
}

void EditableDeviceName::setName(const QString& name) {
  name_ = name;
  label_->setText(name);
  if (!editing_) edit_->setText(name);
}

void EditableDeviceName::startEditing() {
  if (editing_) return;
  editing_ = true;
  stack_->setCurrentWidget(edit_);
  // Focus once the box is laid out and shown.
  QTimer::singleShot(0, this, [self = QPointer<EditableDeviceName>(this)] {
    if (!self || !self->editing_ || !self->isVisible()) return;
    self->edit_->setFocus(Qt::OtherFocusReason);
    self->edit_->selectAll();
  });
}

void EditableDeviceName::finishEditing() {
  if (!editing_) return;
  // editing_ is cleared before the label is shown, so the focus-out caused by hiding the box finds
  // editing_ false and does not finish a second time.
  editing_ = false;
  const QString text = edit_->text().trimmed();
  stack_->setCurrentWidget(label_);
  if (!text.isEmpty() && text != name_) {
    if (onSubmit_) onSubmit_(text);  // may rebuild the row that holds this view
    // Returns right after the callback and touches no member, since the view may be gone. The box
    // keeps the typed text until setName brings the new name.
    return;
  }
  edit_->setText(name_);
}

void EditableDeviceName::mouseDoubleClickEvent(QMouseEvent*) { startEditing(); }

bool EditableDeviceName::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusOut && editing_) finishEditing();
  return QWidget::eventFilter(watched, event);
}

}  // namespace oskro
