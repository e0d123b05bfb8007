// The device settings editor on the real device kinds: the control per kind, pin
// drop-downs, number boxes in a node's base, value lists, settings the kinds do not
// store, the rows of the tree, renaming and the live value badge.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/text_input.h"
#include "components/controls/elided_label.h"
#include "components/controls/toggle_switch.h"
#include "components/params/affix_line_edit.h"
#include "features/parameter_tree/domain/live_packet_feed.h"
#include "features/parameter_tree/presentation/editable_device_name.h"
#include "features/parameter_tree/presentation/live_value_badge.h"
#include "features/parameter_tree/presentation/parameter_editor.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "support/wait_until.h"
#include "model/controllers/io_map_widget.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/dac_output.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/kind_support.h"
#include "model/kinds/math_input.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/system_input.h"

namespace oskro {
namespace {

using test::waitUntil;

using Form = ParameterEditor::Form;

// Builds a connector pin from a Latin-1 pin number and a map of I/O kinds to ids. The map is moved
// in, and the id per kind is what a pin drop-down stores: picking "Analog A9" later stores 3, not
// "A9".
ConnectorPin pin(const char* number, std::map<PinIoType, qint64> io) {
  ConnectorPin p;
  p.pinNumber = QString::fromLatin1(number);
  p.ioTypes = std::move(io);
  return p;
}

// A connector with analog, digital and CAN pins; two analog pins share the number 3.
const QList<ConnectorPin> kPins = {
    pin("A1", {{PinIoType::analogInput, 1}, {PinIoType::digitalInput, 11}}),
    pin("B7", {{PinIoType::canHigh, 40}}),
    pin("A2", {{PinIoType::analogInput, 3}}),
    pin("C4", {{PinIoType::canHigh, 12}}),
    pin("A9", {{PinIoType::analogInput, 3}, {PinIoType::powerOutput, 5}}),
};

// Returns the first node in the subtree, searched by findFirstDeviceParameter, whose name matches.
// The tests pick names that each device kind carries once.
DeviceParameter* childNamed(DeviceParameter* root, const QString& name) {
  return root->findFirstDeviceParameter([&](DeviceParameter& p) { return p.name() == name; });
}

// Collects the item texts in index order, so a comparison checks both the entries and their order.
QStringList comboTexts(QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// One model per test and at most one editor at a time. Each call to show resets the unique_ptr,
// which destroys the previous editor before the next one is built.
class ParameterEditorTest : public ::testing::Test {
 protected:
  // Builds a fresh editor on every call, so a test calls show again after changing a value to see
  // what a rebuilt editor displays. Passing an empty pin list gives an editor with no connector
  // pins.
  ParameterEditor* show(DeviceParameter* p, QList<ConnectorPin> pins = kPins) {
    editor = std::make_unique<ParameterEditor>(p, &model, pins);
    editor->resize(320, 40);
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor.get();
  }
  // Typing and pasting go through separate helpers; the real box below is fed by paste for the
  // unreadable strings.
  void type(const QString& text) { test::typeInto(editor->textBox()->lineEdit(), text); }
  void paste(const QString& text) { test::pasteInto(editor->textBox()->lineEdit(), text); }
  // Qt emits activated only on user interaction, not on setCurrentIndex, so the signal is emitted
  // by hand to make the editor store the choice as if it had been clicked.
  void pick(const QString& text) {
    QComboBox* combo = editor->comboBox();
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    combo->setCurrentIndex(at);
    emit combo->activated(at);
  }
  // Constructs T from the forwarded arguments and hands it to the model. An empty name keeps the
  // kind's own name, which the network test reads back through itemName().
  template <class T, class... Args>
  T* add(const QString& name, Args&&... args) {
    auto* d = model.addDevice(std::make_unique<T>(std::forward<Args>(args)...));
    if (!name.isEmpty()) d->setItemName(name);
    return d;
  }

  IODeviceModel model;
  std::unique_ptr<ParameterEditor> editor;
};

TEST_F(ParameterEditorTest, PinDropDownsOfferTheMatchingPins) {
  auto* analog = add<AnalogInput>("Oil");
  auto* network = add<CanbusNetwork>("");
  auto* digital = add<DigitalInput>("Kick");
  struct Case {
    IODevice* device;
    QStringList labels;
  };
  const Case cases[] = {
      {analog, {"Not Selected", "Analog A1", "Analog A9"}},  // A9 replaces A2 at the place of number 3
      {network, {"Not Selected", "CAN 1", "CAN 2"}},
      {digital, {"Not Selected", "Digital A1"}},
  };
  // Each device's first pin node must open as a pin drop-down whose labels are grouped by I/O
  // kind. The CAN entries are numbered by order, not by pin number.
  for (const Case& c : cases) {
    DeviceParameter* pinNode = c.device->deviceParameter()->findFirstDeviceParameter([](DeviceParameter& p) { return p.isPin(); });
    ASSERT_NE(pinNode, nullptr);
    show(pinNode);
    ASSERT_EQ(editor->form(), Form::pins) << c.device->deviceTypeName().toStdString();
    EXPECT_EQ(comboTexts(editor->comboBox()), c.labels);
  }

  DeviceParameter* pinNode = analog->deviceParameter()->findFirstDeviceParameter([](DeviceParameter& p) { return p.isPin(); });
  // A negative id, no value, and an id no pin carries (77) all show "Not Selected".
  for (ParameterValue shown : {ParameterValue{qint64{-1}}, ParameterValue{}, ParameterValue{qint64{77}}}) {
    pinNode->setValue(shown);
    show(pinNode);
    EXPECT_EQ(editor->comboBox()->currentText(), "Not Selected");
  }
  // The stored value is the analog id 3. A rebuilt editor shows A9 for it, because A9 holds the
  // place of number 3.
  pick("Analog A9");
  EXPECT_EQ(pinNode->value(), ParameterValue{qint64{3}});
  show(pinNode);
  EXPECT_EQ(editor->comboBox()->currentText(), "Analog A9");
  // "Not Selected" clears the value instead of storing an id.
  pick("Not Selected");
  EXPECT_FALSE(pinNode->hasValue());

  // Without connector pins the pin is typed as a number.
  show(pinNode, {});
  // With no connector pins there is nothing to list, so the pin falls back to a plain integer box.
  EXPECT_EQ(editor->form(), Form::integerBox);
}

// Frame ID is edited in hex: the box shows 123 behind a "0x" prefix. Mixed-case "7fF" is read as
// 0x7ff (2047), and the minus sign is dropped from "-1".
TEST_F(ParameterEditorTest, IntegerBoxTakesTheDigitsOfItsBaseAndAMinusWhereAllowed) {
  auto* signal = add<CanbusSignalInput>("Wheel", nullptr);
  DeviceParameter* frameId = childNamed(signal->deviceParameter(), "Frame ID");
  show(frameId);
  ASSERT_EQ(editor->form(), Form::integerBox);
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "123");
  EXPECT_EQ(editor->textBox()->prefixLabel()->text(), "0x");
  type("7fF");
  EXPECT_EQ(frameId->value(), ParameterValue{qint64{0x7ff}});
  type("-1");
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "1") << "no minus for a frame id";

