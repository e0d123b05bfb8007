/*
 * Tests live plot tabs and the perspective and last-state code built on them. LivePlotTabs holds
 * an ordered list of LivePlotTab records, an active index and an editing tab id. syncWithPlots
 * reconciles it with a DataLoggerCubit's plot list, and closing a tab also removes that tab's
 * plots from the holder. exportDataLoggerPerspective and importDataLoggerPerspective write and
 * read the holder's plots together with the tabs, and return a reason string when they reject a
 * document. DataLoggerLastState restores that document once per page from PerspectiveStore and
 * saves later changes after a debounce, through a DataLoggerSession that holds the tabs and points
 * to a SharedViewportController.
 */
#include "features/datalogger/domain/live_plot_tabs.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/perspective_store.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_last_state.h"
#include "features/datalogger/domain/data_logger_perspective.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using Json = nlohmann::ordered_json;

namespace {
// Plot ids in list order, for comparing a plot list with expected ids.
QStringList ids(const QList<PlotSpec>& plots) {
  QStringList out;
  for (const auto& p : plots) out << p.id;
  return out;
}
}  // namespace

TEST(LivePlotTab, JsonFormAndReader) {
  const LivePlotTab tab{"t1", "Tab 1", {"plot-1"}};
  EXPECT_EQ(tab.toJson().dump(), R"({"id":"t1","title":"Tab 1","plotIds":["plot-1"]})");
  // A missing id gets a generated "live-tab-" id, numbers in plotIds are read as their text, and
  // an empty title is kept.
  const auto read = LivePlotTab::fromJson(Json::parse(R"({"plotIds":[5,"a"],"title":""})"));
  EXPECT_TRUE(read.id.startsWith("live-tab-"));
  EXPECT_EQ(read.title, "");
  EXPECT_EQ(read.plotIds, (QStringList{"5", "a"}));
  // A null id and a plotIds that is not a list still read: the title falls back to "Tab" and the
  // list is empty.
  const auto bare = LivePlotTab::fromJson(Json::parse(R"({"id":null,"plotIds":"x"})"));
  EXPECT_EQ(bare.title, "Tab");
  EXPECT_TRUE(bare.plotIds.isEmpty());
  EXPECT_NE(newLiveTabId(), newLiveTabId());
}

// The tab rules on a headless page record.
TEST(LivePlotTabs, AssignMoveCloneCloseAndReconcile) {
  DataLoggerCubit h;
  LivePlotTabs tabs;
  // A fresh LivePlotTabs already holds one tab, so there is an active tab before any call.
  EXPECT_EQ(tabs.liveTabs[0].id, "live-tab-1");
  const QString a = h.addPlot(), b = h.addPlot();
  // syncWithPlots puts plots that no tab lists into the active tab, in plot order.
  tabs.syncWithPlots(h.state().plots);
  EXPECT_EQ(tabs.liveTabs[0].plotIds, (QStringList{a, b}));
  // addTab appends "Tab 2", makes it active and opens it for renaming.
  tabs.addTab();
  EXPECT_EQ(tabs.liveTabs[1].title, "Tab 2");
  EXPECT_EQ(tabs.editingLiveTabId, tabs.liveTabs[1].id);
  const QString c = h.addPlot();
  tabs.assignPlotToActiveTab(c);
  const QString copy = *h.clonePlotBelow(c);
  // The second argument places the clone directly after c in the active tab.
  tabs.assignPlotToActiveTab(copy, c);
  EXPECT_EQ(tabs.plotsForActiveTab(h.state().plots).size(), 2);
  EXPECT_EQ(ids(tabs.plotsForActiveTab(h.state().plots)), (QStringList{c, copy}));
  tabs.selectTab(0);
  const QString d = h.addPlot();
  tabs.syncWithPlots(h.state().plots);  // a plot gained by other means lands in the active tab
  EXPECT_EQ(tabs.liveTabs[0].plotIds, (QStringList{a, b, d}));
  EXPECT_TRUE(tabs.movePlotInActiveTab(d, 0));
  // c is in the second tab, so it cannot be moved within the active first tab, and the order
  // stays.
  EXPECT_FALSE(tabs.movePlotInActiveTab(c, 0));
  EXPECT_EQ(tabs.liveTabs[0].plotIds, (QStringList{d, a, b}));
  // Closing the second tab deletes its plots from the holder.
  EXPECT_TRUE(tabs.closeTab(1, h));
  EXPECT_EQ(ids(h.state().plots), (QStringList{a, b, d}));
  EXPECT_FALSE(tabs.closeTab(0, h));  // the last tab stays
  // A plot removed from the holder leaves its tab at the next sync; the rest keep their order.
  h.removePlot(a);
  tabs.syncWithPlots(h.state().plots);
  EXPECT_EQ(tabs.liveTabs[0].plotIds, (QStringList{d, b}));
}

