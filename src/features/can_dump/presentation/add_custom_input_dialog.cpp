/*
 * A dialog that describes one CAN receive signal (bus, frame identifier, frame type, data type,
 * byte or bit position, interpolation, timeout, fault limits and unit) and previews its decoded
 * value live. Every edit rebuilds a scratch input from the form in buildTemp and decodes the
 * latest captured bytes for the chosen bus and identifier, so the form's widgets are the only
 * state that Save and Update read. The dialog starts a capture on the repository when one is
 * registered, collects frames by bus and identifier while it lives, and stops that capture in the
 * destructor. submit checks the identifier and that the name is unique, then hands a real input to
 * the bloc as an add or an update event.
 */
#include "features/can_dump/presentation/add_custom_input_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "core/di/locator.h"
#include "features/can_dump/data/can_repository.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_rx_form.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"

namespace oskro {

namespace {

using SignalType = CanbusSignalInput::SignalType;
using TimeoutType = CanbusSignalInput::TimeoutType;

// The last entry of unitChoices(); picking it shows the free-text unit field, and effectiveUnit()
// reads that field instead of the combo text.
const QString kCustomUnit = QStringLiteral("Custom…");

// An optional sign and decimal digits, or "0x" and hexadecimal digits.
std::optional<qint64> readInteger(const QString& text) {
  // Whitespace is trimmed first, so " 0x1F " reads as 31 and " 12 " as 12.
  const QString t = text.trimmed();
  bool ok = false;
  // The prefix check ignores case, so "0X1f" reads as hexadecimal as well.
  if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    const QString digits = t.mid(2);
    // A signed hexadecimal text ("0x-5", "0x+5") or a bare "0x" is refused here, because the
    // base-16 conversion below would otherwise take the sign.
    if (digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-')) return std::nullopt;
    const qint64 v = digits.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(v) : std::nullopt;
  }
  // Base 10 takes an optional leading sign, so "-12" gives -12; text that does not read, such as
  // "12a", gives nullopt.
  const qint64 v = t.toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

// A missing parameter and a parameter without an integer value both give the fallback.
qint64 intOr(const DeviceParameter* p, qint64 fallback) { return p ? p->intValue().value_or(fallback) : fallback; }

// Uppercase digits after a lowercase prefix: 255 gives "0xFF".
QString hexId(qint64 id) { return QStringLiteral("0x") + QString::number(id, 16).toUpper(); }

bool isBitfield(SignalType t) { return t == SignalType::stBitfieldLittleEndian || t == SignalType::stBitFieldBigEndian; }
bool isFloat(SignalType t) { return t == SignalType::stFloatLittleEndian || t == SignalType::stFloatBigEndian; }

QLineEdit* lineEdit(const QString& name, const QString& text, const QString& placeholder = {}) {
  auto* e = new QLineEdit(text);
  e->setObjectName(name);
  e->setPlaceholderText(placeholder);
  return e;
}

}  // namespace

const QStringList& AddCustomInputDialog::unitChoices() {
  static const QStringList units = {"rpm", "°C", "kPa", "%", "V", "A", "Nm", "km/h", "mbar", "g/s", kCustomUnit};
  return units;
}

AddCustomInputDialog::AddCustomInputDialog(CandumpBloc& bloc, ConfigurationCubit& configuration,
                                           AddCustomInputOptions options, QWidget* parent)
    : ContentDialog(options.input ? QStringLiteral("Edit CAN Rx Signal") : QStringLiteral("Add CAN Rx Signal"), parent),
      bloc_(bloc),
      configuration_(&configuration),
      options_(options) {
  setObjectName(QStringLiteral("addCustomInputDialog"));
  const auto cfg = config();
  // Passes the bloc the loaded configuration's device model before the form is built; without a
  // loaded configuration nothing is sent.
  if (cfg) bloc_.add(CandumpBindIoModel{&cfg->ioDeviceModel()});

  // Start values: the edited input's, or the presets of a new one.
  CanbusSignalInput* in = options_.input;
  const qint64 offset = in ? intOr(in->offset, 0) : 0;
  // For a new input this value is not used; the length fields then start from the literal "1" and
  // "8" below.
  const qint64 length = in ? intOr(in->length, 1) : 0;
  auto text = [](std::optional<qint64> v) { return v ? QString::number(*v) : QString(); };
  // The bus of an edited input comes from its canId parameter (1 when missing); a new one takes
  // the preset bus, or 1.
  canNetwork_ = in ? intOr(in->canId, 1) : options_.canNetwork.value_or(1);
  const FrameType frameType = in ? FrameType(intOr(in->frameType, 0)) : options_.frameType.value_or(FrameType::ftStandard);
  const int signalType = in ? int(intOr(in->signalType, 0)) : int(SignalType::stUnsignedLittleEndian);
  const int timeoutType = in ? int(intOr(in->timeoutType, 0)) : int(TimeoutType::ttUsePrevious);

  fields_["name"] = lineEdit("name", in ? in->itemName() : QStringLiteral("NewChannel"), "RPM");
  fields_["canId"] = lineEdit("canId", in ? hexId(intOr(in->frameId, 0)) : (options_.frameId ? hexId(*options_.frameId) : "0x000"),
                              "0x000");
  // With a locked frame (editing a whole receive group) the identifier cannot be changed here.
  fields_["canId"]->setReadOnly(options_.lockFrame);
  fields_["startByte"] = lineEdit("startByte", in ? QString::number(offset) : "0", "0");
  fields_["lengthBytes"] = lineEdit("lengthBytes", in ? QString::number(length) : "1", "1..8");
  fields_["startBit"] = lineEdit("startBit", in ? QString::number(offset) : "0", "0");
  fields_["lengthBits"] = lineEdit("lengthBits", in ? QString::number(length) : "8", "1..32");
  fields_["in1"] = lineEdit("in1", in ? QString::number(intOr(in->interpolationInA, 0)) : "0", "0");
  fields_["in2"] = lineEdit("in2", in ? QString::number(intOr(in->interpolationInB, 1)) : "1", "1");
  fields_["out1"] = lineEdit("out1", in ? QString::number(intOr(in->interpolationOutA, 0)) : "0", "0");
  fields_["out2"] = lineEdit("out2", in ? QString::number(intOr(in->interpolationOutB, 1)) : "1", "1");
  fields_["timeout"] = lineEdit("timeout", in ? QString::number(intOr(in->timeout, 1000))
                                                : (options_.timeout ? QString::number(*options_.timeout) : "1000"),
                                "1000");
  fields_["allowedMin"] = lineEdit("allowedMin", in ? text(in->faultMinValue->intValue()) : QString());
  fields_["allowedMax"] = lineEdit("allowedMax", in ? text(in->faultMaxValue->intValue()) : QString());
  customUnit_ = lineEdit("customUnit", {}, "type unit…");

  auto* frame = new QComboBox;
  frame->setObjectName(QStringLiteral("frame"));
  can_dump_theme::compactChoice(frame);
  frame->addItem(QStringLiteral("Standard"), int(FrameType::ftStandard));
  frame->addItem(QStringLiteral("Extended"), int(FrameType::ftExtended));
  // The combo index is taken from the enum value, so this expects Standard and Extended to be the
  // enum's values 0 and 1, in the order they are added above.
  frame->setCurrentIndex(int(frameType));
  choices_["frame"] = frame;

  // The network: a choice over the configuration's networks, or the locked group's name.
  QWidget* networkField = nullptr;
  const auto networks = getCanNetworks(cfg.get());
  // With a locked frame the bus is shown as read-only text: the name of the network whose pin
  // equals canNetwork_, else the first network's name, else a fallback; for bus 2 and no networks
  // this gives "CAN 2".
  if (options_.lockFrame) {
    QString name;
    for (CanbusNetwork* n : networks)
      if (n->getPin() == canNetwork_) {
        name = n->itemName();
        break;
      }
    if (name.isEmpty() && !networks.empty()) name = networks.front()->itemName();
    if (name.isEmpty()) name = QStringLiteral("CAN %1").arg(canNetwork_);
    auto* locked = lineEdit("canNetwork", name);
    locked->setReadOnly(true);
    networkField = locked;
  } else {
    auto* choice = new QComboBox;
    choice->setObjectName(QStringLiteral("canNetwork"));
    for (CanbusNetwork* n : networks) choice->addItem(n->itemName(), QVariant::fromValue<qlonglong>(n->getPin()));
    // When canNetwork_ matches no network, findData gives -1 and the combo shows no selection,
    // while canNetwork_ keeps its start value.
    choice->setCurrentIndex(choice->findData(QVariant::fromValue<qlonglong>(canNetwork_)));
    connect(choice, &QComboBox::activated, this, [this, choice](int index) {
      // canNetwork_ follows only user picks (activated), not programmatic index changes; it is
      // stored as the network's pin read from the item data.
      canNetwork_ = index >= 0 ? choice->itemData(index).toLongLong() : 1;
    });
    choices_["canNetwork"] = choice;
    networkField = choice;
  }

  auto* unit = new QComboBox;
  unit->setObjectName(QStringLiteral("unit"));
  unit->addItems(unitChoices());
  choices_["unit"] = unit;
  auto* unitBox = new QWidget;
  auto* unitColumn = new QVBoxLayout(unitBox);
  unitColumn->setContentsMargins(0, 0, 0, 0);
  unitColumn->setSpacing(4);
  unitColumn->addWidget(unit);
  unitColumn->addWidget(customUnit_);
  customUnit_->setVisible(false);
  connect(unit, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    // The free-text unit field is visible only while the custom entry is selected, and the preview
    // is redrawn so the unit suffix follows at once.
    customUnit_->setVisible(t == kCustomUnit);
    onAnyChange();
  });
  connect(customUnit_, &QLineEdit::textChanged, this, [this] { onAnyChange(); });

