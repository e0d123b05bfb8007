#pragma once

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QList>
#include <functional>

#include "components/dialogs/content_dialog.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace oskro {

// Asks the user for one dump file on the desktop's open dialog; an empty path when cancelled.
// Tests answer it in place of the desktop.
class CandumpFilePicker {
 public:
  virtual ~CandumpFilePicker() = default;
  virtual QString pickFile(QWidget* parent, const QString& startFolder, const QString& filter) = 0;

  static CandumpFilePicker& shared();
  // Replaces the shared picker (nullptr restores the desktop's).
  static void setShared(std::shared_ptr<CandumpFilePicker> picker);
};

// "Import CAN Dump": the capture files of the unit's capture folder, one selectable row each,
// and "Select File..." for any other file. "Import" hands the chosen file to `onOpen`.
class ImportCandumpDialog : public ContentDialog {
  Q_OBJECT
 public:
  using ListFiles = std::function<QCoro::Task<QList<QFileInfo>>()>;
  using OnOpen = std::function<void(const QFileInfo&)>;
  ImportCandumpDialog(ListFiles listFiles, OnOpen onOpen, QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  const QList<QFileInfo>& files() const { return files_; }
  int selectedIndex() const { return selectedIndex_; }
  void select(int index);

  static const QString kFileFilter;

 private:
  QCoro::Task<> load();
  void rebuildRows();
  void importSelected();
  void pickManualFile();

  ListFiles listFiles_;
  OnOpen onOpen_;
  QList<QFileInfo> files_;
  int selectedIndex_ = -1;
  bool loading_ = true;
  QStackedWidget* stack_;
  QWidget* rowsHost_;
  QVBoxLayout* rows_;
};

}  // namespace oskro
