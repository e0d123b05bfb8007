/*
 * Shows the controllers of a loaded configuration as a strip of tabs and, for the selected one,
 * its parameters as section and group tabs over grids of editor rows. ControllerPage follows
 * ConfigurationCubit's state and swaps in a message, a progress ring or a ControllerTreeView. The
 * tree view throws away and rebuilds all its content on every change. It keeps only the selected
 * controller, tab positions by strip key, whether the panel is open, and a focused parameter.
 * Route queries, the invalid-assignments panel and the editors set these. Clicks defer their work
 * by one event-loop turn because a rebuild deletes the widget that was clicked.
 */
#include "features/controller_settings/presentation/controller_page.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/controls/elided_label.h"
#include "components/controls/flow_layout.h"
#include "components/controls/multi_select_flyout.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/controls/hover_icon_button.h"
#include "components/icons/icons.h"
#include "components/params/param_editor.h"
#include "components/theme/theme_colors.h"
#include "core/routing/router.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/controller_settings/domain/controller_page_rules.h"
#include "features/controllers/domain/controller_assignment_validator.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "features/io_settings/domain/device_tree_rules.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/io_settings/presentation/tab_palette.h"
#include "features/io_settings/presentation/warning_notice.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"

namespace oskro {

namespace {
constexpr int kNameWidth = 170;
// The panel lists at most six findings, followed by a "+N more" line.
constexpr int kShownFindings = 6;
const QColor kWarning(0xD8, 0x3B, 0x01);

QLabel* centred(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// An 8% blend of the tab colour into the theme surface, so each section panel echoes its tab.
QWidget* tinted(QColor color, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, blend(ThemeColors::current().surface, color, 0.08));
  panel->setPalette(p);
  return panel;
}

// This is the display name, which differs from controllerStripKey's lowercase "controller" key for
// unnamed controllers.
QString controllerName(const JsonController& c) {
  return c.name().isEmpty() ? QStringLiteral("Controller") : c.name();
}

// A 10 by 10 logical-pixel pixmap drawn at the screen's pixel ratio, with an 8 px circle inset by
// 1 px.
QPixmap dot(QColor color, qreal ratio) {
  QPixmap pixmap(QSize(10, 10) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRectF(1, 1, 8, 8));
  return pixmap;
}
}  // namespace

// ---------------------------------------------------------------------------------------

ControllerTreeView::ControllerTreeView(std::shared_ptr<ConfigDeserialize> configuration, ConfigurationCubit* cubit,
                                       Router* router, QWidget* parent)
    : QWidget(parent), config_(std::move(configuration)), cubit_(cubit), router_(router) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_);
  // Route changes rebuild, and rebuild runs applyRouteFocus, so a new "controller"/"param" query
  // focuses its parameter.
  if (router_) connect(router_, &Router::locationChanged, this, [this] { rebuild(); });
  rebuild();
}

std::optional<QString> ControllerTreeView::focusedKey() const {
  if (!focusedController_) return std::nullopt;
  return parameterFocusKey(*focusedController_, focusedPath_);
}

void ControllerTreeView::setPanelOpen(bool open) {
  panelOpen_ = open;
  rebuild();
}

void ControllerTreeView::selectController(int index) {
  selectedController_ = index;
  rebuild();
}

void ControllerTreeView::selectTab(const QString& stripKey, int position) {
  tabByKey_[stripKey] = position;
  rebuild();
}

// Resizes are merged into one check per event-loop turn. A rebuild happens only when the viewport
// crosses kTwoColumnWidth: 640 to 700 px rebuilds, 700 to 800 px does not.
void ControllerTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  // The scroll area lays its viewport out after this: measure once it has.
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    if ((scroll_->viewport()->width() >= kTwoColumnWidth) != twoColumns_) rebuild();
  });
}

