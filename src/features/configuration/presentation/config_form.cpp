/*
 * Builds the widgets, colours, style sheet and modal dialogs of the device configuration form.
 * Small helpers make cards, labelled rows, input groups, combo boxes and tinted tab bodies, and
 * tag them with object names and dynamic properties. formStyleSheet selects widgets by those same
 * names and properties ("configCard" with "radius", "tabBody" with "tab", "rowLabelBox"), so a
 * change on one side must be matched on the other. Each dialog is filled, then handed to present,
 * which styles it, makes it modal and deletes it when closed. The wheel size calculator keeps
 * width, height and rim, and refreshes its result text whenever a listed value is chosen.
 */
#include "features/configuration/presentation/config_form.h"

#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <cmath>

#include "components/controls/elided_label.h"
#include "components/dialogs/content_dialog.h"
#include "components/theme/app_style.h"
#include "components/theme/theme_colors.h"
#include "features/configuration/presentation/pinout_viz_page.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/config/config_deserialize.h"
#include "model/device_parameter.h"
#include "model/io_device.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro {

// Built once, on first use, as a function-local static; tabColor indexes it cyclically.
const QList<QColor>& tabPalette() {
  static const QList<QColor> palette{argb(0xFF0078D4), argb(0xFF107C10), argb(0xFFF7630C),
                                     argb(0xFFB4009E), argb(0xFF00B294), argb(0xFF744DA9)};
  return palette;
}

// The double modulo keeps any index in range, negative ones included. With six colours, -1 gives
// ((-1 % 6) + 6) % 6 = 5, and 7 gives 1.
QColor tabColor(int index) {
  const int n = static_cast<int>(tabPalette().size());
  return tabPalette()[((index % n) + n) % n];
}

namespace {
// The alpha is replaced, not multiplied: a colour that is already translucent ends up at exactly
// the given opacity.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(opacity);
  return color;
}
// A pressed tab blends the neutral fill with the tab colour by the press factor. Otherwise the tab
// colour is shown translucent: at the hover opacity when hovered, else at the rest opacity.
QColor tabBackground(int index, bool hovered, bool pressed, double press, double hover, double rest) {
  const QColor colour = tabColor(index);
  if (pressed) return blend(neutralFill(), colour, press);
  return withOpacity(colour, hovered ? hover : rest);
}
}  // namespace

QColor tabBackgroundColor(int index, bool hovered, bool pressed) {
  return tabBackground(index, hovered, pressed, 0.28, 0.18, 0.1);
}
// Selected tabs use stronger opacities than unselected ones in every interaction (0.3, 0.36 and
// 0.42 against 0.1, 0.18 and 0.28), so the selected tab stays distinct while hovered or pressed.
QColor tabSelectedBackgroundColor(int index, bool hovered, bool pressed) {
  return tabBackground(index, hovered, pressed, 0.42, 0.36, 0.3);
}

// Lowers the pixel size one step at a time until the widest text fits or minimumPixels is reached.
// The floor can leave text still too wide, so callers must cope with overflow. The lambda captures
// font by reference, so each check measures the current size. A font that already fits is returned
// untouched.
QFont fitFont(QFont font, const QStringList& texts, int width, int minimumPixels) {
  int pixels = QFontInfo(font).pixelSize();
  const auto widest = [&] {
    const QFontMetrics metrics(font);
    int w = 0;
    for (const QString& t : texts) w = std::max(w, metrics.horizontalAdvance(t));
    return w;
  };
  while (pixels > minimumPixels && widest() > width) font.setPixelSize(--pixels);
  return font;
}

// Depends on the current theme, so a style sheet built from it goes stale when the theme changes
// and must be rebuilt.
QColor neutralFill() {
  return ThemeColors::current().isDark() ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xE6, 0xE6, 0xE6);
}

// The first entry matches the default driveMode of TransmissionConfigState.
QStringList comboItems() { return {QStringLiteral("Comfort"), QStringLiteral("Sport"), QStringLiteral("Sport+")}; }

