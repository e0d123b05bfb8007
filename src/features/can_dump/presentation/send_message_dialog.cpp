/*
 * Edits one CAN transmit frame: its network, identifier, frame type, DLC and eight channel slots,
 * each a value kind that can be bound to a controller output parameter. Channel offsets are never
 * stored: txChannelOffsets packs the slots back to back from the current kinds and DLC, and
 * redraw, buildFrameBytes, movedChannels and commitSave each derive them again. Send Test Frame
 * encodes the bound parameters' current values into frame bytes and posts a message to the candump
 * bloc. Save validates everything, asks first when existing channels would move, then writes
 * CanbusOutput devices and posts remove, add and update events to the bloc.
 */
#include "features/can_dump/presentation/send_message_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <bit>
#include <cmath>

#include "components/dialogs/confirmation_dialog.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_panel_parts.h"
#include "features/can_dump/presentation/controller_output_picker.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace {

using SignalType = CanbusOutput::SignalType;

// A drop-down of fixed texts, CURRENT chosen; ON_CHOICE gets each entry the user picks.
QComboBox* fixedChoice(QWidget* owner, const QString& name, const QStringList& texts, int current,
                       std::function<void(int)> onChoice) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->addItems(texts);
  box->setCurrentIndex(current);
  // QComboBox::activated fires only on a user's choice, so the setCurrentIndex above does not call
  // onChoice.
  QObject::connect(box, &QComboBox::activated, owner, [onChoice = std::move(onChoice)](int i) {
    if (i >= 0) onChoice(i);
  });
  return box;
}

// A null parameter, or one without an integer value, gives the fallback.
qint64 intOr(const DeviceParameter* p, qint64 fallback) { return p ? p->intValue().value_or(fallback) : fallback; }

// The id of the Float32 entry in txChannelKinds; encodeTxChannelValue uses it to pick the float
// bit pattern over integer truncation.
constexpr int kFloatKind = 5;

QLabel* caption(const QString& text) {
  auto* l = new QLabel(text);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QFrame* card() {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("txCard"));
  can_dump_theme::follow(frame, [frame] {
    frame->setStyleSheet(QStringLiteral("#txCard { border: 1px solid %1; border-radius: 6px; background: %2; }")
                             .arg(can_dump_theme::border().name(), can_dump_theme::zebra(true).name()));
  });
  return frame;
}

}  // namespace

const std::vector<TxChannelKind>& txChannelKinds() {
  // Ids run 0 to 5 in table order, so each id is also the entry's position in a kind drop-down;
  // the constructor relies on that when it passes kindIds_ straight to setCurrentIndex.
  static const std::vector<TxChannelKind> kinds = {
      {0, "8-bit unsigned", 1, int(SignalType::stUnsignedBigEndian)},
      {1, "8-bit signed", 1, int(SignalType::stSignedBigEndian)},
      {2, "16-bit unsigned", 2, int(SignalType::stUnsignedBigEndian)},
      {3, "16-bit signed", 2, int(SignalType::stSignedBigEndian)},
      {4, "Bitfield", 1, int(SignalType::stBitFieldBigEndian)},
      {5, "Float32", 4, int(SignalType::stFloatBigEndian)},
  };
  return kinds;
}

const TxChannelKind& txKindById(int id) {
  for (const auto& k : txChannelKinds())
    if (k.id == id) return k;
  // An unknown id falls back to the first kind, 8-bit unsigned.
  return txChannelKinds().front();
}

int txKindIdForOutput(const CanbusOutput& output) {
  // Stored signal types are paired onto kinds: 0 and 3 share one, 1 and 4 another, 2 and 5 the
  // bitfield, 6 and 7 the float; for the first two pairs a length under 2 picks the 8-bit kind,
  // else the 16-bit one. A missing type counts as 3, a missing length as 1.
  const qint64 length = std::clamp<qint64>(intOr(output.length, 1), 1, 4);
  const qint64 type = intOr(output.signalType, 3);
  if (type == 0 || type == 3) return length < 2 ? 0 : 2;
  if (type == 1 || type == 4) return length < 2 ? 1 : 3;
  if (type == 2 || type == 5) return 4;
  if (type == 6 || type == 7) return 5;
  return 0;
}