// This runs on every rebuild. lastRouteFocusRequest_ lets each distinct request apply only once,
// so later rebuilds do not pull the user back to it. The request is recorded before the index is
// checked.
void ControllerTreeView::applyRouteFocus() {
  if (!router_) return;
  const RouterLocation& location = router_->location();
  const auto focus = parseRouteFocus(location.queryParameter(QStringLiteral("controller")),
                                     location.queryParameter(QStringLiteral("param")));
  if (!focus || focus->request == lastRouteFocusRequest_) return;
  lastRouteFocusRequest_ = focus->request;
  const int count = static_cast<int>(config_->controllerFactory().controllers().size());
  if (focus->controller < 0 || focus->controller >= count || focus->path.isEmpty()) return;
  QPointer<ControllerTreeView> self(this);
  const int controller = focus->controller;
  const QList<int> path = focus->path;
  // focusParameter itself rebuilds, and this code is called from inside rebuild, so it is queued.
  // A hidden view ignores it.
  QTimer::singleShot(0, this, [self, controller, path] {
    if (self && self->isVisible()) self->focusParameter(controller, path);
  });
}

void ControllerTreeView::rebuild() {
  // Row pointers and the panel belong to the old content, which is replaced below.
  rows_.clear();
  panel_ = nullptr;
  twoColumns_ = scroll_->viewport()->width() >= kTwoColumnWidth;
  const auto& controllers = config_->controllerFactory().controllers();
  applyRouteFocus();
  const int count = static_cast<int>(controllers.size());
  // Example: with 3 controllers and a stored selection of 5, controller 2 is shown. With none, 0
  // is kept.
  selectedController_ = count == 0 ? 0 : std::clamp(selectedController_, 0, count - 1);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 8);
  column->setSpacing(8);
  // buildPanel queries the findings again itself.
  if (!invalidControllerAssignments(*config_).isEmpty()) column->addWidget(buildPanel(content));

  auto* strip = new QWidget(content);
  auto* flow = new FlowLayout(strip, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    const JsonController& c = *controllers[static_cast<size_t>(i)];
    auto* tab = new QWidget(strip);
    tab->setObjectName(QStringLiteral("controllerTab"));
    auto* line = new QHBoxLayout(tab);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    auto* mark = new QLabel(tab);
    mark->setPixmap(dot(tabPaletteColor(i), devicePixelRatioF()));
    line->addWidget(mark);
    auto* button = new CategoryTab(controllerName(c), tabPaletteColor(i), false, tab);
    button->setChecked(i == selectedController_);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(controllerName(c)) + 28);
    connect(button, &QAbstractButton::clicked, this, [this, i] {
      // The click is handled a turn later because selectController rebuilds and deletes this
      // button.
      QTimer::singleShot(0, this, [this, i] { selectController(i); });
    });
    line->addWidget(button);
    auto* remove = new QToolButton(tab);
    remove->setAutoRaise(true);
    remove->setIcon(themedIcon(Icon::trash, ThemeColors::current().secondaryText));
    remove->setToolTip(QStringLiteral("Delete ") + controllerName(c));
    remove->setObjectName(QStringLiteral("deleteController"));
    connect(remove, &QToolButton::clicked, this, [this, i] { deleteController(i); });
    line->addWidget(remove);
    flow->addWidget(tab);
  }
  column->addWidget(strip);
  if (count > 0) column->addWidget(buildControllerBody(selectedController_, content));
  column->addStretch(1);

  // The old content is deleted and the new one put in, and the vertical scroll position is carried
  // across the swap.
  const int scroll = scroll_->verticalScrollBar()->value();
  delete scroll_->takeWidget();
  scroll_->setWidget(content);
  scroll_->verticalScrollBar()->setValue(scroll);
}

QWidget* ControllerTreeView::buildPanel(QWidget* parent) {
  const QList<InvalidControllerAssignment> findings = invalidControllerAssignments(*config_);
  const int n = static_cast<int>(findings.size());
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("invalidAssignmentsPanel"));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QToolButton(panel_);
  header->setObjectName(QStringLiteral("invalidPanelHeader"));
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setIcon(themedIcon(Icon::warning, kWarning));
  header->setText(invalidPanelHeader(n));
  header->setCheckable(true);
  // The header's checked state mirrors panelOpen_. A closed panel consists of the header alone.
  header->setChecked(panelOpen_);
  header->setAutoRaise(true);
  connect(header, &QToolButton::clicked, this, [this] {
    QTimer::singleShot(0, this, [this] { setPanelOpen(!panelOpen_); });
  });
  column->addWidget(header, 0, Qt::AlignLeft);
  if (!panelOpen_) return panel_;
  auto* notice = new WarningNotice(invalidPanelTitle(n), QString(), panel_);
  for (int i = 0; i < std::min(n, kShownFindings); ++i) {
    auto* link = new InvalidAssignmentRow(findings[i].displayLine(), notice);
    link->setObjectName(QStringLiteral("invalidLink%1").arg(i));
    const InvalidControllerAssignment finding = findings[i];
    // The finding is copied into the handler because the findings list is local to this call.
    connect(link, &QAbstractButton::clicked, this, [this, finding] {
      QTimer::singleShot(0, this, [this, finding] { focusParameter(finding.controllerIndex, finding.parameterIndexPath); });
    });
    notice->content()->addWidget(link);
  }
  if (n > kShownFindings) {
    auto* more = new QLabel(QStringLiteral("+%1 more").arg(n - kShownFindings), notice);
    more->setObjectName(QStringLiteral("invalidMore"));
    notice->content()->addWidget(more);
  }
  column->addWidget(notice);
  return panel_;
}

