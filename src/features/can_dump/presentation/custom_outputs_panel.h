#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class CandumpBloc;
class CanbusOutput;
class ConfigurationCubit;
class IODeviceModel;

// The transmit frames of the loaded configuration: its CAN outputs grouped by network,
// identifier and frame type, each frame with its channels (default value, offset, length).
// Frames are added and edited through the page's callbacks, deleted here after a question,
// and a channel's name is edited in place.
class CustomOutputsPanel : public QWidget {
  Q_OBJECT
 public:
  using OnAdd = std::function<void()>;
  using OnEditGroup = std::function<void(const std::vector<CanbusOutput*>&)>;
  CustomOutputsPanel(CandumpBloc& bloc, ConfigurationCubit* configuration, OnAdd onAdd, OnEditGroup onEditGroup,
                     QWidget* parent = nullptr);

  void refresh();
  // The frame titles shown ("CAN 2 • 0x100"), top to bottom.
  QStringList frameTitles() const;
  void toggleFrame(const QString& key);
  void confirmDeleteFrame(const QString& key);
  void editChannel(CanbusOutput* output);

 private:
  IODeviceModel* model() const;

  CandumpBloc& bloc_;
  QPointer<ConfigurationCubit> configuration_;
  OnAdd onAdd_;
  OnEditGroup onEditGroup_;
  bool expanded_ = true;
  QSet<QString> expandedGroups_;
  QToolButton* chevron_;
  QPushButton* add_;
  QWidget* scroll_ = nullptr;
  QWidget* body_;
  QVBoxLayout* list_;
};

}  // namespace oskro
