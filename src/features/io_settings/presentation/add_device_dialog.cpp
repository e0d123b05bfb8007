/*
 * Builds the "Add" dialog in one of two modes, chosen by the request's category. In the kind mode,
 * each kind's device is made on first choice and kept per combo index. In the CAN preset mode, a
 * network and a preset are picked from lists the preset factory fills asynchronously. Both paths
 * end in selected_, which the alias box and the settings tree show through showSelected. A preset
 * is created in the model right away, so discardPreset puts back the controller values and the
 * preset registry captured before it was made. Save moves the selected device into the model and
 * calls the request's onAdded.
 */
#include "features/io_settings/presentation/add_device_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/io_map_widget.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_preset_factory.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro {

// The alias row and the two buttons are shared by both modes. Only the kind mode gets the settings
// tree box, so showSelected stops early when treeBox_ is null.
AddDeviceDialog::AddDeviceDialog(DeviceTreeView::AddRequest request, QWidget* parent)
    : ContentDialog(QStringLiteral("Add ") + request.title, parent), request_(std::move(request)) {
  setMaximumContentSize(550, 720);
  ConfigDeserialize& config = *request_.configuration;
  const bool presets = request_.category == DeviceType::canbusPreset;
  if (presets) {
    ring_ = new ProgressRing(28, this);
    body()->addWidget(ring_, 0, Qt::AlignHCenter);
    auto* chooser = new QHBoxLayout;
    chooser->setSpacing(12);
    networkCombo_ = new QComboBox(this);
    networkCombo_->setObjectName(QStringLiteral("networkCombo"));
    for (IODevice* network : config.ioDeviceModel().canbusNetworkDevices()) {
      // A network without an id still gets an item, reading "CAN " with no number, but its data is
      // invalid. Choosing it clears selectedNetworkId_, and choosePreset then does nothing.
      const std::optional<qint64> id = network->canbusNetworkId();
      networkCombo_->addItem(QStringLiteral("CAN ") + (id ? QString::number(*id) : QString()),
                             id ? QVariant::fromValue(*id) : QVariant());
    }
    // The first network is preselected only when it has an id; otherwise no network is set until
    // the user picks one.
    if (networkCombo_->count() > 0 && networkCombo_->itemData(0).isValid())
      selectedNetworkId_ = networkCombo_->itemData(0).toLongLong();
    connect(networkCombo_, &QComboBox::activated, this, [this](int index) {
      const QVariant id = networkCombo_->itemData(index);
      selectedNetworkId_ = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    presetCombo_ = new QComboBox(this);
    presetCombo_->setObjectName(QStringLiteral("presetCombo"));
    presetCombo_->setPlaceholderText(QStringLiteral("Not selected"));
    connect(presetCombo_, &QComboBox::activated, this,
            [this](int index) { choosePreset(presetCombo_->itemText(index)); });
    chooser->addWidget(networkCombo_, 1);
    chooser->addWidget(presetCombo_, 2);
    // Both combos stay hidden behind the progress ring until loadPresetLabels has filled the
    // preset list.
    networkCombo_->hide();
    presetCombo_->hide();
    body()->addLayout(chooser);
    presetFactory_ = std::make_unique<CanbusPresetFactory>(config.ioDeviceModel(), config.autoConnect());
  } else {
    // The kinds depend on the category and the configuration. An empty list leaves the combo empty
    // and nothing selected, so Save only closes the dialog.
    kinds_ = addDeviceKinds(request_.category, config);
    kindCombo_ = new QComboBox(this);
    kindCombo_->setObjectName(QStringLiteral("kindCombo"));
    for (const AddDeviceKind& kind : kinds_) kindCombo_->addItem(kind.label);
    connect(kindCombo_, &QComboBox::activated, this, [this](int index) { chooseKind(index); });
    body()->addWidget(kindCombo_);
  }

  auto* aliasRow = new QWidget(this);
  aliasRow->setFixedHeight(30);
  auto* aliasLine = new QHBoxLayout(aliasRow);
  aliasLine->setContentsMargins(0, 0, 0, 0);
  aliasLine->addWidget(new QLabel(QStringLiteral("Alias"), aliasRow));
  alias_ = new QLineEdit(aliasRow);
  alias_->setObjectName(QStringLiteral("aliasBox"));
  aliasLine->addWidget(alias_, 1);
  // textEdited fires only on user edits, so the setText in showSelected does not write back into
  // the device.
  connect(alias_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (selected_) selected_->setItemName(text);
  });
  body()->addWidget(aliasRow);

  if (!presets) {
    treeBox_ = new QScrollArea(this);
    treeBox_->setFixedSize(400, 200);
    treeBox_->setWidgetResizable(true);
    body()->addWidget(treeBox_, 0, Qt::AlignHCenter);
  }
  addButton(QStringLiteral("Save"), true, [this] { save(); });
  addButton(QStringLiteral("Close"), false, [this] { reject(); });

  // loadPresetLabels is started here without being awaited, so the dialog appears before the
  // labels arrive.
  if (presets)
    loadPresetLabels();
  else if (!kinds_.empty())
    chooseKind(0);
}

AddDeviceDialog::~AddDeviceDialog() {
  // What was made here and not saved leaves the frame tables and the model.
  for (auto& [index, device] : instances_)
    if (device) device->detach();
  if (!saved_) discardPreset();
}

// Each index makes its device only once, so going back to an earlier kind shows the same instance
// with its edits. The combo is set only when it differs, which keeps direct calls in step with the
// combo.
void AddDeviceDialog::chooseKind(int index) {
  if (index < 0 || index >= static_cast<int>(kinds_.size())) return;
  auto& instance = instances_[index];
  if (!instance) instance = kinds_[static_cast<size_t>(index)].make();
  selected_ = instance.get();
  if (kindCombo_->currentIndex() != index) kindCombo_->setCurrentIndex(index);
  showSelected();
}

// Rebuilds the whole tree for the selected device, or empties the box when nothing is selected.
void AddDeviceDialog::showSelected() {
  alias_->setText(selected_ ? selected_->itemName() : QString());
  if (!treeBox_) return;
  if (!selected_) {
    delete treeBox_->takeWidget();
    tree_ = nullptr;
    return;
  }
  const ConfigDeserialize& config = *request_.configuration;
  // The pins come from the device type's first connector, or none when it has no connectors.
  const QList<ConnectorPin> pins =
      config.deviceType.connectors.isEmpty() ? QList<ConnectorPin>{} : config.deviceType.connectors.first().pins;
  // The rename comes from inside the tree being replaced, so the rebuild is queued rather than run
  // at once. The QPointer checks skip it if the dialog is gone by then.
  QPointer<AddDeviceDialog> self(this);
  const auto onRename = [self](IODevice* device, const QString& name) {
    device->setItemName(name);
    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->showSelected(); }, Qt::QueuedConnection);
  };
  QColor fill = palette().color(QPalette::WindowText);
  fill.setAlphaF(0.05f);
  ControlledTreeItems items;
  DeviceParameter* root = selected_->deviceParameter();
  for (int i = 0; i < root->childCount(); ++i)
    items.push_back(ParameterTreeItemBuilder::build(fill, i, &request_.configuration->ioDeviceModel(), onRename,
                                                    root->child(i), pins,
                                                    {.isTopLevel = true, .onRemove = {}, .removable = false}));
  // The old tree's expanded keys carry over, so branches that were open stay open after a rebuild.
  QSet<const void*> open = tree_ ? tree_->expandedKeys() : QSet<const void*>{};
  tree_ = new ControlledTreeView;
  tree_->setExpandedKeys(open);
  tree_->setItems(std::move(items));
  delete treeBox_->takeWidget();
  treeBox_->setWidget(tree_);
}