QWidget* ControllerTreeView::buildControllerBody(int index, QWidget* parent) {
  const JsonController& controller = *config_->controllerFactory().controllers()[static_cast<size_t>(index)];
  ControllerParameters* root = controller.parameters();
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A controller without parameters gets an empty body and no strip.
  if (!root || root->childCount() == 0) return body;
  const int sections = std::min(root->childCount(), kShownChildren);
  const QString key = controllerStripKey(controller);
  // The remembered tab for this strip key is clamped into range. Example: 4 sections and a stored
  // 7 give tab 3.
  const int selected = std::clamp(tabByKey_.count(key) ? tabByKey_.at(key) : 0, 0, sections - 1);
  auto* strip = new QWidget(body);
  auto* flow = new FlowLayout(strip, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < sections; ++i) {
    auto* tab = new CategoryTab(root->child(i)->name(), tabPaletteColor(i), false, strip);
    tab->setObjectName(QStringLiteral("sectionTab"));
    tab->setMinimumWidth(tab->fontMetrics().horizontalAdvance(root->child(i)->name()) + 28);
    tab->setChecked(i == selected);
    connect(tab, &QAbstractButton::clicked, this, [this, key, i] {
      QTimer::singleShot(0, this, [this, key, i] { selectTab(key, i); });
    });
    flow->addWidget(tab);
  }
  column->addWidget(strip);
  auto* panel = tinted(tabPaletteColor(selected), body);
  auto* inside = new QVBoxLayout(panel);
  inside->setContentsMargins(10, 10, 10, 10);
  ControllerParameters& section = *root->child(selected);
  // A section without children is shown as a single editor row instead of a grid.
  if (section.childCount() == 0)
    inside->addWidget(buildFormRow(index, section, {selected}, panel));
  else
    inside->addWidget(buildSectionContent(index, section, {selected}, key + QLatin1Char('/') + QString::number(selected), panel));
  column->addWidget(panel);
  return body;
}

QWidget* ControllerTreeView::buildSectionContent(int controller, ControllerParameters& section, const QList<int>& path,
                                                 const QString& key, QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  std::vector<int> leaves;
  std::vector<int> groups;
  // Leaves go into a grid above the group tabs. Tab g is mapped back to a child index through
  // groups[g].
  for (int i : shownChildIndices(section)) (section.child(i)->childCount() == 0 ? leaves : groups).push_back(i);
  if (!leaves.empty()) column->addWidget(buildGrid(controller, section, leaves, path, content));
  if (groups.empty()) return content;
  column->addSpacing(12);
  const int selected = std::clamp(tabByKey_.count(key) ? tabByKey_.at(key) : 0, 0, static_cast<int>(groups.size()) - 1);
  auto* strip = new QWidget(content);
  auto* flow = new FlowLayout(strip, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
    const QString name = section.child(groups[static_cast<size_t>(g)])->name();
    auto* tab = new CategoryTab(name, tabPaletteColor(g), false, strip);
    tab->setObjectName(QStringLiteral("groupTab"));
    tab->setMinimumWidth(tab->fontMetrics().horizontalAdvance(name) + 28);
    tab->setChecked(g == selected);
    connect(tab, &QAbstractButton::clicked, this, [this, key, g] {
      QTimer::singleShot(0, this, [this, key, g] { selectTab(key, g); });
    });
    flow->addWidget(tab);
  }
  column->addWidget(strip);
  auto* panel = tinted(tabPaletteColor(selected), content);
  auto* inside = new QVBoxLayout(panel);
  inside->setContentsMargins(10, 10, 10, 10);
  const int at = groups[static_cast<size_t>(selected)];
  // The path grows by the child index within the section, not by the tab position.
  inside->addWidget(buildNestedGroup(controller, *section.child(at), path + QList<int>{at}, panel));
  column->addWidget(panel);
  return content;
}