TEST(LivePlotTabs, RenameAndClosingTheActiveLastTab) {
  DataLoggerCubit h;
  LivePlotTabs tabs;
  tabs.addTab();
  tabs.addTab();
  tabs.addTab();
  // Titles follow the tab count, so the fourth tab is "Tab 4".
  EXPECT_EQ(tabs.liveTabs[3].title, "Tab 4");
  // The title is trimmed, and renaming ends any edit in progress.
  tabs.renameTab(tabs.liveTabs[3].id, "  Gearbox  ");
  EXPECT_EQ(tabs.liveTabs[3].title, "Gearbox");
  EXPECT_FALSE(tabs.editingLiveTabId);
  tabs.startRename(3);
  // A blank title is refused and the old one kept, but editing still ends.
  tabs.renameTab(tabs.liveTabs[3].id, "   ");
  EXPECT_EQ(tabs.liveTabs[3].title, "Gearbox");
  EXPECT_FALSE(tabs.editingLiveTabId);
  EXPECT_EQ(tabs.activeLiveTabIndex, 3);
  // Closing the active last tab moves the index to the new last tab.
  tabs.closeTab(3, h);
  EXPECT_EQ(tabs.activeLiveTabIndex, 2);
  tabs.activeLiveTabIndex = 1;
  tabs.closeTab(0, h);  // closing a tab before the active one keeps the index
  EXPECT_EQ(tabs.activeLiveTabIndex, 1);
  tabs.activeLiveTabIndex = 9;
  // An index past the end is read as the last tab.
  EXPECT_EQ(&tabs.activeLivePlotTab(), &tabs.liveTabs.last());
}

TEST(DataLoggerPerspective, ExportAndImportStepByStep) {
  DataLoggerCubit h;
  LivePlotTabs tabs;
  const QString a = h.addPlot(), b = h.addPlot();
  tabs.addTab();
  tabs.assignPlotToActiveTab(b);
  tabs.activeLiveTabIndex = 7;  // beyond the list: the last tab
  // false: the export is made from the live page, not a file tab.
  const QString text = exportDataLoggerPerspective(h, tabs, false);
  const Json doc = Json::parse(text.toStdString());
  // version is the document's first key and is 2 once tabs are written.
  EXPECT_EQ(doc.begin().key(), "version");
  EXPECT_EQ(doc["version"], 2);
  // The active tab is stored by id, not by index; index 7 resolved to the last tab.
  EXPECT_EQ(doc["activeLiveTabId"], tabs.liveTabs[1].id.toStdString());
  // plot-1 was listed nowhere: it joined the active tab, read as the last one.
  EXPECT_EQ(doc["liveTabs"][0]["plotIds"], Json::array());
  EXPECT_EQ(doc["liveTabs"][1]["plotIds"], Json::parse(R"(["plot-2","plot-1"])"));

  // A version 1 document (no tabs) gives one "Tab 1" listing every plot.
  DataLoggerCubit other;
  LivePlotTabs otherTabs;
  otherTabs.addTab();
  // A document from the holder alone has no tabs; importing it returns no reason and replaces the
  // two existing tabs.
  EXPECT_FALSE(importDataLoggerPerspective(other, otherTabs, h.exportPerspective(), false));
  ASSERT_EQ(otherTabs.liveTabs.size(), 1);
  EXPECT_EQ(otherTabs.liveTabs[0].id, "live-tab-1");
  EXPECT_EQ(otherTabs.liveTabs[0].plotIds, (QStringList{a, b}));

  // Tabs lose ids of plots the document does not define; the active tab is found by id.
  Json v2 = doc;
  v2["liveTabs"][0]["plotIds"] = Json::parse(R"(["plot-1","plot-9"])");
  // A tab entry that is not an object is skipped, so two tabs remain.
  v2["liveTabs"].push_back(7);
  EXPECT_FALSE(importDataLoggerPerspective(other, otherTabs, QString::fromStdString(v2.dump()), false));
  ASSERT_EQ(otherTabs.liveTabs.size(), 2);
  EXPECT_EQ(otherTabs.liveTabs[0].plotIds, (QStringList{"plot-1"}));
  // activeLiveTabId still names the second tab, so the index is 1.
  EXPECT_EQ(otherTabs.activeLiveTabIndex, 1);

  // Saving from a file tab leaves the live tabs unchanged.
  DataLoggerCubit file;
  file.setFromFile();
  file.addPlot();
  const LivePlotTabs before = otherTabs;
  // true: both calls come from a file tab, and neither may touch the live tabs.
  exportDataLoggerPerspective(file, otherTabs, true);
  EXPECT_FALSE(importDataLoggerPerspective(file, otherTabs, text, true));
  EXPECT_EQ(otherTabs, before);
}

