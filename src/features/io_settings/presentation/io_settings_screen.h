#pragma once

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>
#include <map>
#include <functional>
#include <memory>

#include "model/config/configuration_state.h"
#include "model/device_type.h"

class QLabel;
class QStackedLayout;

namespace oskro {

class ConfigDeserialize;
class ConfigurationCubit;
class DeviceParameter;
class ControlledTreeView;

// The notice of the configuration pages while nothing is loaded.
QString noConfigurationNotice();

// One category tab: its label tinted with the category's colour, more strongly when
// selected; the label in the lighter accent shade when the tab lists something.
class CategoryTab : public QAbstractButton {
  Q_OBJECT
 public:
  CategoryTab(const QString& label, QColor color, bool hasItems, QWidget* parent = nullptr);
  bool hasItems() const { return hasItems_; }
  QColor labelColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The owner decides which tab is selected; a click only asks.
  void nextCheckState() override {}

 private:
  QColor color_;
  bool hasItems_;
};

// The devices of the loaded configuration, one tab per category, edited in place. It
// follows the configuration holder's states and never publishes one itself.
class DeviceTreeView : public QWidget {
  Q_OBJECT
 public:
  // What the add dialog is given.
  struct AddRequest {
    std::shared_ptr<ConfigDeserialize> configuration;
    QString title;  // the tab label
    DeviceType category;
    std::function<void()> onAdded;
  };

  explicit DeviceTreeView(ConfigurationCubit* cubit, QWidget* parent = nullptr);

  int selectedTabIndex() const { return selectedTabIndex_; }
  void selectTab(int index);
  // The delete flow of the device that owns this root parameter.
  QCoro::Task<> removeDevice(DeviceParameter* root);
  // Builds everything afresh from the configuration.
  void rebuild();

  const QList<CategoryTab*>& tabs() const { return tabs_; }
  ControlledTreeView* treeView() const { return tree_; }     // null when the tab is empty
  QWidget* emptyBox() const { return emptyBox_; }           // null when the tab lists devices
  QAbstractButton* addButton() const { return addButton_; }
  QAbstractButton* importButton() const { return importButton_; }  // Inputs tab only
  QLabel* messageLabel() const { return message_; }         // initial and error states

 private:
  void showState(const ConfigurationState& state);
  void buildTabs();
  QWidget* buildTabBody(int index);
  void scheduleRebuild();

  ConfigurationCubit* cubit_;
  std::shared_ptr<ConfigDeserialize> config_;
  int selectedTabIndex_ = 0;
  QWidget* content_ = nullptr;
  QList<CategoryTab*> tabs_;
  ControlledTreeView* tree_ = nullptr;
  QWidget* emptyBox_ = nullptr;
  QAbstractButton* addButton_ = nullptr;
  QAbstractButton* importButton_ = nullptr;
  QLabel* message_ = nullptr;
  bool rebuildQueued_ = false;
  std::map<int, QSet<const void*>> expanded_;  // open rows of each tab
};

// The "I/O Settings" page.
class IoSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit IoSettingsScreen(ConfigurationCubit* cubit, QWidget* parent = nullptr);
  DeviceTreeView* deviceTree() const { return tree_; }

 private:
  DeviceTreeView* tree_;
};

}  // namespace oskro
