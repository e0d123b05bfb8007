/*
 * Tests for shared controls, run with gtest on a live QApplication: a tree view that expands by
 * double click or by its arrow, action tiles that run a coroutine action, a hover icon button, a
 * confirmation dialog, and an animated circular progress ring. The helpers at the top send enter,
 * leave and double-click events directly, so widget state can be checked without a real pointer.
 * Where input matters, tests show the widget and wait until it is exposed first. Asynchronous
 * results are awaited with QSignalSpy::wait, which runs the event loop until the next emission.
 * The progress tests run under a timing::ScaleGuard, and one of them checks the animation duration
 * against timing::scaledMs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "components/controls/action_tile_button.h"
#include "components/controls/circular_gradient_progress.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/controls/controlled_tree_view.h"
#include "components/controls/hover_icon_button.h"
#include "components/controls/progress_ring.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {
namespace {

// Builds the enter event at the widget's centre, with the mapped global point used for both of the
// later positions. sendEvent delivers it synchronously, so the hover state is already updated when
// this returns.
void hover(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QEnterEvent enter(at, w->mapToGlobal(at), w->mapToGlobal(at));
  QApplication::sendEvent(w, &enter);
}

// Sent right after show so that each check starts from a not-hovered state, wherever the real
// pointer happens to be.
void unhover(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

// ---- ControlledTreeView ----

// A row item showing `text`, keyed by its own address.
std::shared_ptr<ControlledTreeItem> node(QString text, ControlledTreeItems children = {}) {
  // Using the item's own address as its key makes every live node's key distinct; a test can still
  // overwrite it to reuse another item's key.
  auto item = std::make_shared<ControlledTreeItem>();
  item->key = item.get();
  // The text is captured by value because the row can be built long after this call returns. The
  // object name is set so the label can be found by its text.
  item->makeRow = [text](QWidget* parent) -> QWidget* {
    auto* label = new QLabel(text, parent);
    label->setObjectName(text);
    return label;
  };
  item->children = std::move(children);
  return item;
}

// Double-clicks the row's content, as the user does; the tree rebuilds once the click is over.
void doubleClickRow(ControlledTreeView& tree, const ControlledTreeItem& item) {
  // rowFor gives null for rows that are not built, such as those under a collapsed branch. An
  // ASSERT in this void helper returns only from the helper, not from the calling test.
  QWidget* row = tree.rowFor(item.key);
  ASSERT_TRUE(row);
  auto* content = row->findChild<QLabel*>();
  ASSERT_TRUE(content);
  QTest::mouseDClick(content, Qt::LeftButton, {}, content->rect().center());
  // Runs the queued events so the rebuild has finished before the caller inspects rows or
  // expansion.
  QApplication::processEvents();
}

TEST(ControlledTreeView, DoubleClickTogglesBranchesAndLeavesLeavesAlone) {
  auto leaf = node("Pin 3");
  auto branch = node("Inputs", {leaf, node("Pin 4")});
  auto closed = node("Outputs", {node("Pin 9")});
  ControlledTreeView tree;
  // Only the branch is opened by hand; "Outputs" starts closed, so the double click below opens
  // it.
  tree.setItems({branch, closed});
  tree.setExpanded(branch->key, true);
  tree.resize(300, 300);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // The spy is created after setExpanded so that the initial expansion is not counted.
  QSignalSpy changed(&tree, &ControlledTreeView::expansionChanged);

  doubleClickRow(tree, *leaf);
  EXPECT_TRUE(tree.isExpanded(branch->key));
  EXPECT_FALSE(tree.isExpanded(leaf->key));
  EXPECT_EQ(changed.count(), 0) << "a leaf has nothing to open";

  doubleClickRow(tree, *branch);
  EXPECT_FALSE(tree.isExpanded(branch->key));
  EXPECT_FALSE(tree.rowFor(leaf->key)) << "the rows below a closed branch are gone";

  doubleClickRow(tree, *closed);
  EXPECT_TRUE(tree.isExpanded(closed->key));
  EXPECT_TRUE(tree.rowFor(closed->children.front()->key));
  // Two emissions in total: closing the branch and opening "Outputs"; the leaf's double click
  // emitted nothing.
  EXPECT_EQ(changed.count(), 2);

  // The arrow does the same as the double click.
  auto* arrow = tree.rowFor(closed->key)->findChild<QToolButton*>();
  ASSERT_TRUE(arrow);
  // Needs the same event processing as a double click before the state is checked.
  QTest::mouseClick(arrow, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(tree.isExpanded(closed->key));
}

// The widget is never shown here; toggleExpand and setItems are called directly, which checks that
// expansion is stored by key rather than by item object.
TEST(ControlledTreeView, OpenRowsStayOpenForNewItemsOfTheSameKeys) {
  ControlledTreeView tree;
  auto first = node("A", {node("A1")});
  tree.setItems({first});
  tree.toggleExpand(*first);
  EXPECT_TRUE(tree.isExpanded(first->key));
  // Items made afresh, the same key.
  auto again = node("A", {node("A1")});
  // The first item is still alive, so its address cannot have been reused by the new one; only the
  // explicit copy makes the keys match.
  again->key = first->key;
  tree.setItems({again});
  EXPECT_TRUE(tree.isExpanded(again->key));
  EXPECT_TRUE(tree.rowFor(again->children.front()->key));
  tree.toggleExpand(*again->children.front());
  EXPECT_FALSE(tree.isExpanded(again->children.front()->key)) << "a leaf stays as it is";
}

// ---- ActionTileButton ----

QCoro::Task<> waitFor(QTimer* gate, int* runs) {
  // The count goes up before the first suspension, so it counts action starts as soon as a press
  // has run the action. The task then waits until the gate times out.
  ++*runs;
  co_await qCoro(gate, &QTimer::timeout);
}

// Throws only after the gate fires, so the failure reaches the tile after it has become busy.
QCoro::Task<> failAfter(QTimer* gate) {
  co_await qCoro(gate, &QTimer::timeout);
  throw std::runtime_error("unit not answering");
}

TEST(ActionTileButton, WithoutActionShowsDisabledAndIgnoresPressAndHover) {
  // A null action makes the tile disabled. The final flag decides whether the icon takes the
  // accent colour; the "plain" tile below shows false giving the ordinary text colour.
  ActionTileButton tile(Icon::upload, "Write", "Send to unit", nullptr, accentColors()[5], true);
  tile.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
  unhover(&tile);
  const ThemeColors c = ThemeColors::current();
  EXPECT_EQ(tile.width(), 220);
  EXPECT_FALSE(tile.isTileEnabled());
  hover(&tile);
  EXPECT_FALSE(tile.isHovered());
  EXPECT_EQ(tile.targetBorder(), c.disabledBorder);
  EXPECT_EQ(tile.targetBackground(), c.card);
  EXPECT_EQ(tile.iconColor(), c.disabledText);
  EXPECT_EQ(tile.titleColor(), c.disabledText);
  EXPECT_EQ(tile.subtitleColor(), c.disabledText);
  // The click must not start anything, so the tile stays not busy.
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_FALSE(tile.isBusy());
}

TEST(ActionTileButton, LooksFollowPointerAndAccent) {
  int runs = 0;
  QTimer gate;
  const AccentColor& teal = accentColors()[6];
  // The tile is not shown; the synchronous hover events still change its target colours.
  ActionTileButton tile(Icon::download, "Read", "From unit", [&] { return waitFor(&gate, &runs); }, teal, true);
  const ThemeColors c = ThemeColors::current();
  EXPECT_EQ(tile.targetBorder(), c.controlBorder);
  EXPECT_EQ(tile.iconColor(), argb(teal.defaultBrushFor(c.brightness)));
  EXPECT_EQ(tile.titleColor(), c.text);
  EXPECT_EQ(tile.subtitleColor(), c.secondaryText);
  hover(&tile);
  EXPECT_EQ(tile.targetBorder(), argb(teal.defaultBrushFor(c.brightness)));
  // When hovered, the background is the card colour blended with the accent's normal colour at a
  // weight of 0.08.
  EXPECT_EQ(tile.targetBackground(), blend(c.card, argb(teal.normal), 0.08));
  unhover(&tile);
  EXPECT_EQ(tile.targetBackground(), c.card);
  ActionTileButton plain(Icon::download, "Read", "From unit", [&] { return waitFor(&gate, &runs); }, teal, false);
  EXPECT_EQ(plain.iconColor(), c.text);
}

TEST(ActionTileButton, TwoQuickPressesRunTheActionOnceWithTheRingShowing) {
  int runs = 0;
  QTimer gate;
  // The gate is never started until later, so the action stays suspended and the tile stays busy
  // through both clicks.
  gate.setSingleShot(true);
  ActionTileButton tile(Icon::upload, "Write", "Send to unit", [&] { return waitFor(&gate, &runs); },
                        accentColors()[5], false);
  tile.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
  QSignalSpy busy(&tile, &ActionTileButton::busyChanged);
  QTest::mouseClick(&tile, Qt::LeftButton);
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(tile.isBusy());
  EXPECT_FALSE(tile.isTileEnabled());
  EXPECT_TRUE(tile.progressRing()->isVisible());
  gate.start(0);
  // The spy already holds the emission for becoming busy; wait returns only on a new emission,
  // which here is the return to idle.
  ASSERT_TRUE(busy.wait(2000));
  EXPECT_FALSE(tile.isBusy());
  EXPECT_FALSE(tile.progressRing()->isVisible());
  // Once idle again, a press starts the action a second time.
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(runs, 2);
}

TEST(ActionTileButton, FailingActionIsLoggedAndTheTileReturnsToIdle) {
  // The handler must be a capture-free lambda to convert to a QtMessageHandler function pointer,
  // so it writes to a static list instead of a local.
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    logged << text;
  });
  QTimer gate;
  gate.setSingleShot(true);
  ActionTileButton tile(Icon::upload, "Write", "", [&] { return failAfter(&gate); }, accentColors()[5], false);
  QSignalSpy busy(&tile, &ActionTileButton::busyChanged);
  QTest::mouseClick(&tile, Qt::LeftButton);
  gate.start(0);
  const bool idle = busy.wait(2000);
  // The previous handler is restored before any ASSERT can return early from the test and leave
  // the capturing handler installed.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(idle);
  EXPECT_FALSE(tile.isBusy());
  ASSERT_FALSE(logged.isEmpty());
  // The logged text starts with a fixed prefix, then the exception message, then a newline.
  EXPECT_TRUE(logged.last().startsWith("ActionTileButton error: unit not answering\n")) << logged.last().toStdString();
}

TEST(ActionTileButton, TileGoneWhileItsActionRunsIsNotTouched) {
  int runs = 0;
  QTimer gate;
  gate.setSingleShot(true);
  // Held by a unique_ptr so the tile can be destroyed while its action is suspended.
  auto tile = std::make_unique<ActionTileButton>(Icon::upload, "Write", "", [&] { return waitFor(&gate, &runs); },
                                                 accentColors()[5], false);
  QTest::mouseClick(tile.get(), Qt::LeftButton);
  tile.reset();
  // The spy is on the gate, because the destroyed tile can no longer signal that its action
  // resumed.
  QSignalSpy fired(&gate, &QTimer::timeout);
  gate.start(0);
  ASSERT_TRUE(fired.wait(2000));
  // Lets any work queued by the resumed coroutine run, so a touch of the destroyed tile would
  // happen before the test ends.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

// ---- HoverIconButton ----

TEST(HoverIconButton, FillAndIconFollowThePointer) {
  int pressed = 0;
  // The third argument equals the button's side, as the 25 by 25 size check shows. Passing no
  // colour leaves the default icon colour.
  HoverIconButton button(Icon::add, 10, 25, std::nullopt, [&] { ++pressed; });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  unhover(&button);
  EXPECT_EQ(button.size(), QSize(25, 25));
  EXPECT_EQ(button.fillColor(), QColor::fromRgba(0xFF107C10));
  EXPECT_EQ(button.iconColor(), QColor::fromRgba(0xFFF3F2F1));
  hover(&button);
  // Hovering lowers the fill's alpha to about 0.80; pressing lowers it further to about 0.75.
  EXPECT_NEAR(button.fillColor().alphaF(), 0.80, 0.005);
  EXPECT_EQ(button.iconColor(), QColor(Qt::white));
  button.setDown(true);
  EXPECT_NEAR(button.fillColor().alphaF(), 0.75, 0.005);
  button.setDown(false);
  unhover(&button);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  // An explicit colour overrides the icon colour, and a null callback is accepted.
  HoverIconButton tinted(Icon::remove, 10, 25, QColor(Qt::red), nullptr);
  EXPECT_EQ(tinted.iconColor(), QColor(Qt::red));
}

// ---- ConfirmationDialog ----

TEST(ConfirmationDialog, AnswersTrueOnlyForTheConfirmingButton) {
  struct Case {
    const char* how;
    bool answer;
  };
  // Each case gets a fresh dialog so no answer carries over between runs.
  for (const Case c : {Case{"confirm", true}, Case{"cancel", false}, Case{"escape", false}}) {
    ConfirmationDialog dialog("Clear Logs?", "This will remove all recorded data and reset the plots.", "Yes", "No");
    // exec blocks in its own event loop, so the input is posted with a zero delay and runs only
    // once that loop has started. Using the dialog as the context ties the callback to it.
    QTimer::singleShot(0, &dialog, [&] {
      if (QString(c.how) == "confirm") QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
      if (QString(c.how) == "cancel") QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
      if (QString(c.how) == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    dialog.exec();
    EXPECT_EQ(dialog.answer(), c.answer) << c.how;
  }
  ConfirmationDialog dialog("Write Segment", "Erase and write?", "Erase and Write", "Cancel");
  EXPECT_EQ(dialog.title(), "Write Segment");
  EXPECT_EQ(dialog.confirmButton()->text(), "Erase and Write");
  EXPECT_EQ(dialog.confirmButton()->property("accent").toBool(), true);
  EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
  // Only upper bounds are checked for the dialog's maximum size.
  EXPECT_LE(dialog.maximumWidth(), 368);
  EXPECT_LE(dialog.maximumHeight(), 756);
}

// ---- CircularGradientProgress ----

TEST(CircularGradientProgress, ClampsIntoTheRingAndNeverClosesIt) {
  timing::ScaleGuard fast(0.02);
  // Out-of-range values are clamped: 1.7 shows "100%" and -0.2 shows "0%".
  for (auto [progress, text] : {std::pair{1.7, "100%"}, std::pair{-0.2, "0%"}, std::pair{0.42, "42%"}}) {
    CircularGradientProgress ring(progress);
    QSignalSpy done(ring.animation(), &QVariantAnimation::finished);
    // The text is read only after the opening animation has finished, once the shown value has
    // reached its target.
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(ring.shownText(), text);
  }
  // A full value sweeps just short of a whole turn, so the ring's ends never meet; 0.25 still maps
  // to exactly a quarter turn.
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(1.0), 2 * std::numbers::pi - 0.001);
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(0.0), 0.0);
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(0.25), std::numbers::pi / 2);
  // An explicit text replaces the percentage.
  CircularGradientProgress done(1.0, QString("Done"));
  EXPECT_EQ(done.shownText(), "Done");
}

TEST(CircularGradientProgress, ChangedProgressAnimatesFromTheShownValue) {
  timing::ScaleGuard fast(0.1);
  CircularGradientProgress ring(0.2);
  QSignalSpy done(ring.animation(), &QVariantAnimation::finished);
  ASSERT_TRUE(done.wait(2000));
  EXPECT_DOUBLE_EQ(ring.shownValue(), 0.2);
  ring.setProgress(0.8);
  // Stepped by hand through the run, so that a busy machine cannot skip frames.
  QVariantAnimation* animation = ring.animation();
  animation->pause();
  const int duration = animation->duration();
  EXPECT_EQ(duration, timing::scaledMs(timing::Millis(600)));
  std::vector<double> seen;
  for (int step = 0; step <= 4; ++step) {
    // Integer division picks five evenly spaced times; a duration of 60 gives 0, 15, 30, 45 and
    // 60.
    animation->setCurrentTime(duration * step / 4);
    seen.push_back(ring.shownValue());
  }
  EXPECT_DOUBLE_EQ(seen.front(), 0.2);
  EXPECT_DOUBLE_EQ(seen.back(), 0.8);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // At half the time the value is past the halfway point between 0.2 and 0.8, which is what an
  // ease-out curve gives.
  EXPECT_GT(seen[2], 0.5) << "ease-out: past the middle at half time";
  EXPECT_LT(seen[2], 0.8);
  EXPECT_EQ(ring.shownText(), "80%");

  // Changed again mid-way, it moves on from the value shown at that moment.
  ring.setProgress(0.2);
  ring.animation()->pause();
  // The last step left the shown value at 0.8, so time zero of the new run starts there rather
  // than at the earlier 0.2.
  ring.animation()->setCurrentTime(0);
  EXPECT_DOUBLE_EQ(ring.shownValue(), 0.8);

  // A painter repaints only for another value.
  CircularGradientPainter painter{0.5, {Qt::green}, 8, Qt::gray};
  // Repainting is compared against the painter's own value of 0.5, so only a different value
  // triggers it.
  EXPECT_FALSE(painter.shouldRepaint(0.5));
  EXPECT_TRUE(painter.shouldRepaint(0.51));
}

}  // namespace
}  // namespace oskro
