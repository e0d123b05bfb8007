// The split view and the tab container driven by real pointer events in a top-level window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/base/timing.h"
#include "dock_view_test_support.h"
#include "docking/view/dock_widgets.h"
#include "docking/view/split_view.h"
#include "docking/view/tabs_container.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using docktest::Pointer;

class SplitViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 808 pixels hold two 400-pixel sides and the 8-pixel handle, so each pixel of handle
    // travel is 1/800 of the ratio in the tests below.
    window.resize(808, 300);
    // Two empty centre containers at ratio 0.5; the tests read and write node->ratio, which the
    // view both follows and updates.
    node = SplitNode::make(SplitAxis::horizontal, 0.5, ContainerNode::make({}, DockSide::center),
                           ContainerNode::make({}, DockSide::center));
    view = new SplitView(node, &window);
    a = new QWidget;
    b = new QWidget;
    view->setContent(node, a, b, DockStyle::fromTheme());
    view->setGeometry(0, 0, 808, 300);
    window.show();
    // Pointer events go through the window handle, so the window must be exposed; a failure here
    // ends the test before any event is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QWidget window;
  SplitNodePtr node;
  SplitView* view = nullptr;
  QWidget* a = nullptr;
  QWidget* b = nullptr;
};

TEST_F(SplitViewTest, HalvesAroundTheHandle) {
  // Half of 800 per side: a covers x 0..399, the handle 400..407 and b the rest.
  EXPECT_EQ(a->geometry(), QRect(0, 0, 400, 300));
  EXPECT_EQ(view->handle()->geometry(), QRect(400, 0, 8, 300));
  EXPECT_EQ(b->geometry(), QRect(408, 0, 400, 300));
}

TEST_F(SplitViewTest, DraggingTheHandleWritesTheRatioAndStopsAtTheLimit) {
  Pointer pointer{&window};
  // 404 lies inside the 8-pixel handle, so hovering and pressing there start the drag.
  pointer.move({404, 150});
  EXPECT_TRUE(view->isHovered());
  pointer.press({404, 150});
  EXPECT_TRUE(view->isDragging());
  pointer.move({424, 150});
  pointer.move({444, 150});
  // 40 pixels of travel from the press at 404 give 0.5 + 40/800 = 0.55, and a is 0.55 × 800 = 440
  // wide.
  EXPECT_DOUBLE_EQ(node->ratio, 0.55);
  EXPECT_EQ(a->width(), 440);
  pointer.move({804, 150});  // 400 pixels right: stops at 0.9
  // 0.5 + 400/800 would be 1.0; the drag stops the ratio at 0.9, which lays a out at 0.9 × 800 =
  // 720.
  EXPECT_DOUBLE_EQ(node->ratio, 0.9);
  // Releasing keeps the last ratio; nothing snaps back.
  pointer.release({804, 150});
  EXPECT_FALSE(view->isDragging());
  EXPECT_DOUBLE_EQ(node->ratio, 0.9);
  EXPECT_EQ(a->width(), 720);
}

TEST_F(SplitViewTest, KeptRatioIsWrittenBackAndShownWithinLimits) {
  // relayout writes a ratio above 1 back as 1.0, but the sides are laid out at no more than 0.9.
  node->ratio = 1.4;
  view->relayout();
  EXPECT_EQ(node->ratio, 1.0);
  EXPECT_EQ(a->width(), 720);  // shown at 0.9
  // 0.05 lies within 0..1, so the node keeps it while the view shows it at 0.1: 0.1 × 800 = 80.
  node->ratio = 0.05;
  view->relayout();
  EXPECT_EQ(node->ratio, 0.05);  // kept until a drag changes it
  EXPECT_EQ(a->width(), 80);
  Pointer pointer{&window};
  // The handle's centre, so the press lands on the handle wherever the shown share placed it.
  const int x = view->handle()->geometry().center().x();
  pointer.press({x, 100});
  EXPECT_DOUBLE_EQ(node->ratio, 0.1);  // the drag starts from the share shown
  pointer.move({x + 1, 100});  // 1/800 further
  // 0.1 + 1/800 = 0.10125; the kept 0.05 is gone once the press wrote 0.1.
  EXPECT_NEAR(node->ratio, 0.10125, 1e-9);
  pointer.release({x + 1, 100});
}

class TabsContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three label panels whose titles are the upper-cased ids; each build is counted per id in
    // panels.builds.
    for (auto id : {"one", "two", "three"}) panels.add(id, QString(id).toUpper());
    node = ContainerNode::make({"one", "two", "three"}, DockSide::center);
    node->activeIndex = 5;  // set past the end on purpose
    window.resize(600, 300);
    tabs = new TabsContainer(node, panels.registry, &window);
    tabs->setGeometry(window.rect());
    // Records the index, drops that id from the node and refreshes, so after a close the strip has
    // one tab fewer and the later tabs move one position left.
    tabs->callbacks.close = [this](int i) {
      closes.push_back(i);
      node->panelIds.removeAt(i);
      tabs->refresh(node, style, false);
    };
    tabs->callbacks.autoHide = [this](const QString& id) { autoHides << id; };
    // dragStart receives the press position, which the drag tests compare with the pressed point
    // in window coordinates.
    tabs->callbacks.dragStart = [this](const QString& id, QPointF press) {
      drags << id;
      dragPress = press;
    };
    tabs->callbacks.dragUpdate = [this](QPointF p) { lastUpdate = p; };
    tabs->callbacks.dragEnd = [this] { ++dragEnds; };
    tabs->callbacks.toggleMaximize = [this] { ++toggles; };
    // The first refresh builds only the shown panel's view, which the first test counts.
    tabs->refresh(node, style, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Tabs come in strip order, which follows node->panelIds.
  DockTabButton* tab(int i) { return tabs->strip()->tabs()[static_cast<std::size_t>(i)]; }
  // A point on the tab, halfway down the 32-pixel strip, that activates it rather than hitting its
  // pin or close button.
  QPoint titleOf(int i) { return docktest::windowPoint(tab(i), QPoint(16, 15)); }

  docktest::CountingPanels panels;
  DockStyle style = DockStyle::fromTheme();
  ContainerNodePtr node;
  QWidget window;
  TabsContainer* tabs = nullptr;
  std::vector<int> closes;
  QStringList autoHides, drags;
  QPointF dragPress, lastUpdate;
  int dragEnds = 0;
  int toggles = 0;
};

TEST_F(TabsContainerTest, ActiveIndexPastTheEndShowsTheLastTabAndKeepsTheIndex) {
  // Index 5 of three tabs shows the last one, and the node's index is not clamped.
  EXPECT_EQ(tabs->shownPanelId(), "three");
  EXPECT_TRUE(tab(2)->isActive());
  EXPECT_FALSE(tab(0)->isActive());
  EXPECT_EQ(node->activeIndex, 5);
  // The 32-pixel strip leaves 300 − 32 = 268 pixels for the content below it.
  EXPECT_EQ(tabs->strip()->height(), 32);
  EXPECT_EQ(tabs->content()->geometry(), QRect(0, 32, 600, 268));
  // Only the shown panel was built, and only once.
  EXPECT_EQ((*panels.builds)["three"], 1);
}

TEST_F(TabsContainerTest, ClickActivatesAndBuildsOnlyTheNewlyShownPanel) {
  Pointer pointer{&window};
  // Clicking tab 0 writes activeIndex 0 and builds "one".
  pointer.click(titleOf(0));
  EXPECT_EQ(node->activeIndex, 0);
  EXPECT_EQ(tabs->shownPanelId(), "one");
  pointer.click(titleOf(0));  // the shown tab again: no new view
  EXPECT_EQ((*panels.builds)["one"], 1);
  // One build of "three" at set-up plus one of "one".
  EXPECT_EQ(panels.total(), 2);
}

TEST_F(TabsContainerTest, MiddleClickClosesAndItsReleaseActivatesThatPosition) {
  node->activeIndex = 0;
  tabs->refresh(node, style, false);
  Pointer pointer{&window};
  const QPoint onTwo = titleOf(1);
  // A middle press closes at once, before its release: the callback removes "two" and refreshes,
  // so "three" now sits at position 1.
  pointer.press(onTwo, Qt::MiddleButton);
  ASSERT_EQ(closes, std::vector<int>{1});
  pointer.move(onTwo + QPoint(20, 0));  // no drag from a middle press
  EXPECT_TRUE(drags.isEmpty());
  // The release lands on position 1, now "three", and activates it.
  pointer.release(onTwo, Qt::MiddleButton);
  EXPECT_EQ(node->activeIndex, 1);
  EXPECT_EQ(tabs->shownPanelId(), "three");
}