std::array<std::optional<int>, 8> txChannelOffsets(const std::array<int, 8>& kindIds, int dlc) {
  std::array<std::optional<int>, 8> out{};
  int sum = 0;
  // Slots get consecutive offsets until the running sum reaches the DLC; later slots stay empty.
  // E.g. kinds 16-bit, 8-bit, Float32 with DLC 4 give offsets 0, 2 and 3 and none from slot 3 on,
  // though the float at 3 runs past byte 4.
  for (std::size_t i = 0; i < 8 && sum < dlc; ++i) {
    out[i] = sum;
    sum += txKindById(kindIds[i]).widthBytes;
  }
  return out;
}

std::vector<std::uint8_t> encodeTxChannelValue(int kindId, double value, bool bigEndian) {
  const int n = txKindById(kindId).widthBytes;
  quint64 bits = 0;
  if (kindId == kFloatKind) {
    // Float32 keeps the IEEE bit pattern of the value rounded to float.
    bits = std::bit_cast<quint32>(float(value));
  } else {
    // Whole values only; what does not fit a 64-bit integer counts as 0.
    const double t = std::trunc(value);
    // 9.2e18 is just under 2^63, so the cast to qint64 stays in range; NaN and infinities also
    // give 0.
    const qint64 v = std::isfinite(t) && std::abs(t) < 9.2e18 ? qint64(t) : 0;
    bits = quint64(v);
    // Negative values keep their two's-complement low bytes: -2.7 for a 16-bit kind truncates to
    // -2, masked to 0xFFFE.
    if (n * 8 < 64) bits &= (quint64{1} << (n * 8)) - 1;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // Big endian writes the most significant byte first: 0xFFFE gives FF FE, little endian FE FF.
    const int shift = bigEndian ? (n - 1 - j) * 8 : j * 8;
    out[std::size_t(j)] = std::uint8_t((bits >> shift) & 0xFF);
  }
  return out;
}

