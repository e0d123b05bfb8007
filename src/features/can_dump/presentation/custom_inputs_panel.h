#pragma once

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "model/kinds/canbus_support.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QToolButton;
class QVBoxLayout;

namespace oskro {

struct AddCustomInputOptions;
class CandumpBloc;
class CanbusSignalInput;
class ConfigDeserialize;
class ConfigurationCubit;
class IODeviceModel;

// The receive inputs of the loaded configuration: its CAN signal inputs grouped by network,
// identifier and frame type, each input with its value decoded from the latest captured frame
// of its identifier. Groups are added and edited, and inputs edited, through the page's
// callbacks; an input is deleted here after a question.
class CustomInputsPanel : public QWidget {
  Q_OBJECT
 public:
  using OnAdd = std::function<void()>;
  using OnEditInput = std::function<void(CanbusSignalInput*)>;
  using OnEditGroup = std::function<void(qint64 canId, qint64 frameId, FrameType frameType)>;
  CustomInputsPanel(CandumpBloc& bloc, ConfigurationCubit* configuration, OnAdd onAdd, OnEditInput onEditInput,
                    OnEditGroup onEditGroup, QWidget* parent = nullptr);

  void refresh();
  // The group titles shown ("CAN 1 • 0x123"), top to bottom.
  QStringList groupTitles() const;
  // Name and value of every input row shown.
  QList<QPair<QString, QString>> valueRows() const;
  void toggleGroup(const QString& key);
  void confirmDelete(CanbusSignalInput* input);

 private:
  IODeviceModel* model() const;
  void refreshValues();
  QString listSignature() const;

  CandumpBloc& bloc_;
  QPointer<ConfigurationCubit> configuration_;
  OnAdd onAdd_;
  OnEditInput onEditInput_;
  OnEditGroup onEditGroup_;
  bool expanded_ = true;
  QSet<QString> expandedGroups_;
  QToolButton* chevron_;
  QPushButton* add_;
  QWidget* scroll_;
  QWidget* body_;
  QVBoxLayout* list_;
  std::vector<std::pair<QPointer<QLabel>, CanbusSignalInput*>> values_;
  QString shownSignature_;
  QTimer valuesTimer_;
};

// "Add CAN Rx" / "Edit CAN Rx": one receive frame (network, identifier, frame type, timeout)
// with its inputs; "Add Channel" opens the signal dialog for a new input of the frame. In edit
// mode "Done" moves every input of the group to the frame as now entered.
class AddCanRxDialog : public ContentDialog {
  Q_OBJECT
 public:
  AddCanRxDialog(CandumpBloc& bloc, ConfigurationCubit& configuration, std::optional<qint64> canNetwork,
                 std::optional<qint64> frameId, std::optional<FrameType> frameType, bool isEdit,
                 QWidget* parent = nullptr);

  bool changed() const { return changed_; }
  QLineEdit* field(const QString& name) const;
  QComboBox* choice(const QString& name) const;
  QPushButton* addChannelButton() const { return addChannel_; }
  // The inputs of the group as last drawn.
  std::vector<CanbusSignalInput*> groupInputs() const;
  void addChannel();
  void editChannel(CanbusSignalInput* input);
  void onDone();
  // Moves the group's inputs to the frame entered; false when nothing was applied.
  bool applyRxChanges();

 private:
  std::shared_ptr<ConfigDeserialize> config() const;
  void redraw();
  void openSignalDialog(const AddCustomInputOptions& options);

  CandumpBloc& bloc_;
  QPointer<ConfigurationCubit> configuration_;
  bool isEdit_;
  std::optional<qint64> originalCanNetwork_;
  std::optional<qint64> originalFrameId_;
  FrameType originalFrameType_;
  std::optional<qint64> canNetwork_;
  FrameType frameType_ = FrameType::ftStandard;
  bool changed_ = false;
  bool timeoutEdited_ = false;
  QLineEdit* name_;
  QLineEdit* frameId_;
  QLineEdit* timeout_;
  QComboBox* network_;
  QComboBox* frame_;
  QPushButton* addChannel_;
  QLabel* count_;
  QWidget* inputsBox_;
  QVBoxLayout* inputsList_;
};

}  // namespace oskro
