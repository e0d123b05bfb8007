// The channel picker's tiles: a channel the unit does not log (negative id) ignores taps, yet
// "Select All" and "Clear" act on it with the rest of its group, also through a filter.

#include "features/datalogger/presentation/channel_picker_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/preferences/app_theme.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

using namespace oskro;
using test::waitUntil;

namespace {

// Runs each test once per theme, so a screenshot is saved in both looks.
class ChannelPickerTiles : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // Installs the application look once for the whole suite.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    appTheme().setMode(GetParam());
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->setAutoFillBackground(true);
    // The window must be exposed before the dialog opens over it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    InsertionOrderedMap<QString, QList<LogChannel>> groups;
    // ANALOG INPUT 2 is the only entry with a negative id. Slip% sits in a separate group and is
    // passed in as the starting selection, so it stays in every expected list.
    groups.insertOrAssign("Analog Input", QList<LogChannel>{{3, "ANALOG INPUT 1", {}},
                                                             {-1, "ANALOG INPUT 2", {}},
                                                             {5, "ANALOG INPUT 3", {}},
                                                             {6, "OIL TEMPERATURE SENSOR LONG NAME", {}}});
    groups.insertOrAssign("Calculated Channels", QList<LogChannel>{{10000, "Slip%", {}}});
    // The dialog is a child of window, so window.reset() in TearDown deletes it and the QPointer
    // becomes null.
    dialog = new ChannelPickerDialog(std::move(groups), {"Slip%"}, "Select Channels", window.get());
    dialog->setMaximumContentSize(700, 490);
    dialog->resize(700, 490);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
  }
  void TearDown() override {
    test::closeVisibleDialogs();
    window.reset();
    // Restores dark so the next test starts from the same theme.
    appTheme().setMode(ThemeMode::dark);
  }
  // Clicks the named tile with the left button, as a user would.
  void tap(const QString& name) { QTest::mouseClick(dialog->tile(name), Qt::LeftButton); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }

  std::unique_ptr<QWidget> window;
  QPointer<ChannelPickerDialog> dialog;
};

TEST_P(ChannelPickerTiles, UnloggedChannelIgnoresTapsButNotTheGroupButtons) {
  ASSERT_TRUE(dialog->tile("ANALOG INPUT 2"));
  EXPECT_FALSE(dialog->tile("ANALOG INPUT 2")->isEnabled());
  EXPECT_TRUE(dialog->tile("ANALOG INPUT 1")->isEnabled());

  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList selected;
  };
  // Selection lists keep the order of choosing: Slip% first, then tiles as they were tapped or,
  // for Select All, in group order.
  const std::vector<Step> steps = {
      {"tap a logged tile", [&] { tap("ANALOG INPUT 1"); }, {"Slip%", "ANALOG INPUT 1"}},
      {"tap the unlogged tile", [&] { tap("ANALOG INPUT 2"); }, {"Slip%", "ANALOG INPUT 1"}},
      {"filter to one tile, Select All of the group",
       [&] {
         // The filter "3" hides most tiles, yet Select All still adds the whole group, hidden and
         // unlogged tiles included.
         dialog->filterField()->setText("3");
         dialog->selectAll("Analog Input");
       },
       {"Slip%", "ANALOG INPUT 1", "ANALOG INPUT 2", "ANALOG INPUT 3", "OIL TEMPERATURE SENSOR LONG NAME"}},
      {"tap the selected unlogged tile", [&] {
         dialog->filterField()->clear();
         // A tap on the unlogged tile does nothing even when it is selected, so tapping cannot
         // deselect it.
         tap("ANALOG INPUT 2");
       },
       {"Slip%", "ANALOG INPUT 1", "ANALOG INPUT 2", "ANALOG INPUT 3", "OIL TEMPERATURE SENSOR LONG NAME"}},
      {"Clear of the group", [&] { dialog->findChild<QPushButton*>("clear_Analog Input")->click(); }, {"Slip%"}},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(dialog->selected(), s.selected) << s.what;
  }

  // A filter showing the unlogged tile beside a chosen one, for the picture.
  tap("ANALOG INPUT 1");
  dialog->selectAll("Analog Input");
  // Taps ANALOG INPUT 3 off again so the screenshot shows both chosen and unchosen tiles.
  tap("ANALOG INPUT 3");
  dialog->filterField()->setText("analog");
  // Gives the filtered layout 150 ms before the screenshot.
  QTest::qWait(150);
  EXPECT_FALSE(test::saveWindowScreenshot(window.get(), "datalogger_picker_disabled_tile_" + look()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Looks, ChannelPickerTiles, ::testing::Values(ThemeMode::dark, ThemeMode::light));

}  // namespace