SendMessageDialog::SendMessageDialog(CandumpBloc& candumpBloc, ConfigurationCubit& configuration,
                                     std::vector<CanbusNetwork*> networks, std::vector<CanbusOutput*> outputs,
                                     QWidget* parent)
    : ContentDialog(outputs.empty() ? QStringLiteral("New CANbus Transmit Frame (tx)")
                                    : QStringLiteral("Edit CANbus Transmit Frame (tx)"),
                    parent),
      bloc_(candumpBloc),
      configuration_(&configuration),
      networks_(std::move(networks)) {
  setObjectName(QStringLiteral("sendMessageDialog"));
  // With no network given, the dialog creates and owns one with pin 1, so the drop-down and
  // canNetwork_ always have an entry.
  if (networks_.empty()) {
    fallbackNetwork_ = std::make_unique<CanbusNetwork>();
    fallbackNetwork_->setPin(1);
    networks_.push_back(fallbackNetwork_.get());
  }
  canNetwork_ = networks_.front()->getPin();
  QString nameText = QStringLiteral("tx_transmit1");
  QString idText = QStringLiteral("0x000");
  // An existing frame: its outputs by offset; the first gives the frame's settings.
  outputs_ = std::move(outputs);
  // Sorting by offset makes slot i the i-th channel in byte order, matching how txChannelOffsets
  // packs them; the stable sort keeps equal offsets in their given order.
  std::stable_sort(outputs_.begin(), outputs_.end(),
                   [](const CanbusOutput* a, const CanbusOutput* b) { return intOr(a->offset, 0) < intOr(b->offset, 0); });
  if (!outputs_.empty()) {
    const CanbusOutput* first = outputs_.front();
    if (auto net = first->canId->intValue()) canNetwork_ = *net;
    idText = QStringLiteral("0x") + QString::number(intOr(first->frameId, 0), 16).toUpper();
    // Frame type 1 is read as extended, and the first output's signal type 3, 4, 5 or 7 as big
    // endian.
    extended_ = intOr(first->frameType, 0) == 1;
    const qint64 type = intOr(first->signalType, 3);
    bigEndian_ = type == 3 || type == 4 || type == 5 || type == 7;
    nameText = first->itemName();
    int largest = 0;
    // Only the first eight outputs get a slot.
    for (std::size_t i = 0; i < outputs_.size() && i < 8; ++i) {
      devices_[i] = outputs_[i];
      kindIds_[i] = txKindIdForOutput(*outputs_[i]);
      largest = std::max<int>(largest, int(intOr(outputs_[i]->offset, 0) + intOr(outputs_[i]->length, 1)));
    }
    // The DLC covers the farthest byte any output reaches, clamped to 1..8; e.g. outputs at offset
    // 0 length 2 and offset 2 length 1 give 3.
    dlc_ = std::clamp(largest, 1, 8);
  }

  const auto error = can_panel::errorBar(QStringLiteral("txErrorBar"), QStringLiteral("Invalid TX frame"), QStringLiteral("txError"));
  errorBar_ = error.bar;
  errorLabel_ = error.text;
  body()->addWidget(errorBar_);

  // The frame.
  auto* frameCard = card();
  auto* grid = new QGridLayout(frameCard);
  grid->setContentsMargins(12, 10, 12, 10);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  name_ = new QLineEdit(nameText);
  name_->setObjectName(QStringLiteral("name"));
  network_ = new QComboBox;
  network_->setObjectName(QStringLiteral("canbus"));
  for (CanbusNetwork* n : networks_)
    network_->addItem(QStringLiteral("CAN %1").arg(n->getPin()), QVariant::fromValue<qlonglong>(n->getPin()));
  network_->setCurrentIndex(network_->findData(QVariant::fromValue<qlonglong>(canNetwork_)));
  connect(network_, &QComboBox::activated, this, [this](int i) {
    if (i >= 0) canNetwork_ = network_->itemData(i).toLongLong();
  });
  identifier_ = new QLineEdit(idText);
  identifier_->setObjectName(QStringLiteral("identifier"));
  identifier_->setPlaceholderText(QStringLiteral("0x000"));
  frameType_ = fixedChoice(this, QStringLiteral("frameType"), {QStringLiteral("Standard"), QStringLiteral("Extended")},
                           extended_ ? 1 : 0, [this](int i) { extended_ = i == 1; });
  dlcChoice_ = new QComboBox;
  dlcChoice_->setObjectName(QStringLiteral("dlc"));
  for (int i = 0; i <= 8; ++i) dlcChoice_->addItem(QString::number(i), i);
  // Items hold 0..8 in order, so the DLC is also its index.
  dlcChoice_->setCurrentIndex(dlc_);
  connect(dlcChoice_, &QComboBox::activated, this, [this](int i) {
    if (i < 0) return;
    dlc_ = i;
    // A DLC change can activate or deactivate slots, hence the redraw.
    redraw();
  });
  mode_ = fixedChoice(this, QStringLiteral("transmitMode"), {QStringLiteral("Cycle"), QStringLiteral("Once")}, cyclic_ ? 0 : 1,
                      [this](int i) {
                        cyclic_ = i == 0;
                        redraw();
                      });
  frequency_ = new QLineEdit(QStringLiteral("10"));
  frequency_->setObjectName(QStringLiteral("frequency"));
  grid->addWidget(caption(QStringLiteral("Name:")), 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(caption(QStringLiteral("CANbus:")), 0, 2);
  grid->addWidget(network_, 0, 3);
  grid->addWidget(caption(QStringLiteral("ID (hex):")), 1, 0);
  grid->addWidget(identifier_, 1, 1);
  grid->addWidget(frameType_, 1, 3);
  grid->addWidget(caption(QStringLiteral("DLC:")), 1, 4);
  grid->addWidget(dlcChoice_, 1, 5);
  grid->addWidget(caption(QStringLiteral("Transmit mode:")), 2, 0);
  grid->addWidget(mode_, 2, 1);
  grid->addWidget(caption(QStringLiteral("Frequency [Hz]:")), 2, 2);
  grid->addWidget(frequency_, 2, 3);
  auto* note = new QLabel(QStringLiteral("Cycle/Frequency are not transmitted yet"));
  note->setObjectName(QStringLiteral("txNote"));
  note->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
  grid->addWidget(note, 3, 0, 1, 6);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  body()->addWidget(frameCard);

  // The channels.
  auto* channelsCard = card();
  auto* channels = new QVBoxLayout(channelsCard);
  channels->setContentsMargins(12, 10, 12, 10);
  channels->setSpacing(6);
  auto* endianRow = new QHBoxLayout;
  endian_ = fixedChoice(this, QStringLiteral("endian"), {QStringLiteral("BIG"), QStringLiteral("LITTLE")}, bigEndian_ ? 0 : 1,
                        [this](int i) { bigEndian_ = i == 0; });
  endianRow->addWidget(new QLabel(QStringLiteral("Endian:")));
  endianRow->addWidget(endian_);
  endianRow->addStretch(1);
  channels->addLayout(endianRow);
  for (int i = 0; i < 8; ++i) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("txChannelRow%1").arg(i));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Channel #%1").arg(i));
    label->setFixedWidth(80);
    auto* kind = new QComboBox;
    kind->setObjectName(QStringLiteral("kind"));
    for (const auto& k : txChannelKinds()) kind->addItem(k.label, k.id);
    kind->setCurrentIndex(kindIds_[std::size_t(i)]);
    kind->setFixedWidth(160);
    can_dump_theme::compactChoice(kind);
    // The kind comes from the item data, not the index; a width change shifts every later slot's
    // offset, so all rows are redrawn.
    connect(kind, &QComboBox::activated, this, [this, i, kind](int index) {
      if (index < 0) return;
      kindIds_[std::size_t(i)] = kind->itemData(index).toInt();
      redraw();
    });
    auto* name = new QLineEdit(devices_[std::size_t(i)] ? devices_[std::size_t(i)]->itemName() : QString());
    name->setObjectName(QStringLiteral("channelName"));
    name->setPlaceholderText(QStringLiteral("Channel name"));
    auto* bound = new QLineEdit;
    bound->setObjectName(QStringLiteral("bindingPath"));
    bound->setReadOnly(true);
    // Once the slot is bound, this read-only path field takes the name field's place; redraw
    // switches between them.
    bound->hide();
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("pickOutput"));
    pick->setText(QStringLiteral("..."));
    connect(pick, &QToolButton::clicked, this, [this, i] { pickControllerOutput(i); });
    auto* scale = new QComboBox;
    scale->addItem(QStringLiteral("*1"));
    scale->setFixedWidth(60);
    can_dump_theme::compactChoice(scale);
    r->addWidget(label);
    r->addWidget(kind);
    r->addWidget(name, 1);
    r->addWidget(bound, 1);
    r->addWidget(pick);
    r->addWidget(scale);
    rows_[std::size_t(i)] = row;
    kindChoices_[std::size_t(i)] = kind;
    channelNames_[std::size_t(i)] = name;
    boundNames_[std::size_t(i)] = bound;
    pickButtons_[std::size_t(i)] = pick;
    // redraw dims inactive rows through this effect and casts graphicsEffect back to it.
    row->setGraphicsEffect(new QGraphicsOpacityEffect(row));
    channels->addWidget(row);
  }
  body()->addWidget(channelsCard);
  setMaximumContentSize(920, 900);
  addButton(QStringLiteral("Send Test Frame"), false, [this] { send(); });
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(isEdit() ? QStringLiteral("Update") : QStringLiteral("Save"), true, [this] { save(); });
  // Sets the first enabled, dimmed and bound states from the loaded frame.
  redraw();
}