// Rounds to the nearest integer, then puts a comma before each group of three digits counted from
// the right. For example, 1234567.6 becomes "1234568" and then "1,234,568". The isDigit checks
// stop a comma from following a leading minus sign, so -123 stays "-123".
QString formatThousands(double value) {
  const QString digits = QString::number(static_cast<qlonglong>(std::llround(value)));
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    const int after = static_cast<int>(digits.size()) - i;
    if (i > 0 && after % 3 == 0 && digits[i].isDigit() && digits[i - 1].isDigit()) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}

// The rim in inches is turned into millimetres at 25.4 per inch, then two sidewalls are added;
// each sidewall is width times aspect percent over 100. For example, 225/45R17 gives 17 × 25.4 =
// 431.8, plus 2 × 101.25 = 202.5, for a total of 634.3 mm.
double wheelDiameter(int width, int height, int rim) {
  const int product = width * height;
  return rim * 25.4 + (product / 100.0) * 2;
}

// ---- building blocks ----------------------------------------------------------------------

namespace {
QLabel* subtitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = AppStyle::scaled(label->font(), 1.25);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// The radius is stored as a dynamic property so the style sheet can select on it. formStyleSheet
// only writes rules for radii 4 and 12, so another radius gets no card styling.
QFrame* card(int radius, int margin, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("configCard"));
  frame->setProperty("radius", radius);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  return frame;
}
}  // namespace

// The layout cast relies on card always installing a QVBoxLayout. Only the "I/O Configuration"
// title gets the "Show Pinout" button. It carries no connection here and is found by its object
// name "showPinout".
QWidget* configSection(QWidget* content, const QString& title, QWidget* parent) {
  QFrame* frame = card(12, 12, parent);
  auto* layout = static_cast<QVBoxLayout*>(frame->layout());
  auto* header = new QHBoxLayout();
  header->addWidget(subtitle(title, frame));
  header->addStretch(1);
  if (title == QStringLiteral("I/O Configuration")) {
    auto* pinout = new QPushButton(QStringLiteral("Show Pinout"), frame);
    pinout->setObjectName(QStringLiteral("showPinout"));
    header->addWidget(pinout);
  }
  layout->addLayout(header);
  layout->addSpacing(8);
  layout->addWidget(content, 1);
  return frame;
}

// The label box is fixed at 140 pixels, with 8-pixel inner margins on each side. That leaves 124
// pixels for the text, which is why fitFont gets 140 - 16, with a 10-pixel floor.
QWidget* configRow(const QString& label, QWidget* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("configRow"));
  row->setProperty("rowLabel", label);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(8);
  auto* box = new QFrame(row);
  box->setObjectName(QStringLiteral("rowLabelBox"));
  box->setFixedWidth(140);
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(8, 4, 8, 4);
  auto* text = new ElidedLabel(label, 1, box);
  text->setObjectName(QStringLiteral("rowLabel"));
  // Shrunk to fit the box, then cut with an ellipsis.
  text->setFont(fitFont(text->font(), {label}, 140 - 16, 10));
  boxLayout->addWidget(text);
  layout->addWidget(box, 0, Qt::AlignVCenter);
  layout->addWidget(control, 1);
  return row;
}

// The title is also kept as the "groupTitle" property, besides the visible subtitle.
QWidget* inputGroup(const QString& title, const QList<QWidget*>& rows, QWidget* parent) {
  QFrame* frame = card(4, 8, parent);
  frame->setProperty("groupTitle", title);
  auto* layout = static_cast<QVBoxLayout*>(frame->layout());
  layout->addWidget(subtitle(title, frame));
  layout->addSpacing(8);
  for (QWidget* row : rows) layout->addWidget(row);
  return frame;
}

// A current value missing from values gives index -1, leaving the combo blank. onChosen is wired
// to activated, which fires only on user choice, so setting the index here never calls it.
QComboBox* textCombo(const QStringList& values, const QString& current, std::function<void(const QString&)> onChosen,
                     QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->addItems(values);
  combo->setCurrentIndex(static_cast<int>(values.indexOf(current)));
  QObject::connect(combo, &QComboBox::activated, combo, [combo, onChosen](int index) {
    if (index >= 0) onChosen(combo->itemText(index));
  });
  return combo;
}

