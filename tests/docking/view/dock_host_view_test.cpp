// The docking area end to end in a real top-level window: drags of tabs, strip buttons,
// flyouts and floating windows through real pointer events, maximize, closing, and the
// layout read back through its JSON. The area sits inside the window beside a pane and
// below a bar, so window positions and area positions differ.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "../model/dock_test_support.h"
#include "components/theme/app_style.h"
#include "core/base/timing.h"
#include "core/preferences/app_theme.h"
#include "dock_view_test_support.h"
#include "docking/model/dock_persistence.h"
#include "docking/view/auto_hide.h"
#include "docking/view/dock_host_view.h"
#include "docking/view/dock_overlays.h"
#include "docking/view/dock_widgets.h"
#include "docking/view/floating_panel.h"
#include "docking/view/split_view.h"
#include "docking/view/tabs_container.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using docktest::containerOf;
using docktest::hiddenText;
using docktest::Pointer;
using docktest::treeText;
using test::waitUntil;

constexpr QPoint kAreaOrigin(100, 40);

class DockHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    panels.add("explorer", "Explorer", DockSide::left);
    panels.add("search", "Search", DockSide::left);
    panels.add("editor", "Editor");
    panels.add("notes", "Notes");
    panels.add("output", "Output", DockSide::bottom);
    panels.add("props", "Properties", DockSide::right);
    panels.add("log", "Log", DockSide::bottom);
    panels.add("outline", "Outline", DockSide::left);
    layout = std::make_shared<DockLayout>(
        panels.registry,
        SplitNode::make(SplitAxis::horizontal, 0.25, ContainerNode::make({"explorer", "search"}, DockSide::left),
                        SplitNode::make(SplitAxis::vertical, 0.7,
                                        ContainerNode::make({"editor", "notes"}, DockSide::center),
                                        ContainerNode::make({"output"}, DockSide::bottom))));
    window.resize(1100, 760);
    pane = new QLabel(QStringLiteral("pane"), &window);
    pane->setGeometry(0, 0, 100, 760);
    host = new DockHostView(layout, &window);
    host->setGeometry(QRect(kAreaOrigin, QSize(1000, 720)));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return !host->isFading(); }));
  }
  void TearDown() override {
    appTheme().setMode(ThemeMode::dark);
  }

  DockTabButton* tabOf(const QString& title) const {
    for (auto* tab : host->findChildren<DockTabButton*>()) {
      if (tab->title() == title && tab->isVisibleTo(&window)) return tab;
    }
    return nullptr;
  }
  QPoint tabPoint(const QString& title) const {
    auto* tab = tabOf(title);
    return tab ? docktest::windowPoint(tab, QPoint(14, 15)) : QPoint();
  }
  QRect frameRect(const QString& id) const {
    auto* frame = host->frameFor(containerOf(*layout, id));
    return frame ? QRect(frame->mapTo(&window, QPoint(0, 0)), frame->size()) : QRect();
  }
  // A point in a zone of the container showing the id, in window coordinates.
  QPoint zonePoint(const QString& id, DropZone zone) const {
    const QRect r = frameRect(id);
    const QPoint c = r.center();
    switch (zone) {
      case DropZone::left: return {r.left() + r.width() / 5, c.y()};
      case DropZone::right: return {r.right() - r.width() / 5, c.y()};
      case DropZone::top: return {c.x(), r.top() + std::max(40, r.height() / 6)};
      case DropZone::bottom: return {c.x(), r.bottom() - r.height() / 10};
      case DropZone::tabbar: return {c.x(), r.top() + 16};
      default: return c;
    }
  }
  void dragTab(const QString& title, QPoint to) {
    Pointer pointer{&window};
    const QPoint from = tabPoint(title);
    ASSERT_FALSE(from.isNull()) << title.toStdString();
    pointer.drag(from, to);
  }

  docktest::CountingPanels panels;
  std::shared_ptr<DockLayout> layout;
  QWidget window;
  QLabel* pane = nullptr;
  DockHostView* host = nullptr;
};

