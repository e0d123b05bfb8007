/*
 * I/O settings page: a title over a DeviceTreeView that follows the ConfigurationCubit's state. It
 * shows a notice, a progress ring, an error, or, for a loaded configuration, one coloured tab per
 * device category with its devices in a tree. Every showState throws away the whole content widget
 * and builds it anew. The selected tab and each tab's open rows survive in members. Row actions
 * (rename, add, CANX import, remove) change the configuration's device model directly and then
 * rebuild, deferred with scheduleRebuild when they run inside a widget about to be replaced.
 */
#include "features/io_settings/presentation/io_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/controls/progress_ring.h"
#include "components/controls/hover_icon_button.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/io_settings/domain/device_tree_rules.h"
#include "features/io_settings/presentation/add_device_dialog.h"
#include "features/io_settings/presentation/canx_import_dialog.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/tab_palette.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro {

namespace {

QLabel* centredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Plain text, so names and error messages are never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A round button of the tab's header line.
HoverIconButton* headerButton(Icon icon, const QString& tip, QWidget* parent) {
  auto* button = new HoverIconButton(icon, 10, 25, std::nullopt, nullptr, parent);
  button->setToolTip(tip);
  return button;
}

QList<ConnectorPin> pinChoices(const ConfigDeserialize& config) {
  // Pin choices come from the first connector only; a device type without connectors offers none.
  return config.deviceType.connectors.isEmpty() ? QList<ConnectorPin>{} : config.deviceType.connectors.first().pins;
}

// The faint fill of even rows.
}  // namespace

QString noConfigurationNotice() {
  return QStringLiteral("No configuration loaded. Read it from the unit or open a configuration file.");
}

// ---------------------------------------------------------------------------------------

CategoryTab::CategoryTab(const QString& label, QColor color, bool hasItems, QWidget* parent)
    : QAbstractButton(parent), color_(color), hasItems_(hasItems) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor CategoryTab::labelColor() const {
  const ThemeColors colors = ThemeColors::current();
  // Tabs without items use the plain text colour; tabs with items use the accent.
  if (!hasItems_) return colors.text;
  // The lighter shade of the accent.
  return colors.isDark() ? colors.accentBrush : colors.accentBrush.lighter(125);
}

QSize CategoryTab::sizeHint() const { return {80, fontMetrics().height() + 18}; }

void CategoryTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = color_;
  // Fill opacity: 0.28 when checked, 0.16 under the mouse, 0.08 otherwise.
  fill.setAlphaF(isChecked() ? 0.28f : (underMouse() ? 0.16f : 0.08f));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, 0), 4, 4);
  // A 3 px bar along the bottom marks the checked tab.
  if (isChecked()) p.fillRect(QRect(1, height() - 3, width() - 2, 3), color_);
  QFont f = font();
  f.setBold(isChecked());
  p.setFont(f);
  p.setPen(labelColor());
  const QRect box = rect().adjusted(8, 0, -8, -2);
  // Text too wide for the box is cut with an ellipsis.
  p.drawText(box, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, box.width()));
}

// ---------------------------------------------------------------------------------------


DeviceTreeView::DeviceTreeView(ConfigurationCubit* cubit, QWidget* parent) : QWidget(parent), cubit_(cubit) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (cubit_) connect(cubit_, &ConfigurationCubit::stateChanged, this, [this](const ConfigurationState& s) { showState(s); });
  // A null cubit shows the "no configuration" notice.
  showState(cubit_ ? cubit_->state() : ConfigurationState{ConfigurationInitial{}});
}

void DeviceTreeView::selectTab(int index) {
  selectedTabIndex_ = index;
  rebuild();
}

void DeviceTreeView::scheduleRebuild() {
  // A row's own callback may be running: rebuild once it has returned.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  // The flag folds several requests made before the event loop runs into one rebuild.
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuild();
  });
}

void DeviceTreeView::rebuild() { showState(cubit_ ? cubit_->state() : ConfigurationState{ConfigurationInitial{}}); }

