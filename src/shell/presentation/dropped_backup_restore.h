#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "components/dialogs/content_dialog.h"
#include "shell/domain/home_rules.h"
#include "shell/presentation/global_file_drop.h"
#include "shell/presentation/shell_context.h"

class QLabel;
class QProgressBar;

namespace oskro {

class DeviceBackupRestoreCubit;
class MyHomePage;
class SegmentRow;

// "Restoring backup": phase, counter, bar, message and the six segments, drawn from the restore
// holder's states. It cannot be dismissed while the restore runs; its owner closes it.
class DroppedRestoreDialog : public ContentDialog {
  Q_OBJECT
 public:
  DroppedRestoreDialog(DeviceBackupRestoreCubit& holder, SegmentSet segments, QWidget* parent = nullptr);

  // Closes it (the restore has ended).
  void finish();

  QLabel* phaseTitle() const { return phase_; }
  QLabel* counter() const { return counter_; }
  QLabel* message() const { return message_; }
  QProgressBar* bar() const { return bar_; }
  const QList<SegmentRow*>& rows() const { return rows_; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showState(const DeviceBackupRestoreState& state);

  SegmentSet segments_;
  bool finished_ = false;
  QLabel* phase_;
  QLabel* counter_;
  QProgressBar* bar_;
  QLabel* message_;
  QList<SegmentRow*> rows_;
};

// A dropped ".gcub": restored into the connected unit after a confirmation, or, with no unit,
// its configuration loaded and its segments kept for the expert tools.
QCoro::Task<> restoreDroppedBackup(QPointer<MyHomePage> home, ShellContext* context, DroppedAppFile file);

// The wait between opening the restore dialog and starting the restore.
inline constexpr std::chrono::milliseconds kRestoreStartDelay{80};

}  // namespace oskro