  // This node allows a minus sign but clamps: -12000 is stored as -10000 while the text stays as
  // typed until refresh rebuilds it. An emptied box leaves the stored value unchanged.
  DeviceParameter* point = childNamed(signal->deviceParameter(), "Interpolation In 1");
  show(point);
  type("-12000");
  EXPECT_EQ(point->value(), ParameterValue{qint64{-10000}});
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "-12000") << "the box keeps what was typed";
  editor->refresh();
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "-10000") << "a rebuild shows the stored value";
  editor->textBox()->lineEdit()->clear();
  emit editor->textBox()->lineEdit()->textEdited({});
  EXPECT_EQ(point->value(), ParameterValue{qint64{-10000}});
}

// None of the bad strings is stored: NaN, infinity, 1e400 (which overflows a double) and a lone
// "-" all leave the multiplier at 1.0. A readable 2e11 is held at 1e11.
TEST_F(ParameterEditorTest, RealBoxIgnoresUnreadableAndClamps) {
  auto* math = add<MathInput>("Sum", model);
  DeviceParameter* multiplier = childNamed(math->deviceParameter(), "Multiplier");
  show(multiplier);
  ASSERT_EQ(editor->form(), Form::realBox);
  for (const char* bad : {"nan", "inf", "1e400", "abc", "-"}) {
    paste(bad);
    EXPECT_EQ(multiplier->value(), ParameterValue{1.0}) << bad;
  }
  type("2e11");
  EXPECT_EQ(multiplier->value(), ParameterValue{1e11});
}