// The "tab" property is the index reduced modulo the palette size, so it matches one of the
// per-tab rules in formStyleSheet.
QWidget* coloredTabBody(int index, QWidget* content, QWidget* parent) {
  auto* body = new QFrame(parent);
  body->setObjectName(QStringLiteral("tabBody"));
  body->setProperty("tab", index % static_cast<int>(tabPalette().size()));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->addWidget(content);
  return body;
}

// Colours are read from the theme at call time. The result reflects the theme current when it is
// built.
QString formStyleSheet() {
  const ThemeColors colors = ThemeColors::current();
  const auto hex = [](const QColor& c) { return c.name(QColor::HexArgb); };
  QString sheet;
  for (int radius : {4, 12})
    sheet += QStringLiteral("QFrame#configCard[radius=\"%1\"] { background: %2; border: 1px solid %3;"
                            " border-radius: %1px; }\n")
                 .arg(radius)
                 .arg(hex(colors.card), hex(colors.faintStroke));
  sheet += QStringLiteral("QFrame#rowLabelBox { background: %1; border-radius: 6px; }\n").arg(hex(neutralFill()));
  // One rule per palette colour: a 4.5% tint behind the body, and a 38%-opacity top border in the
  // same colour.
  for (int i = 0; i < tabPalette().size(); ++i)
    sheet += QStringLiteral("QFrame#tabBody[tab=\"%1\"] { background: %2; border-top: 2px solid %3; }\n")
                 .arg(i)
                 .arg(hex(withOpacity(tabColor(i), 0.045)), hex(withOpacity(tabColor(i), 0.38)));
  // Qt cannot address a single tab by index: the two tabs of the form are the first and last.
  sheet += QStringLiteral(
               "QTabBar::tab { padding: 6px 16px; margin-right: 4px; border-top-left-radius: 6px;"
               " border-top-right-radius: 6px; }\n"
               "QTabBar::tab:first { background: %1; } QTabBar::tab:first:selected { background: %2; }\n"
               "QTabBar::tab:first:hover:!selected { background: %3; }\n"
               "QTabBar::tab:last { background: %4; } QTabBar::tab:last:selected { background: %5; }\n"
               "QTabBar::tab:last:hover:!selected { background: %6; }\n"
               "QTabWidget::pane { border: none; }\n")
               .arg(hex(tabBackgroundColor(0, false, false)), hex(tabSelectedBackgroundColor(0, false, false)),
                    hex(tabBackgroundColor(0, true, false)), hex(tabBackgroundColor(1, false, false)),
                    hex(tabSelectedBackgroundColor(1, false, false)), hex(tabBackgroundColor(1, true, false)));
  // The narrow CAN drop-downs: less padding and a narrower arrow, so "CAN 2" fits.
  sheet += QStringLiteral("QComboBox#canCombo { padding-left: 6px; padding-right: 20px; }\n"
                          "QComboBox#canCombo::drop-down { width: 20px; }\n");
  sheet += QStringLiteral("QFrame#pinList { background: %1; border-radius: 8px; }\n").arg(hex(colors.card));
  // Rows of the pin list: selected, else hovered.
  sheet += QStringLiteral("QFrame#pinRow { border-radius: 6px; }\n"
                          "QFrame#pinRow[state=\"selected\"] { background: %1; }\n"
                          "QFrame#pinRow[state=\"hovered\"] { background: %2; }\n")
               .arg(hex(withOpacity(argb(0xFFFFEB3B), 0.15)), hex(withOpacity(argb(0xFFF7630C), 0.12)));
  return sheet;
}

