// The controller parameter editor on real parameter nodes and a real device model: the
// form per kind, the boxes, the value lists and the device choices with stale devices.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "support/text_input.h"
#include "components/controls/multi_select_flyout.h"
#include "components/controls/toggle_switch.h"
#include "components/params/affix_line_edit.h"
#include "components/params/number_text.h"
#include "components/params/param_editor.h"
#include "model/controllers/io_map_widget.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

using Form = ParamEditor::Form;

// Builds a parentless parameter named "p"; the kind given always overwrites any parameterType in
// the options, so callers set only the value, limits, affixes and lists.
std::unique_ptr<ControllerParameters> node(ParameterKind kind, ControllerParameterOptions options = {}) {
  options.parameterType = kind;
  return std::make_unique<ControllerParameters>(nullptr, QStringLiteral("p"), std::move(options));
}

// Each pair becomes one entry through set, from value to label, with the label read as UTF-8; the
// entries are set in the order written.
ParameterChoices choices(std::initializer_list<std::pair<qint64, const char*>> entries) {
  ParameterChoices c;
  for (const auto& [v, l] : entries) c.set(v, QString::fromUtf8(l));
  return c;
}

// One device model is shared by every device a test adds, and one editor is shown at a time;
// changes counts calls of the callback the editor receives.
class ParamEditorTest : public ::testing::Test {
 protected:
  // Replaces any earlier editor, which is destroyed when the new one is assigned. Waiting for
  // exposure lets later clicks and typed keys reach real, mapped widgets.
  ParamEditor* show(ControllerParameters* p) {
    editor = std::make_unique<ParamEditor>(p, &model, [this] { ++changes; });
    editor->resize(320, 40);
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor.get();
  }
  // Only meaningful for forms that have a text box; typing and pasting go through the support
  // helpers, so the line edit's validator and edit signals take part.
  void type(const QString& text) { test::typeInto(editor->textBox()->lineEdit(), text); }
  void paste(const QString& text) { test::pasteInto(editor->textBox()->lineEdit(), text); }
  // Keeps only rows of kind item, so the expected lists leave out rows such as "Not selected",
  // which choose can still click.
  QStringList entries() const {
    QStringList list;
    auto* m = editor->flyout()->model();
    for (int row = 0; row < m->rowCount(); ++row)
      if (m->kindAt(row) == FlyoutListModel::Kind::item) list << m->data(m->index(row), Qt::DisplayRole).toString();
    return list;
  }
  // Opens the flyout only when it is closed, finds the first row whose display text matches, and
  // scrolls to it so that its visual rectangle lies inside the viewport before the click. The
  // ASSERT and FAIL end this helper, not the calling test, and a missing label fails the test.
  void choose(const QString& label) {
    MultiSelectFlyout* flyout = editor->flyout();
    if (!flyout->isOpen()) QTest::mouseClick(flyout->button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout->flyout()));
    auto* m = flyout->model();
    for (int row = 0; row < m->rowCount(); ++row) {
      if (m->data(m->index(row), Qt::DisplayRole).toString() != label) continue;
      QListView* list = flyout->listView();
      list->scrollTo(m->index(row));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(m->index(row)).center());
      return;
    }
    FAIL() << "no entry " << label.toStdString();
  }
  // The model owns the device; the returned pointer stays valid until the device is removed from
  // the model.
  template <class T>
  T* add(const QString& name) {
    auto* d = model.addDevice(std::make_unique<T>());
    d->setItemName(name);
    return d;
  }

  // Declared before editor, so it is destroyed after the editor that refers to it.
  IODeviceModel model;
  std::unique_ptr<ParamEditor> editor;
  int changes = 0;
};

