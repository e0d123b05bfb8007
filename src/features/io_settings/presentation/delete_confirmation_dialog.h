#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/io_settings/domain/device_tree_rules.h"

class QScrollArea;

namespace oskro {

// "Delete <title>?" with the warning that the data cannot be recovered and, when
// controller parameters point to what is deleted, the "Assigned in controller" notice
// with one line per parameter. "Delete" answers true, "Cancel" false.
class DeleteConfirmationDialog : public ContentDialog {
  Q_OBJECT
 public:
  DeleteConfirmationDialog(const QString& title, std::vector<ControllerAssignment> assignments,
                           QWidget* parent = nullptr);

  std::optional<bool> answer() const { return answer_; }
  QWidget* notice() const { return notice_; }       // null without assignments
  QScrollArea* list() const { return list_; }       // null without assignments
  QStringList lines() const;

 private:
  std::vector<ControllerAssignment> assignments_;
  std::optional<bool> answer_;
  QWidget* notice_ = nullptr;
  QScrollArea* list_ = nullptr;
};

// Shows the dialog over the context's window; true, false, or none when it was closed
// another way (or the context is gone).
QCoro::Task<std::optional<bool>> showDeleteConfirmationDialog(QPointer<QWidget> context, QString title,
                                                              std::vector<ControllerAssignment> assignments = {});

}  // namespace oskro