TEST_F(DockHost, FirstBuildFadesInAndShowsTheTree) {
  EXPECT_EQ(host->treeOpacity(), 1.0);
  EXPECT_EQ(host->treeLayer()->geometry(), QRect(0, 0, 1000, 720));  // no strip: no inset
  EXPECT_EQ(panels.total(), 3);  // one shown panel per container
  EXPECT_EQ(frameRect("editor").topLeft(), QPoint(100 + 248 + 8, 40));
}

TEST_F(DockHost, TabDragsThroughEveryZoneAndEdge) {
  struct Step {
    DropZone zone;
    const char* expect;  // the editor's and the notes' place after the drop
  };
  // Each drop takes "Notes" out of wherever it is and drops it on the editor's container.
  const Step steps[] = {
      {DropZone::left, "H(0.5,C(center:notes@0),C(center:editor@0))"},
      {DropZone::right, "H(0.5,C(center:editor@0),C(center:notes@0))"},
      {DropZone::top, "V(0.5,C(center:notes@0),C(center:editor@0))"},
      {DropZone::bottom, "V(0.5,C(center:editor@0),C(center:notes@0))"},
      {DropZone::center, "C(center:editor,notes@1)"},
      {DropZone::tabbar, "C(center:editor,notes@1)"},
  };
  for (const auto& step : steps) {
    const int before = panels.total();
    Pointer pointer{&window};
    const QPoint from = tabPoint("Notes");
    const QPoint to = zonePoint("editor", step.zone);
    pointer.press(from);
    for (int i = 1; i <= 8; ++i) pointer.move(from + (to - from) * i / 8);
    EXPECT_EQ(host->dragState().zone, step.zone) << dropZoneName(step.zone);
    EXPECT_TRUE(host->guides()->isVisible());
    EXPECT_FALSE(host->preview()->preview().isEmpty());
    // The target blurs by 6, the drag's source (when it is another container) by 2.
    EXPECT_EQ(host->frameFor(containerOf(*layout, "editor"))->blurTarget(), 6);
    if (containerOf(*layout, "notes") != containerOf(*layout, "editor")) {
      EXPECT_EQ(host->frameFor(containerOf(*layout, "notes"))->blurTarget(), 2);
    }
    EXPECT_EQ(host->frameFor(containerOf(*layout, "output"))->blurTarget(), 0);
    EXPECT_EQ(panels.total(), before) << "a drag update builds no panel";
    pointer.release(to);
    EXPECT_FALSE(host->dragState().active);
    const auto editor = containerOf(*layout, "editor");
    const auto parent = layout->findParent(editor);
    const QString place = step.zone == DropZone::center || step.zone == DropZone::tabbar ? treeText(editor)
                                                                                          : treeText(parent);
    EXPECT_EQ(place, step.expect) << dropZoneName(step.zone);
    EXPECT_EQ(containerOf(*layout, "output")->panelIds, QStringList{"output"});
  }
  // The area's edges, the last one released outside the window.
  dragTab("Notes", kAreaOrigin + QPoint(10, 300));
  EXPECT_EQ(treeText(layout->root).left(20), "H(0.22,C(left:notes@");
  dragTab("Notes", kAreaOrigin + QPoint(990, 300));
  EXPECT_TRUE(treeText(layout->root).startsWith("H(0.78,"));
  EXPECT_TRUE(treeText(layout->root).endsWith(",C(right:notes@0))"));
  // Released below the window: near the bottom edge but in no zone of it; nothing moves.
  const QString beforeOutside = treeText(layout->root);
  dragTab("Notes", QPoint(500, 900));
  EXPECT_EQ(treeText(layout->root), beforeOutside);
  dragTab("Notes", kAreaOrigin + QPoint(500, 712));
  EXPECT_TRUE(treeText(layout->root).startsWith("V(0.75,"));
  EXPECT_TRUE(treeText(layout->root).endsWith(",C(bottom:notes@0))"));
  for (const char* id : {"explorer", "search", "editor", "notes", "output"}) {
    EXPECT_TRUE(containerOf(*layout, id)) << id << " is never lost";
  }
}

