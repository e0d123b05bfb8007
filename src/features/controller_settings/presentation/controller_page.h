#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "model/config/configuration_state.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class ConfigDeserialize;
class ConfigurationCubit;
class ControllerParameters;
class IODevice;
class JsonController;
class Router;

// The controllers of one loaded configuration, one tab each, edited in place. Answers a
// location that names a parameter ("controller" and "param") by selecting its tabs,
// marking its row and scrolling to it.
class ControllerTreeView : public QWidget {
  Q_OBJECT
 public:
  ControllerTreeView(std::shared_ptr<ConfigDeserialize> configuration, ConfigurationCubit* cubit, Router* router,
                     QWidget* parent = nullptr);

  int selectedControllerIndex() const { return selectedController_; }
  const std::map<QString, int>& selectedTabByKey() const { return tabByKey_; }
  std::optional<QString> focusedKey() const;
  // The row of a parameter by its focus key ("0:2,1,4"), while it is built.
  QWidget* rowFor(const QString& focusKey) const { return rows_.value(focusKey); }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* invalidPanel() const { return panel_; }
  bool isPanelOpen() const { return panelOpen_; }
  void setPanelOpen(bool open);
  bool twoColumns() const { return twoColumns_; }

  void selectController(int index);
  void selectTab(const QString& stripKey, int position);
  void focusParameter(int controller, const QList<int>& path);
  QCoro::Task<> deleteController(int index);
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyRouteFocus();
  QWidget* buildControllerBody(int index, QWidget* parent);
  QWidget* buildSectionContent(int controller, ControllerParameters& section, const QList<int>& path,
                               const QString& key, QWidget* parent);
  QWidget* buildNestedGroup(int controller, ControllerParameters& group, const QList<int>& path, QWidget* parent);
  QWidget* buildGrid(int controller, ControllerParameters& node, const std::vector<int>& leaves,
                     const QList<int>& path, QWidget* parent);
  QWidget* buildFormRow(int controller, ControllerParameters& parameter, const QList<int>& path, QWidget* parent);
  QWidget* buildPanel(QWidget* parent);
  void scrollToFocused();
  void openDeviceDialog(IODevice* device);

  std::shared_ptr<ConfigDeserialize> config_;
  QPointer<ConfigurationCubit> cubit_;
  QPointer<Router> router_;
  int selectedController_ = 0;
  std::map<QString, int> tabByKey_;
  std::optional<int> focusedController_;
  QList<int> focusedPath_;
  std::optional<QString> lastRouteFocusRequest_;
  QHash<QString, QPointer<QWidget>> rows_;
  QScrollArea* scroll_;
  QWidget* panel_ = nullptr;
  bool panelOpen_ = false;
  bool twoColumns_ = false;
  bool rebuildQueued_ = false;
};

// "Controller Settings": the header with its two commands and the tree view, or the
// configuration holder's other states.
class ControllerPage : public QWidget {
  Q_OBJECT
 public:
  ControllerPage(ConfigurationCubit* cubit, Router* router, QWidget* parent = nullptr);

  ControllerTreeView* treeView() const { return tree_; }
  QToolButton* autoConnectButton() const { return autoConnect_; }
  QToolButton* addButton() const { return add_; }
  QLabel* messageLabel() const { return message_; }

 private:
  void showState(const ConfigurationState& state);

  QPointer<ConfigurationCubit> cubit_;
  QPointer<Router> router_;
  QToolButton* autoConnect_;
  QToolButton* add_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
  ControllerTreeView* tree_ = nullptr;
  QLabel* message_ = nullptr;
  std::shared_ptr<ConfigDeserialize> shown_;
};

// "Add Controller" over the catalogue of the configuration's device type: the chosen
// label, or "" when nothing was chosen or nothing is loaded.
QCoro::Task<QString> showAddControllerDialog(QPointer<QWidget> context, ConfigurationState state);

}  // namespace oskro