// Bad documents change nothing (neither plots nor tabs) and give a short reason.
TEST(DataLoggerPerspective, BadDocumentsChangeNothing) {
  DataLoggerCubit h;
  LivePlotTabs tabs;
  h.addPlot();
  tabs.addTab();
  tabs.syncWithPlots(h.state().plots);
  const auto plotsBefore = h.state().plots;
  const LivePlotTabs tabsBefore = tabs;
  struct Case {
    const char* text;
    const char* reason;
  };
  // The cases cover each check in turn: valid JSON, then an object, then a list under "plots". A
  // document with only liveTabs fails at the plots check.
  for (const auto& c : {Case{"{", "The perspective is not valid JSON."}, Case{"[]", "The perspective is not a JSON object."},
                        Case{"12", "The perspective is not a JSON object."},
                        Case{R"({"liveTabs":[]})", "The perspective has no list of plots."},
                        Case{R"({"plots":"x"})", "The perspective has no list of plots."}}) {
    EXPECT_EQ(importDataLoggerPerspective(h, tabs, c.text, false), QString(c.reason)) << c.text;
    // Checked after every case, so an earlier case cannot hide a change made by a later one.
    EXPECT_EQ(h.state().plots, plotsBefore);
    EXPECT_EQ(tabs, tabsBefore);
  }
}

namespace {
class LastState : public ::testing::Test {
 protected:
  // Roots the standard folders in the temporary directory so the store writes there, and clears
  // the store's state before each test.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    PerspectiveStore::resetForTests();
    // The session reaches the fixture's viewport through this pointer.
    session.viewport = &viewport;
  }
  // Clears the store again and drops the rooted folders so later tests do not use this directory.
  void TearDown() override {
    PerspectiveStore::resetForTests();
    platform::setStandardFolders(nullptr);
  }
  // The stored last-state text for the data logger category, or empty when nothing was saved.
  std::optional<QString> stored() {
    return *test::runTask(PerspectiveStore::getLastStateJson(DataLoggerLastState::kCategory)).value;
  }
  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  DataLoggerCubit holder;
  SharedViewportController viewport;
  DataLoggerSession session;
};
}  // namespace

// Nothing is saved before the restore ran; a burst of changes is one save after the debounce.
TEST_F(LastState, DebouncedSaveAfterRestore) {
  DataLoggerLastState keeper(holder, session);
  QSignalSpy saved(&keeper, &DataLoggerLastState::saved);
  // A save asked for before the restore is dropped rather than queued.
  keeper.scheduleSave();
  EXPECT_FALSE(keeper.savePending());
  ASSERT_TRUE(test::runTask(keeper.restoreIfNeeded()).ok());
  EXPECT_TRUE(keeper.lastStateReady());
  holder.addPlot();
  for (int i = 0; i < 3; ++i) {
    session.tabs.renameTab(session.tabs.liveTabs[0].id, QStringLiteral("Name %1").arg(i));
    keeper.scheduleSave();
  }
  // Waits for the saved signal, then for the store to return the text.
  ASSERT_TRUE(test::waitUntil([&] { return saved.count() > 0; }, 3000));
  ASSERT_TRUE(test::waitUntil([&] { return stored().has_value(); }, 3000));
  // Three requests within the debounce give one save, holding the last title.
  EXPECT_EQ(saved.count(), 1);
  const Json doc = Json::parse(stored()->toStdString());
  EXPECT_EQ(doc["liveTabs"][0]["title"], "Name 2");
}

