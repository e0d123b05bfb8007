#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "shell/presentation/shell_context.h"

class QLabel;
class QMimeData;

namespace oskro {

class MyHomePage;
class PendingImportNotifier;
class ProgressRing;

// One file read from a drop.
struct DroppedAppFile {
  QString name;
  QByteArray bytes;
  QString extension() const;
};

// The drop region of the main window: files dragged from the desktop onto any point of the
// window are read (the first one with a supported name, and only that one) and dispatched by
// extension: a configuration is loaded, a backup restored, a CAN dump or a log handed to its
// page. While a drag hovers, and while the file is read, an overlay covers the window.
class GlobalFileDrop : public QWidget {
  Q_OBJECT
 public:
  GlobalFileDrop(MyHomePage* home, ShellContext& context);

  bool dropHovering() const { return hovering_; }
  bool dropLoading() const { return loading_; }
  QLabel* cardTitle() const { return title_; }

  // How long a dispatched file waits after the next frame.
  static constexpr std::chrono::milliseconds kPageDelay{120};
  static constexpr std::chrono::milliseconds kBackupDelay{180};

 signals:
  // A drop was read and its handling has ended (the loading state is over).
  void dropHandled();
  // The chosen file's action ran (its extension).
  void dispatched(const QString& extension);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setHovering(bool hovering);
  void setLoading(bool loading);
  void refresh();
  QCoro::Task<> handleDrop(QList<QUrl> urls);
  QCoro::Task<> dispatch(DroppedAppFile file);
  QCoro::Task<> loadDroppedConfiguration(DroppedAppFile file);
  void openDroppedFileInPage(const QString& route, PendingImportNotifier& notifier, const DroppedAppFile& file);

  QPointer<MyHomePage> home_;
  ShellContext& context_;
  bool hovering_ = false;
  bool loading_ = false;
  QWidget* card_;
  QWidget* cardIcon_;
  ProgressRing* ring_;
  QLabel* title_;
};

// Whether a drag may hold a file this window takes (names are not looked at while dragging).
bool dropMayContainAppFile(const QMimeData* data);

}  // namespace oskro