TEST_F(DockHost, DropOnItselfAndCancelledDropLoseNothing) {
  const QString before = treeText(layout->root);
  // Released where it was pressed after a real drag: the tab strip of its own container.
  Pointer pointer{&window};
  const QPoint from = tabPoint("Output");
  pointer.press(from);
  pointer.move(from + QPoint(30, 0));
  pointer.move(from + QPoint(2, 0));
  pointer.release(from + QPoint(2, 0));
  EXPECT_EQ(treeText(layout->root), before);
  // Own single-tab container's left quarter: back in the same place.
  dragTab("Output", zonePoint("output", DropZone::left));
  EXPECT_TRUE(containerOf(*layout, "output"));
  EXPECT_EQ(treeText(layout->findParent(containerOf(*layout, "output"))).count("output"), 1);
}

TEST_F(DockHost, AutoHideFlyoutResizePinAndBarrier) {
  Pointer pointer{&window};
  // Pin of the "Output" tab parks it on its home strip (bottom).
  auto* tab = tabOf("Output");
  pointer.click(docktest::windowPoint(tab, tab->pinRect().center()));
  EXPECT_EQ(hiddenText(*layout), "L[] R[] B[output] {output:280}");
  EXPECT_EQ(host->treeLayer()->geometry(), QRect(0, 0, 1000, 684));
  // Moved to the left strip by dragging its strip button onto the left band.
  auto* button = host->autoHideStrip()->buttonFor("output");
  ASSERT_TRUE(button);
  const QPoint b = docktest::centreOf(button);
  pointer.drag(b, kAreaOrigin + QPoint(10, 200));
  EXPECT_EQ(hiddenText(*layout), "L[output] R[] B[] {output:280}");
  EXPECT_EQ(host->treeLayer()->geometry(), QRect(36, 0, 964, 720));

  // A click opens the flyout; it is 280 wide, limits from the window (1100 x 760).
  const int builds = (*panels.builds)["output"];
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("output")));
  ASSERT_TRUE(host->flyout());
  EXPECT_EQ(host->flyoutPanelId(), "output");
  EXPECT_EQ((*panels.builds)["output"], builds + 1);
  ASSERT_TRUE(waitUntil([&] { return !host->flyout()->isAnimating(); }));
  EXPECT_EQ(host->flyout()->panel()->geometry(), QRect(36, 0, 280, 720));
  // Resize bar: 30 to the right, then far beyond the limit (0.8 x 1100 = 880).
  auto* bar = host->flyout()->resizeBar();
  const QPoint grip = docktest::centreOf(bar);
  pointer.press(grip);
  pointer.move(grip + QPoint(30, 0));
  EXPECT_EQ(layout->autoHideExtentFor("output", AutoSide::left), 310);
  pointer.move(grip + QPoint(900, 0));
  EXPECT_EQ(layout->autoHideExtentFor("output", AutoSide::left), 880);
  pointer.move(grip + QPoint(-20000, 0));
  EXPECT_EQ(layout->autoHideExtentFor("output", AutoSide::left), 220);
  // Movement is counted from the last event: back by 60 from the limit.
  pointer.move(grip + QPoint(-20000 + 60, 0));
  pointer.release(grip + QPoint(-20000 + 60, 0));
  EXPECT_EQ(layout->autoHideExtentFor("output", AutoSide::left), 280);
  EXPECT_EQ((*panels.builds)["output"], builds + 1) << "a resize builds no panel";

  // Barrier tap: closes after the reverse animation; a second tap then does nothing more.
  QPointer<AutoHideFlyout> flyout = host->flyout();
  pointer.click(kAreaOrigin + QPoint(800, 300));
  EXPECT_TRUE(flyout->isClosing());
  EXPECT_TRUE(host->flyoutPanelId());
  pointer.click(kAreaOrigin + QPoint(800, 300));
  ASSERT_TRUE(waitUntil([&] { return !host->flyoutPanelId(); }));
  EXPECT_EQ(hiddenText(*layout), "L[output] R[] B[] {output:280}");

  // Open again and pin: back to its home side (bottom), whatever strip it was on.
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("output")));
  ASSERT_TRUE(host->flyout());
  pointer.click(docktest::centreOf(host->flyout()->header()->pinButton()));
  EXPECT_FALSE(host->flyoutPanelId());
  EXPECT_EQ(hiddenText(*layout), "L[] R[] B[] {output:280}");
  EXPECT_EQ(containerOf(*layout, "output")->side, DockSide::bottom);
}