TEST_F(ParameterEditorTest, ValueListsStoreWhatTheNodeKindNeeds) {
  // Integer node: the position.
  auto* signal = add<CanbusSignalInput>("Wheel", nullptr);
  // Timeout Mode starts at position 1; picking the first text stores its position 0.
  DeviceParameter* timeoutMode = childNamed(signal->deviceParameter(), "Timeout Mode");
  show(timeoutMode);
  ASSERT_EQ(editor->form(), Form::valueList);
  EXPECT_EQ(editor->comboBox()->currentIndex(), 1);
  pick(timeoutMode->parameterValues().at(0));
  EXPECT_EQ(timeoutMode->value(), ParameterValue{qint64{0}});

  // Baud rate: the texts are kbit/s values; a value outside the list stays and shows.
  auto* network = add<CanbusNetwork>("");
  // The baud texts are read as numbers, so "1000" stores 1000. A stored 250 that is not in the
  // list is appended at the end and selected, and showing it does not change the value.
  DeviceParameter* baud = childNamed(network->deviceParameter(), "Baudrate");
  show(baud);
  EXPECT_EQ(editor->comboBox()->currentText(), "500");
  pick("1000");
  EXPECT_EQ(baud->value(), ParameterValue{qint64{1000}});
  baud->setValue(qint64{250});
  show(baud);
  EXPECT_EQ(comboTexts(editor->comboBox()), QStringList({"100", "125", "500", "1000", "250"}));
  EXPECT_EQ(editor->comboBox()->currentText(), "250");
  EXPECT_EQ(baud->value(), ParameterValue{qint64{250}});

  // Text node (a preset's choice): the text itself, so "50" is written as 50.
  DeviceParameter text(nullptr, ParameterKind::text, "Cycle time",
                       {.value = QStringLiteral("20"), .parameterValues = {"10", "20", "50"}});
  // A text node with no device stores the chosen text itself.
  show(&text);
  EXPECT_EQ(editor->comboBox()->currentText(), "20");
  pick("50");
  EXPECT_EQ(text.value(), ParameterValue{QStringLiteral("50")});

  // Enumeration nodes: the member.
  auto* pwm = add<PWMOutput>("Line");
  // Polarity lists its members by name and stores the member. Operation shows symbols, and "^"
  // stores xor_.
  DeviceParameter* polarity = childNamed(pwm->deviceParameter(), "Polarity");
  show(polarity);
  ASSERT_EQ(editor->form(), Form::valueList);
  EXPECT_EQ(comboTexts(editor->comboBox()), QStringList({"normal", "inverted"}));
  pick("inverted");
  EXPECT_EQ(polarity->enumValue(), toMember(Polarity::inverted));
  auto* math = add<MathInput>("Sum", model);
  DeviceParameter* operation = childNamed(math->deviceParameter(), "Operation");
  show(operation);
  EXPECT_EQ(editor->comboBox()->currentText(), "+");
  pick("^");
  EXPECT_EQ(operation->enumValue(), toMember(Operation::xor_));
}