QWidget* ControllerTreeView::buildNestedGroup(int controller, ControllerParameters& group, const QList<int>& path,
                                              QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // A group with a negative tag gets only a bold title. Any other group also has an editor row for
  // itself. Its shown children then follow in a grid, where deeper groups nest without tabs.
  if (group.tag() < 0) {
    auto* title = new QLabel(group.name(), box);
    title->setObjectName(QStringLiteral("groupHeader"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
  } else {
    column->addWidget(buildFormRow(controller, group, path, box));
  }
  column->addWidget(buildGrid(controller, group, shownChildIndices(group), path, box));
  return box;
}

QWidget* ControllerTreeView::buildGrid(int controller, ControllerParameters& node, const std::vector<int>& children,
                                       const QList<int>& path, QWidget* parent) {
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(16);
  layout->setVerticalSpacing(4);
  // With two columns, children leaf, leaf, leaf, group, leaf are placed at (0,0), (0,1) and (1,0),
  // the group across row 2, and the last leaf at (3,0).
  const int columns = twoColumns_ ? 2 : 1;
  int row = 0;
  int column = 0;
  for (int i : children) {
    ControllerParameters& child = *node.child(i);
    if (child.childCount() == 0) {
      layout->addWidget(buildFormRow(controller, child, path + QList<int>{i}, grid), row, column);
      if (++column == columns) {
        column = 0;
        ++row;
      }
      continue;
    }
    // A nested group takes a line of its own, across the columns.
    if (column != 0) {
      column = 0;
      ++row;
    }
    layout->addWidget(buildNestedGroup(controller, child, path + QList<int>{i}, grid), row++, 0, 1, columns);
  }
  // Equal stretch keeps the two columns the same width.
  for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
  return grid;
}

QWidget* ControllerTreeView::buildFormRow(int controller, ControllerParameters& parameter, const QList<int>& path,
                                          QWidget* parent) {
  const QString key = parameterFocusKey(controller, path);
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("formRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(4, 2, 4, 2);
  auto* name = new ElidedLabel(parameter.name(), 1, row);
  name->setFixedWidth(kNameWidth);
  QFont semi = name->font();
  semi.setWeight(QFont::DemiBold);
  name->setFont(semi);
  line->addWidget(name, 0, Qt::AlignVCenter);
  QPointer<ControllerTreeView> self(this);
  // After an edit, this row's focus highlight is dropped when it was the focused one. The rebuild
  // is queued because it destroys this editor. The QPointer stops work after the view is gone.
  auto* editor = new ParamEditor(&parameter, &config_->ioDeviceModel(), [self, controller, path] {
    if (!self) return;
    if (self->focusedController_ == controller && self->focusedPath_ == path) {
      self->focusedController_.reset();
      self->focusedPath_.clear();
    }
    QTimer::singleShot(0, self, [self] {
      if (self) self->rebuild();
    });
  }, row);
  line->addWidget(editor, 1);
  // A removed device shows the warning instead of the edit button.
  if (hasInvalidDevice(parameter, config_->ioDeviceModel())) {
    auto* warning = new QLabel(row);
    warning->setObjectName(QStringLiteral("invalidAssignment"));
    warning->setPixmap(iconPixmap(Icon::warning, kWarning, 16, devicePixelRatioF()));
    warning->setToolTip(QStringLiteral("Invalid assignment. The selected I/O device was removed."));
    line->addWidget(warning);
  } else if ((parameter.parameterType() == ParameterKind::inputDevice ||
              parameter.parameterType() == ParameterKind::outputDevice) &&
             parameter.deviceValue()) {
    IODevice* device = parameter.deviceValue();
    auto* edit = new HoverIconButton(Icon::edit, 10, 25, std::nullopt, nullptr, row);
    edit->setObjectName(QStringLiteral("editDevice"));
    edit->setToolTip(QStringLiteral("Edit ") + device->itemName());
    // The device is held by QPointer, so a click after it is deleted does nothing.
    connect(edit, &QAbstractButton::clicked, this, [this, device = QPointer<IODevice>(device)] {
      if (device) openDeviceDialog(device);
    });
    line->addWidget(edit, 0, Qt::AlignVCenter);
  }
  if (focusedController_ == controller && focusedPath_ == path) {
    row->setProperty("focused", true);
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(QStringLiteral("#formRow { background: rgba(216, 59, 1, 36); border: 1px solid #D83B01; "
                                      "border-radius: 4px; }"));
  }
  // Rows are registered under their focus key so scrollToFocused can find them after the rebuild.
  rows_.insert(key, row);
  return row;
}

void ControllerTreeView::focusParameter(int controller, const QList<int>& path) {
  // An invalid controller, an empty path or a bad first step changes nothing.
  const auto tabs = tabsLeadingTo(config_->controllerFactory().controllers(), controller, path);
  if (!tabs) return;
  selectedController_ = tabs->controller;
  for (const auto& [key, position] : tabs->tabByKey) tabByKey_[key] = position;
  focusedController_ = controller;
  focusedPath_ = path;
  rebuild();
  QPointer<ControllerTreeView> self(this);
  // Scrolling waits one turn so the new content has been laid out and row positions are final.
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) self->scrollToFocused();
  });
}

