/*
 * Asks for confirmation before a deletion and, when controllers use the item, lists each
 * assignment under a warning notice. showDeleteConfirmationDialog opens the dialog over the
 * context's window and awaits its end. It then returns the answer that the Delete or Cancel button
 * stored, or nothing when the context or the dialog is gone.
 */
#include "features/io_settings/presentation/delete_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/io_settings/presentation/warning_notice.h"

namespace oskro {

namespace {
constexpr int kMaxWidth = 550;
constexpr int kMaxListHeight = 180;
const QColor kWarning(0xD8, 0x3B, 0x01);

}  // namespace

DeleteConfirmationDialog::DeleteConfirmationDialog(const QString& title, std::vector<ControllerAssignment> assignments,
                                                   QWidget* parent)
    : ContentDialog(QStringLiteral("Delete ") + title + QStringLiteral("?"), parent),
      assignments_(std::move(assignments)) {
  auto* text = new QLabel(
      QStringLiteral("If you delete this data, you won't be able to recover it. Do you want to delete it?"), this);
  text->setWordWrap(true);
  text->setObjectName(QStringLiteral("deleteText"));
  body()->addWidget(text);
  // Without assignments the dialog shows only the text and the buttons.
  if (!assignments_.empty()) {
    notice_ = new WarningNotice(QStringLiteral("Assigned in controller"),
                                assignmentWarning(static_cast<int>(assignments_.size())), this);
    body()->addSpacing(8);
    body()->addWidget(notice_);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    for (const ControllerAssignment& a : assignments_) {
      auto* line = new QWidget(content);
      auto* row = new QHBoxLayout(line);
      row->setContentsMargins(4, 0, 0, 0);
      row->setSpacing(6);
      auto* icon = new QLabel(line);
      icon->setPixmap(iconPixmap(Icon::warning, kWarning, 14, devicePixelRatioF()));
      row->addWidget(icon, 0, Qt::AlignTop);
      auto* label = new ElidedLabel(a.line(), 1, line);
      label->setObjectName(QStringLiteral("assignmentLine"));
      row->addWidget(label, 1, Qt::AlignTop);
      column->addWidget(line);
    }
    list_ = new QScrollArea(this);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidget(content);
    list_->setMaximumHeight(kMaxListHeight);
    // The list grows with its content up to 180 px and scrolls beyond that. Content 120 px high
    // gets a minimum of 120, so it shows whole; content 400 px high gets 180 and scrolls.
    list_->setMinimumHeight(std::min(content->sizeHint().height(), kMaxListHeight));
    body()->addWidget(list_);
  }
  addButton(QStringLiteral("Delete"), true, [this] {
    answer_ = true;
    accept();
  });
  addButton(QStringLiteral("Cancel"), false, [this] {
    answer_ = false;
    reject();
  });
  setMaximumContentSize(kMaxWidth, 720);
}

QStringList DeleteConfirmationDialog::lines() const {
  QStringList result;
  for (const ControllerAssignment& a : assignments_) result << a.line();
  return result;
}

QCoro::Task<std::optional<bool>> showDeleteConfirmationDialog(QPointer<QWidget> context, QString title,
                                                              std::vector<ControllerAssignment> assignments) {
  // A context already gone gives no answer and opens no dialog.
  if (!context) co_return std::nullopt;
  QPointer<DeleteConfirmationDialog> dialog =
      new DeleteConfirmationDialog(title, std::move(assignments), context->window());
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  // The answer is read before deleteLater. A dialog destroyed during the wait gives no answer.
  std::optional<bool> answer = dialog ? dialog->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return answer;
}

}  // namespace oskro
