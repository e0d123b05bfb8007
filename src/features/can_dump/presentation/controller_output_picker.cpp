/*
 * Builds a scrollable tree of controller output parameters and returns the parameter the user
 * picks. nodeView recurses from each root: a node with children, or with no parameter, becomes an
 * expander whose checkable header shows or hides its indented children, and any other node becomes
 * a leaf row with a pick button. Which expanders start open and which leaf is marked comes from
 * shouldExpand and isSelectedLeaf applied to selectedPath_. A pick stores the leaf's binding in
 * result_ and accepts, while Close rejects and leaves result_ empty.
 */
#include "features/can_dump/presentation/controller_output_picker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "components/icons/icons.h"
#include "core/preferences/app_theme.h"
#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro {

ControllerOutputPickerDialog::ControllerOutputPickerDialog(std::vector<OutputTreeNode> roots,
                                                           std::optional<QString> selectedPath, QWidget* parent)
    : ContentDialog(QStringLiteral("Controller Output Parameters"), parent),
      roots_(std::move(roots)),
      selectedPath_(std::move(selectedPath)) {
  setObjectName(QStringLiteral("controllerOutputPicker"));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("outputTree"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->setSpacing(6);
  // Each root is built recursively from roots_, which the dialog keeps for its lifetime; the
  // trailing stretch keeps short trees at the top of the column.
  for (const OutputTreeNode& root : roots_) layout->addWidget(nodeView(root));
  layout->addStretch(1);
  scroll->setWidget(column);
  scroll->setMinimumWidth(700);
  body()->addWidget(scroll, 1);
  addButton(QStringLiteral("Close"), false, [this] { reject(); });
  setMaximumContentSize(760, 640);
}

QWidget* ControllerOutputPickerDialog::nodeView(const OutputTreeNode& node) {
  // A node that carries a parameter but also has children is drawn only as an expander, so its own
  // parameter cannot be picked here.
  if (!node.children.empty() || !node.parameter) {
    // An expander opening downwards: a header, then the children indented by 12.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("expander"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* header = new QToolButton;
    header->setObjectName(QStringLiteral("expanderHeader"));
    header->setText(node.label);
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-weight: 600; }"));
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(12, 0, 0, 0);
    inner->setSpacing(4);
    for (const auto& child : node.children) inner->addWidget(nodeView(child));
    // The initial open state is computed once from the bound path; later state lives only in the
    // header's checked flag.
    const bool open = shouldExpand(node, selectedPath_);
    // One lambda drives both visibility and the chevron icon so they cannot disagree; the header
    // is checked before the signal is connected, so the first state is applied by the explicit
    // call below.
    auto setOpen = [header, content](bool on) {
      content->setVisible(on);
      header->setIcon(themedIcon(on ? Icon::chevronDown : Icon::chevronRight, header->palette().color(QPalette::Text)));
    };
    header->setChecked(open);
    setOpen(open);
    connect(header, &QToolButton::toggled, content, setOpen);
    layout->addWidget(header);
    layout->addWidget(content);
    return box;
  }
  // A leaf: its label, "Selected" for the bound one, and the button that binds it.
  const bool selected = isSelectedLeaf(node, selectedPath_);
  auto* row = new QFrame;
  row->setObjectName(selected ? QStringLiteral("selectedLeaf") : QStringLiteral("leaf"));
  // The path property uses the same fallback as the binding: a leaf without a path is identified
  // by its label.
  row->setProperty("path", node.path.value_or(node.label));
  if (selected) {
    // The highlight is the theme's lightest colour at 35% opacity; HexArgb keeps that alpha in the
    // style sheet colour string.
    QColor fill = QColor::fromRgb(appTheme().color().lightest);
    fill.setAlphaF(0.35f);
    row->setStyleSheet(QStringLiteral("#selectedLeaf { background: %1; border: 1px solid %2; border-radius: 6px; }")
                           .arg(fill.name(QColor::HexArgb), can_dump_theme::accent().name()));
  }
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 4, 8, 4);
  auto* icon = new QLabel;
  icon->setPixmap(iconPixmap(Icon::io, palette().color(QPalette::Text), 16, devicePixelRatioF()));
  layout->addWidget(icon);
  layout->addWidget(new QLabel(node.label), 1);
  if (selected) layout->addWidget(new QLabel(QStringLiteral("Selected")));
  auto* pick = new QPushButton(selected ? QStringLiteral("Reselect") : QStringLiteral("Select"));
  pick->setObjectName(QStringLiteral("pick"));
  // The binding is copied into the click handler, so it does not depend on the node outliving this
  // call.
  const SelectedOutputBinding binding{node.parameter, node.path.value_or(node.label)};
  connect(pick, &QPushButton::clicked, this, [this, binding] {
    result_ = binding;
    accept();
  });
  layout->addWidget(pick);
  // The wrapper adds an 8 pixel left margin, placing leaves slightly inside their parent's header.
  auto* indent = new QWidget;
  auto* indentLayout = new QHBoxLayout(indent);
  indentLayout->setContentsMargins(8, 0, 0, 0);
  indentLayout->addWidget(row);
  return indent;
}

}  // namespace oskro