void ControllerTreeView::scrollToFocused() {
  const std::optional<QString> key = focusedKey();
  QWidget* row = key ? rows_.value(*key) : nullptr;
  if (!row || !scroll_->widget()) return;
  const int y = row->mapTo(scroll_->widget(), QPoint(0, 0)).y();
  QScrollBar* bar = scroll_->verticalScrollBar();
  // The row is placed 28% down the viewport, clamped to the scroll range. Row y 1000 in a 500 px
  // viewport gives 860.
  const int target = std::clamp(y - static_cast<int>(scroll_->viewport()->height() * 0.28), bar->minimum(), bar->maximum());
  auto* animation = new QVariantAnimation(this);
  animation->setObjectName(QStringLiteral("focusScroll"));
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->setDuration(260);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  // The animation deletes itself when it stops.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> ControllerTreeView::deleteController(int index) {
  const auto& controllers = config_->controllerFactory().controllers();
  if (index < 0 || index >= static_cast<int>(controllers.size())) co_return;
  const QString name = controllerName(*controllers[static_cast<size_t>(index)]);
  QPointer<ControllerTreeView> self(this);
  const std::optional<bool> answer = co_await showDeleteConfirmationDialog(this, name);
  // The view may be destroyed while the dialog is open, so it is checked again after the wait.
  if (answer != true || !self) co_return;
  std::shared_ptr<ConfigDeserialize> config = config_;
  // The selection is moved before the removal, so it follows the tab that was in front of the
  // deleted one.
  selectedController_ = selectionAfterDelete(selectedController_, index);
  removeControllerAt(*config, index);
  // With a cubit, the reload makes ControllerPage rebuild this tree for the same device. Without
  // one, the view rebuilds itself.
  if (cubit_)
    cubit_->refreshLoadedConfig();
  else
    rebuild();
}