SendMessageDialog::~SendMessageDialog() = default;

std::shared_ptr<ConfigDeserialize> SendMessageDialog::config() const {
  // Without a configuration cubit there is no configuration, which picking outputs and saving
  // report as an error.
  return configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
}

// The label's text counts only while the bar shows.
QString SendMessageDialog::errorText() const { return errorBar_->isHidden() ? QString() : errorLabel_->text(); }

QLineEdit* SendMessageDialog::field(const QString& name) const {
  for (QLineEdit* e : {name_, identifier_, frequency_})
    if (e->objectName() == name) return e;
  return nullptr;
}

QComboBox* SendMessageDialog::choice(const QString& name) const {
  for (QComboBox* c : {network_, frameType_, dlcChoice_, mode_, endian_})
    if (c->objectName() == name) return c;
  return nullptr;
}

// Offsets are recomputed from the current kinds and DLC on each call.
std::optional<int> SendMessageDialog::channelOffset(int slot) const { return txChannelOffsets(kindIds_, dlc_)[std::size_t(slot)]; }

void SendMessageDialog::setError(const QString& text) {
  errorLabel_->setText(text);
  // An empty text hides the bar.
  errorBar_->setVisible(!text.isEmpty());
}

void SendMessageDialog::redraw() {
  const auto offsets = txChannelOffsets(kindIds_, dlc_);
  frequency_->setEnabled(cyclic_);
  for (std::size_t i = 0; i < 8; ++i) {
    const bool active = offsets[i].has_value();
    // Slots past the DLC are dimmed to 45% and disabled but keep their kind, name and binding.
    static_cast<QGraphicsOpacityEffect*>(rows_[i]->graphicsEffect())->setOpacity(active ? 1.0 : 0.45);
    kindChoices_[i]->setEnabled(active);
    channelNames_[i]->setEnabled(active);
    boundNames_[i]->setEnabled(active);
    pickButtons_[i]->setEnabled(active);
    const bool bound = bindings_[i] != nullptr;
    channelNames_[i]->setVisible(!bound);
    boundNames_[i]->setVisible(bound);
    if (bound) {
      // Cursor position 0 shows the start of a long path.
      boundNames_[i]->setText(*bindingPaths_[i]);
      boundNames_[i]->setCursorPosition(0);
    }
    pickButtons_[i]->setToolTip(bound ? *bindingPaths_[i] : QStringLiteral("Select controller output parameter"));
  }
}

