#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/pending_file_import.h"
#include "features/can_dump/domain/candump_state.h"
#include "model/kinds/canbus_support.h"

class QAction;
class QComboBox;
class QDialog;
class QFileInfo;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace oskro {

class BoolNotifier;
class CanFrameTableView;
class CandumpBloc;
class CanSignalListNotifier;
class ConfigDeserialize;
class ConfigurationCubit;
class ContentDialog;
class FastCanRowModel;
class ResizableSplit;
class SerialDeviceCubit;
class StatusChip;

class CanbusOutput;
class CanbusSignalInput;
class CustomInputsPanel;
class CustomOutputsPanel;

// The page of "/candump": the live CAN capture of the connected unit as a per-identifier table,
// recording, pause, bus settings, imported dumps in further tabs and an expert signal view per
// tab. The capture runs while the page is shown and a unit is connected; leaving the page ends
// it and its recording.
class CanDumpScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 16;

  CanDumpScreen(CandumpBloc& bloc, SerialDeviceCubit& serial, ConfigurationCubit* configuration,
                QWidget* parent = nullptr);
  ~CanDumpScreen() override;

  // The dropped ".candump" waiting for this page.
  static PendingImportNotifier& pendingImportRequest() { return pending_imports::canDump(); }

  int selectedTab() const;
  int tabCount() const;
  QStringList tabTitles() const;
  QWidget* tab(int index) const;
  BoolNotifier* expertMode(int index) const;
  CanSignalListNotifier* signalDefinitions() const { return signals_; }
  QTabWidget* tabView() const { return tabs_; }
  ResizableSplit* split() const { return split_; }
  FastCanRowModel* liveModel() const { return liveModel_; }
  QAction* action(const QString& text) const;
  CustomInputsPanel* inputsPanel() const { return inputsPanel_; }
  CustomOutputsPanel* outputsPanel() const { return outputsPanel_; }

  // The dialogs of the side panels; each redraws the panels once it closed with a change.
  void openRxGroupDialog(std::optional<qint64> canNetwork, std::optional<qint64> frameId,
                         std::optional<FrameType> frameType, bool isEdit);
  void openInputDialog(CanbusSignalInput* input);
  void openTxFrameDialog(const std::vector<CanbusOutput*>& outputs);

  std::optional<int> busFilter() const { return busFilter_; }
  QString liveFrameIdFilter() const;
  void setBusFilter(std::optional<int> bus);
  void clearLiveFilters();
  // What the live table shows in place of rows: "" with rows, else the empty card's or the
  // no-match text.
  QString liveEmptyText() const;
  bool errorBarShown() const;
  QString errorBarText() const;

  void openImported(const QFileInfo& file);
  void openImportedBytes(const QString& name, const QByteArray& bytes);
  void replaceCurrentImportedTab(const QString& name, const QByteArray& bytes);
  void closeTab(int index);

 private:
  void buildToolbar(QWidget* host);
  void rebuildCommands();
  void updateChips();
  QWidget* buildLiveTab();
  void scheduleLiveRefresh();
  void refreshLive();
  void refreshNetworks();
  void applyLayout();
  void onConnection();
  void onPendingImportRequest();
  void handleIncomingImport(const std::shared_ptr<const PendingFileImport>& pending);
  void openSettings();
  void openImportDialog();
  void addTab(QWidget* body, const QString& title, BoolNotifier* flag);
  void watchExpertFlag(BoolNotifier* flag);
  std::shared_ptr<ConfigDeserialize> loadedConfig() const;
  QWidget* buildSidePanel();
  void afterDialog(QDialog* dialog, std::function<bool()> changed);

  CandumpBloc& bloc_;
  SerialDeviceCubit& serial_;
  QPointer<ConfigurationCubit> configuration_;
  std::vector<BoolNotifier*> expertModes_;
  CanSignalListNotifier* signals_;
  std::optional<int> busFilter_;
  QMetaObject::Connection connectionSubscription_;
  QMetaObject::Connection pendingSubscription_;

  StatusChip* runChip_ = nullptr;
  StatusChip* recChip_ = nullptr;
  QToolBar* commands_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  ResizableSplit* split_ = nullptr;
  QStackedWidget* liveStack_ = nullptr;
  QWidget* liveTablePage_ = nullptr;
  QWidget* liveExpert_ = nullptr;
  QFrame* errorBar_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* filterRow_ = nullptr;
  QComboBox* networkChoice_ = nullptr;
  QLineEdit* frameIdFilter_ = nullptr;
  QPushButton* allNetworks_ = nullptr;
  QPushButton* clearFilters_ = nullptr;
  QStackedWidget* liveBody_ = nullptr;
  CanFrameTableView* liveTable_ = nullptr;
  FastCanRowModel* liveModel_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QWidget* emptyCard_ = nullptr;
  CustomInputsPanel* inputsPanel_ = nullptr;
  CustomOutputsPanel* outputsPanel_ = nullptr;
  QTimer refreshTimer_;
  std::array<bool, 3> shownFlags_{};  // streaming, paused, recording as the bar shows them
};

}  // namespace oskro