// A failed listing is only logged: the combos still appear, with an empty preset list, and
// presetsReady_ becomes true. The QPointer check stops all UI work if the dialog closed during the
// await.
QCoro::Task<> AddDeviceDialog::loadPresetLabels() {
  QPointer<AddDeviceDialog> self(this);
  QStringList labels;
  try {
    labels = co_await presetFactory_->list();
  } catch (const std::exception& e) {
    qWarning() << "[add device] preset labels:" << e.what();
  }
  if (!self) co_return;
  for (const QString& label : labels)
    if (!label.isEmpty()) presetCombo_->addItem(label);
  // No preset is preselected, so the "Not selected" placeholder shows.
  presetCombo_->setCurrentIndex(-1);
  ring_->hide();
  networkCombo_->show();
  presetCombo_->show();
  presetsReady_ = true;
}

QCoro::Task<> AddDeviceDialog::choosePreset(QString label) {
  if (!selectedNetworkId_) co_return;
  QPointer<AddDeviceDialog> self(this);
  CanbusPresetAutoConnect& autoConnect = request_.configuration->autoConnect();
  // A preset not kept must leave the controllers and the registrations as they are now.
  discardPreset();
  // The snapshot is taken after the previous preset has been undone, so it describes the state
  // with no preset. alive comes from the node's lifetime, and tells discardPreset whether the node
  // still exists.
  std::vector<ControllerValue> before;
  autoConnect.controllerRegisterIO().forEach([&](const QString&, ControllerParameters& node) {
    before.push_back({&node, node.lifetime(), node.value()});
  });
  const TextKeyedRegistry<DeviceParameter> registry = autoConnect.presetRegisterIO();
  std::unique_ptr<CanbusPresetJson> created;
  try {
    created = co_await presetFactory_->create(label, *selectedNetworkId_);
  } catch (const std::exception& e) {
    qWarning() << "[add device] preset" << label << e.what();
  }
  if (!self) {
    // The dialog went while the preset was made: nothing of it stays.
    if (created) {
      autoConnect.disconnectPresetIO(*created->deviceParameter());
      request_.configuration->ioDeviceModel().removeDevice(created.get());
    }
    co_return;
  }
  // A failed creation leaves nothing selected, because discardPreset already cleared selected_
  // when it pointed at the old preset.
  if (!created) co_return;
  preset_ = std::move(created);
  controllerValuesBefore_ = std::move(before);
  presetRegistryBefore_ = registry;
  selected_ = preset_.get();
  // findText keeps the combo showing the label even when this is called directly, not from the
  // combo.
  presetCombo_->setCurrentIndex(presetCombo_->findText(label));
  showSelected();
}