// Comparing first avoids setting an identical sheet again, which would re-polish the widget and
// its children for nothing.
void applyFormStyle(QWidget* widget) {
  const QString sheet = formStyleSheet();
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// ---- parameter trees -------------------------------------------------------------------------

QWidget* makeParameterTree(const ParameterTreeRequest& request, QWidget* parent) {
  auto* tree = new ControlledTreeView(parent);
  tree->setObjectName(QStringLiteral("parameterTree"));
  ControlledTreeItems items;
  // Without a parent parameter the tree stays empty. Otherwise each child becomes a non-top-level,
  // non-removable item at its row index. The callback given to the builder does nothing.
  if (request.parent) {
    const QColor fill = neutralRowFill();
    const auto& children = request.parent->children();
    for (int i = 0; i < static_cast<int>(children.size()); ++i)
      items.push_back(ParameterTreeItemBuilder::build(fill, i, request.model, [](IODevice*, const QString&) {},
                                                      children[static_cast<size_t>(i)].get(), request.pins,
                                                      {.isTopLevel = false, .onRemove = {}, .removable = false}));
  }
  tree->setItems(std::move(items));
  return tree;
}

// ---- dialogs ---------------------------------------------------------------------------------

namespace {
// Every dialog passes through here. It gets the form's style sheet, is made modal, and is deleted
// when closed, so callers must not keep the returned pointer past closing.
ContentDialog* present(ContentDialog* dialog) {
  applyFormStyle(dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialog->show();
  return dialog;
}

// Only the first connector's pins are used. A device type without connectors yields an empty list.
QList<ConnectorPin> firstConnectorPins(const ConfigDeserialize& config) {
  return config.deviceType.connectors.isEmpty() ? QList<ConnectorPin>{} : config.deviceType.connectors.first().pins;
}
}  // namespace

ContentDialog* showValidationDialog(QWidget* parent) {
  auto* dialog = new ContentDialog(QStringLiteral("Validation"), parent);
  auto* text = new QLabel(
      QStringLiteral("Please complete the General section (Transmission, ECU, Shifter) before configuring."), dialog);
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->addButton(QStringLiteral("OK"), true, [dialog] { dialog->close(); });
  dialog->setMaximumContentSize(368, 756);
  return present(dialog);
}

// The three ranges are inclusive: widths 135 to 335 in steps of 10 (21 values), heights 25 to 85
// in steps of 5 (13 values), rims 13 to 24 (12 values). refresh at the end fills both result lines
// from the starting values.
WheelSizeCalculator::WheelSizeCalculator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const auto range = [](int from, int to, int step) {
    QList<int> values;
    for (int v = from; v <= to; v += step) values << v;
    return values;
  };
  const auto row = [&](const QString& label, QComboBox* box, const QString& unit) {
    auto* control = new QWidget(this);
    auto* h = new QHBoxLayout(control);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(box, 1);
    h->addWidget(new QLabel(unit, control));
    layout->addWidget(configRow(label, control, this));
  };
  // Each box writes straight into its member through the target pointer. A starting member value
  // not in its list leaves that box's index at -1.
  widthBox_ = suggestionBox(range(135, 335, 10), width_, QStringLiteral("Filter width"), &width_);
  heightBox_ = suggestionBox(range(25, 85, 5), height_, QStringLiteral("Filter height"), &height_);
  rimBox_ = suggestionBox(range(13, 24, 1), rim_, QStringLiteral("Filter rim size"), &rim_);
  row(QStringLiteral("Width"), widthBox_, QStringLiteral("mm"));
  row(QStringLiteral("Height"), heightBox_, QStringLiteral("percent"));
  row(QStringLiteral("Rim Size"), rimBox_, QStringLiteral("inches"));
  layout->addSpacing(12);
  tire_ = new QLabel(this);
  diameter_ = new QLabel(this);
  for (QLabel* line : {tire_, diameter_}) {
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
  }
  refresh();
}

// The integer is kept as item data, so the chosen value is read back without parsing the displayed
// text. The completer matches anywhere in the text, so typing "5" finds 25, 35 and so on.
QComboBox* WheelSizeCalculator::suggestionBox(const QList<int>& values, int current, const QString& placeholder,
                                              int* target) {
  auto* box = new QComboBox(this);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  for (int v : values) box->addItem(QString::number(v), v);
  box->setCurrentIndex(static_cast<int>(values.indexOf(current)));
  box->lineEdit()->setPlaceholderText(placeholder);
  box->completer()->setFilterMode(Qt::MatchContains);
  box->completer()->setCompletionMode(QCompleter::PopupCompletion);
  // Only a listed value chosen changes the value; typing filters the list.
  connect(box, &QComboBox::activated, this, [this, box, target](int index) {
    if (index < 0) return;
    *target = box->itemData(index).toInt();
    refresh();
  });
  return box;
}

// Both lines are rebuilt from the current members; the diameter is shown rounded, with thousands
// separators.
void WheelSizeCalculator::refresh() {
  tire_->setText(QStringLiteral("Tire size: %1/%2R%3").arg(width_).arg(height_).arg(rim_));
  diameter_->setText(QStringLiteral("Overall Diameter: ") + formatThousands(diameter()) + QStringLiteral(" mm"));
}

// The diameter is read before close(), because closing hands the dialog, with its child
// calculator, to delete-on-close. onResult may be empty and is then skipped.
ContentDialog* showWheelSizeCalculatorDialog(QWidget* parent, std::function<void(double)> onResult) {
  auto* dialog = new ContentDialog(QStringLiteral("Wheel Size Calculation"), parent);
  auto* calculator = new WheelSizeCalculator(dialog);
  dialog->body()->addWidget(calculator);
  dialog->addButton(QStringLiteral("Cancel"), false, [dialog] { dialog->close(); });
  dialog->addButton(QStringLiteral("OK"), true, [dialog, calculator, onResult] {
    const double diameter = calculator->diameter();
    dialog->close();
    if (onResult) onResult(diameter);
  });
  dialog->setMaximumContentSize(380, 756);
  return present(dialog);
}

// Tab 0 holds the preset's parameters and tab 1 the network's. A null preset or network gives an
// empty tree on that tab, and initialTab picks the tab shown first.
ContentDialog* showCanSetupDialog(QWidget* parent, CanbusNetwork* network, const ConfigDeserialize& config,
                                  int initialTab, CanbusPresetJson* preset) {
  auto* dialog = new ContentDialog(QString(), parent);
  auto* tabs = new QTabWidget(dialog);
  tabs->setObjectName(QStringLiteral("canSetupTabs"));
  const auto tab = [&](int index, DeviceParameter* root, const QString& title) {
    ParameterTreeRequest request{&config.ioDeviceModel(), root, firstConnectorPins(config)};
    auto* scroll = new QScrollArea(tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(makeParameterTree(request, scroll));
    tabs->addTab(coloredTabBody(index, scroll, tabs), title);
  };
  tab(0, preset ? preset->root : nullptr, QStringLiteral("Preset Settings"));
  tab(1, network ? network->parameter : nullptr, QStringLiteral("CAN Settings"));
  tabs->setCurrentIndex(initialTab);
  dialog->body()->addWidget(tabs, 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->close(); });
  dialog->setMaximumContentSize(420, 420);
  dialog->resize(420, 420);
  return present(dialog);
}

// The title puts the item name and pin together; a device named "Input A" on pin 4 gives "Input A
// Pin:#4 Setup".
ContentDialog* showIOSettingsDialog(QWidget* parent, const ConfigDeserialize& config, IODevice& device) {
  const QString title =
      device.itemName() + QStringLiteral(" Pin:#") + QString::number(device.getPin()) + QStringLiteral(" Setup");
  auto* dialog = new ContentDialog(title, parent);
  ParameterTreeRequest request{&config.ioDeviceModel(), device.deviceParameter(), firstConnectorPins(config)};
  auto* scroll = new QScrollArea(dialog);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(makeParameterTree(request, scroll));
  dialog->body()->addWidget(scroll, 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->close(); });
  dialog->setMaximumContentSize(420, 520);
  dialog->resize(420, 520);
  return present(dialog);
}

// The pinout page is built from the configuration cubit, not from a configuration snapshot.
ContentDialog* showPinoutDialog(QWidget* parent, ConfigurationCubit& configuration) {
  auto* dialog = new ContentDialog(QString(), parent);
  dialog->body()->addWidget(new PinoutVizPage(configuration, dialog), 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->close(); });
  dialog->setMaximumContentSize(1000, 700);
  dialog->resize(1000, 700);
  return present(dialog);
}

}  // namespace oskro