void DeviceTreeView::showState(const ConfigurationState& state) {
  // Pointers into the old content are dropped before it goes away.
  tabs_.clear();
  tree_ = nullptr;
  emptyBox_ = nullptr;
  addButton_ = nullptr;
  importButton_ = nullptr;
  message_ = nullptr;
  if (content_) {
    // Deleted later, not at once, because the clicked tab or row inside it may still be running
    // its handler.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  // Only the loaded state sets config_ again; every other state leaves it empty.
  config_.reset();
  if (std::holds_alternative<ConfigurationInitial>(state)) {
    message_ = centredText(noConfigurationNotice(), content_);
    column->addWidget(message_);
  } else if (std::holds_alternative<ConfigurationLoading>(state)) {
    column->addWidget(new ProgressRing(32, content_), 0, Qt::AlignCenter);
  } else if (const auto* error = std::get_if<ConfigurationError>(&state)) {
    message_ = centredText(QStringLiteral("Error: ") + error->message, content_);
    column->addWidget(message_);
  } else {
    config_ = std::get<ConfigurationLoaded>(state).device;
    buildTabs();
  }
}

void DeviceTreeView::buildTabs() {
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  column->setSpacing(0);
  const auto& categories = deviceCategories();
  // A stored index beyond the categories falls back to the last one. Example: 7 with five
  // categories gives 4.
  const int selected = std::clamp(selectedTabIndex_, 0, static_cast<int>(categories.size()) - 1);
  auto* strip = new QHBoxLayout;
  strip->setSpacing(4);
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    const bool hasItems = !categoryEntries(config_->ioDeviceModel(), categories[i].type).empty();
    auto* tab = new CategoryTab(categories[i].tabLabel, tabPaletteColor(i), hasItems, content_);
    tab->setChecked(i == selected);
    connect(tab, &QAbstractButton::clicked, this, [this, i] {
      selectedTabIndex_ = i;
      // Deferred: the clicked tab is itself deleted by the rebuild.
      scheduleRebuild();
    });
    strip->addWidget(tab, 1);
    tabs_.append(tab);
  }
  column->addLayout(strip);
  column->addWidget(buildTabBody(selected), 1);
}

QWidget* DeviceTreeView::buildTabBody(int index) {
  const DeviceCategory& category = deviceCategories()[static_cast<size_t>(index)];
  const QColor color = tabPaletteColor(index);
  auto* body = new QWidget(content_);
  body->setObjectName(QStringLiteral("deviceTabBody"));
  body->setAutoFillBackground(true);
  QPalette pal = body->palette();
  // The body is the surface colour moved 6% towards the tab's colour.
  pal.setColor(QPalette::Window, blend(ThemeColors::current().surface, color, 0.06));
  body->setPalette(pal);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(8, 8, 8, 8);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(category.tabLabel, body);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() + 1);
  title->setFont(f);
  header->addWidget(title, 1);
  IODeviceModel& model = config_->ioDeviceModel();
  // The lambdas keep this configuration alive even after a later state replaces config_.
  std::shared_ptr<ConfigDeserialize> config = config_;
  if (category.type == DeviceType::input) {
    auto* import = headerButton(Icon::upload, QStringLiteral("Import CANX file"), body);
    // Only the input tab offers import. The coroutine rebuilds once the import reports success,
    // and only if the view still exists.
    connect(import, &QAbstractButton::clicked, this, [this, config] {
      [](QPointer<DeviceTreeView> self, std::shared_ptr<ConfigDeserialize> c) -> QCoro::Task<> {
        const bool imported = co_await importCanxFile(self.data(), c);
        if (imported && self) self->rebuild();
      }(this, config);
    });
    header->addWidget(import);
    importButton_ = import;
  }
  auto* add = headerButton(Icon::add, QStringLiteral("Add ") + category.emptyLabel, body);
  connect(add, &QAbstractButton::clicked, this, [this, config, category] {
    QPointer<DeviceTreeView> self(this);
    showAddDeviceDialog(this, AddRequest{config, category.tabLabel, category.type, [self] {
                                           // Deferred, as the call may come from inside the
                                           // dialog's own handler.
                                           if (self) self->scheduleRebuild();
                                         }});
  });
  header->addWidget(add);
  addButton_ = add;
  column->addLayout(header);

  const std::vector<CategoryEntry> entries = categoryEntries(model, category.type);
  // A category with no entries shows the empty box in place of the tree.
  if (entries.empty()) {
    emptyBox_ = new QWidget(body);
    emptyBox_->setObjectName(QStringLiteral("emptyBox"));
    auto* box = new QVBoxLayout(emptyBox_);
    box->addStretch(1);
    auto* icon = new QLabel(emptyBox_);
    icon->setPixmap(iconPixmap(Icon::search, ThemeColors::current().secondaryText, 40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    box->addWidget(icon);
    auto* empty = centredText(QStringLiteral("Empty"), emptyBox_);
    QFont big = empty->font();
    big.setBold(true);
    empty->setFont(big);
    box->addWidget(empty);
    auto* hint = centredText(QStringLiteral("Add new ") + category.emptyLabel, emptyBox_);
    hint->setProperty("role", "secondary");
    box->addWidget(hint);
    box->addStretch(1);
    column->addWidget(emptyBox_, 1);
    return body;
  }

  const QList<ConnectorPin> pins = pinChoices(*config_);
  QPointer<DeviceTreeView> self(this);
  const auto onRename = [self](IODevice* device, const QString& name) {
    device->setItemName(name);
    // The name is set first; the rebuild waits until the row's editor has returned.
    if (self) self->scheduleRebuild();
  };
  const auto onRemove = [self](DeviceParameter* root) {
    if (self) self->removeDevice(root);
  };
  const QColor fill = neutralRowFill();
  ControlledTreeItems items;
  for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
    const CategoryEntry& entry = entries[static_cast<size_t>(row)];
    // Standalone devices are top-level rows that can be removed.
    if (entry.kind == CategoryEntry::Kind::device) {
      items.push_back(ParameterTreeItemBuilder::build(fill, entry.rowIndex, &model, onRename,
                                                      entry.device->deviceParameter(), pins,
                                                      {.isTopLevel = true, .onRemove = onRemove, .removable = true}));
      continue;
    }
    auto group = std::make_shared<ControlledTreeItem>();
    // The group's device serves as its key, which is what the tree keeps when rows are opened.
    group->key = entry.device;
    IODevice* device = entry.device;
    // Only CANX groups get a delete button; preset groups cannot be removed from their header.
    const bool canx = entry.kind == CategoryEntry::Kind::canxGroup;
    const int members = static_cast<int>(entry.members.size());
    // Group headers alternate their fill by row.
    const QColor groupFill = alternatingRowFill(fill, row);
    group->makeRow = [device, canx, members, groupFill, self](QWidget* parent) -> QWidget* {
      auto* frame = new QWidget(parent);
      frame->setObjectName(canx ? QStringLiteral("canxGroupRow") : QStringLiteral("presetGroupRow"));
      frame->setAutoFillBackground(groupFill.alpha() > 0);
      QPalette p = frame->palette();
      p.setColor(QPalette::Window, blend(ThemeColors::current().surface, groupFill, groupFill.alphaF()));
      frame->setPalette(p);
      auto* line = new QHBoxLayout(frame);
      line->setContentsMargins(6, 6, 4, 6);
      auto* name = new ElidedLabel(device->itemName(), 1, frame);
      QFont bold = name->font();
      bold.setBold(true);
      name->setFont(bold);
      line->addWidget(name, 1);
      auto* count = new QLabel(QString::number(members), frame);
      count->setObjectName(QStringLiteral("memberCount"));
      line->addWidget(count);
      if (canx) {
        auto* remove = new CircleDeleteButton(frame);
        QObject::connect(remove, &QAbstractButton::clicked, frame, [self, device] {
          if (self) self->removeDevice(device->deviceParameter());
        });
        line->addWidget(remove);
      }
      return frame;
    };
    // Group members are listed without their own delete button.
    for (int i = 0; i < members; ++i)
      group->children.push_back(ParameterTreeItemBuilder::build(
          fill, i, &model, onRename, entry.members[static_cast<size_t>(i)]->deviceParameter(), pins,
          {.isTopLevel = true, .onRemove = {}, .removable = false}));
    items.push_back(group);
  }
  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The tree keeps its open rows over rebuilds of this view.
  tree_ = new ControlledTreeView;
  // Open rows are remembered per tab index and restored into the new tree.
  tree_->setExpandedKeys(expanded_[index]);
  tree_->setItems(std::move(items));
  connect(tree_, &ControlledTreeView::expansionChanged, this,
          [this, index, tree = tree_] { expanded_[index] = tree->expandedKeys(); });
  scroll->setWidget(tree_);
  column->addWidget(scroll, 1);
  return body;
}

