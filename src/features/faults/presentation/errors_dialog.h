#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "components/dialogs/content_dialog.h"
#include "features/faults/data/device_error_repository.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace oskro {

// "Problems": the unit's faults sorted by number, "Clear" and "Close". The list is read once
// when it opens and again after each clear. A list that cannot be read shows why in place of
// the ring; a clear that fails ends its overlay, says why and leaves "Clear" usable.
class ProblemsDialog : public ContentDialog {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kAfterClear{600};

  ProblemsDialog(std::shared_ptr<DeviceErrorRepository> repository, std::function<void()> onCleared,
                 QWidget* parent = nullptr);

  bool isClearing() const { return clearing_; }
  // The faults shown, in their order; empty while loading or after a failure.
  QList<FaultModel> shownFaults() const { return shown_; }
  // The entry's lines as shown.
  static QStringList entryLines(const FaultItemData& fault);

  QCoro::Task<> clear();

 signals:
  void listShown();
  void clearFinished(bool cleared);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> load();
  void showFaults(QList<FaultModel> faults);
  void showFailure(const QString& text);
  void setClearing(bool clearing);

  std::shared_ptr<DeviceErrorRepository> repository_;
  std::function<void()> onCleared_;
  QStackedWidget* content_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QLabel* failure_;
  QWidget* overlay_;
  QPushButton* clearButton_;
  QList<FaultModel> shown_;
  bool clearing_ = false;
  int generation_ = 0;
};

// Opens "Problems" over the window of `context`, starts reading the list and returns without
// waiting for the dialog to close. `onCleared` runs after a successful clear.
ProblemsDialog* showErrorsDialog(QWidget* context, std::shared_ptr<DeviceErrorRepository> repository,
                                 std::function<void()> onCleared);

}  // namespace oskro
