#pragma once

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/device_backup_restore/data/backup_file.h"
#include "features/device_backup_restore/data/backup_folder.h"
#include "features/device_backup_restore/domain/device_backup_restore_cubit.h"

class QCheckBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace oskro {

class SegmentRow;

// One line of the progress card: status icon, label and chip.
class SegmentRow : public QWidget {
  Q_OBJECT
 public:
  SegmentRow(SegmentType segment, QWidget* parent = nullptr);
  void set(SegmentStatus status, bool selected);
  QString label() const;
  SegmentStatus status() const { return status_; }
  bool selected() const { return selected_; }
  // "PENDING", "RUNNING", "DONE", "ERROR", or "SKIPPED" for an unticked row.
  QString chip() const;
  QSize sizeHint() const override { return {360, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SegmentType segment_;
  SegmentStatus status_ = SegmentStatus::pending;
  bool selected_ = true;
};

// A group title of the file list, centred between two thin rules.
class BackupDateHeader : public QWidget {
  Q_OBJECT
 public:
  explicit BackupDateHeader(QString title, QWidget* parent = nullptr);
  QString title() const { return title_; }
  QSize sizeHint() const override { return {200, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

// "Choose backup file": the grouped files; a pressed line closes it with that file. "Browse
// other path" closes it with none and then runs `browse`. "Cancel" gives none.
QCoro::Task<std::optional<QFileInfo>> showChooseBackupDialog(QPointer<QWidget> context,
                                                             std::function<QString(const QFileInfo&)> subtitle,
                                                             QList<BackupFileGroup> groups,
                                                             std::function<void()> browse);

// "Restore backup?": true for "Restore". `notes` (a checksum that does not match, a backup of
// another unit) stand below the question; `question` replaces the one about the selected segments.
QCoro::Task<std::optional<bool>> showConfirmRestoreDialog(QPointer<QWidget> context, QString fileName,
                                                          QStringList notes = {}, QString question = {});

// The unit's backup and restore screen: two tabs sharing the ticked segments, a progress card
// drawn from its own DeviceBackupRestoreCubit, saving of a finished backup, and choosing,
// checking and restoring a backup file.
class DeviceBackupRestoreScreen : public QWidget {
  Q_OBJECT

 public:
  // Gives a path picked by the user, starting in the given folder, or none.
  using BrowseForFile = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString startFolder)>;
  // A backup file larger than this is no backup of the unit's segments.
  static constexpr qint64 kMaxBackupFileSize = 64 * 1024 * 1024;

  explicit DeviceBackupRestoreScreen(QWidget* parent = nullptr);
  ~DeviceBackupRestoreScreen() override;

  DeviceBackupRestoreCubit* cubit() const { return cubit_; }
  bool isBusy() const;
  const SegmentSet& selectedSegments() const { return selected_; }
  std::optional<QString> selectedFileName() const { return selectedFileName_; }

  // The connected unit's serial number, none without a unit (default: the registered link).
  void setUnitSerialSource(std::function<std::optional<QString>()> source);
  void setBrowseForFile(BrowseForFile browse);
  // Keeps `host` open while an operation runs: Escape and closing are ignored until it ends.
  void holdOpenWhileBusy(QDialog* host);

  // What the buttons do, for the host and tests.
  void startBackup();
  QCoro::Task<> pickAndRestoreBackup();
  QCoro::Task<> browseAndRestoreBackup();

 signals:
  void busyChanged(bool busy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TabWidgets;
  QWidget* buildTab(bool restore, TabWidgets& w);
  void toggleSegment(SegmentType segment, bool on);
  void toggleAll();
  void refresh();
  void onState(const DeviceBackupRestoreState& state);
  QCoro::Task<> saveFinishedBackup(SegmentMap segments);
  QCoro::Task<> restorePickedBackup(DecodedBackup backup);
  std::optional<DecodedBackup> readBackupFile(const QString& path, const QString& name);
  SegmentStatus segmentStatus(SegmentType segment) const;
  std::optional<QString> unitSerial() const;

  DeviceBackupRestoreCubit* cubit_;
  SegmentSet selected_;
  std::optional<QString> selectedFileName_;
  std::optional<SegmentMap> loadedBackup_;
  int tabIndex_ = 0;
  bool wasBusy_ = false;
  QPointer<QDialog> host_;
  std::function<std::optional<QString>()> unitSerialSource_;
  BrowseForFile browse_;

  QPushButton* backupTab_;
  QPushButton* restoreTab_;
  QStackedWidget* stack_;
  std::unique_ptr<TabWidgets> backupWidgets_;
  std::unique_ptr<TabWidgets> restoreWidgets_;
};

}  // namespace oskro