// Order of steps: first the preset's IO is disconnected, then changed values of live nodes and the
// registry are restored, and last the device leaves the model. Nodes whose lifetime has ended are
// skipped.
void AddDeviceDialog::discardPreset() {
  if (!preset_) return;
  CanbusPresetAutoConnect& autoConnect = request_.configuration->autoConnect();
  autoConnect.disconnectPresetIO(*preset_->deviceParameter());
  for (const ControllerValue& v : controllerValuesBefore_)
    if (!v.alive.expired() && v.node->value() != v.value) v.node->setValue(v.value);
  if (presetRegistryBefore_) autoConnect.presetRegisterIO() = *presetRegistryBefore_;
  // Its own inputs and outputs leave the model with it.
  request_.configuration->ioDeviceModel().removeDevice(preset_.get());
  if (selected_ == preset_.get()) selected_ = nullptr;
  preset_.reset();
  controllerValuesBefore_.clear();
  presetRegistryBefore_.reset();
}

// With nothing selected, Save only closes. In kind mode only the selected instance moves into the
// model; the rest stay in instances_ for the destructor to detach. selected_ is cleared so the
// alias box no longer edits a device the model now owns.
void AddDeviceDialog::save() {
  if (selected_) {
    selected_->setItemName(alias_->text());
    IODeviceModel& model = request_.configuration->ioDeviceModel();
    if (preset_ && selected_ == preset_.get()) {
      model.addDevice(std::unique_ptr<IODevice>(std::move(preset_)));
      saved_ = true;
    } else {
      for (auto& [index, device] : instances_)
        if (device.get() == selected_) model.addDevice(std::move(device));
    }
    selected_ = nullptr;
    if (request_.onAdded) request_.onAdded();
  }
  accept();
}

// The dialog deletes itself when closed. open() shows it modal to its window and returns at once.
AddDeviceDialog* showAddDeviceDialog(QWidget* context, DeviceTreeView::AddRequest request) {
  auto* dialog = new AddDeviceDialog(std::move(request), context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace oskro