void ControllerTreeView::openDeviceDialog(IODevice* device) {
  auto* dialog = new ContentDialog(QStringLiteral("Edit ") + device->deviceTypeName(), window());
  dialog->setObjectName(QStringLiteral("deviceDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(720, 640);
  QPointer<IODevice> target(device);
  auto* aliasRow = new QHBoxLayout;
  aliasRow->addWidget(new QLabel(QStringLiteral("Alias"), dialog));
  auto* alias = new QLineEdit(device->itemName(), dialog);
  alias->setObjectName(QStringLiteral("aliasBox"));
  aliasRow->addWidget(alias, 1);
  dialog->body()->addLayout(aliasRow);
  // The alias is applied when Enter is pressed or when Save is clicked.
  connect(alias, &QLineEdit::returnPressed, dialog, [target, alias] {
    if (target) target->setItemName(alias->text());
  });
  auto* box = new QScrollArea(dialog);
  box->setWidgetResizable(true);
  box->setFixedHeight(420);
  box->setMinimumWidth(560);
  auto* tree = new ControlledTreeView;
  const QList<ConnectorPin> pins =
      config_->deviceType.connectors.isEmpty() ? QList<ConnectorPin>{} : config_->deviceType.connectors.first().pins;
  const QColor fill = neutralRowFill();
  // The fill function is held in a shared_ptr so that the rename callback inside the tree can call
  // it again.
  const auto fillTree = std::make_shared<std::function<void()>>();
  *fillTree = [=, this] {
    if (!target) return;
    tree->setItems({ParameterTreeItemBuilder::build(
        fill, 0, &config_->ioDeviceModel(),
        [alias, fillTree, tree](IODevice* d, const QString& name) {
          d->setItemName(name);
          alias->setText(d->itemName());
          // The refill is queued because the callback runs from inside the tree it replaces.
          QTimer::singleShot(0, tree, [fillTree] { (*fillTree)(); });
        },
        target->deviceParameter(), pins, {.isTopLevel = true, .onRemove = {}, .removable = false})});
  };
  (*fillTree)();
  tree->setExpanded(device->deviceParameter(), true);
  box->setWidget(tree);
  dialog->body()->addWidget(box);
  QPointer<ControllerTreeView> self(this);
  // Save applies the alias, closes the dialog and rebuilds the view so that tooltips and names
  // show the change.
  dialog->addButton(QStringLiteral("Save"), true, [dialog, target, alias, self] {
    if (target) target->setItemName(alias->text());
    dialog->accept();
    if (self) self->rebuild();
  });
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->reject(); });
  dialog->open();
}

// ---------------------------------------------------------------------------------------

ControllerPage::ControllerPage(ConfigurationCubit* cubit, Router* router, QWidget* parent)
    : QWidget(parent), cubit_(cubit), router_(router) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Controller Settings"), this);
  title->setObjectName(QStringLiteral("pageTitle"));
  QFont f = title->font();
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  header->addWidget(title, 1);
  const QColor ink = ThemeColors::current().text;
  autoConnect_ = new QToolButton(this);
  autoConnect_->setIcon(themedIcon(Icon::autorenew, ink));
  autoConnect_->setIconSize({18, 18});
  autoConnect_->setAutoRaise(true);
  autoConnect_->setToolTip(QStringLiteral("Auto connect inputs"));
  add_ = new QToolButton(this);
  add_->setIcon(themedIcon(Icon::add, ink));
  add_->setIconSize({18, 18});
  add_->setAutoRaise(true);
  add_->setToolTip(QStringLiteral("Add controller"));
  header->addWidget(autoConnect_);
  header->addWidget(add_);
  column->addLayout(header);
  body_ = new QVBoxLayout;
  column->addLayout(body_, 1);
  connect(autoConnect_, &QToolButton::clicked, this, [this] {
    if (cubit_) cubit_->autoConnectControllerInputs();
  });
  connect(add_, &QToolButton::clicked, this, [this] {
    // The coroutine is started at once and takes a QPointer by value, so it stops when the page or
    // the cubit is gone across either wait.
    [](QPointer<ControllerPage> self) -> QCoro::Task<> {
      if (!self || !self->cubit_) co_return;
      const QString label = co_await showAddControllerDialog(self.data(), self->cubit_->state());
      if (!label.isEmpty() && self && self->cubit_) co_await self->cubit_->createController(label);
    }(this);
  });
  if (cubit_)
    connect(cubit_, &ConfigurationCubit::stateChanged, this, [this](const ConfigurationState& state) {
      // States other than loading are shown at once. Loading is shown only if it is still current
      // a turn later.
      if (!std::holds_alternative<ConfigurationLoading>(state)) {
        showState(state);
        return;
      }
      // Loading followed at once by loaded (a removal, an auto-connect) keeps the tree.
      QTimer::singleShot(0, this, [this] {
        if (cubit_ && std::holds_alternative<ConfigurationLoading>(cubit_->state())) showState(cubit_->state());
      });
    });
  // Without a cubit the page shows the initial notice.
  showState(cubit_ ? cubit_->state() : ConfigurationState{ConfigurationInitial{}});
}

