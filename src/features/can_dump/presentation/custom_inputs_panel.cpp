/*
 * Shows and edits the CAN receive inputs of the loaded configuration. CustomInputsPanel rebuilds
 * its whole grouped list in refresh whenever the configuration, the theme or a group's expansion
 * changes, and lets bursts of capture updates through a 16 ms single-shot timer that only rewrites
 * value labels unless the list signature shows the model changed. AddCanRxDialog edits one receive
 * frame: groupInputs finds the inputs matching that frame, redraw lists them, nested signal
 * dialogs add or edit channels, and Done in edit mode writes the entered frame into every input
 * and sends an update event for each.
 */
#include "features/can_dump/presentation/custom_inputs_panel.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <tuple>

#include "components/dialogs/confirmation_dialog.h"
#include "components/icons/icons.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/can_rx_groups.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/add_custom_input_dialog.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_panel_parts.h"
#include "features/can_dump/presentation/can_rx_form.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_signal_input.h"

namespace oskro {

namespace {

using can_panel::iconButton;

}  // namespace

// --- the panel ---------------------------------------------------------------------------------

CustomInputsPanel::CustomInputsPanel(CandumpBloc& bloc, ConfigurationCubit* configuration, OnAdd onAdd,
                                     OnEditInput onEditInput, OnEditGroup onEditGroup, QWidget* parent)
    : QWidget(parent),
      bloc_(bloc),
      configuration_(configuration),
      onAdd_(std::move(onAdd)),
      onEditInput_(std::move(onEditInput)),
      onEditGroup_(std::move(onEditGroup)),
      chevron_(new QToolButton),
      add_(new QPushButton(QStringLiteral("+ Add"))),
      body_(new QWidget) {
  setObjectName(QStringLiteral("customInputsPanel"));
  add_->setObjectName(QStringLiteral("addRxGroup"));
  // Collapsing or expanding the whole panel is a full redraw, because refresh is also what applies
  // the open state to the chevron and scroll area.
  const auto toggle = [this] {
    expanded_ = !expanded_;
    refresh();
  };
  // The frame builder returns the scroll area and the list layout that refresh fills.
  std::tie(scroll_, list_) = can_panel::buildPanelFrame(this, chevron_, add_, body_, QStringLiteral("RX"), toggle, onAdd_);
  // Without a configuration cubit nothing triggers a redraw on model changes, and model() stays
  // null, so the panel shows an empty list with Add disabled.
  if (configuration_) connect(configuration_, &ConfigurationCubit::stateChanged, this, [this] { refresh(); });
  // The list follows the bound model; the values follow the capture, at most once a frame.
  valuesTimer_.setSingleShot(true);
  valuesTimer_.setInterval(16);
  connect(&valuesTimer_, &QTimer::timeout, this, [this] { refreshValues(); });
  connect(&bloc_, &CandumpBloc::stateChanged, this, [this] {
    // The timer is started only when idle, so ten capture updates within a few milliseconds give
    // one refreshValues call 16 ms after the first.
    if (!valuesTimer_.isActive()) valuesTimer_.start();
  });
  can_dump_theme::follow(this, [this] { refresh(); });
}

// Null when there is no cubit, the state is not ready or it holds no configuration; every caller
// treats null as nothing to show.
IODeviceModel* CustomInputsPanel::model() const {
  if (!configuration_ || !ConfigurationStateX::isReady(configuration_->state())) return nullptr;
  auto config = ConfigurationStateX::config(configuration_->state());
  return config ? &config->ioDeviceModel() : nullptr;
}

void CustomInputsPanel::refresh() {
  IODeviceModel* m = model();
  add_->setEnabled(m != nullptr);
  can_panel::showPanelOpen(this, chevron_, scroll_, expanded_);
  // Value pairs are dropped before their labels are destroyed, so refreshValues never walks rows
  // of the previous drawing.
  values_.clear();
  // The signature is taken at draw time; refreshValues compares against it to notice inputs added,
  // removed, renamed or replaced behind the panel's back.
  shownSignature_ = listSignature();
  can_panel::clearList(list_);
  if (!m) return;
  // Binding the capture holder to the model is deferred to the next event-loop turn, and rechecked
  // then, so a panel destroyed or a model replaced in between does not bind a stale model.
  if (bloc_.ioModel() != m) {
    QPointer<CustomInputsPanel> self(this);
    QTimer::singleShot(0, this, [self, m] {
      if (self && self->model() == m && self->bloc_.ioModel() != m) self->bloc_.add(CandumpBindIoModel{m});
    });
  }
  const auto groups = groupCanInputs(*m);
  // An empty model shows only the note, which takes the stretch itself, so the stretch at the end
  // is skipped.
  if (groups.empty()) {
    list_->addWidget(can_panel::emptyNote(QStringLiteral("No RX groups"), QStringLiteral("noRxGroups")), 1);
    return;
  }
  int index = 0;
  for (const auto& group : groups) {
    // Expansion is stored by group key text rather than by widget, so it survives each redraw that
    // replaces the rows.
    const QString key = group.key.text();
    const auto [row, buttons] = can_panel::groupRow(
        this, QStringLiteral("rxGroup"), index++, expandedGroups_.contains(key),
        QStringLiteral("CAN %1 • %2").arg(group.key.canId).arg(formatFrameId(group.key.frameId)),
        QStringLiteral("rxGroupTitle"), QStringLiteral("%1 inputs").arg(group.members.size()));
    row->setProperty("key", key);
    // After the press: the redraw replaces the row that was pressed.
    row->onTap = [this, key] { QTimer::singleShot(0, this, [this, key] { toggleGroup(key); }); };
    auto* edit = iconButton(Icon::edit, QStringLiteral("editGroup"));
    // The key is copied because group belongs to a local vector that is gone by the time the
    // button is clicked.
    const CanFrameKey k = group.key;
    connect(edit, &QToolButton::clicked, this, [this, k] {
      // The model's frame type 1 means extended; any other value is passed on as standard.
      if (onEditGroup_) onEditGroup_(k.canId, k.frameId, k.frameType == 1 ? FrameType::ftExtended : FrameType::ftStandard);
    });
    buttons->addWidget(edit);
    list_->addWidget(row);
    if (!expandedGroups_.contains(key)) continue;
    // The stripe counter restarts for each group, so the first input of every expanded group gets
    // the same shade.
    int line = 0;
    for (CanbusSignalInput* input : group.members) {
      auto* item = new QFrame;
      item->setObjectName(QStringLiteral("rxInput"));
      item->setStyleSheet(QStringLiteral("#rxInput { background: %1; }").arg(can_dump_theme::zebra(line++ % 2 == 0).name()));
      auto* l = new QHBoxLayout(item);
      l->setContentsMargins(24, 2, 6, 2);
      auto* name = new QLabel(input->itemName());
      name->setObjectName(QStringLiteral("rxInputName"));
      auto* value = new QLabel(formatInputValue(bloc_.state(), *input));
      value->setObjectName(QStringLiteral("rxInputValue"));
      value->setFont(can_dump_theme::monoFont());
      value->setFixedWidth(64);
      // Remembered so refreshValues can rewrite just this label from later capture states.
      values_.emplace_back(value, input);
      auto* editInput = iconButton(Icon::edit, QStringLiteral("editInput"));
      connect(editInput, &QToolButton::clicked, this, [this, input] {
        if (onEditInput_) onEditInput_(input);
      });
      auto* remove = iconButton(Icon::trash, QStringLiteral("deleteInput"));
      connect(remove, &QToolButton::clicked, this, [this, input] { confirmDelete(input); });
      l->addWidget(name, 1);
      l->addWidget(value);
      l->addWidget(editInput);
      l->addWidget(remove);
      list_->addWidget(item);
    }
  }
  // Pushes the rows to the top of the scroll area when they do not fill it.
  list_->addStretch(1);
}

// What the list is drawn from: the groups, their inputs and names.
QString CustomInputsPanel::listSignature() const {
  IODeviceModel* m = model();
  if (!m) return {};
  // Each input contributes its address in hex and its name, so a group whose input object was
  // replaced changes the signature even if the name stayed the same; for example, one group with
  // two inputs yields the key text, "[", then "address:name;" twice, then "]".
  QString out;
  for (const auto& g : groupCanInputs(*m)) {
    out += g.key.text() + QLatin1Char('[');
    for (const CanbusSignalInput* input : g.members)
      out += QString::number(quintptr(input), 16) + QLatin1Char(':') + input->itemName() + QLatin1Char(';');
    out += QLatin1Char(']');
  }
  return out;
}

void CustomInputsPanel::refreshValues() {
  // A model changed by the capture holder redraws the whole list; otherwise only the values.
  if (listSignature() != shownSignature_) return refresh();
  // Labels are held through QPointer, so any already destroyed are skipped instead of written.
  for (const auto& [label, input] : values_)
    if (label) label->setText(formatInputValue(bloc_.state(), *input));
}

QStringList CustomInputsPanel::groupTitles() const {
  QStringList out;
  // Only titles currently in the widget tree are found, so collapsed or redrawn-away rows never
  // appear; order follows creation order.
  for (auto* l : body_->findChildren<QLabel*>(QStringLiteral("rxGroupTitle"))) out << l->text();
  return out;
}

QList<QPair<QString, QString>> CustomInputsPanel::valueRows() const {
  QList<QPair<QString, QString>> out;
  // Every rxInput frame is built in refresh with both named labels, which is what lets the child
  // lookups be used without a null check.
  for (auto* row : body_->findChildren<QFrame*>(QStringLiteral("rxInput")))
    out.append({row->findChild<QLabel*>(QStringLiteral("rxInputName"))->text(),
                row->findChild<QLabel*>(QStringLiteral("rxInputValue"))->text()});
  return out;
}

void CustomInputsPanel::toggleGroup(const QString& key) {
  if (expandedGroups_.contains(key)) expandedGroups_.remove(key);
  else expandedGroups_.insert(key);
  // A full redraw is needed because the expanded inputs are separate rows inserted below the group
  // row.
  refresh();
}

void CustomInputsPanel::confirmDelete(CanbusSignalInput* input) {
  if (!input) return;
  qDebug().noquote() << "[CustomInputsPanel] Delete clicked for input:" << input->itemName();
  // The dialog is opened non-modally and deletes itself on close; the handler runs later, when the
  // input may no longer exist.
  auto* dialog = new ConfirmationDialog(QStringLiteral("Delete CAN Bus Input"),
                                        QStringLiteral("Are you sure you want to delete \"%1\"?").arg(input->itemName()),
                                        QStringLiteral("Delete"), QStringLiteral("Cancel"), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CustomInputsPanel> self(this);
  // Only the id is carried into the handler, so a removed input is never dereferenced there.
  const qint64 id = input->id;
  connect(dialog, &QDialog::finished, this, [self, dialog, id] {
    qDebug().noquote() << "[CustomInputsPanel] Dialog result:" << dialog->answer();
    // Nothing is sent if the panel has gone or the user did not confirm.
    if (!self || !dialog->answer()) return;
    qDebug().noquote() << "[CustomInputsPanel] Adding CandumpRemoveCustomInput event for ID" << id;
    self->bloc_.add(CandumpRemoveCustomInput{id});
  });
  dialog->open();
}

// --- the receive group dialog --------------------------------------------------------------------

AddCanRxDialog::AddCanRxDialog(CandumpBloc& bloc, ConfigurationCubit& configuration, std::optional<qint64> canNetwork,
                               std::optional<qint64> frameId, std::optional<FrameType> frameType, bool isEdit,
                               QWidget* parent)
    : ContentDialog(isEdit ? QStringLiteral("Edit CAN Rx") : QStringLiteral("Add CAN Rx"), parent),
      bloc_(bloc),
      configuration_(&configuration),
      isEdit_(isEdit),
      originalCanNetwork_(canNetwork),
      originalFrameId_(frameId),
      originalFrameType_(frameType.value_or(FrameType::ftStandard)),
      canNetwork_(canNetwork),
      frameType_(frameType.value_or(FrameType::ftStandard)) {
  setObjectName(QStringLiteral("addCanRxDialog"));
  // A network that was not supplied defaults to the first one listed; with no networks it stays
  // empty and Add Channel is disabled by redraw.
  const auto networks = getCanNetworks(config().get());
  if (!canNetwork_ && !networks.empty()) canNetwork_ = networks.front()->getPin();

  auto* intro = new QLabel(isEdit ? QStringLiteral("Edit this RX group and apply the changes to all CAN bus inputs below.")
                                  : QStringLiteral("Configure CAN Rx frame and add channels on the next screen."));
  intro->setWordWrap(true);
  name_ = new QLineEdit(QStringLiteral("RX Frame"));
  name_->setObjectName(QStringLiteral("name"));
  name_->setPlaceholderText(QStringLiteral("RX Frame"));
  // An edited group starts from its own identifier; a new one starts from "0x000".
  frameId_ = new QLineEdit(frameId ? formatFrameId(*frameId) : QStringLiteral("0x000"));
  frameId_->setObjectName(QStringLiteral("frameId"));
  timeout_ = new QLineEdit(QStringLiteral("1000"));
  timeout_->setObjectName(QStringLiteral("timeout"));
  timeout_->setPlaceholderText(QStringLiteral("1000"));
  // textEdited fires only on user typing, so the flag means the user actually changed the timeout.
  connect(timeout_, &QLineEdit::textEdited, this, [this] { timeoutEdited_ = true; });
  network_ = new QComboBox;
  network_->setObjectName(QStringLiteral("canNetwork"));
  for (CanbusNetwork* n : networks) network_->addItem(n->itemName(), QVariant::fromValue<qlonglong>(n->getPin()));
  // A network id that is not in the list gives -1 from findData, which leaves the combo box with
  // no selection.
  network_->setCurrentIndex(canNetwork_ ? network_->findData(QVariant::fromValue<qlonglong>(*canNetwork_)) : -1);
  // activated fires only on user choice, so the programmatic index set above does not trigger a
  // redraw.
  connect(network_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    canNetwork_ = network_->itemData(index).toLongLong();
    redraw();
  });
  frame_ = new QComboBox;
  frame_->setObjectName(QStringLiteral("frame"));
  frame_->addItem(QStringLiteral("Standard"));
  frame_->addItem(QStringLiteral("Extended"));
  // The item order must match int(FrameType): index 0 standard and index 1 extended, as the
  // handler below maps it back.
  frame_->setCurrentIndex(int(frameType_));
  connect(frame_, &QComboBox::activated, this, [this](int index) {
    frameType_ = index == 1 ? FrameType::ftExtended : FrameType::ftStandard;
    redraw();
  });
  // In add mode the group is the frame being typed: the list follows it.
  connect(frameId_, &QLineEdit::editingFinished, this, [this] { redraw(); });

  auto* content = new QWidget;
  content->setFixedWidth(780);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(12);
  column->addWidget(intro);
  column->addWidget(rowFields({labeledField("Name", name_, 220), labeledField("CAN Network", network_, 180),
                               labeledField("Frame ID", frameId_, 150), labeledField("Frame", frame_, 120),
                               labeledField("Timeout (ms)", timeout_, 120)}));
  auto* actions = new QHBoxLayout;
  addChannel_ = new QPushButton(QStringLiteral("Add Channel"));
  addChannel_->setObjectName(QStringLiteral("addChannel"));
  addChannel_->setProperty("accent", true);
  connect(addChannel_, &QPushButton::clicked, this, [this] { addChannel(); });
  count_ = new QLabel;
  count_->setObjectName(QStringLiteral("inputCount"));
  actions->addWidget(addChannel_);
  actions->addSpacing(12);
  actions->addWidget(count_);
  actions->addStretch(1);
  column->addLayout(actions);
  inputsBox_ = new QFrame;
  inputsBox_->setObjectName(QStringLiteral("rxInputsBox"));
  // The border colour is re-applied each time the theme changes.
  can_dump_theme::follow(inputsBox_, [box = inputsBox_] {
    box->setStyleSheet(QStringLiteral("#rxInputsBox { border: 1px solid %1; border-radius: 6px; }").arg(can_dump_theme::border().name()));
  });
  auto* boxLayout = new QVBoxLayout(inputsBox_);
  boxLayout->setContentsMargins(12, 10, 12, 10);
  boxLayout->addWidget(can_panel::boldLabel(QStringLiteral("CAN bus inputs")));
  inputsList_ = new QVBoxLayout;
  boxLayout->addLayout(inputsList_);
  column->addWidget(inputsBox_);
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(790);
  scroll->setMinimumHeight(260);
  body()->addWidget(scroll, 1);
  setMaximumContentSize(800, 700);
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Done"), true, [this] { onDone(); });
  // The first draw fills the count and list for the frame passed in.
  redraw();
}

std::shared_ptr<ConfigDeserialize> AddCanRxDialog::config() const {
  return configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
}

QLineEdit* AddCanRxDialog::field(const QString& name) const {
  // Lookup by object name among the three text fields; any other name yields null.
  for (QLineEdit* e : {name_, frameId_, timeout_})
    if (e->objectName() == name) return e;
  return nullptr;
}

QComboBox* AddCanRxDialog::choice(const QString& name) const {
  for (QComboBox* c : {network_, frame_})
    if (c->objectName() == name) return c;
  return nullptr;
}

std::vector<CanbusSignalInput*> AddCanRxDialog::groupInputs() const {
  const auto cfg = config();
  if (!cfg) return {};
  // In edit mode the original frame is searched, so the list keeps showing the group being edited
  // while its fields change; in add mode the typed values are used, and an unparsable identifier
  // gives an empty list.
  std::optional<qint64> network = isEdit_ ? originalCanNetwork_ : canNetwork_;
  std::optional<qint64> id = isEdit_ ? originalFrameId_ : parseCanIdSafe(frameId_->text());
  const qint64 type = int(isEdit_ ? originalFrameType_ : frameType_);
  if (!network || !id) return {};
  std::vector<CanbusSignalInput*> out;
  for (const auto& d : cfg->ioDeviceModel().devices()) {
    auto* input = dynamic_cast<CanbusSignalInput*>(d.get());
    if (!input) continue;
    if (input->canId->intValue() == network && input->frameId->intValue() == id && input->frameType->intValue() == type)
      out.push_back(input);
  }
  // Inputs are ordered by name; stable_sort keeps model order among equal names.
  std::stable_sort(out.begin(), out.end(),
                   [](const CanbusSignalInput* a, const CanbusSignalInput* b) { return a->itemName() < b->itemName(); });
  return out;
}

void AddCanRxDialog::redraw() {
  // Adding a channel needs a listed network and a chosen one.
  const bool any = network_->count() > 0 && canNetwork_.has_value();
  addChannel_->setEnabled(any);
  const auto inputs = groupInputs();
  count_->setText(QStringLiteral("CAN bus inputs: %1").arg(inputs.size()));
  // Old rows are removed from the layout and their widgets deleted before the current inputs are
  // listed.
  while (QLayoutItem* item = inputsList_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (CanbusSignalInput* input : inputs) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rxDialogInput"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(input->itemName()), 1);
    auto* edit = iconButton(Icon::edit, QStringLiteral("editChannel"));
    connect(edit, &QToolButton::clicked, this, [this, input] { editChannel(input); });
    l->addWidget(edit);
    inputsList_->addWidget(row);
  }
  // The box is hidden while the frame has no inputs.
  inputsBox_->setVisible(!inputs.empty());
}

void AddCanRxDialog::openSignalDialog(const AddCustomInputOptions& options) {
  if (!configuration_) return;
  auto* dialog = new AddCustomInputDialog(bloc_, *configuration_, options, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AddCanRxDialog> self(this);
  connect(dialog, &QDialog::finished, this, [self, dialog] {
    // Only a dialog that finished with a non-empty name counts as a change; cancelling leaves
    // changed_ untouched.
    if (!self || !dialog->resultName() || dialog->resultName()->isEmpty()) return;
    self->changed_ = true;
    // The holder adds the input on a later turn; draw the list once it has.
    QTimer::singleShot(0, self, [self] {
      if (self) self->redraw();
    });
  });
  dialog->open();
}

void AddCanRxDialog::addChannel() {
  AddCustomInputOptions options;
  options.canNetwork = canNetwork_;
  // An unparsable identifier is sent as 0; a timeout is passed only if it parses after trimming,
  // for example " 500 " gives 500 while "abc" passes none.
  options.frameId = parseCanIdSafe(frameId_->text()).value_or(0);
  options.frameType = frameType_;
  bool ok = false;
  const qint64 timeout = timeout_->text().trimmed().toLongLong(&ok);
  if (ok) options.timeout = timeout;
  // The signal dialog opens with the frame locked, so the new input belongs to this frame.
  options.lockFrame = true;
  openSignalDialog(options);
}

void AddCanRxDialog::editChannel(CanbusSignalInput* input) {
  AddCustomInputOptions options;
  // Only the input is given; the signal dialog works from the input itself.
  options.input = input;
  openSignalDialog(options);
}

void AddCanRxDialog::onDone() {
  // In add mode Done succeeds only if at least one input now exists for the typed frame; otherwise
  // the dialog is rejected.
  if (!isEdit_) {
    if (groupInputs().empty()) reject();
    else accept();
    return;
  }
  const bool applied = applyRxChanges();
  // Edit mode accepts if the frame was rewritten or any channel was added or edited through the
  // nested dialog.
  if (applied || changed_) accept();
  else reject();
}

bool AddCanRxDialog::applyRxChanges() {
  // Returns false, changing nothing, when not editing, without a configuration, with no inputs in
  // the group, with no network or with an unparsable identifier.
  if (!isEdit_ || !config()) return false;
  const auto inputs = groupInputs();
  if (inputs.empty()) return false;
  const auto id = parseCanIdSafe(frameId_->text());
  if (!canNetwork_ || !id) return false;
  bool ok = false;
  qint64 timeout = timeout_->text().trimmed().toLongLong(&ok);
  // An unparsable timeout falls back to 1000 ms, but it is written only if the user typed in the
  // field.
  if (!ok) timeout = 1000;
  for (CanbusSignalInput* input : inputs) {
    input->canId->setValue(*canNetwork_);
    input->frameId->setValue(*id);
    input->frameType->setValue(qint64(frameType_));
    // The field starts at "1000", not at the inputs' own timeouts: only a typed one applies.
    if (timeoutEdited_) input->timeout->setValue(timeout);
    // Each input is changed in place first, then announced to the capture holder as an update.
    bloc_.add(CandumpUpdateCustomInput{DeviceHandoff<CanbusSignalInput>::inPlace(input)});
  }
  return true;
}

}  // namespace oskro