  auto* dataType = new QComboBox;
  dataType->setObjectName(QStringLiteral("dataType"));
  const std::pair<const char*, SignalType> types[] = {
      {"Unsigned little endian", SignalType::stUnsignedLittleEndian},
      {"Signed little endian", SignalType::stSignedLittleEndian},
      {"Bitfield little endian", SignalType::stBitfieldLittleEndian},
      {"Unsigned big endian", SignalType::stUnsignedBigEndian},
      {"Signed big endian", SignalType::stSignedBigEndian},
      {"Bitfield big endian", SignalType::stBitFieldBigEndian},
      {"Float32 little endian", SignalType::stFloatLittleEndian},
      {"Float32 big endian", SignalType::stFloatBigEndian}};
  for (const auto& [label, type] : types) dataType->addItem(QString::fromUtf8(label), int(type));
  dataType->setCurrentIndex(dataType->findData(signalType));
  choices_["dataType"] = dataType;
  // Changing the data type switches between the byte and the bit position rows and redraws the
  // preview.
  connect(dataType, &QComboBox::currentIndexChanged, this, [this] {
    showPositionFields();
    onAnyChange();
  });

  auto* timeoutMode = new QComboBox;
  timeoutMode->setObjectName(QStringLiteral("timeoutMode"));
  timeoutMode->addItem(QStringLiteral("Use Previous Value"), int(TimeoutType::ttUsePrevious));
  timeoutMode->addItem(QStringLiteral("Default Value"), int(TimeoutType::ttUseDefault));
  timeoutMode->addItem(QStringLiteral("Use Fault Value"), int(TimeoutType::ttUseFault));
  // A stored timeout type that matches no entry falls back to the first entry, "Use Previous
  // Value".
  timeoutMode->setCurrentIndex(std::max(0, timeoutMode->findData(timeoutType)));
  choices_["timeoutMode"] = timeoutMode;

