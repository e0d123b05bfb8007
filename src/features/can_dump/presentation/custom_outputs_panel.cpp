/*
 * Shows the CAN outputs of the loaded configuration as collapsible TX frame rows, and each open
 * frame also lists its channels. refresh rebuilds the whole list on every call. It runs when the
 * panel is toggled, when the configuration state or the theme changes, and after a frame toggle, a
 * delete or a channel save. Open frames are remembered by their group key text in expandedGroups_,
 * which outlives each rebuild. Deletion asks for confirmation and then sends one removal per
 * channel to the bloc, which acts on the model it has bound. Whole-frame editing goes to the
 * onEditGroup callback, while a single channel is edited in a dialog built here.
 */
#include "features/can_dump/presentation/custom_outputs_panel.h"

#include <QBoxLayout>
#include <algorithm>
#include <tuple>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "features/can_dump/domain/can_rx_groups.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_panel_parts.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_output.h"

namespace oskro {

namespace {

// A null parameter, or one without an integer value, reads as 0, so sorting and labels never need
// their own null checks.
qint64 valueOf(const DeviceParameter* p) { return p ? p->intValue().value_or(0) : 0; }

using can_panel::iconButton;
using can_panel::muted;

}  // namespace

CustomOutputsPanel::CustomOutputsPanel(CandumpBloc& bloc, ConfigurationCubit* configuration, OnAdd onAdd,
                                       OnEditGroup onEditGroup, QWidget* parent)
    : QWidget(parent),
      bloc_(bloc),
      configuration_(configuration),
      onAdd_(std::move(onAdd)),
      onEditGroup_(std::move(onEditGroup)),
      chevron_(new QToolButton),
      add_(new QPushButton(QStringLiteral("+ Add"))),
      body_(new QWidget) {
  setObjectName(QStringLiteral("customOutputsPanel"));
  add_->setObjectName(QStringLiteral("addTxFrame"));
  // Only flips the flag; refresh applies it through showPanelOpen.
  const auto toggle = [this] {
    expanded_ = !expanded_;
    refresh();
  };
  // buildPanelFrame returns the scroll area and the list layout that refresh fills on each
  // rebuild.
  std::tie(scroll_, list_) = can_panel::buildPanelFrame(this, chevron_, add_, body_, QStringLiteral("TX"), toggle, onAdd_);
  // The connection is made only when a configuration is given; any state change rebuilds the list
  // from the new model.
  if (configuration_) connect(configuration_, &ConfigurationCubit::stateChanged, this, [this] { refresh(); });
  // Row colours are baked into style sheet strings when the rows are built, so a theme change
  // needs a full rebuild.
  can_dump_theme::follow(this, [this] { refresh(); });
}

// Null unless a configuration exists, is ready and holds a config; every caller treats null as
// "nothing loaded".
IODeviceModel* CustomOutputsPanel::model() const {
  if (!configuration_ || !ConfigurationStateX::isReady(configuration_->state())) return nullptr;
  auto config = ConfigurationStateX::config(configuration_->state());
  return config ? &config->ioDeviceModel() : nullptr;
}

void CustomOutputsPanel::refresh() {
  IODeviceModel* m = model();
  add_->setEnabled(m != nullptr);
  can_panel::showPanelOpen(this, chevron_, scroll_, expanded_);
  // The list is cleared before the null check, so the old rows also go when the model disappears.
  can_panel::clearList(list_);
  if (!m) return;
  // Removals act on the bound model: bind the loaded one (the receive panel does the same).
  if (bloc_.ioModel() != m) bloc_.add(CandumpBindIoModel{m});
  // stable_sort keeps the grouping's order for channels with equal offsets; for example, offsets
  // 16, 0, 8 become 0, 8, 16.
  auto groups = groupCanOutputs(*m);
  // A frame lists its channels by their place in the frame.
  for (auto& group : groups)
    std::stable_sort(group.members.begin(), group.members.end(), [](const CanbusOutput* a, const CanbusOutput* b) {
      return valueOf(a->offset) < valueOf(b->offset);
    });
  if (groups.empty()) {
    list_->addWidget(can_panel::emptyNote(QStringLiteral("No TX frames"), QStringLiteral("noTxFrames")), 1);
    return;
  }
  // Counts the frame rows from the top and is passed to groupRow with each one.
  int index = 0;
  for (const auto& group : groups) {
    const QString key = group.key.text();
    const auto [row, buttons] = can_panel::groupRow(
        this, QStringLiteral("txFrame"), index++, expandedGroups_.contains(key),
        QStringLiteral("CAN %1 • %2").arg(group.key.canId).arg(formatFrameId(group.key.frameId)),
        QStringLiteral("txFrameTitle"), QStringLiteral("%1 channels").arg(group.members.size()));
    row->setProperty("key", key);
    // After the press: the redraw replaces the row that was pressed.
    row->onTap = [this, key] { QTimer::singleShot(0, this, [this, key] { toggleFrame(key); }); };
    auto* edit = iconButton(Icon::edit, QStringLiteral("editFrame"));
    auto* remove = iconButton(Icon::trash, QStringLiteral("deleteFrame"));
    // Copied into the lambda because groups is local and ends with this call.
    const std::vector<CanbusOutput*> outputs = group.members;
    connect(edit, &QToolButton::clicked, this, [this, outputs] {
      if (onEditGroup_) onEditGroup_(outputs);
    });
    // Only the key is captured; confirmDeleteFrame regroups the model to find the channels as they
    // are at that moment.
    connect(remove, &QToolButton::clicked, this, [this, key] { confirmDeleteFrame(key); });
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    list_->addWidget(row);
    // A collapsed frame shows its header row only.
    if (!expandedGroups_.contains(key)) continue;
    int channel = 0;
    for (CanbusOutput* output : group.members) {
      auto* line = new QFrame;
      line->setObjectName(QStringLiteral("txChannel"));
      // Alternates the background: the first channel gets zebra(true), the second zebra(false),
      // and so on.
      line->setStyleSheet(QStringLiteral("#txChannel { background: %1; }").arg(can_dump_theme::zebra(channel++ % 2 == 0).name()));
      auto* l = new QHBoxLayout(line);
      l->setContentsMargins(24, 2, 6, 2);
      auto* name = new QLabel(output->itemName());
      auto* value = new QLabel(QString::number(valueOf(output->defaultValue)));
      value->setFont(can_dump_theme::monoFont());
      value->setFixedWidth(56);
      auto* where = new QLabel(QStringLiteral("offset %1 • len %2").arg(valueOf(output->offset)).arg(valueOf(output->length)));
      QFont small = can_dump_theme::monoFont();
      // pixelSize() is -1 when the font is sized in points, so the matching branch shrinks it.
      // Pixel fonts lose 2 px down to a floor of 9 (12 becomes 10, 10 becomes 9). Point fonts lose
      // 1 pt down to a floor of 7.
      if (small.pixelSize() > 0) small.setPixelSize(std::max(9, small.pixelSize() - 2));
      else small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
      where->setFont(small);
      where->setStyleSheet(QStringLiteral("color: %1;").arg(muted()));
      auto* editChannelButton = iconButton(Icon::edit, QStringLiteral("editChannel"));
      connect(editChannelButton, &QToolButton::clicked, this, [this, output] { editChannel(output); });
      // Name over "offset • len", then the default value and the edit button.
      auto* label = new QVBoxLayout;
      label->setSpacing(0);
      label->addWidget(name);
      label->addWidget(where);
      l->addLayout(label, 1);
      l->addWidget(value);
      l->addWidget(editChannelButton);
      list_->addWidget(line);
    }
  }
  // Pushes the rows to the top of the list.
  list_->addStretch(1);
}

QStringList CustomOutputsPanel::frameTitles() const {
  QStringList out;
  // Reads the title labels that are currently in body_, so it reflects only the last refresh.
  for (auto* l : body_->findChildren<QLabel*>(QStringLiteral("txFrameTitle"))) out << l->text();
  return out;
}

// Adds or removes the key, then rebuilds so the channel lines appear or vanish.
void CustomOutputsPanel::toggleFrame(const QString& key) {
  if (expandedGroups_.contains(key)) expandedGroups_.remove(key);
  else expandedGroups_.insert(key);
  refresh();
}

// Regroups the current model, so the ids come from the model and not from a row built earlier; an
// unknown key or an empty group ends here without a dialog.
void CustomOutputsPanel::confirmDeleteFrame(const QString& key) {
  IODeviceModel* m = model();
  if (!m) return;
  std::vector<qint64> ids;
  for (const auto& group : groupCanOutputs(*m))
    if (group.key.text() == key)
      for (CanbusOutput* output : group.members) ids.push_back(output->id);
  if (ids.empty()) return;
  auto* dialog = new ConfirmationDialog(
      QStringLiteral("Delete CAN Bus Tx Frame"),
      QStringLiteral("Are you sure you want to delete this Tx frame and its %1 channel(s)?").arg(ids.size()),
      QStringLiteral("Delete"), QStringLiteral("Cancel"), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The finished handler checks the panel still exists before touching bloc_.
  QPointer<CustomOutputsPanel> self(this);
  connect(dialog, &QDialog::finished, this, [self, dialog, ids] {
    if (!self || !dialog->answer()) return;
    // One removal event per channel id.
    for (qint64 id : ids) self->bloc_.add(CandumpRemoveCustomOutput{id});
    // The rebuild waits a turn so it runs after the finished signal has returned.
    QTimer::singleShot(0, self, [self] {
      if (self) self->refresh();
    });
  });
  dialog->open();
}

void CustomOutputsPanel::editChannel(CanbusOutput* output) {
  // Once model() is non-null, the configuration is ready and holds a config, which the later lines
  // dereference without checking.
  if (!model() || !output) return;
  auto* dialog = new ContentDialog(QStringLiteral("Edit CAN Signal"), this);
  dialog->setObjectName(QStringLiteral("editCanSignal"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* alias = new QLineEdit(output->itemName());
  alias->setObjectName(QStringLiteral("alias"));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Alias")));
  row->addWidget(alias, 1);
  dialog->body()->addLayout(row);
  // Every keystroke renames the output at once; nothing is rolled back on "Close".
  connect(alias, &QLineEdit::textEdited, dialog, [output](const QString& text) { output->setItemName(text); });
  // The output's settings, edited in place.
  auto config = ConfigurationStateX::config(configuration_->state());
  // Only the first connector's pins are offered; with no connectors the list is empty.
  const QList<ConnectorPin> pins =
      config->deviceType.connectors.isEmpty() ? QList<ConnectorPin>{} : config->deviceType.connectors.first().pins;
  QPointer<QLineEdit> aliasRef(alias);
  // A rename made in the tree is written back into the alias field, if that field still exists.
  const auto onRename = [aliasRef](IODevice* device, const QString& name) {
    device->setItemName(name);
    if (aliasRef) aliasRef->setText(device->itemName());
  };
  auto* tree = new ControlledTreeView;
  tree->setObjectName(QStringLiteral("canSignalTree"));
  // The look's highlight, faint enough to read the rows on.
  QColor fill = palette().color(QPalette::Highlight);
  fill.setAlphaF(0.18f);
  // Built as a top-level item that cannot be removed, with no remove handler.
  auto item = ParameterTreeItemBuilder::build(fill, 0, &config->ioDeviceModel(), onRename, output->deviceParameter(), pins,
                                              {.isTopLevel = true, .onRemove = {}, .removable = false});
  tree->setItems({item});
  // Every setting in view at once: the output's row and each group below it open.
  tree->expandAll();
  auto* treeScroll = new QScrollArea;
  treeScroll->setWidgetResizable(true);
  treeScroll->setFixedHeight(420);
  treeScroll->setMinimumWidth(560);
  treeScroll->setWidget(tree);
  dialog->body()->addWidget(treeScroll);
  QPointer<CustomOutputsPanel> self(this);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->reject(); });
  // Writes the alias once more, closes, then rebuilds the panel so the channel row shows the new
  // name.
  dialog->addButton(QStringLiteral("Save"), true, [dialog, alias, output, self] {
    output->setItemName(alias->text());
    dialog->accept();
    if (self) self->refresh();
  });
  dialog->setMaximumContentSize(720, 640);
  dialog->open();
}

}  // namespace oskro