// A stored state is restored once per page, with the view reset a second later.
TEST_F(LastState, RestoreOnceThenViewReset) {
  holder.addPlot();
  holder.addPlot();
  // addTab makes the second tab active, so the saved document has two tabs and active index 1.
  session.tabs.addTab();
  session.tabs.assignPlotToActiveTab("plot-2");
  const QString text = exportDataLoggerPerspective(holder, session.tabs, false);
  ASSERT_TRUE(test::runTask(PerspectiveStore::saveLastState(DataLoggerLastState::kCategory, text)).ok());

  DataLoggerCubit fresh;
  DataLoggerSession page;
  page.viewport = &viewport;
  DataLoggerLastState keeper(fresh, page);
  QSignalSpy imported(&keeper, &DataLoggerLastState::liveArrangementImported);
  QSignalSpy reset(&keeper, &DataLoggerLastState::viewReset);
  // A fresh holder and session act as a new page; the restore reads the stored document into them.
  ASSERT_TRUE(test::runTask(keeper.restoreIfNeeded()).ok());
  EXPECT_EQ(fresh.state().plots.size(), 2);
  EXPECT_EQ(page.tabs.liveTabs.size(), 2);
  EXPECT_EQ(page.tabs.activeLiveTabIndex, 1);
  EXPECT_EQ(imported.count(), 1);
  // The reset comes later than the import, so it is waited for. It raises the session's reset
  // count and leaves the viewport showing the full range until interaction.
  ASSERT_TRUE(test::waitUntil([&] { return reset.count() == 1; }, 3000));
  EXPECT_EQ(page.resetViewCount, 1);
  EXPECT_TRUE(viewport.fullRangeUntilInteract());
  // A second restore would bring plot-1 back; the count staying at 1 shows it did not run.
  fresh.removePlot("plot-1");
  ASSERT_TRUE(test::runTask(keeper.restoreIfNeeded()).ok());  // once per page
  EXPECT_EQ(fresh.state().plots.size(), 1);
}

// A damaged stored state restores nothing; saving is enabled all the same.
TEST_F(LastState, DamagedStateRestoresNothing) {
  // plots is a number, so the import rejects the document.
  ASSERT_TRUE(test::runTask(PerspectiveStore::saveLastState(DataLoggerLastState::kCategory, R"({"plots":5})")).ok());
  holder.addPlot();
  session.tabs.syncWithPlots(holder.state().plots);
  const LivePlotTabs before = session.tabs;
  DataLoggerLastState keeper(holder, session);
  ASSERT_TRUE(test::runTask(keeper.restoreIfNeeded()).ok());
  EXPECT_EQ(holder.state().plots.size(), 1);
  EXPECT_EQ(session.tabs, before);
  // A failed restore still enables saving, so the next change can replace the damaged state.
  EXPECT_TRUE(keeper.lastStateReady());
}

// A save still pending when the page goes is written.
TEST_F(LastState, PendingSaveIsWrittenWhenThePageGoes) {
  {
    // The block scope destroys the keeper while a save is still pending.
    DataLoggerLastState keeper(holder, session);
    ASSERT_TRUE(test::runTask(keeper.restoreIfNeeded()).ok());
    holder.addPlot();
    keeper.scheduleSave();
    EXPECT_TRUE(keeper.savePending());
  }
  ASSERT_TRUE(test::waitUntil([&] { return stored().has_value(); }, 3000));
  EXPECT_EQ(Json::parse(stored()->toStdString())["plots"].size(), 1u);
}