  // The form, in a scrolling area 1000 wide.
  auto* content = new QWidget;
  // The content has a fixed 1000-pixel width and the scroll area is at least 1010 wide with its
  // horizontal bar off, so only vertical scrolling occurs.
  content->setFixedWidth(1000);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(12);
  column->addWidget(rowFields({labeledField("Name", fields_["name"], 220), labeledField("CAN ID", fields_["canId"], 170),
                               labeledField("Frame", frame, 105), labeledField("CAN Network", networkField, 150),
                               labeledField("Unit", unitBox, 150)}));
  // Both position rows are built; showPositionFields() keeps exactly one of them visible,
  // depending on whether the data type is a bitfield.
  byteFields_ = rowFields({labeledField("Start Byte", fields_["startByte"], 140),
                           labeledField("Length (bytes)", fields_["lengthBytes"], 160)});
  bitFields_ = rowFields({labeledField("Start Bit (0..63)", fields_["startBit"], 160),
                          labeledField("Length (bits)", fields_["lengthBits"], 140)});
  auto* dataBox = new QWidget;
  auto* dataRow = new QHBoxLayout(dataBox);
  dataRow->setContentsMargins(0, 0, 0, 0);
  dataRow->setSpacing(12);
  dataRow->addWidget(labeledField("Data Type", dataType, 260), 0, Qt::AlignTop);
  dataRow->addWidget(byteFields_, 0, Qt::AlignTop);
  dataRow->addWidget(bitFields_, 0, Qt::AlignTop);
  dataRow->addStretch(1);
  column->addWidget(box({}, dataBox));
  auto* interpolation = new QWidget;
  auto* lines = new QVBoxLayout(interpolation);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(10);
  lines->addWidget(rowFields({labeledField("In 1", fields_["in1"], 160), labeledField("In 2", fields_["in2"], 160)}));
  lines->addWidget(rowFields({labeledField("Out 1", fields_["out1"], 160), labeledField("Out 2", fields_["out2"], 160)}));
  column->addWidget(box(QStringLiteral("Interpolation"), interpolation));
  auto* previewBox = new QWidget;
  auto* previewColumn = new QVBoxLayout(previewBox);
  previewColumn->setContentsMargins(0, 0, 0, 0);
  grid_ = new BytesPreviewGrid;
  grid_->setObjectName(QStringLiteral("bytesPreview"));
  grid_->setMinimumHeight(70);
  previewColumn->addWidget(grid_);
  auto* values = new QHBoxLayout;
  raw_ = new QLabel;
  raw_->setObjectName(QStringLiteral("raw"));
  raw_->setFont(can_dump_theme::monoFont());
  result_label_ = new QLabel;
  result_label_->setObjectName(QStringLiteral("result"));
  result_label_->setFont(can_dump_theme::monoFont());
  values->addStretch(1);
  values->addWidget(raw_);
  values->addSpacing(24);
  values->addWidget(result_label_);
  values->addStretch(1);
  previewColumn->addLayout(values);
  column->addWidget(box(QStringLiteral("Live Preview"), previewBox));
  column->addWidget(rowFields({labeledField("Timeout (ms)", fields_["timeout"], 160),
                               labeledField("Allowed Min", fields_["allowedMin"], 160),
                               labeledField("Allowed Max", fields_["allowedMax"], 160),
                               labeledField("Timeout Mode", timeoutMode, 240)}));
  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("inputError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: #D13438;"));
  error_->hide();
  column->addWidget(error_);
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(1010);
  scroll->setMinimumHeight(520);
  body()->addWidget(scroll, 1);
  setMaximumContentSize(1024, 900);

  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(in ? QStringLiteral("Update") : QStringLiteral("Save"), true, [this] { submit(); });

