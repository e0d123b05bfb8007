/*
 * Handles a backup file dropped onto the home page. It decodes the file; with a serial unit
 * connected it asks for confirmation, then restores the non-empty segments behind a progress
 * dialog that cannot be closed until it ends. With no unit it imports the backup's configuration
 * segment into the configuration holder and the offline segment cache. Results are shown as info
 * bars on MyHomePage, and the page and holders are re-checked through QPointer after each wait.
 */
#include "shell/presentation/dropped_backup_restore.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/device_backup_restore/data/backup_file.h"
#include "features/device_backup_restore/domain/device_backup_restore_cubit.h"
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/presentation/my_home_page.h"

namespace oskro {

namespace {

// A missing segment gives an empty array, which the callers treat as absent.
QByteArray segmentBytes(const SegmentMap& segments, SegmentType segment) {
  const QByteArray* bytes = segments.find(segment);
  return bytes ? *bytes : QByteArray();
}

// Labels are joined with ", " in the order of the set.
QString labelsOf(const SegmentSet& segments) {
  QStringList labels;
  for (SegmentType s : segments) labels << segmentLabel(s);
  return labels.join(QStringLiteral(", "));
}

}  // namespace

DroppedRestoreDialog::DroppedRestoreDialog(DeviceBackupRestoreCubit& holder, SegmentSet segments, QWidget* parent)
    : ContentDialog(QStringLiteral("Restoring backup"), parent), segments_(std::move(segments)) {
  setObjectName("droppedRestoreDialog");
  setMaximumContentSize(620, 700);
  setMinimumWidth(520);
  auto* head = new QHBoxLayout;
  phase_ = new QLabel(this);
  phase_->setObjectName("restorePhase");
  QFont bold = phase_->font();
  bold.setBold(true);
  phase_->setFont(bold);
  counter_ = new QLabel(this);
  counter_->setObjectName("restoreCounter");
  head->addWidget(phase_, 1);
  head->addWidget(counter_);
  body()->addLayout(head);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("restoreBar");
  bar_->setTextVisible(false);
  bar_->setRange(0, 100);
  bar_->setFixedHeight(6);
  body()->addWidget(bar_);
  message_ = new QLabel(this);
  message_->setObjectName("restoreMessage");
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  body()->addWidget(message_);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // One row per segment type in allSegmentTypes order; showState relies on rows_[i] matching
  // allSegmentTypes()[i].
  for (SegmentType segment : allSegmentTypes()) {
    auto* row = new SegmentRow(segment, list);
    column->addWidget(row);
    rows_ << row;
  }
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setWidget(list);
  scroller->setMaximumHeight(520);
  scroller->setMinimumHeight(6 * 42);
  body()->addWidget(scroller);
  // No buttons: the footer goes.
  if (auto* footer = findChild<QWidget*>(QStringLiteral("contentDialogFooter"))) footer->hide();
  // The call right after the connect shows the holder's current state before any change arrives.
  connect(&holder, &DeviceBackupRestoreCubit::stateChanged, this, &DroppedRestoreDialog::showState);
  showState(holder.state());
}

void DroppedRestoreDialog::showState(const DeviceBackupRestoreState& state) {
  const DroppedRestoreProgress progress = droppedRestoreProgress(state, segments_);
  // When the progress carries no positive total, the number of segments being restored is used.
  // Example: done 3 of total 4 sets the bar to 75 and the counter to "3/4".
  const int total = progress.total > 0 ? progress.total : static_cast<int>(segments_.size());
  phase_->setText(droppedRestorePhaseTitle(progress.phase));
  counter_->setText(QStringLiteral("%1/%2").arg(progress.done).arg(total));
  bar_->setValue(total == 0 ? 0 : progress.done * 100 / total);
  message_->setText(progress.message && !progress.message->isEmpty() ? *progress.message : QStringLiteral("Restoring..."));
  const auto& order = allSegmentTypes();
  for (int i = 0; i < rows_.size(); ++i) {
    const SegmentType segment = order[static_cast<std::size_t>(i)];
    const bool selected = std::find(segments_.begin(), segments_.end(), segment) != segments_.end();
    // Segments outside the restore stay pending and unselected whatever the progress says.
    rows_[i]->set(selected ? droppedRestoreRowStatus(progress, segment) : SegmentStatus::pending, selected);
  }
}

void DroppedRestoreDialog::finish() {
  // Set before accept so that the overridden reject and closeEvent let the dialog close.
  finished_ = true;
  accept();
}

void DroppedRestoreDialog::reject() {
  if (finished_) ContentDialog::reject();  // Escape does nothing while the restore runs
}

void DroppedRestoreDialog::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    event->ignore();
    return;
  }
  ContentDialog::closeEvent(event);
}

