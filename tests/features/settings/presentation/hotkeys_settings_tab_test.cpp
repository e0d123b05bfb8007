/*
 * Tests the hotkeys tab embedded in a KeySink dialog. The fixture records every map the tab
 * reports and feeds each one back through setHotkeys. Keys are sent to the tab's focusPoint
 * widget. A row starts capturing only when its Set New button is clicked, so each test calls
 * capture before sending the key it expects to be stored. The host's recorded keys and, in one
 * test, an F5 shortcut show whether a key got past the tab.
 */
#include "features/settings/presentation/hotkeys_settings_tab.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

namespace oskro {
namespace {

// Records the key presses that reach it.
class KeySink : public QDialog {
 public:
  // Filled in arrival order; tests expect it to stay empty while a row is capturing.
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys << event->key();
    // Passing the event on keeps QDialog's own handling, so an Escape that reached the host would
    // close it, which the swallowing test checks for.
    QDialog::keyPressEvent(event);
  }
};

class HotkeysTabTest : public ::testing::Test {
 protected:
  void open(HotkeyMap hotkeys = AppConfig::defaultHotkeys()) {
    tab = new HotkeysSettingsTab(std::move(hotkeys), [this](const HotkeyMap& map) {
      // Reports are kept in order; lastFor and the reset test read the newest one.
      reports.push_back(map);
      tab->setHotkeys(map);  // as the settings screen does after committing
    });
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(tab);
    host.resize(800, 700);
    host.show();
    // An ASSERT failing here only returns from open, so the calling test carries on with whatever
    // state open reached.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // press sends only a key-down, used for bare modifier keys; click below sends both down and
    // up.
    QTest::keyPress(tab->focusPoint(), static_cast<Qt::Key>(key), mods);
  }
  void click(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(tab->focusPoint(), static_cast<Qt::Key>(key), mods);
  }
  void capture(const QString& id) { QTest::mouseClick(tab->editor(id)->setNewButton(), Qt::LeftButton); }
  // Needs at least one report; "<absent>" marks an id that the newest map has no entry for.
  QString lastFor(const QString& id) const { return hotkeyFor(reports.back(), id).value_or("<absent>"); }