TEST_F(ParameterEditorTest, SettingsTheKindDoesNotStoreAreGreyedOut) {
  auto* dac = add<DacOutput>("Gauge");
  auto* pwm = add<PWMOutput>("Line");
  // Each pointer is cast to IODevice* so that all four tuples share one type and the braced list
  // can deduce a single element type.
  for (auto [device, name, enabled] : {std::tuple{(IODevice*)dac, "Voltage Range", false},
                                       std::tuple{(IODevice*)dac, "Interpolation", false},
                                       std::tuple{(IODevice*)pwm, "Duty Cycle", false},
                                       std::tuple{(IODevice*)pwm, "Frequency", true}}) {
    show(childNamed(device->deviceParameter(), name));
    EXPECT_EQ(editor->isEnabled(), enabled) << name;
  }
}

TEST_F(ParameterEditorTest, DeviceDropDownsAndOutputChips) {
  auto* oil = add<AnalogInput>("Oil");
  auto* math = add<MathInput>("Sum", model);
  auto* line = add<PWMOutput>("Line");
  auto* network = add<CanbusNetwork>("");
  DeviceParameter* left = childNamed(math->deviceParameter(), "Left");
  show(left);
  // Left offers the input devices, Sum among them; the PWM output and the network are not listed.
  EXPECT_EQ(comboTexts(editor->comboBox()), QStringList({"Not selected", "Oil", "Sum"}));
  pick("Oil");
  EXPECT_EQ(left->deviceValue(), oil);
  pick("Not selected");
  EXPECT_FALSE(left->hasValue());

  // An output-device node lists only the outputs, here just Line.
  DeviceParameter out(line, ParameterKind::outputDevice, "Target");
  show(&out);
  EXPECT_EQ(comboTexts(editor->comboBox()), QStringList({"Not selected", "Line"}));
  pick("Line");
  EXPECT_EQ(out.deviceValue(), line);

  DeviceParameter net(line, ParameterKind::canbusNetwork, "Network");
  show(&net);
  EXPECT_EQ(comboTexts(editor->comboBox()), QStringList({"Not selected", network->itemName()}));

  auto* second = add<PWMOutput>("Second");
  DeviceParameter list(line, ParameterKind::outputList, "Outputs");
  show(&list);
  // Chips follow the model order, so chips[0] is Line and chips[1] is Second. Click order sets
  // list order, and clicking a chosen chip again removes it.
  auto chips = editor->chips()->findChildren<QPushButton*>();
  ASSERT_EQ(chips.size(), 2);
  chips[1]->click();
  chips[0]->click();
  EXPECT_EQ(list.deviceListValue(), (DeviceRefList{DeviceRef(second), DeviceRef(line)}));
  chips[1]->click();
  EXPECT_EQ(list.deviceListValue(), (DeviceRefList{DeviceRef(line)}));
}

// ---------------------------------------------------------------------------------------