void ControllerPage::showState(const ConfigurationState& state) {
  const auto* loaded = std::get_if<ConfigurationLoaded>(&state);
  autoConnect_->setEnabled(loaded != nullptr);
  const bool hasControllers = loaded && loaded->device && !loaded->device->controllerFactory().controllers().empty();
  // When the same device still has controllers, the existing tree is rebuilt in place, which keeps
  // its selections and focus.
  if (hasControllers && tree_ && shown_ == loaded->device) {
    tree_->rebuild();
    return;
  }
  message_ = nullptr;
  tree_ = nullptr;
  shown_.reset();
  if (content_) {
    content_->hide();
    // The old content is hidden and deleted later, since the current call may come from one of its
    // own widgets.
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  body_->addWidget(content_);
  if (std::holds_alternative<ConfigurationInitial>(state)) {
    message_ = centred(noConfigurationNotice(), content_);
  } else if (std::holds_alternative<ConfigurationLoading>(state)) {
    column->addWidget(new ProgressRing(32, content_), 0, Qt::AlignCenter);
    // Loading returns here, so no message is added.
    return;
  } else if (const auto* error = std::get_if<ConfigurationError>(&state)) {
    message_ = centred(QStringLiteral("❌ ") + error->message, content_);
  } else if (!hasControllers) {
    message_ = centred(QStringLiteral("⚠️ No Controllers detected"), content_);
  } else {
    // The tree comes after one turn of the event loop; a ring stands in until then.
    shown_ = loaded->device;
    auto* ring = new ProgressRing(32, content_);
    ring->setObjectName(QStringLiteral("treeRing"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    QPointer<QWidget> content = content_;
    QTimer::singleShot(0, content_, [this, content, ring, column] {
      // The tree is built only if this content is still the current one and no tree was made in
      // the meantime.
      if (!content || content != content_ || tree_) return;
      column->removeWidget(ring);
      ring->deleteLater();
      tree_ = new ControllerTreeView(shown_, cubit_, router_, content_);
      column->addWidget(tree_);
      tree_->show();
    });
    return;
  }
  // Initial, error and no-controller states end here with their message.
  column->addWidget(message_);
}

// ---------------------------------------------------------------------------------------

QCoro::Task<QString> showAddControllerDialog(QPointer<QWidget> context, ConfigurationState state) {
  const std::shared_ptr<ConfigDeserialize> config = ConfigurationStateX::config(state);
  if (!config || !context) co_return QString();
  // The dialog opens at once with a ring while the catalogue loads. The QPointer shows whether the
  // user closed it during the load.
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Add Controller"), context->window());
  dialog->setMaximumContentSize(368, 756);
  auto* ring = new ProgressRing(28, dialog);
  dialog->body()->addWidget(ring, 0, Qt::AlignHCenter);
  auto chosen = std::make_shared<QString>();
  auto created = std::make_shared<bool>(false);
  dialog->addButton(QStringLiteral("Create"), true, [dialog, created] {
    *created = true;
    dialog->accept();
  });
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->reject(); });
  dialog->open();
  QList<PresetItem> items;
  try {
    // A failed catalogue load is logged and leaves an empty list to pick from.
    items = co_await DatabaseHelper().controllerListAsync(config->deviceType.deviceId);
  } catch (const std::exception& e) {
    qWarning() << "[controllers] catalogue:" << e.what();
  }
  // If the dialog was closed during the load, no choice widget is made. A Create pressed then
  // returns the empty chosen label.
  if (dialog) {
    ring->hide();
    QVariantList labels;
    for (const PresetItem& item : items) labels << item.label;
    auto* flyout = new MultiSelectFlyout(
        labels, {}, [](const QVariant& v) { return v.toString(); },
        [chosen](const QVariantList& picked) { *chosen = picked.isEmpty() ? QString() : picked.first().toString(); },
        QStringLiteral("Not selected"), QStringLiteral("Filter..."), nullptr, false, dialog);
    flyout->setObjectName(QStringLiteral("controllerChoice"));
    // Wide enough for a catalogue label, within the dialog's width.
    flyout->setMinimumWidth(300);
    dialog->body()->addWidget(flyout);
    co_await untilDialogEnded(dialog.data());
  }
  // The dialog is not deleted on close, so it is deleted here once the user is done.
  if (dialog) dialog->deleteLater();
  // A label is returned only when Create was pressed. Close or dismissal gives an empty string.
  co_return *created ? *chosen : QString();
}

}  // namespace oskro