TEST_F(DockHost, StripButtonFloatsAndTheFloatingWindowDocksIntoACentre) {
  layout->autoHide("notes", AutoSide::right);
  host->rebuild();
  Pointer pointer{&window};
  // Dropped in the middle of the area: it floats under the pointer.
  const QPoint drop = kAreaOrigin + QPoint(500, 300);
  pointer.drag(docktest::centreOf(host->autoHideStrip()->buttonFor("notes")), drop);
  ASSERT_EQ(host->floatingPanelIds(), QStringList{"notes"});
  EXPECT_FALSE(layout->isAutoHidden("notes"));
  auto* floating = host->floatingPanel(0);
  ASSERT_TRUE(floating);
  EXPECT_EQ(floating->parentWidget(), &window);  // in the window's layer
  EXPECT_EQ(floating->geometry(), QRect(drop - QPoint(210, 36), QSize(420, 300)));

  // Dragged by its title bar onto the explorer's centre: docks there and disappears.
  const int builds = panels.total();
  const QPoint title = docktest::windowPoint(floating->titleBar(), QPoint(40, 14));
  const QPoint target = zonePoint("explorer", DropZone::center);
  pointer.press(title);
  for (int i = 1; i <= 6; ++i) pointer.move(title + (target - title) * i / 6);
  EXPECT_EQ(host->floatingWindows()[0].position, QPointF(target - QPoint(40, 14) - QPoint(1, 1)));
  EXPECT_EQ(host->dragState().zone, DropZone::center);
  EXPECT_EQ(panels.total(), builds);
  pointer.release(target);
  EXPECT_TRUE(host->floatingPanelIds().isEmpty());
  EXPECT_EQ(treeText(containerOf(*layout, "notes")), "C(left:explorer,search,notes@2)");
}

TEST_F(DockHost, FloatingWindowClampResizeAndRelease) {
  host->floatPanel("notes", QPointF(5000, -300));
  ASSERT_EQ(host->floatingWindows().size(), 1u);
  EXPECT_EQ(host->floatingWindows()[0].position, QPointF(1100 - 72, 8));  // pushed past every edge
  host->floatPanel("output", QPointF(-5000, 5000));
  EXPECT_EQ(host->floatingWindows()[1].position, QPointF(72 - 420, 760 - 40));
  EXPECT_FALSE(containerOf(*layout, "output"));

  // The grip of a window inside the window: the size stops at 240 x 160 and 1200 x 900.
  host->floatPanel("editor", QPointF(400, 300));
  auto* third = host->floatingPanel(2);
  ASSERT_EQ(third->geometry(), QRect(190, 264, 420, 300));
  Pointer pointer{&window};
  const QPoint grip = docktest::centreOf(third->grip());
  pointer.press(grip);
  pointer.move(grip + QPoint(-400, -400));
  EXPECT_EQ(host->floatingWindows()[2].size, QSizeF(240, 160));
  pointer.release(grip + QPoint(-400, -400));
  const QPoint grip2 = docktest::centreOf(third->grip());
  pointer.press(grip2);
  pointer.move(grip2 + QPoint(3000, 3000));
  pointer.release(grip2 + QPoint(3000, 3000));
  EXPECT_EQ(host->floatingWindows()[2].size, QSizeF(1200, 900));
  EXPECT_EQ(third->size(), QSize(1200, 900));

  // Dragged over empty space and released: it stays where it was left.
  const QPoint title = docktest::windowPoint(third->titleBar(), QPoint(30, 14));
  pointer.drag(title, QPoint(50, 380));  // over the pane, away from the area's edges
  EXPECT_EQ(host->floatingPanelIds(), (QStringList{"notes", "output", "editor"}));
  // Close: the panel is shown nowhere but stays registered.
  host->floatingPanel(0)->move(200, 100);  // bring its close button into the window
  pointer.click(docktest::centreOf(host->floatingPanel(0)->titleBar()->closeButton()));
  EXPECT_EQ(host->floatingPanelIds(), (QStringList{"output", "editor"}));
  EXPECT_TRUE(panels.registry->has("notes"));
  // The owner takes a page away while it floats.
  host->forgetPanel("output");
  EXPECT_EQ(host->floatingPanelIds(), QStringList{"editor"});
}