std::vector<OutputTreeNode> SendMessageDialog::controllerOutputTree() const {
  std::vector<OutputTreeNode> out;
  const auto cfg = config();
  // No configuration gives an empty tree, which pickControllerOutput reports as an error.
  if (!cfg) return out;
  for (const auto& controller : cfg->controllerFactory().controllers()) {
    if (!controller) continue;
    // Controllers without an output node are left out.
    if (auto node = controllerOutputNode(controller->name(), controller->parameters())) out.push_back(std::move(*node));
  }
  return out;
}

void SendMessageDialog::bindChannel(int slot, const SelectedOutputBinding& binding) {
  bindings_[std::size_t(slot)] = binding.parameter;
  bindingPaths_[std::size_t(slot)] = binding.path;
  setError({});
  redraw();
}

void SendMessageDialog::pickControllerOutput(int slot) {
  auto tree = controllerOutputTree();
  if (tree.empty()) {
    setError(QStringLiteral("No controller output parameters are available."));
    return;
  }
  auto* picker = new ControllerOutputPickerDialog(std::move(tree), bindingPaths_[std::size_t(slot)], this);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  // The QPointer covers the dialog being destroyed before the picker finishes; a picker without a
  // result leaves the binding as it was.
  QPointer<SendMessageDialog> self(this);
  connect(picker, &QDialog::finished, this, [self, picker, slot] {
    if (self && picker->result()) self->bindChannel(slot, *picker->result());
  });
  picker->open();
}

QString SendMessageDialog::resolveChannelName(int slot) const {
  // A bound slot is named after the last segment of its path: "Ctrl / out / speed" gives "speed".
  if (bindings_[std::size_t(slot)]) return bindingPaths_[std::size_t(slot)]->split(QStringLiteral(" / ")).last().trimmed();
  return channelNames_[std::size_t(slot)]->text().trimmed();
}

int SendMessageDialog::signalTypeForKind(int kindId) const {
  // Each kind's table type is big-endian; with bigEndian_ off the matching little-endian type is
  // returned, and both unsigned kinds fall to the default.
  switch (SignalType(txKindById(kindId).type)) {
    case SignalType::stSignedBigEndian:
      return int(bigEndian_ ? SignalType::stSignedBigEndian : SignalType::stSignedLittleEndian);
    case SignalType::stBitFieldBigEndian:
      return int(bigEndian_ ? SignalType::stBitFieldBigEndian : SignalType::stBitfieldLittleEndian);
    case SignalType::stFloatBigEndian:
      return int(bigEndian_ ? SignalType::stFloatBigEndian : SignalType::stFloatLittleEndian);
    default:
      return int(bigEndian_ ? SignalType::stUnsignedBigEndian : SignalType::stUnsignedLittleEndian);
  }
}