namespace {

// Restores the decoded backup into the connected unit after a confirmation; unitSerial is compared
// against the backup's serial by restoreNotes.
QCoro::Task<> restoreIntoUnit(QPointer<MyHomePage> home, DecodedBackup backup, QString unitSerial) {
  // Empty segments are neither erased nor written.
  SegmentSet toRestore;
  // Example: a backup whose config segment has bytes and whose other segments are empty restores
  // only config.
  for (const auto& [segment, bytes] : backup.segments)
    if (!bytes.isEmpty()) toRestore.push_back(segment);
  if (toRestore.empty()) {
    home->showInfoBar(DeviceBackupRestoreCubit::kNothingToRestore, InfoBarSeverity::warning);
    co_return;
  }
  QStringList notes;
  try {
    // A BackupFileError here is shown as an error before anything is asked or erased.
    notes = restoreNotes(backup.segments, toRestore, backup.serialNumber, unitSerial);
  } catch (const BackupFileError& e) {
    home->showInfoBar(e.text(), InfoBarSeverity::error);
    co_return;
  }
  // Calls are made before they are awaited: no temporaries live across a suspension.
  QCoro::Task<std::optional<bool>> asking = showConfirmRestoreDialog(
      QPointer<QWidget>(home.data()), backup.fileName, notes,
      QStringLiteral("This will erase and overwrite device segments using ") + backup.fileName + QLatin1Char('.'));
  const std::optional<bool> confirmed = co_await std::move(asking);
  // Only an explicit yes continues; a dismissed dialog (nullopt) or a no both stop here.
  if (confirmed != true || !home) co_return;

  // A holder of its own for this one restore, closed once the restore has ended.
  auto holder = std::make_unique<DeviceBackupRestoreCubit>();
  QPointer<DroppedRestoreDialog> dialog = new DroppedRestoreDialog(*holder, toRestore, home->window());
  dialog->open();
  // The restore begins only after kRestoreStartDelay once the dialog is open.
  co_await timing::sleep(kRestoreStartDelay);
  RestoreOutcome outcome;
  std::optional<QString> failure;
  // An exception becomes the failure text and outcome keeps its default value.
  try {
    QCoro::Task<RestoreOutcome> restoring = holder->restoreDevice(backup.segments, toRestore);
    outcome = co_await std::move(restoring);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (dialog) {
    // finish comes before deleteLater so the dialog accepts the close.
    dialog->finish();
    dialog->deleteLater();
  }
  holder->close();
  if (!home) co_return;
  // Priority: an exception, then a refusal, then a warning, then success. A warning with segments
  // left erased gets their labels appended and is raised to an error.
  if (failure) {
    home->showInfoBar(*failure, InfoBarSeverity::error);
  } else if (outcome.refused) {
    home->showInfoBar(*outcome.refused, InfoBarSeverity::error);
  } else if (outcome.warning) {
    QString text = *outcome.warning;
    if (!outcome.leftErased.empty())
      text += QStringLiteral(" Left erased on the device: ") + labelsOf(outcome.leftErased) + QLatin1Char('.');
    home->showInfoBar(text, outcome.leftErased.empty() ? InfoBarSeverity::warning : InfoBarSeverity::error);
  } else {
    home->showInfoBar(QStringLiteral("Restore completed successfully"), InfoBarSeverity::success);
  }
}

// Without a connected unit only the configuration segment is used; with no holder available it
// returns without a message.
QCoro::Task<> importWithoutUnit(QPointer<MyHomePage> home, ShellContext* context, DecodedBackup backup) {
  const QByteArray config = segmentBytes(backup.segments, SegmentType::config);
  if (config.isEmpty()) {
    home->showInfoBar(QStringLiteral("Backup does not contain a configuration segment."), InfoBarSeverity::warning);
    co_return;
  }
  ConfigurationCubit* cubit = context->holders ? context->holders->configurationCubit() : nullptr;
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  // The page is marked and the offline cache filled before parsing starts.
  home->setOfflineBackupLoaded(true);
  OfflineSegmentCache::replace(backup.segments);
  std::optional<QString> deviceName;
  if (!backup.serialNumber.isEmpty()) deviceName = backup.serialNumber;
  // The transmission configuration segment is passed as well, or an empty array when the backup
  // has none.
  QCoro::Task<> parsing = holder->parseConfig(config, deviceName, backup.fileName, false,
                                              segmentBytes(backup.segments, SegmentType::transmissionConfig));
  co_await std::move(parsing);
  if (!home || !holder) co_return;
  // Success is announced only if the holder holds a configuration after parsing.
  if (ConfigurationStateX::config(holder->state()))
    home->showInfoBar(QStringLiteral("Backup configuration imported"), InfoBarSeverity::success);
}

}  // namespace

// Entry point for a dropped file: a decode failure is shown as an error; otherwise a connected
// serial unit decides between restoring and importing.
QCoro::Task<> restoreDroppedBackup(QPointer<MyHomePage> home, ShellContext* context, DroppedAppFile file) {
  if (!home) co_return;
  DecodedBackup backup;
  try {
    backup = decodeBackupBytes(file.name, file.bytes);
  } catch (const BackupFileError& e) {
    home->showInfoBar(e.text(), InfoBarSeverity::error);
    co_return;
  }
  const SerialDeviceState& state = context->holders->serialDeviceCubit().state();
  if (isConnected(state)) {
    const SerialDevicePtr unit = currentDevice(state);
    // Worked out before the wait: a conditional inside an awaited call's arguments is not safe
    // with this compiler.
    QString unitSerial;
    // With no current device the serial stays empty.
    if (unit) unitSerial = unit->serialNumber;
    QCoro::Task<> restoring = restoreIntoUnit(home, std::move(backup), std::move(unitSerial));
    co_await std::move(restoring);
  } else {
    QCoro::Task<> importing = importWithoutUnit(home, context, std::move(backup));
    co_await std::move(importing);
  }
}

}  // namespace oskro
