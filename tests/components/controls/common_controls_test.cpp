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
#include <QTreeView>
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

void hover(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QEnterEvent enter(at, w->mapToGlobal(at), w->mapToGlobal(at));
  QApplication::sendEvent(w, &enter);
}

void unhover(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

// ---- ControlledTreeView ----

std::shared_ptr<ControlledTreeItem> node(QString text, ControlledTreeItems children = {}, bool expanded = false) {
  auto item = std::make_shared<ControlledTreeItem>();
  item->text = std::move(text);
  item->children = std::move(children);
  item->expanded = expanded;
  return item;
}

TEST(ControlledTreeView, DoubleClickTogglesBranchesAndLeavesLeavesAlone) {
  auto leaf = node("Pin 3");
  auto branch = node("Inputs", {leaf, node("Pin 4")}, true);
  auto closed = node("Outputs", {node("Pin 9")});
  auto items = std::make_shared<ControlledTreeItems>(ControlledTreeItems{branch, closed});
  ControlledTreeView tree(items);
  tree.resize(300, 300);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  QTreeView* view = tree.view();
  auto doubleClick = [&](const std::shared_ptr<ControlledTreeItem>& item) {
    const QModelIndex index = tree.controller()->indexOf(item.get());
    ASSERT_TRUE(index.isValid());
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  };
  EXPECT_TRUE(view->isExpanded(tree.controller()->indexOf(branch.get())));
  doubleClick(leaf);
  EXPECT_FALSE(leaf->expanded);
  EXPECT_TRUE(branch->expanded);
  doubleClick(branch);
  EXPECT_FALSE(branch->expanded);
  EXPECT_FALSE(view->isExpanded(tree.controller()->indexOf(branch.get())));
  doubleClick(closed);
  EXPECT_TRUE(closed->expanded);
  EXPECT_TRUE(view->isExpanded(tree.controller()->indexOf(closed.get())));
}

TEST(ControlledTreeView, ControllerIsKeptForTheSameListObjectOnly) {
  auto a = node("A", {node("A1")});
  auto items = std::make_shared<ControlledTreeItems>(ControlledTreeItems{a});
  ControlledTreeView tree(items);
  TreeController* first = tree.controller();
  tree.toggleExpand(a.get());
  tree.setItems(items);
  EXPECT_EQ(tree.controller(), first);
  EXPECT_TRUE(a->expanded) << "expansion lives in the items";
  tree.setItems(std::make_shared<ControlledTreeItems>(*items));
  EXPECT_NE(tree.controller(), first);
  EXPECT_TRUE(tree.view()->isExpanded(tree.controller()->indexOf(a.get())));
}

TEST(ControlledTreeView, ClickRunsWhatTheItemCarries) {
  int pressed = 0;
  auto a = node("A");
  a->onPressed = [&] { ++pressed; };
  auto b = node("B");
  b->selected = true;
  ControlledTreeView tree(std::make_shared<ControlledTreeItems>(ControlledTreeItems{a, b}));
  tree.resize(300, 200);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  EXPECT_TRUE(tree.view()->selectionModel()->isSelected(tree.controller()->indexOf(b.get())));
  QTest::mouseClick(tree.view()->viewport(), Qt::LeftButton, {},
                    tree.view()->visualRect(tree.controller()->indexOf(a.get())).center());
  EXPECT_EQ(pressed, 1);
}

// ---- ActionTileButton ----

QCoro::Task<> waitFor(QTimer* gate, int* runs) {
  ++*runs;
  co_await qCoro(gate, &QTimer::timeout);
}

QCoro::Task<> failAfter(QTimer* gate) {
  co_await qCoro(gate, &QTimer::timeout);
  throw std::runtime_error("unit not answering");
}

TEST(ActionTileButton, WithoutActionShowsDisabledAndIgnoresPressAndHover) {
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
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_FALSE(tile.isBusy());
}

TEST(ActionTileButton, LooksFollowPointerAndAccent) {
  int runs = 0;
  QTimer gate;
  const AccentColor& teal = accentColors()[6];
  ActionTileButton tile(Icon::download, "Read", "From unit", [&] { return waitFor(&gate, &runs); }, teal, true);
  const ThemeColors c = ThemeColors::current();
  EXPECT_EQ(tile.targetBorder(), c.controlBorder);
  EXPECT_EQ(tile.iconColor(), argb(teal.defaultBrushFor(c.brightness)));
  EXPECT_EQ(tile.titleColor(), c.text);
  EXPECT_EQ(tile.subtitleColor(), c.secondaryText);
  hover(&tile);
  EXPECT_EQ(tile.targetBorder(), argb(teal.defaultBrushFor(c.brightness)));
  EXPECT_EQ(tile.targetBackground(), blend(c.card, argb(teal.normal), 0.08));
  unhover(&tile);
  EXPECT_EQ(tile.targetBackground(), c.card);
  ActionTileButton plain(Icon::download, "Read", "From unit", [&] { return waitFor(&gate, &runs); }, teal, false);
  EXPECT_EQ(plain.iconColor(), c.text);
}

TEST(ActionTileButton, TwoQuickPressesRunTheActionOnceWithTheRingShowing) {
  int runs = 0;
  QTimer gate;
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
  ASSERT_TRUE(busy.wait(2000));
  EXPECT_FALSE(tile.isBusy());
  EXPECT_FALSE(tile.progressRing()->isVisible());
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(runs, 2);
}

TEST(ActionTileButton, FailingActionIsLoggedAndTheTileReturnsToIdle) {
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
  qInstallMessageHandler(previous);
  ASSERT_TRUE(idle);
  EXPECT_FALSE(tile.isBusy());
  ASSERT_FALSE(logged.isEmpty());
  EXPECT_TRUE(logged.last().startsWith("ActionTileButton error: unit not answering\n")) << logged.last().toStdString();
}

TEST(ActionTileButton, TileGoneWhileItsActionRunsIsNotTouched) {
  int runs = 0;
  QTimer gate;
  gate.setSingleShot(true);
  auto tile = std::make_unique<ActionTileButton>(Icon::upload, "Write", "", [&] { return waitFor(&gate, &runs); },
                                                 accentColors()[5], false);
  QTest::mouseClick(tile.get(), Qt::LeftButton);
  tile.reset();
  QSignalSpy fired(&gate, &QTimer::timeout);
  gate.start(0);
  ASSERT_TRUE(fired.wait(2000));
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

// ---- HoverIconButton ----

TEST(HoverIconButton, FillAndIconFollowThePointer) {
  int pressed = 0;
  HoverIconButton button(Icon::add, 10, 25, std::nullopt, [&] { ++pressed; });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  unhover(&button);
  EXPECT_EQ(button.size(), QSize(25, 25));
  EXPECT_EQ(button.fillColor(), QColor::fromRgba(0xFF107C10));
  EXPECT_EQ(button.iconColor(), QColor::fromRgba(0xFFF3F2F1));
  hover(&button);
  EXPECT_NEAR(button.fillColor().alphaF(), 0.80, 0.005);
  EXPECT_EQ(button.iconColor(), QColor(Qt::white));
  button.setDown(true);
  EXPECT_NEAR(button.fillColor().alphaF(), 0.75, 0.005);
  button.setDown(false);
  unhover(&button);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  HoverIconButton tinted(Icon::remove, 10, 25, QColor(Qt::red), nullptr);
  EXPECT_EQ(tinted.iconColor(), QColor(Qt::red));
}

// ---- ConfirmationDialog ----

TEST(ConfirmationDialog, AnswersTrueOnlyForTheConfirmingButton) {
  struct Case {
    const char* how;
    bool answer;
  };
  for (const Case c : {Case{"confirm", true}, Case{"cancel", false}, Case{"escape", false}}) {
    ConfirmationDialog dialog("Clear Logs?", "This will remove all recorded data and reset the plots.", "Yes", "No");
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
  EXPECT_LE(dialog.maximumWidth(), 368);
  EXPECT_LE(dialog.maximumHeight(), 756);
}

// ---- CircularGradientProgress ----

TEST(CircularGradientProgress, ClampsIntoTheRingAndNeverClosesIt) {
  timing::ScaleGuard fast(0.02);
  for (auto [progress, text] : {std::pair{1.7, "100%"}, std::pair{-0.2, "0%"}, std::pair{0.42, "42%"}}) {
    CircularGradientProgress ring(progress);
    QSignalSpy done(ring.animation(), &QVariantAnimation::finished);
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(ring.shownText(), text);
  }
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(1.0), 2 * std::numbers::pi - 0.001);
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(0.0), 0.0);
  EXPECT_DOUBLE_EQ(CircularGradientPainter::sweepFor(0.25), std::numbers::pi / 2);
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
    animation->setCurrentTime(duration * step / 4);
    seen.push_back(ring.shownValue());
  }
  EXPECT_DOUBLE_EQ(seen.front(), 0.2);
  EXPECT_DOUBLE_EQ(seen.back(), 0.8);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen[2], 0.5) << "ease-out: past the middle at half time";
  EXPECT_LT(seen[2], 0.8);
  EXPECT_EQ(ring.shownText(), "80%");

  // Changed again mid-way, it moves on from the value shown at that moment.
  ring.setProgress(0.2);
  ring.animation()->pause();
  ring.animation()->setCurrentTime(0);
  EXPECT_DOUBLE_EQ(ring.shownValue(), 0.8);

  // A painter repaints only for another value.
  CircularGradientPainter painter{0.5, {Qt::green}, 8, Qt::gray};
  EXPECT_FALSE(painter.shouldRepaint(0.5));
  EXPECT_TRUE(painter.shouldRepaint(0.51));
}

}  // namespace
}  // namespace oskro