class ParameterTreeTest : public ::testing::Test {
 protected:
  // Replaces the items on the same view. The rebuild test relies on this to check that expanded
  // rows survive.
  void showItems(ControlledTreeItems items) {
    view.setItems(std::move(items));
    view.resize(640, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  // Rename and remove are only recorded in the two vectors, so a test can check which callback
  // fired without the model changing.
  std::shared_ptr<ControlledTreeItem> build(IODevice* device, bool topLevel, bool removable = true, int index = 0) {
    return ParameterTreeItemBuilder::build(
        QColor(40, 80, 160, 30), index, &model,
        [this](IODevice* d, const QString& name) { renamed.emplace_back(d, name); }, device->deviceParameter(), kPins,
        {.isTopLevel = topLevel, .onRemove = [this](DeviceParameter* p) { removed.push_back(p); }, .removable = removable});
  }

  IODeviceModel model;
  ControlledTreeView view;
  std::vector<std::pair<IODevice*, QString>> renamed;
  std::vector<DeviceParameter*> removed;
};

TEST_F(ParameterTreeTest, TopLevelRowsCarryBadgeAndDeleteChildRowsNever) {
  auto* oil = model.addDevice(std::make_unique<AnalogInput>());
  auto* network = model.addDevice(std::make_unique<CanbusNetwork>());
  showItems({build(oil, true), build(network, true, true, 1)});
  QWidget* oilRow = view.rowFor(oil->deviceParameter());
  ASSERT_NE(oilRow, nullptr);
  // A top-level input row carries one badge bound to its datalogger id, while a network row has
  // none.
  ASSERT_EQ(oilRow->findChildren<LiveValueBadge*>().size(), 1);
  EXPECT_EQ(oilRow->findChildren<LiveValueBadge*>().first()->channelId(), oil->getDataloggerId());
  EXPECT_TRUE(view.rowFor(network->deviceParameter())->findChildren<LiveValueBadge*>().isEmpty())
      << "a network has no channel";
  auto deletes = oilRow->findChildren<CircleDeleteButton*>();
  ASSERT_EQ(deletes.size(), 1);
  // The delete button only calls onRemove with the root node; the row and the device stay.
  deletes.first()->click();
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.front(), oil->deviceParameter());

  // Expanding creates child rows; these never carry a badge or a delete button.
  view.setExpanded(oil->deviceParameter(), true);
  DeviceParameter* firstChild = oil->deviceParameter()->child(0);
  QWidget* childRow = view.rowFor(firstChild);
  ASSERT_NE(childRow, nullptr);
  EXPECT_TRUE(childRow->findChildren<LiveValueBadge*>().isEmpty());
  EXPECT_TRUE(childRow->findChildren<CircleDeleteButton*>().isEmpty());

  // Rebuilt with removable off, the row loses its delete button and keeps its expanded state.
  showItems({build(oil, true, false)});
  EXPECT_TRUE(view.rowFor(oil->deviceParameter())->findChildren<CircleDeleteButton*>().isEmpty());
  EXPECT_TRUE(view.isExpanded(oil->deviceParameter())) << "open rows stay open over a rebuild";
}

TEST_F(ParameterTreeTest, NameEditorStandsWhereTheRulesPutIt) {
  auto* oil = model.addDevice(std::make_unique<AnalogInput>());
  auto* system = model.addDevice(std::make_unique<SystemInput>());
  // A dialog shows the root as a child row: it renames the device.
  auto dialogRoot = ParameterTreeItemBuilder::build(QColor(), 0, &model, {}, oil->deviceParameter(), kPins, {});
  showItems({dialogRoot, build(oil, true)});
  EXPECT_EQ(view.rowFor(oil->deviceParameter())->findChildren<EditableDeviceName*>().size(), 1);
  // Editors, not name boxes, for leaves.
  view.setExpanded(oil->deviceParameter(), true);
  // Expanded leaf rows hold a parameter editor rather than a name box.
  EXPECT_EQ(view.rowFor(oil->deviceParameter()->child(0))->findChildren<ParameterEditor*>().size(), 1);
  (void)system;
}

// A long list builds its first rows at once and the others as they scroll into view; asking
// for a row builds it.
TEST_F(ParameterTreeTest, LongListBuildsRowsAsTheyComeIntoView) {
  std::vector<AnalogInput*> inputs;
  ControlledTreeItems items;
  for (int i = 0; i < 200; ++i) {
    inputs.push_back(model.addDevice(std::make_unique<AnalogInput>()));
    items.push_back(build(inputs.back(), true, true, i));
  }
  // The scroll area takes ownership of the tree through setWidget. processEvents lets deferred row
  // building run before the first checks.
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  auto* tree = new ControlledTreeView;
  tree->setItems(std::move(items));
  scroll.setWidget(tree);
  scroll.resize(640, 400);
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  QApplication::processEvents();
  const auto built = [&](int i) { return tree->isRowBuilt(inputs[static_cast<size_t>(i)]->deviceParameter()); };
  EXPECT_TRUE(built(0));
  // Only the first kEagerRows rows are built up front; rows 100 and 199 are not.
  EXPECT_TRUE(built(ControlledTreeView::kEagerRows - 1));
  EXPECT_FALSE(built(199));
  EXPECT_FALSE(built(100));

  // Jumping to the end builds the rows that come into view but skips the ones passed over, so row
  // 100 stays unbuilt.
  scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
  ASSERT_TRUE(waitUntil([&] { return built(199); })) << "the last row once it is in view";
  EXPECT_FALSE(built(100)) << "rows scrolled past are never built";
  QWidget* last = tree->rowFor(inputs.back()->deviceParameter());
  // The last row counts as laid out once its delete button is visible; its rectangle must then
  // meet the viewport.
  ASSERT_TRUE(waitUntil([&] { return last->findChild<CircleDeleteButton*>() && last->findChild<CircleDeleteButton*>()->isVisible(); }));
  EXPECT_TRUE(scroll.viewport()->rect().intersects(QRect(last->mapTo(scroll.viewport(), QPoint()), last->size())));

  // Asking rowFor for an unbuilt row builds it on demand, with a working delete button.
  QWidget* middle = tree->rowFor(inputs[100]->deviceParameter());
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(built(100)) << "asking for a row builds it";
  ASSERT_EQ(middle->findChildren<CircleDeleteButton*>().size(), 1);
  middle->findChild<CircleDeleteButton*>()->click();
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.front(), inputs[100]->deviceParameter());
}