// formFor chooses the form from the kind, the type of the stored value and whether a list exists.
// A flag holding 2 or nothing is still a toggle, but a flag holding text falls back to a text box;
// a real keeps its box even with a list; an untyped value is always text.
TEST_F(ParamEditorTest, FormFollowsKindValueAndList) {
  struct Case {
    ParameterKind kind;
    ParameterValue value;
    bool list;
    Form form;
  };
  const Case cases[] = {
      {ParameterKind::flag, ParameterValue{true}, false, Form::toggle},
      {ParameterKind::flag, ParameterValue{qint64{2}}, false, Form::toggle},
      {ParameterKind::flag, ParameterValue{}, false, Form::toggle},
      {ParameterKind::flag, ParameterValue{QStringLiteral("on")}, false, Form::textBox},
      {ParameterKind::integer, ParameterValue{qint64{1}}, false, Form::integerBox},
      {ParameterKind::integer, ParameterValue{qint64{1}}, true, Form::integerChoice},
      {ParameterKind::real, ParameterValue{1.5}, true, Form::realBox},
      {ParameterKind::text, ParameterValue{QStringLiteral("a")}, true, Form::textChoice},
      {ParameterKind::text, ParameterValue{QStringLiteral("a")}, false, Form::textBox},
      {ParameterKind::inputDevice, ParameterValue{}, false, Form::inputDevice},
      {ParameterKind::outputDevice, ParameterValue{}, false, Form::outputDevice},
      {ParameterKind::splitterOutput, ParameterValue{}, false, Form::splitterOutputs},
      {ParameterKind::untyped, ParameterValue{qint64{3}}, false, Form::textBox},
  };
  for (const Case& c : cases) {
    // Where the case asks for a list, it is a one-entry list {0: "a"}.
    auto p = node(c.kind, {.value = c.value, .parameterValues = c.list ? choices({{0, "a"}}) : ParameterChoices{}});
    EXPECT_EQ(ParamEditor::formFor(*p), c.form) << toString(c.kind).toStdString() << " " << valueToString(c.value).toStdString();
  }
}

// The integer 2 counts as on. Clicking writes a real boolean, not a number: 2 becomes false, and
// no value becomes true.
TEST_F(ParamEditorTest, ToggleShowsStateAndWritesTruthValues) {
  auto two = node(ParameterKind::flag, {.value = qint64{2}});
  show(two.get());
  EXPECT_TRUE(editor->toggle()->isChecked());
  EXPECT_EQ(editor->toggleLabel()->text(), "Enabled");
  editor->toggle()->click();
  EXPECT_EQ(two->value(), ParameterValue{false});
  EXPECT_EQ(editor->toggleLabel()->text(), "Disabled");

  auto missing = node(ParameterKind::flag);
  show(missing.get());
  EXPECT_FALSE(editor->toggle()->isChecked());
  EXPECT_EQ(editor->toggleLabel()->text(), "Disabled");
  editor->toggle()->click();
  EXPECT_EQ(missing->value(), ParameterValue{true});
  EXPECT_EQ(changes, 0) << "only device choices report a change";
}

// Limits 0..100. "250" stores the clamped 100 while the box keeps the typed text. "12a" loses its
// letter to the validator, so 12 is stored. A minus is refused because the minimum is 0, and an
// emptied box leaves the stored value alone.
TEST_F(ParamEditorTest, IntegerBoxClampsKeepsTypedTextAndIgnoresUnreadable) {
  auto p = node(ParameterKind::integer,
                {.value = qint64{5}, .intMinValue = 0, .intMaxValue = 100, .parameterPrefix = "x", .parameterSuffix = "ms"});
  show(p.get());
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "5");
  EXPECT_EQ(editor->textBox()->prefixLabel()->text(), "x");
  EXPECT_EQ(editor->textBox()->suffixLabel()->text(), "ms");
  type("250");
  EXPECT_EQ(p->value(), ParameterValue{qint64{100}});
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "250");
  type("12a");
  EXPECT_EQ(p->value(), ParameterValue{qint64{12}}) << "the letter is not taken; 12 was typed before it";
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "12");
  type("-");
  EXPECT_EQ(p->value(), ParameterValue{qint64{12}}) << "no minus below a limit of 0";
  editor->textBox()->lineEdit()->clear();
  emit editor->textBox()->lineEdit()->textEdited({});
  EXPECT_EQ(p->value(), ParameterValue{qint64{12}});

  // With limits -50..50 a minus is allowed, and -70 is clamped up to -50.
  auto negative = node(ParameterKind::integer, {.value = qint64{0}, .intMinValue = -50, .intMaxValue = 50});
  show(negative.get());
  type("-70");
  EXPECT_EQ(negative->value(), ParameterValue{qint64{-50}});
}