QByteArray SendMessageDialog::buildFrameBytes() const {
  // The frame is exactly DLC bytes, zero-filled.
  QByteArray out(dlc_, '\0');
  const auto offsets = txChannelOffsets(kindIds_, dlc_);
  for (std::size_t i = 0; i < 8; ++i) {
    if (!offsets[i]) continue;
    double value = 0;
    // Unbound slots, and parameter values that are neither qint64 nor double, send 0.
    if (const ControllerParameters* p = bindings_[i]) {
      if (const auto* v = std::get_if<qint64>(&p->value())) value = double(*v);
      else if (const auto* d = std::get_if<double>(&p->value())) value = *d;
    }
    const auto bytes = encodeTxChannelValue(kindIds_[i], value, bigEndian_);
    for (std::size_t j = 0; j < bytes.size(); ++j) {
      const int at = *offsets[i] + int(j);
      // Bytes past the DLC are dropped, so a channel straddling the end is cut: with offsets 0, 2,
      // 3 and DLC 4, only the float's first byte lands.
      if (at < dlc_) out[at] = char(bytes[j]);
    }
  }
  return out;
}

void SendMessageDialog::send() {
  // checkFrameId yields either an id or an error text; a message is posted only for a valid id.
  const CanIdCheck check = checkFrameId(identifier_->text(), extended_);
  if (!check.id) return setError(check.error);
  setError({});
  CandumpSendMessage message;
  message.canId = int(canNetwork_);
  message.msgId = std::uint32_t(*check.id);
  message.data = buildFrameBytes();
  message.isExtended = extended_;
  bloc_.add(message);
}

QStringList SendMessageDialog::movedChannels() const {
  QStringList out;
  const auto offsets = txChannelOffsets(kindIds_, dlc_);
  for (std::size_t i = 0; i < 8; ++i) {
    const CanbusOutput* d = devices_[i];
    // Only existing devices that would still be saved under a name are considered.
    if (!d || resolveChannelName(int(i)).isEmpty()) continue;
    if (!offsets[i]) {
      out << d->itemName();  // past the DLC: it would go
      continue;
    }
    // A channel counts as moved when its stored offset or length differs from the packed layout,
    // e.g. an output stored at offset 4 in a slot now packed at 2.
    const bool moved = intOr(d->offset, 0) != *offsets[i] || intOr(d->length, 1) != txKindById(kindIds_[i]).widthBytes;
    if (moved) out << d->itemName();
  }
  return out;
}

void SendMessageDialog::save() {
  // Everything is checked before any device changes.
  const CanIdCheck check = checkFrameId(identifier_->text(), extended_);
  if (!check.id) return setError(check.error);
  if (!config()) return setError(QStringLiteral("No configuration loaded."));
  const auto offsets = txChannelOffsets(kindIds_, dlc_);
  bool any = false;
  for (std::size_t i = 0; i < 8; ++i)
    if (offsets[i] && !resolveChannelName(int(i)).isEmpty()) any = true;
  if (!any) return setError(QStringLiteral("Add at least one named channel before saving."));
  const QStringList moved = movedChannels();
  // Nothing moves, so the save goes ahead without asking.
  if (moved.isEmpty()) return commitSave(*check.id);
  // Packing back to back may move or shorten channels that were placed otherwise: ask.
  auto* ask = new ConfirmationDialog(
      QStringLiteral("Move TX channels?"),
      QStringLiteral("Saving packs the channels back to back. These channels change their offset or length, or are "
                     "left out: %1.")
          .arg(moved.join(QStringLiteral(", "))),
      QStringLiteral("Save"), QStringLiteral("Cancel"), this);
  ask->setObjectName(QStringLiteral("moveTxChannels"));
  ask->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<SendMessageDialog> self(this);
  // The id checked here is what commitSave gets once the user confirms.
  const qint64 id = *check.id;
  connect(ask, &QDialog::finished, this, [self, ask, id] {
    if (self && ask->answer()) self->commitSave(id);
  });
  ask->open();
}