QCoro::Task<> DeviceTreeView::removeDevice(DeviceParameter* root) {
  std::shared_ptr<ConfigDeserialize> config = config_;
  // Works on its own copy of the configuration, which the view may replace while the dialog is
  // open.
  if (!config || !root || !root->device()) co_return;
  IODevice* device = root->device();
  auto assignments = controllerAssignmentsForDevice(device, config->controllerFactory().controllers());
  QPointer<DeviceTreeView> self(this);
  const std::optional<bool> answer = co_await showDeleteConfirmationDialog(
      this, device->deviceTypeName() + QStringLiteral(" - ") + device->itemName(), std::move(assignments));
  // Both "Cancel" and closing the dialog another way leave the device in place.
  if (answer != true) co_return;
  // A CAN bus preset's IO connections are undone before the device leaves the model.
  if (dynamic_cast<CanbusPresetJson*>(device)) config->controllerFactory().autoConnect().disconnectPresetIO(*root);
  IODeviceModel& model = config->ioDeviceModel();
  // What still points at the device keeps naming it: the model keeps it, retired.
  keepRemovedDevice(*config, model.removeDevice(device));
  // The view may have been destroyed while the dialog was open, hence the check.
  if (self) self->rebuild();
}

// ---------------------------------------------------------------------------------------

IoSettingsScreen::IoSettingsScreen(ConfigurationCubit* cubit, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  auto* title = new QLabel(QStringLiteral("I/O Settings"), this);
  title->setObjectName(QStringLiteral("pageTitle"));
  QFont f = title->font();
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  column->addWidget(title);
  tree_ = new DeviceTreeView(cubit, this);
  column->addWidget(tree_, 1);
}

}  // namespace oskro