TEST_F(DockHost, MaximizeThenCloseTheLastTab) {
  Pointer pointer{&window};
  auto output = containerOf(*layout, "output");
  auto* frame = host->frameFor(output);
  pointer.click(docktest::centreOf(frame->tabs()->strip()->maximizeButton()));
  EXPECT_EQ(host->maximizedNode(), output);
  EXPECT_TRUE(host->isFading());
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 1000, 720));
  EXPECT_FALSE(host->frameFor(containerOf(*layout, "editor")));  // only the maximized one is built
  ASSERT_TRUE(waitUntil([&] { return !host->isFading(); }));
  // Double click on the strip restores, and maximizes again.
  pointer.doubleClick(docktest::windowPoint(frame->tabs()->strip(), QPoint(600, 15)));
  EXPECT_FALSE(host->maximizedNode());
  pointer.doubleClick(docktest::windowPoint(frame->tabs()->strip(), QPoint(600, 15)));
  EXPECT_EQ(host->maximizedNode(), output);
  // Closing its last tab removes the panel and ends maximize.
  layout->setAutoHideExtent("output", 300);
  auto* tab = tabOf("Output");
  pointer.click(docktest::windowPoint(tab, tab->closeRect().center()));
  EXPECT_FALSE(host->maximizedNode());
  EXPECT_FALSE(containerOf(*layout, "output"));
  EXPECT_FALSE(layout->autoHideExtent.contains("output"));
  EXPECT_EQ(treeText(layout->root), "H(0.25,C(left:explorer,search@0),C(center:editor,notes@0))");
  EXPECT_TRUE(host->isFading());
}

TEST_F(DockHost, ClosingAFlyoutPanelAndUnknownIdsAndZeroSize) {
  layout->autoHide("notes", AutoSide::bottom);
  host->rebuild();
  Pointer pointer{&window};
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("notes")));
  ASSERT_EQ(host->flyoutPanelId(), "notes");
  EXPECT_EQ(host->flyout()->geometry(), QRect(0, 0, 1000, 684));  // ends 36 above the bottom
  pointer.click(docktest::centreOf(host->flyout()->header()->closeButton()));
  EXPECT_FALSE(host->flyoutPanelId());
  EXPECT_FALSE(layout->isAutoHidden("notes"));

  // A layout naming an unregistered panel shows the registry's failure in place.
  auto other = std::make_shared<DockLayout>(panels.registry, ContainerNode::make({"ghost"}, DockSide::center));
  host->setDockLayout(other);
  auto* error = host->findChild<QLabel*>(QStringLiteral("dockPanelError"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "Unknown panel id: ghost");
  // A host of zero size builds and drags without a docking rectangle.
  host->resize(0, 0);
  host->rebuild();
  EXPECT_FALSE(host->dragState().active);
}

TEST_F(DockHost, ExportedLayoutShowsTheSameInANewHost) {
  Pointer pointer{&window};
  dragTab("Notes", zonePoint("output", DropZone::right));
  layout->autoHide("search");
  host->rebuild();
  auto* split = host->splitViewFor(asSplit(layout->root));
  ASSERT_TRUE(split);
  const QPoint handle = docktest::centreOf(split->handle());
  pointer.drag(handle, handle + QPoint(60, 0), 3);
  const double ratio = asSplit(layout->root)->ratio;
  EXPECT_NEAR(ratio, 0.25 + 60.0 / (964 - 8), 1e-9);

  const QString json = layout->exportPerspectiveJson();
  auto restored = std::make_shared<DockLayout>(
      DockPersistence::importFromJsonString(json, panels.registry, [](const QString&) { return std::nullopt; }));
  QWidget otherWindow;
  otherWindow.resize(1000, 720);
  auto* second = new DockHostView(restored, &otherWindow);
  second->setGeometry(otherWindow.rect());
  otherWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherWindow));
  EXPECT_EQ(treeText(restored->root), treeText(layout->root));
  EXPECT_EQ(hiddenText(*restored), hiddenText(*layout));
  EXPECT_EQ(restored->exportPerspectiveJson(), json);
  // The same arrangement on screen.
  for (const char* id : {"explorer", "editor", "notes", "output"}) {
    auto* mine = host->frameFor(containerOf(*layout, id));
    auto* theirs = second->frameFor(containerOf(*restored, id));
    ASSERT_TRUE(mine && theirs) << id;
    EXPECT_EQ(theirs->geometry(), mine->geometry()) << id;
  }
}

