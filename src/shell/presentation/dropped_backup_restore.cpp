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

const QColor kGrey(0x8a, 0x8a, 0x8a);
const QColor kYellow(0xe0, 0xa8, 0x00);
const QColor kGreen(0x2e, 0xa0, 0x43);
const QColor kRed(0xd1, 0x34, 0x38);

QColor chipColor(SegmentStatus status, bool selected) {
  if (!selected) return kGrey;
  switch (status) {
    case SegmentStatus::pending: return kGrey;
    case SegmentStatus::running: return kYellow;
    case SegmentStatus::done: return kGreen;
    case SegmentStatus::error: return kRed;
  }
  return kGrey;
}

QByteArray segmentBytes(const SegmentMap& segments, SegmentType segment) {
  const QByteArray* bytes = segments.find(segment);
  return bytes ? *bytes : QByteArray();
}

QString labelsOf(const SegmentSet& segments) {
  QStringList labels;
  for (SegmentType s : segments) labels << segmentLabel(s);
  return labels.join(QStringLiteral(", "));
}

}  // namespace

DroppedRestoreSegmentRow::DroppedRestoreSegmentRow(SegmentType segment, QWidget* parent)
    : QWidget(parent), segment_(segment) {
  setObjectName("droppedRestoreRow");
  setMinimumHeight(36);
}

void DroppedRestoreSegmentRow::setStatus(SegmentStatus status, bool selected) {
  status_ = status;
  selected_ = selected;
  update();
}

QString DroppedRestoreSegmentRow::chipText() const {
  if (!selected_) return QStringLiteral("SKIPPED");
  switch (status_) {
    case SegmentStatus::pending: return QStringLiteral("PENDING");
    case SegmentStatus::running: return QStringLiteral("RUNNING");
    case SegmentStatus::done: return QStringLiteral("DONE");
    case SegmentStatus::error: return QStringLiteral("ERROR");
  }
  return {};
}

void DroppedRestoreSegmentRow::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!selected_) painter.setOpacity(0.5);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(frame, colors.card);
  painter.strokePath(frame, QPen(colors.faintStroke, 1));
  Icon icon = Icon::hourglass;
  QColor iconColor = colors.secondaryText;
  if (selected_) {
    switch (status_) {
      case SegmentStatus::pending: break;
      case SegmentStatus::running: icon = Icon::autorenew; iconColor = colors.accentBrush; break;
      case SegmentStatus::done: icon = Icon::checkCircle; iconColor = kGreen; break;
      case SegmentStatus::error: icon = Icon::error; iconColor = kRed; break;
    }
  }
  paintIcon(painter, icon, QRectF(10, (height() - 18) / 2.0, 18, 18), iconColor);
  painter.setPen(colors.text);
  painter.setFont(font());
  const QString chip = chipText();
  QFont chipFont = font();
  chipFont.setPixelSize(10);
  chipFont.setBold(true);
  const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chip) + 18;
  const QRectF chipBox(width() - chipWidth - 10, (height() - 20) / 2.0, chipWidth, 20);
  painter.drawText(QRectF(38, 0, chipBox.left() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   segmentLabel(segment_));
  const QColor tone = chipColor(status_, selected_);
  QColor tint = tone;
  tint.setAlphaF(0.18);
  QPainterPath pill;
  pill.addRoundedRect(chipBox, 10, 10);
  painter.fillPath(pill, tint);
  painter.strokePath(pill, QPen(tone, 1));
  painter.setFont(chipFont);
  painter.setPen(tone);
  painter.drawText(chipBox, Qt::AlignCenter, chip);
}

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
  for (SegmentType segment : allSegmentTypes()) {
    auto* row = new DroppedRestoreSegmentRow(segment, list);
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
  connect(&holder, &DeviceBackupRestoreCubit::stateChanged, this, &DroppedRestoreDialog::show);
  show(holder.state());
}