TEST(EditableDeviceNameTest, SubmitsOnlyANewNonBlankName) {
  std::vector<QString> submitted;
  EditableDeviceName name("Oil", [&](const QString& n) { submitted.push_back(n); });
  name.resize(200, 30);
  name.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&name));
  // Blank text, whitespace, the current name and the current name padded with spaces are all
  // rejected. Each one ends editing and puts "Oil" back.
  for (const char* text : {"", "   ", "Oil", " Oil "}) {
    name.startEditing();
    name.lineEdit()->setText(text);
    name.finishEditing();
    EXPECT_FALSE(name.isEditing());
    EXPECT_EQ(name.lineEdit()->text(), "Oil") << text;
  }
  EXPECT_TRUE(submitted.empty());
  // A double-click on the label starts editing. Return submits the trimmed text once, and setName
  // then updates the box.
  QTest::mouseDClick(name.label(), Qt::LeftButton);
  EXPECT_TRUE(name.isEditing());
  name.lineEdit()->setText("  Oil temp ");
  QTest::keyClick(name.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(submitted, std::vector<QString>({"Oil temp"}));
  name.setName("Oil temp");
  EXPECT_EQ(name.lineEdit()->text(), "Oil temp");
}

TEST(LiveValueBadgeTest, ShowsItsChannelUntilAPacketLacksIt) {
  LivePacketFeed feed;
  LiveValueBadge badge(7, &feed);
  LiveValueBadge other(8, &feed);
  EXPECT_EQ(badge.text(), "--");
  auto packet = std::make_shared<DataLoggerDataModel>();
  // Channel 7 appears twice in the packet and the badge shows its first value, -42. Channel 8 is
  // missing, so that badge stays at "--".
  packet->data = {{3, 10}, {7, -42}, {7, 99}};
  feed.setPacket(packet);
  EXPECT_EQ(badge.text(), "-42") << "the first value of the channel";
  EXPECT_TRUE(badge.hasValue());
  EXPECT_EQ(other.text(), "--");
  auto lacking = std::make_shared<DataLoggerDataModel>();
  lacking->data = {{3, 11}};
  // A packet without the channel resets the badge, and so does a null packet. The size hint is at
  // least 52 pixels wide whatever the text.
  feed.setPacket(lacking);
  EXPECT_EQ(badge.text(), "--");
  feed.setPacket(packet);
  feed.setPacket(nullptr);
  EXPECT_EQ(badge.text(), "--") << "any other state of the holder";
  EXPECT_GE(badge.sizeHint().width(), 52);
}

}  // namespace
}  // namespace oskro