TEST_F(DockHost, BarrierCoversTheSideStripsButNotTheBottomOne) {
  layout->autoHide("notes", AutoSide::left);
  layout->autoHide("props", AutoSide::right);
  layout->autoHide("log", AutoSide::bottom);
  layout->autoHide("outline", AutoSide::bottom);
  host->rebuild();
  Pointer pointer{&window};
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("notes")));
  ASSERT_EQ(host->flyoutPanelId(), "notes");
  // The open flyout's button turns to its highlighted look.
  EXPECT_TRUE(waitUntil([&] { return host->autoHideStrip()->buttonFor("notes")->highlightLevel() == 1.0; }));
  EXPECT_EQ(host->autoHideStrip()->buttonFor("props")->highlightLevel(), 0.0);
  // A bottom strip button opens its flyout in place of the open one.
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("log")));
  ASSERT_EQ(host->flyoutPanelId(), "log");
  EXPECT_EQ(host->flyoutSide(), AutoSide::bottom);
  EXPECT_TRUE(host->flyout()->isAnimating());  // the new flyout slides in
  ASSERT_TRUE(waitUntil([&] { return !host->flyout()->isAnimating(); }));
  // A right strip button lands on the barrier: the flyout closes, nothing opens.
  QPointer<AutoHideFlyout> open = host->flyout();
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("props")));
  EXPECT_TRUE(open->isClosing());
  EXPECT_EQ(host->flyoutPanelId(), "log");
  ASSERT_TRUE(waitUntil([&] { return !host->flyoutPanelId(); }));
}

TEST_F(DockHost, PinningACentrePanelDocksItIntoTheCentreContainer) {
  layout->autoHide("notes");  // home side centre: parked on the left strip
  host->rebuild();
  EXPECT_EQ(hiddenText(*layout), "L[notes] R[] B[] {notes:360}");
  Pointer pointer{&window};
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("notes")));
  ASSERT_TRUE(host->flyout());
  pointer.click(docktest::centreOf(host->flyout()->header()->pinButton()));
  EXPECT_EQ(containerOf(*layout, "notes"), containerOf(*layout, "editor"));
  EXPECT_EQ(treeText(containerOf(*layout, "editor")), "C(center:editor,notes@1)");
  EXPECT_EQ(host->treeLayer()->geometry(), QRect(0, 0, 1000, 720));
}

TEST_F(DockHost, DraggingTheFlyoutHeaderDocksAtAnEdgeOrLeavesThePanelParked) {
  layout->autoHide("notes", AutoSide::left);
  host->rebuild();
  Pointer pointer{&window};
  auto open = [&] {
    pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("notes")));
    ASSERT_TRUE(host->flyout());
    ASSERT_TRUE(waitUntil([&] { return !host->flyout()->isAnimating(); }));
  };
  open();
  // Dropped over a container: the drag closed the flyout, nothing else changes.
  QPoint title = docktest::windowPoint(host->flyout()->header(), QPoint(30, 14));
  pointer.press(title);
  pointer.move(title + QPoint(7, 0));
  EXPECT_FALSE(host->flyoutPanelId());
  EXPECT_TRUE(host->dragState().active);
  pointer.move(zonePoint("editor", DropZone::center));
  EXPECT_EQ(host->dragState().zone, DropZone::none);
  pointer.release(zonePoint("editor", DropZone::center));
  EXPECT_FALSE(host->dragState().active);
  EXPECT_EQ(hiddenText(*layout), "L[notes] R[] B[] {notes:360}");
  // Dropped near the right edge: docked at the right of the whole area.
  open();
  title = docktest::windowPoint(host->flyout()->header(), QPoint(30, 14));
  pointer.press(title);
  pointer.move(title + QPoint(20, 0));
  pointer.move(kAreaOrigin + QPoint(990, 300));
  EXPECT_EQ(host->dragState().zone, DropZone::right);
  pointer.release(kAreaOrigin + QPoint(990, 300));
  EXPECT_FALSE(layout->isAutoHidden("notes"));
  EXPECT_TRUE(treeText(layout->root).startsWith("H(0.78,"));
  EXPECT_TRUE(treeText(layout->root).endsWith(",C(right:notes@0))"));
  // The host let the pointer go: a click reaches the tabs again.
  pointer.click(tabPoint("Search"));
  EXPECT_EQ(containerOf(*layout, "search")->activeIndex, 1);
}