  // The preview follows the identifier, the position and the interpolation as they are typed.
  for (const char* name : {"canId", "startByte", "lengthBytes", "startBit", "lengthBits", "in1", "in2", "out1", "out2"})
    connect(fields_[name], &QLineEdit::textChanged, this, [this] { onAnyChange(); });

  // A capture of our own for the preview, released when the dialog goes.
  if (locator().isRegistered<CanRepository>()) {
    repository_ = locator().get<CanRepository>();
    frameSubscription_ = connect(repository_.get(), &CanRepository::frameReceived, this,
                                 [this](const CanFrame& f) { onFrame(f); });
    // The result of the start request is ignored; the preview simply stays on zeros if no frames
    // come.
    QCoro::connect(repository_->startCandump(), this, [](bool) {});
  }
  // Runs once after every widget and connection exists, so the first preview and the visible
  // position row match the start values.
  showPositionFields();
  onAnyChange();
}

AddCustomInputDialog::~AddCustomInputDialog() {
  // The frame connection is cut first, so no frame reaches this dialog while it is being
  // destroyed.
  disconnect(frameSubscription_);
  if (repository_) {
    // Our start is let go; the unit's capture goes on while anyone else holds one.
    auto repository = repository_;
    // The lambda holds its own copy of the shared pointer, which keeps the repository alive until
    // the stop request finishes; its context object is the repository, not the dialog that is
    // going away.
    QCoro::connect(repository->stopCandump(), repository.get(), [repository](bool) {});
  }
}

