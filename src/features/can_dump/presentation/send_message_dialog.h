#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/can_dump/domain/can_tx_output_tree.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace oskro {

class CandumpBloc;
class CanbusNetwork;
class CanbusOutput;
class ConfigDeserialize;
class ConfigurationCubit;
class ControllerParameters;

// The kinds a transmit channel can take: width in bytes and base signal type (big-endian form).
struct TxChannelKind {
  int id;
  QString label;
  int widthBytes;
  int type;  // CanbusOutput::SignalType
};
const std::vector<TxChannelKind>& txChannelKinds();
const TxChannelKind& txKindById(int id);
// The kind an existing output loads as (3- and 4-byte integers become the 16-bit kinds).
int txKindIdForOutput(const CanbusOutput& output);
// Byte offsets of the 8 slots packed back to back below the DLC; none for an inactive slot.
std::array<std::optional<int>, 8> txChannelOffsets(const std::array<int, 8>& kindIds, int dlc);
// The bytes of one channel's value: integers masked to their width (two's complement),
// "Float32" as an IEEE single, most significant byte first for big-endian.
std::vector<std::uint8_t> encodeTxChannelValue(int kindId, double value, bool bigEndian);

// "New CANbus Transmit Frame (tx)" / "Edit CANbus Transmit Frame (tx)": one transmit frame of
// the loaded configuration with up to 8 channels packed from byte 0, each becoming a CAN
// output; a channel can be bound to a controller output parameter. "Send Test Frame" sends
// the frame once with the bound parameters' current values.
class SendMessageDialog : public ContentDialog {
  Q_OBJECT
 public:
  SendMessageDialog(CandumpBloc& candumpBloc, ConfigurationCubit& configuration, std::vector<CanbusNetwork*> networks,
                    std::vector<CanbusOutput*> outputs, QWidget* parent = nullptr);
  ~SendMessageDialog() override;

  bool isEdit() const { return !outputs_.empty(); }
  QString errorText() const;
  QLineEdit* field(const QString& name) const;
  QComboBox* choice(const QString& name) const;
  QLineEdit* channelName(int slot) const { return channelNames_[std::size_t(slot)]; }
  QComboBox* channelKind(int slot) const { return kindChoices_[std::size_t(slot)]; }
  QWidget* channelRow(int slot) const { return rows_[std::size_t(slot)]; }
  std::optional<int> channelOffset(int slot) const;
  int dlc() const { return dlc_; }
  // Binds a slot as the picker would.
  void bindChannel(int slot, const SelectedOutputBinding& binding);
  const std::optional<QString>& bindingPath(int slot) const { return bindingPaths_[std::size_t(slot)]; }
  std::vector<OutputTreeNode> controllerOutputTree() const;
  void pickControllerOutput(int slot);
  QByteArray buildFrameBytes() const;
  void send();
  void save();

 private:
  std::shared_ptr<ConfigDeserialize> config() const;
  void redraw();
  void setError(const QString& text);
  QString resolveChannelName(int slot) const;
  int signalTypeForKind(int kindId) const;
  // Outputs of the frame that an Update would move, resize or leave out, named for the question.
  QStringList movedChannels() const;
  void commitSave(qint64 frameId);

  CandumpBloc& bloc_;
  QPointer<ConfigurationCubit> configuration_;
  std::vector<CanbusNetwork*> networks_;
  std::unique_ptr<CanbusNetwork> fallbackNetwork_;
  std::vector<CanbusOutput*> outputs_;
  qint64 canNetwork_ = 1;
  int dlc_ = 8;
  bool extended_ = false;
  bool cyclic_ = true;
  bool bigEndian_ = true;
  std::array<int, 8> kindIds_{};
  std::array<ControllerParameters*, 8> bindings_{};
  std::array<std::optional<QString>, 8> bindingPaths_;
  std::array<CanbusOutput*, 8> devices_{};

  QFrame* errorBar_;
  QLabel* errorLabel_;
  QLineEdit* name_;
  QLineEdit* identifier_;
  QLineEdit* frequency_;
  QComboBox* network_;
  QComboBox* frameType_;
  QComboBox* dlcChoice_;
  QComboBox* mode_;
  QComboBox* endian_;
  std::array<QWidget*, 8> rows_{};
  std::array<QComboBox*, 8> kindChoices_{};
  std::array<QLineEdit*, 8> channelNames_{};
  std::array<QLineEdit*, 8> boundNames_{};
  std::array<QToolButton*, 8> pickButtons_{};
};

}  // namespace oskro