TEST_F(TabsContainerTest, SixPixelsIsAClickSevenIsADrag) {
  Pointer pointer{&window};
  const QPoint start = titleOf(0);
  // Six pixels of travel stay under the drag threshold, so the release is a click that moves
  // activeIndex from 5 to 0.
  pointer.press(start);
  pointer.move(start + QPoint(6, 0));
  pointer.release(start + QPoint(6, 0));
  EXPECT_TRUE(drags.isEmpty());
  EXPECT_EQ(node->activeIndex, 0);

  pointer.press(titleOf(1));
  // Seven pixels start the drag, and dragStart gets the press point rather than the current one.
  pointer.move(titleOf(1) + QPoint(7, 0));
  ASSERT_EQ(drags, QStringList{"two"});
  EXPECT_EQ(dragPress, QPointF(titleOf(1)));
  // Each update carries the current point in window coordinates.
  pointer.move(titleOf(1) + QPoint(40, 90));
  EXPECT_EQ(lastUpdate, QPointF(titleOf(1) + QPoint(40, 90)));
  pointer.release(titleOf(1) + QPoint(40, 90));
  EXPECT_EQ(dragEnds, 1);
  EXPECT_EQ(node->activeIndex, 0);  // a drag's release does not activate
}

TEST_F(TabsContainerTest, PinAndCloseClickOrDrag) {
  Pointer pointer{&window};
  // Clicking the pin of tab 0 asks to auto-hide "one".
  const QPoint pin = docktest::windowPoint(tab(0), tab(0)->pinRect().center());
  pointer.click(pin);
  EXPECT_EQ(autoHides, QStringList{"one"});
  const QPoint close = docktest::windowPoint(tab(1), tab(1)->closeRect().center());
  pointer.press(close);
  pointer.move(close + QPoint(0, 9));  // over 6 pixels from the close button: a drag of the tab
  pointer.release(close + QPoint(0, 9));
  EXPECT_EQ(drags, QStringList{"two"});
  EXPECT_TRUE(closes.empty());
  // Pressed and released on the close button without moving: tab 1 closes.
  pointer.click(close);
  EXPECT_EQ(closes, std::vector<int>{1});
}

TEST_F(TabsContainerTest, MaximizeButtonAndDoubleClick) {
  Pointer pointer{&window};
  // One toggle through the strip's maximize button.
  pointer.click(docktest::centreOf(tabs->strip()->maximizeButton()));
  EXPECT_EQ(toggles, 1);
  pointer.doubleClick(titleOf(1));
  EXPECT_EQ(toggles, 2);
  EXPECT_EQ(node->activeIndex, 1);  // the double click also activates its tab
  // At x 520 of the 600-pixel strip, past the three short tabs, a double click on the bare strip
  // also toggles.
  pointer.doubleClick(docktest::windowPoint(tabs->strip(), QPoint(520, 15)));  // free strip
  EXPECT_EQ(toggles, 3);
}

TEST_F(TabsContainerTest, EmptyShowsEmptyWithoutStrip) {
  // Without ids the container shows only the "Empty" label: no strip and no content widget.
  node->panelIds.clear();
  tabs->refresh(node, style, false);
  EXPECT_FALSE(tabs->strip()->isVisible());
  auto* empty = tabs->findChild<QLabel*>(QStringLiteral("dockEmptyLabel"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), "Empty");
  EXPECT_EQ(tabs->content(), nullptr);
  Pointer pointer{&window};
  // Where the strip would be; with the strip hidden, a double click toggles nothing.
  pointer.doubleClick({300, 10});
  EXPECT_EQ(toggles, 0);
}

TEST_F(TabsContainerTest, ManyTabsScrollWithTheWheel) {
  QStringList ids;
  // Fourteen long titles are more than the 600-pixel strip shows, so it can scroll; panels added
  // after set-up are found because the container holds the same registry.
  for (int i = 0; i < 14; ++i) {
    const QString id = QStringLiteral("panel%1").arg(i);
    panels.add(id, QStringLiteral("Long panel title %1").arg(i));
    ids << id;
  }
  node->panelIds = ids;
  node->activeIndex = 0;
  tabs->refresh(node, style, false);
  EXPECT_EQ(tabs->strip()->scrollOffset(), 0);
  // An angle delta of −480 is four downward wheel notches of 120; the event goes straight to the
  // strip at its local 100, 10, not through the window.
  QWheelEvent wheel(QPointF(100, 10), QPointF(docktest::windowPoint(tabs->strip(), {100, 10})), {}, {0, -480},
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tabs->strip(), &wheel);
  // Only the direction is checked: the offset grows from 0.
  EXPECT_GT(tabs->strip()->scrollOffset(), 0);
}

}  // namespace
}  // namespace oskro