std::shared_ptr<ConfigDeserialize> AddCustomInputDialog::config() const {
  // The configuration cubit is held by a QPointer, so a destroyed cubit gives nullptr here rather
  // than a dangling access.
  return configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
}

QWidget* AddCustomInputDialog::box(const QString& heading, QWidget* content) {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("formBox"));
  // The border colour is applied again each time the theme changes, through follow().
  can_dump_theme::follow(frame, [frame] {
    frame->setStyleSheet(QStringLiteral("#formBox { border: 1px solid %1; border-radius: 6px; }").arg(can_dump_theme::border().name()));
  });
  auto* l = new QVBoxLayout(frame);
  l->setContentsMargins(12, 10, 12, 12);
  l->setSpacing(8);
  // An empty heading gives a framed box without a title, as used for the data type row.
  if (!heading.isEmpty()) {
    auto* title = new QLabel(heading);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    l->addWidget(title);
  }
  l->addWidget(content);
  return frame;
}

QLineEdit* AddCustomInputDialog::field(const QString& name) const { return fields_.value(name); }
QComboBox* AddCustomInputDialog::choice(const QString& name) const { return choices_.value(name); }
QString AddCustomInputDialog::rawText() const { return raw_->text(); }
QString AddCustomInputDialog::resultText() const { return result_label_->text(); }
// A hidden error label reads as an empty string, even if it still holds text from an earlier
// submit.
QString AddCustomInputDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

bool AddCustomInputDialog::bitfield() const {
  return isBitfield(SignalType(choices_["dataType"]->currentData().toInt()));
}

void AddCustomInputDialog::showPositionFields() {
  // The two rows are exclusive: bitfield types use a start bit and a length in bits, all other
  // types use a start byte and a length in bytes.
  byteFields_->setVisible(!bitfield());
  bitFields_->setVisible(bitfield());
}

void AddCustomInputDialog::onFrame(const CanFrame& frame) {
  // Only the latest payload per bus and identifier is kept, and each new frame replaces the
  // previous one.
  latestBytes_[frameKey(frame.canId, frame.msgId)] = frame.data.toByteArray();
  // Frames are still stored while the dialog is hidden; only the redraw waits until it is visible.
  if (isVisible()) onAnyChange();
}