void DroppedRestoreDialog::show(const DeviceBackupRestoreState& state) {
  const DroppedRestoreProgress progress = droppedRestoreProgress(state, segments_);
  const int total = progress.total > 0 ? progress.total : static_cast<int>(segments_.size());
  phase_->setText(droppedRestorePhaseTitle(progress.phase));
  counter_->setText(QStringLiteral("%1/%2").arg(progress.done).arg(total));
  bar_->setValue(total == 0 ? 0 : progress.done * 100 / total);
  message_->setText(progress.message && !progress.message->isEmpty() ? *progress.message : QStringLiteral("Restoring..."));
  for (auto* row : rows_) {
    const bool selected = std::find(segments_.begin(), segments_.end(), row->segment()) != segments_.end();
    row->setStatus(selected ? droppedRestoreRowStatus(progress, row->segment()) : SegmentStatus::pending, selected);
  }
}

void DroppedRestoreDialog::finish() {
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

QCoro::Task<> restoreIntoUnit(QPointer<MyHomePage> home, DecodedBackup backup, QString unitSerial) {
  // Empty segments are neither erased nor written.
  SegmentSet toRestore;
  for (const auto& [segment, bytes] : backup.segments)
    if (!bytes.isEmpty()) toRestore.push_back(segment);
  if (toRestore.empty()) {
    home->showInfoBar(QStringLiteral("Backup holds no segment data; nothing was restored."), InfoBarSeverity::warning);
    co_return;
  }
  QStringList notes;
  try {
    notes = restoreNotes(backup.segments, toRestore, backup.serialNumber, unitSerial);
  } catch (const BackupFileError& e) {
    home->showInfoBar(e.text(), InfoBarSeverity::error);
    co_return;
  }
  const std::optional<bool> confirmed = co_await showConfirmRestoreDialog(
      QPointer<QWidget>(home.data()), backup.fileName, notes,
      QStringLiteral("This will erase and overwrite device segments using ") + backup.fileName + QLatin1Char('.'));
  if (confirmed != true || !home) co_return;

  auto holder = std::make_unique<DeviceBackupRestoreCubit>();
  QPointer<DroppedRestoreDialog> dialog = new DroppedRestoreDialog(*holder, toRestore, home->window());
  dialog->open();
  co_await timing::sleep(kRestoreStartDelay);
  RestoreOutcome outcome;
  std::optional<QString> failure;
  try {
    outcome = co_await holder->restoreDevice(backup.segments, toRestore);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (dialog) {
    dialog->finish();
    dialog->deleteLater();
  }
  holder->close();
  if (!home) co_return;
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

QCoro::Task<> importWithoutUnit(QPointer<MyHomePage> home, ShellContext* context, DecodedBackup backup) {
  const QByteArray config = segmentBytes(backup.segments, SegmentType::config);
  if (config.isEmpty()) {
    home->showInfoBar(QStringLiteral("Backup does not contain a configuration segment."), InfoBarSeverity::warning);
    co_return;
  }
  ConfigurationCubit* cubit = context->holders ? context->holders->configurationCubit() : nullptr;
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  home->setOfflineBackupLoaded(true);
  OfflineSegmentCache::replace(backup.segments);
  std::optional<QString> deviceName;
  if (!backup.serialNumber.isEmpty()) deviceName = backup.serialNumber;
  co_await holder->parseConfig(config, deviceName, backup.fileName, false,
                               segmentBytes(backup.segments, SegmentType::transmissionConfig));
  if (!home || !holder) co_return;
  if (ConfigurationStateX::config(holder->state()))
    home->showInfoBar(QStringLiteral("Backup configuration imported"), InfoBarSeverity::success);
}

}  // namespace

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
    co_await restoreIntoUnit(home, std::move(backup), unit ? unit->serialNumber : QString());
  } else {
    co_await importWithoutUnit(home, context, std::move(backup));
  }
}

}  // namespace oskro