TEST_F(DockHost, AFullStripScrollsSoEveryParkedPanelStaysReachable) {
  for (int i = 0; i < 30; ++i) {
    const QString id = QStringLiteral("parked%1").arg(i);
    panels.add(id, QStringLiteral("Parked panel %1").arg(i), DockSide::left);
    layout->autoHide(id, AutoSide::left);
  }
  host->rebuild();
  auto* strip = host->autoHideStrip();
  auto* last = strip->buttonFor("parked29");
  ASSERT_TRUE(last);
  EXPECT_GT(last->y(), strip->lane(AutoSide::left)->height());  // beyond the column at first
  Pointer pointer{&window};
  for (int i = 0; i < 200 && last->geometry().bottom() > strip->lane(AutoSide::left)->height(); ++i) {
    QWheelEvent wheel(QPointF(18, 300), QPointF(docktest::windowPoint(strip->lane(AutoSide::left), {18, 300})),
                      {}, {0, -240}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->lane(AutoSide::left), &wheel);
  }
  EXPECT_LE(last->geometry().bottom(), strip->lane(AutoSide::left)->height());
  pointer.click(docktest::centreOf(last));
  EXPECT_EQ(host->flyoutPanelId(), "parked29");
}

// Screenshots of both looks: a drag with guides and preview; strips on three sides with an
// open flyout and a floating window; a maximized container.
class DockHostLooks : public DockHost, public ::testing::WithParamInterface<ThemeMode> {};

TEST_P(DockHostLooks, Screenshots) {
  appTheme().setMode(GetParam());
  QCoreApplication::processEvents();
  const QString look = GetParam() == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
  // The area follows the change of the look.
  ASSERT_TRUE(waitUntil([&] { return host->style() == DockStyle::fromTheme(); }));
  EXPECT_EQ(host->style().dark, GetParam() == ThemeMode::dark);
  Pointer pointer{&window};
  // A drag of "Notes" over the explorer's right zone, held while the picture is taken.
  const QPoint from = tabPoint("Notes");
  const QPoint to = zonePoint("explorer", DropZone::right);
  pointer.press(from);
  for (int i = 1; i <= 6; ++i) pointer.move(from + (to - from) * i / 6);
  ASSERT_TRUE(waitUntil([&] { return host->frameFor(containerOf(*layout, "explorer"))->blurRadius() == 6; }));
  ASSERT_TRUE(waitUntil([&] { return host->frameFor(containerOf(*layout, "editor"))->blurRadius() == 2; }));
  EXPECT_FALSE(test::saveScreenshot(&window, "dock_host_drag_" + look).isEmpty());
  pointer.release(to);

  layout->autoHide("outline", AutoSide::left);
  layout->autoHide("props", AutoSide::right);
  layout->autoHide("log", AutoSide::bottom);
  host->rebuild();
  host->floatPanel("search", QPointF(760, 520));
  pointer.click(docktest::centreOf(host->autoHideStrip()->buttonFor("props")));
  ASSERT_TRUE(host->flyout());
  ASSERT_TRUE(waitUntil([&] { return !host->flyout()->isAnimating(); }));
  EXPECT_FALSE(test::saveScreenshot(&window, "dock_host_flyout_" + look).isEmpty());
  host->flyout()->requestClose();
  ASSERT_TRUE(waitUntil([&] { return !host->flyoutPanelId(); }));

  auto* frame = host->frameFor(containerOf(*layout, "editor"));
  pointer.click(docktest::centreOf(frame->tabs()->strip()->maximizeButton()));
  ASSERT_TRUE(waitUntil([&] { return !host->isFading(); }));
  EXPECT_FALSE(test::saveScreenshot(&window, "dock_host_maximized_" + look).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Looks, DockHostLooks, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
