// The live data page end to end in its dialog over the real window, against a simulated unit
// streaming changing values: tabs, values redrawn in place, bookmarks kept across openings,
// the box view and the alerts button.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "components/controls/toggle_switch.h"
#include "components/dialogs/content_dialog.h"
#include "core/storage/perspective_store.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/presentation/live_data_screen.h"
#include "live_window.h"
#include "shell/presentation/live_data_entry.h"

namespace oskro {
namespace {

using test::waitUntil;

class ScreenFlow : public test::LiveWindow {
 protected:
  LiveDataScreen* open() {
    dialog = openLiveDataDialog(app->context, app->window.get());
    if (!dialog || !QTest::qWaitForWindowExposed(dialog.data())) return nullptr;
    return dialog->findChild<LiveDataScreen*>();
  }
  void close() {
    dialog->button("Close")->click();
    waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return !dialog;
    });
  }
  QPointer<ContentDialog> dialog;
};

TEST_P(ScreenFlow, ShowsChangingValuesKeepsBookmarksAndSwitchesToBoxes) {
  startConnected();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return bar() && bar()->latest().has_value(); }, 8000));
  streamChangingValues();
  LiveDataScreen* screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(dialog->title().isEmpty());
  EXPECT_EQ(dialog->width(), 900);  // 80 % of 1400, kept at 900
  EXPECT_EQ(dialog->height(), std::clamp(int(860 * 0.8), 520, 900));
  ASSERT_TRUE(waitUntil([&] { return screen->bookmarksLoaded(); }));

  // Opens on the bookmarks: none yet.
  EXPECT_EQ(screen->selectedTab(), 0);
  EXPECT_EQ(screen->headerTitle()->text(), "Bookmarks");
  EXPECT_EQ(screen->bodyMessage()->text(), "No channels in this group");
  EXPECT_EQ(screen->tabTiles().size(), screen->groupNames().size() + 2);
  EXPECT_EQ(screen->tabTiles()[0]->text(), "BOOKMARKS");
  EXPECT_EQ(screen->tabTiles()[1]->text(), "ALL");

  // All channels, values changing from packet to packet.
  screen->tabTiles()[1]->click();
  EXPECT_EQ(screen->headerTitle()->text(), "All");
  const int all = int(screen->channelsOfTab(1).size());
  EXPECT_EQ(screen->channelCount()->text(), "Channels: " + QString::number(all));
  QSet<QString> seen;
  ASSERT_TRUE(waitUntil([&] {
    seen << screen->valueShownFor("ENGINE RPM");
    return seen.size() >= 3 && !seen.contains("N/A");
  }, 8000)) << "ENGINE RPM follows the unit";
  shot("live_data_screen_list");

  // A bookmark is stored by name and kept when the page opens again.
  screen->toggleBookmark("ENGINE RPM");
  ASSERT_TRUE(waitUntil([&] { return screen->storesIdle(); }));
  const auto records = test::runTask(PerspectiveStore::loadAll("livedata"));
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records.value->size(), 1);
  EXPECT_EQ(records.value->front().name, "bookmarks");
  EXPECT_EQ(records.value->front().json, R"({"version":1,"bookmarks":["ENGINE RPM"]})");

  // Box view: as many columns of 120 pixels as the body's width holds.
  screen->boxViewSwitch()->click();
  EXPECT_TRUE(screen->boxView());
  ASSERT_TRUE(waitUntil([&] { return screen->boxColumns() > 1; })) << screen->boxColumns();
  EXPECT_EQ(screen->boxColumns(), boxGridColumns(screen->boxArea()->width()));
  ASSERT_TRUE(waitUntil([&] { return !screen->valueShownFor("ENGINE RPM").isEmpty(); }));
  shot("live_data_screen_boxes");
  close();

  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->bookmarksLoaded(); }));
  EXPECT_EQ(screen->bookmarks(), QStringList{"ENGINE RPM"});
  EXPECT_FALSE(screen->boxView()) << "the box view is not stored";
  ASSERT_EQ(screen->channelsOfTab(0).size(), 1);
  ASSERT_TRUE(waitUntil([&] { return screen->valueShownFor("ENGINE RPM") != "N/A" &&
                                     !screen->valueShownFor("ENGINE RPM").isEmpty(); }, 8000));
  // The alerts button counts the rules: orange while none is active.
  EXPECT_TRUE(screen->alertsBadgeText().isEmpty());
  LiveDataAlertRule rule;
  rule.id = "r1";
  rule.channelId = channelOf("Engine RPM");
  rule.channelName = "ENGINE RPM";
  rule.op = LiveDataAlertOperator::lessThan;
  rule.threshold = -1;
  test::runTask(alerts().addRule(rule));
  ASSERT_TRUE(waitUntil([&] { return screen->alertsBadgeText() == "1"; }));
  EXPECT_EQ(screen->alertsBadgeColor(), QColor(0xFF, 0x98, 0x00));
  rule.id = "r2";
  rule.op = LiveDataAlertOperator::greaterThanOrEqual;
  rule.threshold = 0;
  test::runTask(alerts().addRule(rule));
  ASSERT_TRUE(waitUntil([&] { return screen->alertsBadgeText() == "2" &&
                                     screen->alertsBadgeColor() == QColor(0xE5, 0x39, 0x35); }));
  shot("live_data_screen_bookmarks");
  close();
}

INSTANTIATE_TEST_SUITE_P(Looks, ScreenFlow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
