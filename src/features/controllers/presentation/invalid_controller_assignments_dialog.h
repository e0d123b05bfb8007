#pragma once

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "features/controllers/domain/controller_assignment_validator.h"

class QLabel;
class QScrollArea;

namespace oskro {

class ConfigDeserialize;
class Router;

// One finding of the list: a warning sign and the finding's line, cut with an ellipsis
// when it does not fit and underlined while the pointer is over it.
class InvalidAssignmentRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit InvalidAssignmentRow(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The line as drawn at the current width.
  QString visibleText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect textRect() const;
};

// Lists the controller parameters that point to deleted inputs and outputs and asks
// whether to go on anyway. Ends confirmed through the confirm button only; choosing a
// finding ends it unconfirmed with that finding chosen.
class InvalidControllerAssignmentsDialog : public ContentDialog {
  Q_OBJECT
 public:
  static constexpr int kShownFindings = 12;

  InvalidControllerAssignmentsDialog(QList<InvalidControllerAssignment> findings, const QString& confirmText,
                                     QWidget* parent = nullptr);

  bool confirmed() const { return confirmed_; }
  const std::optional<InvalidControllerAssignment>& chosen() const { return chosen_; }

  QLabel* message() const { return message_; }
  const QList<InvalidAssignmentRow*>& rows() const { return rows_; }
  // The "+M more" line; null when every finding has its row.
  QLabel* moreLine() const { return more_; }
  QScrollArea* list() const { return list_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

  // "<N> controller input/output parameter is assigned to deleted I/O." ("parameters
  // are" for any N but 1).
  static QString messageText(int count);

 private:
  QList<InvalidControllerAssignment> findings_;
  bool confirmed_ = false;
  std::optional<InvalidControllerAssignment> chosen_;
  QLabel* message_;
  QScrollArea* list_;
  QList<InvalidAssignmentRow*> rows_;
  QLabel* more_ = nullptr;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

// Checks the configuration's controllers for parameters assigned to deleted inputs
// and outputs. True at once when there are none; otherwise asks, and true only when
// the user pressed the button labelled `confirmText`. A chosen finding gives false and
// then sends `router` (when there is one) to that parameter. False when `context` is
// gone before the dialog could open.
QCoro::Task<bool> showInvalidControllerAssignmentsDialog(QPointer<QWidget> context,
                                                         std::shared_ptr<const ConfigDeserialize> configuration,
                                                         QString confirmText, QPointer<Router> router);

}  // namespace oskro