// -3.5 is stored as the lower limit -1.0. Every bad paste starts from 0.25 and must leave it: NaN,
// infinities, the overflowing 1e400, the comma decimal of other locales, letters and empty text.
// Exponent notation is read, so 1e-1 gives 0.1.
TEST_F(ParamEditorTest, RealBoxReadsFiniteNumbersInTheCLocale) {
  auto p = node(ParameterKind::real, {.value = 0.5, .doubleMinValue = -1, .doubleMaxValue = 1});
  show(p.get());
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "0.5");
  type("-3.5");
  EXPECT_EQ(p->value(), ParameterValue{-1.0});
  EXPECT_EQ(editor->textBox()->lineEdit()->text(), "-3.5");
  for (const char* bad : {"nan", "inf", "-inf", "1e400", "0,5", "abc", ""}) {
    p->setValue(ParameterValue{0.25});
    paste(bad);
    EXPECT_EQ(p->value(), ParameterValue{0.25}) << bad;
  }
  type("1e-1");
  EXPECT_EQ(p->value(), ParameterValue{0.1});
}

// An untyped parameter gets no prefix label and stores the raw text, spaces included, as a string
// in place of the integer 3.
TEST_F(ParamEditorTest, PlainTextBoxStoresTextAsTyped) {
  auto p = node(ParameterKind::untyped, {.value = qint64{3}});
  show(p.get());
  EXPECT_EQ(editor->textBox()->prefixLabel(), nullptr);
  type(" 7 ");
  EXPECT_EQ(p->value(), ParameterValue{QStringLiteral(" 7 ")});
}

// The button shows the label whose value matches the stored 5, which is "Mid"; choosing "High"
// stores its value 9.
TEST_F(ParamEditorTest, IntegerListGoesByTheEntriesValues) {
  auto p = node(ParameterKind::integer, {.value = qint64{5}, .parameterValues = choices({{0, "Low"}, {5, "Mid"}, {9, "High"}})});
  show(p.get());
  EXPECT_EQ(entries(), QStringList({"Low", "Mid", "High"}));
  EXPECT_EQ(editor->flyout()->buttonText(), "Mid");
  choose("High");
  EXPECT_EQ(p->value(), ParameterValue{qint64{9}});
  // Clearing keeps the number the parameter holds, and the button shows it again.
  choose("Not selected");
  // Lets the event loop turn once so the button text can be restored after the clear.
  QTest::qWait(1);
  EXPECT_EQ(p->value(), ParameterValue{qint64{9}});
  EXPECT_EQ(editor->flyout()->buttonText(), "High");

  // A value that is in no entry, here 7, is shown as the number itself; list edits don't call the
  // change callback.
  auto outside = node(ParameterKind::integer, {.value = qint64{7}, .parameterValues = choices({{0, "Low"}, {1, "High"}})});
  show(outside.get());
  EXPECT_EQ(editor->flyout()->buttonText(), "7");
  EXPECT_EQ(changes, 0);
}

// A text list stores the chosen label itself, and clearing leaves the parameter with no value at
// all.
TEST_F(ParamEditorTest, TextListStoresTheLabelAndClearingStoresNothing) {
  auto p = node(ParameterKind::text, {.value = QStringLiteral("High"), .parameterValues = choices({{0, "Low"}, {1, "High"}})});
  show(p.get());
  EXPECT_EQ(editor->flyout()->buttonText(), "High");
  choose("Low");
  EXPECT_EQ(p->value(), ParameterValue{QStringLiteral("Low")});
  choose("Not selected");
  EXPECT_FALSE(p->hasValue());
  EXPECT_EQ(editor->flyout()->buttonText(), "Not selected");
}

// The removed device stays alive through removed, so the reference still reaches its name. The
// stale entry is listed first with an "Invalid: " prefix and tints the editor. Each device choice,
// including the clear, calls the callback once.
TEST_F(ParamEditorTest, StaleOutputIsListedFirstTintedAndReplaced) {
  auto* kept = add<PWMOutput>("Line pressure");
  auto* gone = add<DigitalOutput>("Lock-up");
  auto p = node(ParameterKind::outputDevice, {.value = DeviceRef(gone)});
  std::unique_ptr<IODevice> removed = model.removeDevice(gone);  // kept alive, as a delete keeps it
  show(p.get());
  EXPECT_EQ(entries(), QStringList({"Invalid: Lock-up", "Line pressure"}));
  EXPECT_EQ(editor->flyout()->buttonText(), "Invalid: Lock-up");
  EXPECT_TRUE(editor->isTinted());
  const QColor tint = staleDeviceTint();
  EXPECT_EQ(tint.rgb(), QColor(0xD8, 0x3B, 0x01).rgb());
  EXPECT_NEAR(tint.alphaF(), 0.22, 0.005);
  choose("Line pressure");
  EXPECT_EQ(p->deviceValue(), kept);
  EXPECT_FALSE(editor->isTinted());
  EXPECT_EQ(changes, 1);
  choose("Not selected");
  EXPECT_FALSE(p->hasValue());
  EXPECT_EQ(changes, 2);
}