void SendMessageDialog::commitSave(qint64 frameId) {
  const auto cfg = config();
  if (!cfg) return setError(QStringLiteral("No configuration loaded."));
  // The bloc is pointed at this configuration's IO model first, so the remove, add and update
  // events below act on it.
  if (bloc_.ioModel() != &cfg->ioDeviceModel()) bloc_.add(CandumpBindIoModel{&cfg->ioDeviceModel()});
  try {
    const auto offsets = txChannelOffsets(kindIds_, dlc_);
    qint64 nextId = 0;
    // New outputs take ids above the largest CanbusOutput id: with ids 3 and 7 present, the next
    // two get 8 and 9.
    for (const auto& d : cfg->ioDeviceModel().devices())
      if (auto* o = dynamic_cast<CanbusOutput*>(d.get())) nextId = std::max(nextId, o->id);
    ++nextId;
    struct Saved {
      CanbusOutput* output;
      std::unique_ptr<CanbusOutput> fresh;
    };
    std::vector<Saved> saved;
    for (std::size_t j = 0; j < 8; ++j) {
      const QString name = resolveChannelName(int(j));
      if (!offsets[j] || name.isEmpty()) continue;
      Saved s{devices_[j], nullptr};
      // A slot without an existing device gets a fresh output from the factory, held here until it
      // is handed to the bloc.
      if (!s.output) {
        s.fresh = cfg->canbusFactory().createCanbusOutput();
        s.output = s.fresh.get();
        s.output->id = s.output->newId = nextId++;
        s.output->dataloggerId = s.output->newDataloggerId;
        s.output->interpolationInB->setValue(qint64(1));
        s.output->interpolationOutB->setValue(qint64(1));
      }
      CanbusOutput* o = s.output;
      o->canId->setValue(canNetwork_);
      o->frameId->setValue(frameId);
      o->frameType->setValue(qint64(extended_ ? 1 : 0));
      o->signalType->setValue(qint64(signalTypeForKind(kindIds_[j])));
      o->offset->setValue(qint64(*offsets[j]));
      o->length->setValue(qint64(txKindById(kindIds_[j]).widthBytes));
      // The _tx suffix is added once: "speed" becomes "speed_tx", "speed_tx" stays as it is.
      o->setItemName(name.endsWith(QStringLiteral("_tx")) ? name : name + QStringLiteral("_tx"));
      if (ControllerParameters* p = bindings_[j]) {
        // An output-device parameter is pointed at this output; a splitter parameter gets the
        // output appended to its device list once, and is first given a splitter from the IO model
        // when it has none.
        if (p->parameterType() == ParameterKind::outputDevice) {
          p->setValue(ParameterValue{DeviceRef(o)});
        } else if (p->parameterType() == ParameterKind::splitterOutput) {
          SplitterOutput* splitter = p->splitterValue();
          if (!splitter) {
            splitter = cfg->ioDeviceModel().splitterOutput(-1);
            p->setValue(ParameterValue{DeviceRef(splitter)});
          }
          DeviceRefList list = splitter->parameter()->deviceListValue();
          if (!list.contains(DeviceRef(o))) {
            list.append(DeviceRef(o));
            splitter->parameter()->setValue(ParameterValue{list});
          }
        }
      }
      saved.push_back(std::move(s));
    }
    // Outputs of the edited frame that no saved slot kept, because they were unnamed or past the
    // DLC, are removed.
    for (CanbusOutput* old : outputs_) {
      const bool kept = std::any_of(saved.begin(), saved.end(), [old](const Saved& s) { return s.output == old; });
      if (!kept) bloc_.add(CandumpRemoveCustomOutput{old->id});
    }
    for (Saved& s : saved) {
      // Fresh outputs pass their ownership to the bloc; existing ones are updated where they are.
      if (s.fresh) bloc_.add(CandumpAddCustomOutput{DeviceHandoff<CanbusOutput>::of(std::move(s.fresh))});
      else bloc_.add(CandumpUpdateCustomOutput{DeviceHandoff<CanbusOutput>::inPlace(s.output)});
    }
  } catch (const std::exception& e) {
    // Any std::exception keeps the dialog open with its message; accept is reached only when every
    // step succeeded.
    return setError(QStringLiteral("Failed to save Tx frame: ") + QString::fromUtf8(e.what()));
  }
  accept();
}

}  // namespace oskro