std::vector<int> AddCustomInputDialog::bytesForPreview() const {
  const std::vector<int> zeros(8, 0);
  const auto id = parseCanIdSafe(fields_["canId"]->text());
  // The identifier must lie between 0 and 0xFFFFFFFF, so the cast to a 32-bit identifier below
  // loses nothing; an unreadable or out-of-range text previews eight zero bytes.
  if (!id || *id < 0 || *id > 0xFFFFFFFFll) return zeros;
  auto it = latestBytes_.find(frameKey(int(canNetwork_), std::uint32_t(*id)));
  if (it == latestBytes_.end() || it->second.isEmpty()) return zeros;
  std::vector<int> out;
  // Each char is widened through uint8_t so the bytes come out as 0 to 255; a stored byte 0xFF
  // gives 255, not -1.
  for (char c : it->second) out.push_back(int(std::uint8_t(c)));
  return out;
}

std::optional<QString> AddCustomInputDialog::effectiveUnit() const {
  const QString unit = choices_["unit"]->currentText();
  // Any unit but the custom entry is returned as it is shown in the combo.
  if (unit != kCustomUnit) return unit;
  const QString custom = customUnit_->text().trimmed();
  // A custom unit that is empty after trimming gives nullopt, so no unit is appended to the result
  // text.
  return custom.isEmpty() ? std::nullopt : std::optional<QString>(custom);
}

std::unique_ptr<CanbusSignalInput> AddCustomInputDialog::buildTemp(const ConfigDeserialize& cfg, bool scratch) {
  const auto type = SignalType(choices_["dataType"]->currentData().toInt());
  // Float types always use four bytes. The comparison keeps this from calling setText again once
  // the field already reads "4", since each setText fires textChanged and runs onAnyChange, which
  // calls buildTemp again.
  if (isFloat(type) && fields_["lengthBytes"]->text() != QStringLiteral("4")) fields_["lengthBytes"]->setText(QStringLiteral("4"));
  // The preview's input must not register anywhere: only Save and Update make a real one.
  std::unique_ptr<CanbusSignalInput> input =
      scratch ? std::make_unique<CanbusSignalInput>(nullptr) : cfg.canbusFactory().createCanbusInput();
  // A field that does not read as an integer uses the given fallback, so a half-typed form still
  // builds a full input.
  auto number = [this](const char* name, qint64 fallback) { return readInteger(fields_[name]->text()).value_or(fallback); };
  input->canId->setValue(canNetwork_);
  input->frameId->setValue(parseCanIdSafe(fields_["canId"]->text()).value_or(0));
  input->interpolationInA->setValue(number("in1", 0));
  input->interpolationInB->setValue(number("in2", 1));
  input->interpolationOutA->setValue(number("out1", 0));
  input->interpolationOutB->setValue(number("out2", 1));
  input->frameType->setValue(qint64(choices_["frame"]->currentData().toInt()));
  input->signalType->setValue(qint64(type));
  // The same offset and length parameters store bits for bitfields and bytes for all other types.
  input->offset->setValue(isBitfield(type) ? number("startBit", 0) : number("startByte", 0));
  input->length->setValue(isBitfield(type) ? number("lengthBits", 1) : number("lengthBytes", 1));
  input->timeout->setValue(number("timeout", 1000));
  input->timeoutType->setValue(qint64(choices_["timeoutMode"]->currentData().toInt()));
  // An empty or unreadable limit clears that parameter, so it is left unset rather than saved as
  // zero.
  for (const auto& [name, p] : {std::pair{"allowedMin", input->faultMinValue}, std::pair{"allowedMax", input->faultMaxValue}}) {
    const QString t = fields_[name]->text().trimmed();
    const auto v = t.isEmpty() ? std::nullopt : readInteger(t);
    if (v) p->setValue(*v);
    else p->clearValue();
  }
  input->setItemName(fields_["name"]->text().trimmed());
  // Editing keeps the edited input's id and datalogger id; a new input takes one more than the
  // largest input device id, so inputs with ids 3 and 7 give 8, and no inputs give 1.
  if (CanbusSignalInput* edited = options_.input) {
    input->newId = edited->id;
    // What the form does not show stays as it was.
    input->defaultValue->setValue(edited->defaultValue->value());
    input->faultValue->setValue(edited->faultValue->value());
    input->saturate->setValue(edited->saturate->value());
    input->interpolation->setValue(edited->interpolation->value());
    input->newDataloggerId = edited->dataloggerId;
  } else {
    qint64 largest = 0;
    for (IDevice* d : cfg.ioDeviceModel().inputDevices()) largest = std::max(largest, d->id);
    input->newId = largest + 1;
    input->newDataloggerId = input->dataloggerId;
  }
  // Runs after newId and newDataloggerId are set on both branches, so the input takes its final
  // ids before it is returned.
  input->applyNewId();
  return input;
}