// Only the input devices are offered, in model order; the PWM output is left out.
TEST_F(ParamEditorTest, InputChoicesAreTheModelsInputs) {
  add<AnalogInput>("Oil temp");
  add<PWMOutput>("Solenoid");
  auto* speed = add<AnalogInput>("Speed");
  auto p = node(ParameterKind::inputDevice, {.value = DeviceRef(speed)});
  show(p.get());
  EXPECT_EQ(entries(), QStringList({"Oil temp", "Speed"}));
  EXPECT_FALSE(editor->isTinted());
}

// The splitter holds C then B, and C is then removed. Ticking A appends it after the existing
// order, C, B, A, rather than sorting. Unticking the stale C drops it for good. The parameter
// still points at the same splitter, and both edits count as changes.
TEST_F(ParamEditorTest, SplitterChoiceKeepsOrderAndDropsUntickedStaleOutput) {
  auto* a = add<PWMOutput>("A");
  auto* b = add<PWMOutput>("B");
  auto* c = add<DigitalOutput>("C");
  SplitterOutput* splitter = model.splitterOutput(-1);
  splitter->parameter()->setValue(ParameterValue{DeviceRefList{DeviceRef(c), DeviceRef(b)}});
  std::unique_ptr<IODevice> removed = model.removeDevice(c);
  auto p = node(ParameterKind::splitterOutput, {.value = DeviceRef(splitter)});
  show(p.get());
  EXPECT_EQ(entries(), QStringList({"Invalid: C", "A", "B"}));
  EXPECT_TRUE(editor->isTinted());
  choose("A");
  EXPECT_EQ(splitter->parameter()->deviceListValue(), (DeviceRefList{DeviceRef(c), DeviceRef(b), DeviceRef(a)}));
  choose("Invalid: C");
  EXPECT_EQ(splitter->parameter()->deviceListValue(), (DeviceRefList{DeviceRef(b), DeviceRef(a)}));
  EXPECT_FALSE(editor->isTinted());
  EXPECT_EQ(p->splitterValue(), splitter) << "the parameter keeps its splitter";
  EXPECT_EQ(changes, 2);
}

// Parsing takes only the bare digits of the base, in either case: a 0x prefix, trailing letters, a
// lone or leading sign other than minus, a leading space, empty text and a value past 64 bits all
// give no value.
TEST(NumberText, IntegersInTheirBaseAndFiniteReals) {
  struct Case {
    const char* text;
    int base;
    std::optional<qint64> value;
  };
  const Case cases[] = {{"123", 10, 123},     {"-42", 10, -42},  {"7ff", 16, 0x7ff},  {"7FF", 16, 0x7ff},
                        {"0x10", 16, {}},     {"10x5", 16, {}},  {"12a", 10, {}},     {"-", 10, {}},
                        {"", 10, {}},         {"+5", 10, {}},    {" 5", 10, {}},      {"101", 2, 5},
                        {"99999999999999999999", 10, {}}};
  for (const Case& c : cases) EXPECT_EQ(parseIntegerText(c.text, c.base), c.value) << c.text;
  EXPECT_EQ(parseRealText("2.5"), 2.5);
  EXPECT_EQ(parseRealText("nan"), std::nullopt);
  EXPECT_EQ(parseRealText("1e400"), std::nullopt);
  EXPECT_EQ(integerText(0x1a0, 16), "1a0");

  // With the second argument true, the empty text, a lone minus and upper-case hex pass as typing
  // in progress, while a minus that isn't the first character, a second minus, a letter outside
  // the base or an x is Invalid.
  IntegerKeysValidator hex(16, true);
  int pos = 0;
  for (QString ok : {"", "-", "-1f", "ABC"}) EXPECT_NE(hex.validate(ok, pos), QValidator::Invalid) << ok.toStdString();
  for (QString bad : {"g", "1-", "--1", "0x1"}) EXPECT_EQ(hex.validate(bad, pos), QValidator::Invalid) << bad.toStdString();
  // With the second argument false, any minus sign is Invalid.
  IntegerKeysValidator decimal(10, false);
  QString minus = "-1";
  EXPECT_EQ(decimal.validate(minus, pos), QValidator::Invalid);
}

}  // namespace
}  // namespace oskro