  KeySink host;
  HotkeysSettingsTab* tab = nullptr;
  std::vector<HotkeyMap> reports;
};

TEST_F(HotkeysTabTest, RowsShowLabelsHintsAndStoredOrDefaultValues) {
  HotkeyMap stored = AppConfig::defaultHotkeys();
  stored.erase(stored.begin() + 2);  // no entry for undo
  stored[0].second = "Alt + K";
  open(stored);
  // Eleven rows, one for each entry in the capture cases below.
  ASSERT_EQ(hotkeyCommands().size(), 11u);
  EXPECT_EQ(tab->editor("undo")->valueLabel()->text(), "Ctrl + Z");
  EXPECT_EQ(tab->editor("copy")->valueLabel()->text(), "Alt + K");
  EXPECT_EQ(tab->editor("redo")->setNewButton()->text(), "Set New");
  EXPECT_EQ(tab->editor("redo")->resetButton()->text(), "Reset");
  EXPECT_TRUE(tab->editor("redo")->captureHint()->isHidden());
  QStringList texts;
  for (auto* label : tab->editor("redo")->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Redo"));
  EXPECT_TRUE(texts.contains("Redo (Visual Studio: Ctrl + Y)"));
  // An empty value string is shown as "Not set".
  HotkeyEditor empty("Copy", "Copy selected cells", "", false, {}, {});
  EXPECT_EQ(empty.valueLabel()->text(), "Not set");
}

TEST_F(HotkeysTabTest, CapturesModifiersInFixedOrderWithOneKeyName) {
  open();
  struct Case {
    const char* id;
    int key;
    Qt::KeyboardModifiers mods;
    const char* stored;
  };
  // Modifiers are stored in the order Ctrl, Shift, Alt. Keypad keys take Numpad names. A shifted
  // symbol is stored as its unshifted key: Shift with Plus gives "Shift + =" and Shift with Exclam
  // gives "Shift + 1". Meta is dropped, so Meta with C stores plain "C".
  const Case cases[] = {
      {"redo", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl + Shift + Z"},
      {"incBig", Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier, "Alt + NumpadAdd"},
      {"decBig", Qt::Key_Minus, Qt::KeypadModifier, "NumpadSubtract"},
      {"incNormal", Qt::Key_Plus, Qt::ShiftModifier, "Shift + ="},
      {"decNormal", Qt::Key_Underscore, Qt::ShiftModifier, "Shift + -"},
      {"incSmall", Qt::Key_Equal, Qt::ControlModifier, "Ctrl + ="},
      {"copy", Qt::Key_Q, Qt::NoModifier, "Q"},
      {"paste", Qt::Key_7, Qt::AltModifier, "Alt + 7"},
      {"undo", Qt::Key_Exclam, Qt::ShiftModifier, "Shift + 1"},
      {"selectAll", Qt::Key_C, Qt::MetaModifier, "C"},
      {"decSmall", Qt::Key_X, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Ctrl + Shift + Alt + X"},
  };
  for (const Case& c : cases) {
    capture(c.id);
    ASSERT_EQ(tab->capturingId(), QString(c.id));
    EXPECT_TRUE(tab->editor(c.id)->isCapturing());
    EXPECT_EQ(tab->editor(c.id)->setNewButton()->text(), "Press keys...");
    EXPECT_FALSE(tab->editor(c.id)->captureHint()->isHidden());
    EXPECT_TRUE(tab->focusPoint()->hasFocus());
    click(c.key, c.mods);
    // One named key ends capture.
    EXPECT_FALSE(tab->capturingId()) << c.stored;
    EXPECT_EQ(lastFor(c.id), c.stored);
    EXPECT_EQ(tab->editor(c.id)->valueLabel()->text(), c.stored);
    EXPECT_EQ(tab->editor(c.id)->setNewButton()->text(), "Set New");
  }
  // Typing a lower-case q gives the capital letter.
  capture("copy");
  QTest::keyClicks(tab->focusPoint(), "q");
  EXPECT_EQ(lastFor("copy"), "Q");
}

TEST_F(HotkeysTabTest, ModifiersAloneAndKeysWithoutNameKeepCapturingAndAreSwallowed) {
  open();
  // A window shortcut on F5 shows whether the tab lets a captured key through to shortcut
  // handling.
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), &host);
  int shortcutFired = 0;
  QObject::connect(f5, &QShortcut::activated, [&] { ++shortcutFired; });
  capture("redo");
  press(Qt::Key_Control, Qt::ControlModifier);
  press(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
  press(Qt::Key_Meta, Qt::MetaModifier);
  click(Qt::Key_F5);
  click(Qt::Key_Escape);
  click(Qt::Key_Tab);
  click(Qt::Key_7, Qt::KeypadModifier);
  // Bare modifiers, F5, Escape, Tab and keypad 7 are all consumed without ending capture or
  // reporting anything.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(tab->capturingId(), QString("redo"));
  EXPECT_TRUE(host.keys.isEmpty()) << "keys reached the surrounding dialog";
  EXPECT_TRUE(host.isVisible()) << "Escape closed the dialog";
  EXPECT_EQ(shortcutFired, 0);
  click(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(lastFor("redo"), "Ctrl + Y");
}

TEST_F(HotkeysTabTest, WithNothingCapturingKeysPassThrough) {
  open();
  // Focus is given directly with no row capturing, so keys should reach the host unchanged.
  tab->focusPoint()->setFocus();
  click(Qt::Key_A, Qt::ControlModifier);
  click(Qt::Key_F5);
  EXPECT_TRUE(host.keys.contains(Qt::Key_A));
  EXPECT_TRUE(host.keys.contains(Qt::Key_F5));
  EXPECT_TRUE(reports.empty());
}

TEST_F(HotkeysTabTest, OnlyOneRowCapturesAtATime) {
  open();
  capture("copy");
  // Starting a second capture cancels the first, so copy keeps its default "Ctrl + C" in the
  // reported map.
  capture("paste");
  EXPECT_EQ(tab->capturingId(), QString("paste"));
  EXPECT_FALSE(tab->editor("copy")->isCapturing());
  EXPECT_TRUE(tab->editor("paste")->isCapturing());
  click(Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(lastFor("paste"), "Ctrl + P");
  EXPECT_EQ(lastFor("copy"), "Ctrl + C");
}

TEST_F(HotkeysTabTest, ResetStoresTheDefaultAndUpdateKeepsTheMapsOwnEntries) {
  HotkeyMap onlyCopy = {{"copy", "Alt + C"}};
  open(onlyCopy);
  QTest::mouseClick(tab->editor("copy")->resetButton(), Qt::LeftButton);
  ASSERT_EQ(reports.size(), 1u);
  // Reset reports the default and leaves the map holding only the ids it already had.
  EXPECT_EQ(reports.back(), (HotkeyMap{{"copy", "Ctrl + C"}}));
  QTest::mouseClick(tab->editor("copy")->resetButton(), Qt::LeftButton);
  ASSERT_EQ(reports.size(), 2u) << "an unchanged reset still reports";
  EXPECT_EQ(reports.back(), (HotkeyMap{{"copy", "Ctrl + C"}}));

  // A whitespace-only value for a known id is replaced by its default, and the entry is appended
  // to the map.
  tab->updateHotkey("paste", "   ");
  EXPECT_EQ(reports.back(), (HotkeyMap{{"copy", "Ctrl + C"}, {"paste", "Ctrl + V"}}));
  tab->updateHotkey("unknown", " ");
  // An unknown id is stored with an empty value instead of being left out.
  EXPECT_EQ(lastFor("unknown"), "");
  // The output order is Ctrl, Shift, Alt whatever order the flags are passed in.
  EXPECT_EQ(HotkeysSettingsTab::encodeHotkey(true, true, "Z", true), "Ctrl + Shift + Alt + Z");
}

}  // namespace
}  // namespace oskro