void AddCustomInputDialog::onAnyChange() {
  const auto cfg = config();
  // Without a loaded configuration the preview is left as it is.
  if (!cfg) return;
  // A scratch input, so building it on every keystroke registers nothing in the configuration.
  const auto input = buildTemp(*cfg, true);
  const std::vector<int> bytes = bytesForPreview();
  grid_->setBytes(bytes, input.get());
  QByteArray data;
  // The preview values are all 0 to 255, so narrowing each to char keeps the byte it came from.
  for (int b : bytes) data.append(char(b));
  const CanbusSignalInputToCustomInput decoder(*input);
  QString raw = QStringLiteral("-"), result = QStringLiteral("-");
  // Raw and Result both stay at "-" when decoding throws; the grid above has already been updated.
  try {
    const qint64 value = decoder.decodeRaw(data);
    raw = QString::number(value);
    result = QString::number(decoder.interpolate(value));
    if (const auto unit = effectiveUnit()) result += QStringLiteral(" ") + *unit;
  } catch (const std::exception&) {
    // A float without a whole-number value (NaN, infinite): nothing to show, the form goes on.
  }
  raw_->setText(QStringLiteral("Raw: ") + raw);
  result_label_->setText(QStringLiteral("Result: ") + result);
}

void AddCustomInputDialog::submit() {
  const auto cfg = config();
  if (!cfg) return;
  // An identifier that does not read, or lies outside its frame type, is refused.
  const bool extended = choices_["frame"]->currentData().toInt() == int(FrameType::ftExtended);
  const CanIdCheck check = checkFrameId(fields_["canId"]->text(), extended);
  if (!check.id) {
    error_->setText(check.error);
    error_->show();
    return;
  }
  error_->hide();
  const QString name = fields_["name"]->text().trimmed();
  // When editing, the input's own id is skipped below, so keeping the same name is not reported as
  // a clash.
  const qint64 ownId = options_.input ? options_.input->id : 0;
  // The name is compared after trimming against every CAN receive input in the model; the first
  // clash opens a notice and the dialog stays open.
  for (const auto& d : cfg->ioDeviceModel().devices()) {
    auto* other = dynamic_cast<CanbusSignalInput*>(d.get());
    if (!other || other->itemName() != name) continue;
    if (options_.input && other->id == ownId) continue;
    auto* clash = new ContentDialog(QStringLiteral("Duplicate Name"), this);
    // The notice deletes itself when closed; it is opened without blocking, and submit returns at
    // once.
    clash->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QLabel(QStringLiteral("An input with the name \"%1\" already exists. Please use a different name.").arg(name));
    text->setWordWrap(true);
    clash->body()->addWidget(text);
    clash->addButton(QStringLiteral("OK"), true, [clash] { clash->accept(); });
    clash->open();
    return;
  }
  // Only the submit path builds a real, non-scratch input from the configuration's factory.
  auto input = buildTemp(*cfg, false);
  // Ownership of the new input passes to the bloc event; an edit sends an update, anything else
  // sends an add.
  if (options_.input) bloc_.add(CandumpUpdateCustomInput{DeviceHandoff<CanbusSignalInput>::of(std::move(input))});
  else bloc_.add(CandumpAddCustomInput{DeviceHandoff<CanbusSignalInput>::of(std::move(input))});
  // The trimmed name is stored before accept(), so resultName() has a value as soon as the dialog
  // reports it has finished.
  result_ = name;
  accept();
}

}  // namespace oskro
