#pragma once

#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/can_dump/data/can_frame.h"
#include "features/can_dump/domain/candump_state.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/canbus_support.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace oskro {

class BytesPreviewGrid;
class CanRepository;
class CandumpBloc;
class ConfigDeserialize;
class ConfigurationCubit;

// How the signal dialog is opened: for an input to edit, or with the presets of a new one.
struct AddCustomInputOptions {
  CanbusSignalInput* input = nullptr;
  std::optional<qint64> canNetwork;
  std::optional<qint64> frameId;
  std::optional<FrameType> frameType;
  std::optional<qint64> timeout;
  bool lockFrame = false;
};

// "Add CAN Rx Signal" / "Edit CAN Rx Signal": one signal inside a CAN frame as a CAN receive
// input of the loaded configuration, with a live preview of the latest captured bytes for its
// identifier. Save adds the input, Update replaces the edited one, both through the capture
// holder. The dialog holds a capture start of the unit while it is open.
class AddCustomInputDialog : public ContentDialog {
  Q_OBJECT
 public:
  static const QStringList& unitChoices();

  AddCustomInputDialog(CandumpBloc& bloc, ConfigurationCubit& configuration, AddCustomInputOptions options,
                       QWidget* parent = nullptr);
  ~AddCustomInputDialog() override;

  // The trimmed name after Save or Update; none after Cancel.
  const std::optional<QString>& resultName() const { return result_; }
  QLineEdit* field(const QString& name) const;
  QComboBox* choice(const QString& name) const;
  BytesPreviewGrid* preview() const { return grid_; }
  QString rawText() const;
  QString resultText() const;
  QString errorText() const;
  // The bytes the preview shows.
  std::vector<int> bytesForPreview() const;
  std::optional<QString> effectiveUnit() const;
  void submit();

 private:
  std::shared_ptr<ConfigDeserialize> config() const;
  // The input as the form describes it. `scratch` makes one that no frame table knows.
  std::unique_ptr<CanbusSignalInput> buildTemp(const ConfigDeserialize& config, bool scratch);
  bool bitfield() const;
  void onAnyChange();
  void showPositionFields();
  void onFrame(const CanFrame& frame);
  QWidget* box(const QString& heading, QWidget* content);

  CandumpBloc& bloc_;
  QPointer<ConfigurationCubit> configuration_;
  AddCustomInputOptions options_;
  std::optional<QString> result_;
  QHash<QString, QLineEdit*> fields_;
  QHash<QString, QComboBox*> choices_;
  QWidget* byteFields_ = nullptr;
  QWidget* bitFields_ = nullptr;
  QLineEdit* customUnit_ = nullptr;
  BytesPreviewGrid* grid_ = nullptr;
  QLabel* raw_ = nullptr;
  QLabel* result_label_ = nullptr;
  QLabel* error_ = nullptr;
  qint64 canNetwork_ = 1;
  std::map<FrameKey, QByteArray> latestBytes_;  // by bus and identifier
  std::shared_ptr<CanRepository> repository_;
  QMetaObject::Connection frameSubscription_;
};

}  // namespace oskro
