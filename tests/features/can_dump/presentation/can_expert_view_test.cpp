// The expert signal view and its signal table over real frames and the real capture holder:
// start-up from the page's shared list, plots, the live buffer, signal edits with their
// debounce, clipboard rows and signal documents.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/perspective_dialogs.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/can_signal_formats.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_expert_mode_view.h"
#include "features/can_dump/presentation/can_signal_table.h"
#include "features/datalogger/presentation/data_logger_chart.h"
#include "support/app_test_support.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// Frames of 0x1A3 on bus 1 (first byte counting up) and 0x7FF on bus 0, 10 ms apart.
std::vector<CanFrame> framesOf(int count) {
  std::vector<CanFrame> out;
  for (int i = 0; i < count; ++i) {
    const char bytes[] = {char(i & 0xFF), 0x22, 0x33, 0x44};
    // Even indices give four-byte 0x1A3 frames on bus 1 and odd ones give 0x7FF frames on bus 0
    // that carry only the first two bytes of the array, so framesOf(2) yields one frame of each
    // kind and framesOf(20) yields ten of each.
    out.push_back(i % 2 == 0 ? CanFrame::make(1, 0x1A3, false, i * 0.01, QByteArrayView(bytes, 4))
                             : CanFrame::make(0, 0x7FF, false, i * 0.01, QByteArrayView(bytes, 2)));
  }
  return out;
}

// Only id, bus and frame are set; every other field keeps the default that CanSignalDefinition
// gives it.
CanSignalPtr signalOf(const QString& id, std::int64_t bus, std::int64_t frame) {
  auto s = std::make_shared<CanSignalDefinition>();
  s->id = id;
  s->bus = bus;
  s->frame = frame;
  return s;
}

// TearDown closes any dialog still visible, so a dialog left open by one test cannot be found by
// test::openContentDialog in the next.
class ExpertView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void TearDown() override { test::closeVisibleDialogs(); }

  // Each view writes its list into the fixture's shared notifier and counts each close into
  // `closed`; a null live bloc means the view only has the given frames, and the fixed 1200x700
  // size gives the table real cell widths, which the eliding checks depend on.
  std::unique_ptr<CanExpertModeView> make(std::vector<CanFrame> frames, CandumpBloc* live = nullptr) {
    CanExpertViewArgs args;
    args.frames = std::move(frames);
    args.live = live;
    args.sharedSignals = &shared;
    args.onClose = [this] { ++closed; };
    auto view = std::make_unique<CanExpertModeView>(args);
    view->resize(1200, 700);
    view->show();
    return view;
  }
  // Lets the recomputation after an edit run.
  void settle() { QTest::qWait(20); }

  // Declared in the base fixture, so it is destroyed after any view held by a derived fixture and
  // can outlive the views a test makes.
  CanSignalListNotifier shared;
  int closed = 0;
};

// With no frames and an empty shared list, the view starts with a single sig-0 on bus 0, frame 0,
// and one plot, so removing a plot is not allowed.
TEST_F(ExpertView, AFreshViewHasOneDefaultSignalAndSaysNothingIsDecoded) {
  auto view = make({});
  ASSERT_EQ(view->signalList().size(), 1u);
  const auto& s = *view->signalList()[0];
  EXPECT_EQ(s.id, "sig-0");
  EXPECT_EQ(s.bus, 0);
  EXPECT_EQ(s.frame, 0);
  EXPECT_EQ(shared.value(), view->signalList());  // written back to the page
  settle();
  EXPECT_EQ(view->paneText(0), "No decoded samples yet.");
  EXPECT_FALSE(view->toolButton("removePlot")->isEnabled());
  EXPECT_EQ(view->findChild<QLabel*>("plotCount")->text(), "Plots: 1");
  // The back button runs the onClose callback given in make, once per click.
  view->findChild<QToolButton*>("back")->click();
  EXPECT_EQ(closed, 1);
}

// Of the two signals, only sig-0 matches captured frames; the ghost on bus 4, frame 0x555 yields
// the "No matching frames" summary instead of samples.
TEST_F(ExpertView, PlotsTakeTheirSignalsAndEmptyPlotsSaySo) {
  auto view = make(framesOf(40));
  // sig-0 decodes 0x1A3 on bus 1 (the first frame's); a second signal on a frame never seen.
  auto ghost = signalOf("sig-1", 4, 0x555);
  ghost->plotIndex = 1;
  // The ghost asks for plot index 1 while only one plot exists, so until addPlot it is drawn in
  // plot 0.
  view->onSignalsChanged({view->signalList()[0], ghost});
  settle();
  ASSERT_TRUE(view->chart(0));
  EXPECT_EQ(view->chart(0)->objectName(), "expert-plot-0");
  EXPECT_FALSE(view->seriesByPlot()[0].isEmpty());
  EXPECT_EQ(view->analysis().value("sig-1"), "No matching frames");

  // Once the second plot exists, the ghost moves there and, having no samples, leaves that pane
  // with its empty text.
  view->addPlot();
  settle();
  EXPECT_EQ(view->paneText(1), "Plot 2: no decoded samples yet.");
  EXPECT_TRUE(view->toolButton("removePlot")->isEnabled());
  // A signal past the last plot is drawn in the last one and keeps its place.
  view->signalList()[0]->plotIndex = 1;
  view->onSignalsChanged(view->signalList());
  settle();
  EXPECT_EQ(view->paneText(0), "Plot 1: no decoded samples yet.");
  EXPECT_TRUE(view->chart(1));
  // Removing the second plot redraws sig-0 in the remaining plot, but its stored plotIndex stays
  // 1, so adding a plot again puts it back in plot 2.
  view->removePlot();
  settle();
  EXPECT_TRUE(view->chart(0));
  EXPECT_EQ(view->signalList()[0]->plotIndex, 1);
  view->addPlot();
  settle();
  EXPECT_TRUE(view->chart(1));

  // A hidden signal keeps its summary but draws nothing.
  view->signalList()[0]->show = false;
  view->onSignalsChanged(view->signalList());
  settle();
  EXPECT_FALSE(view->analysis().value("sig-0").isEmpty());
  EXPECT_NE(view->analysis().value("sig-0"), "No matching frames");
  EXPECT_EQ(view->paneText(1), "Plot 2: no decoded samples yet.");
}

// The inner view is destroyed at the brace, but its four signals stay in the shared notifier and
// the next view starts from those same objects, numbering new ids after the highest one.
TEST_F(ExpertView, TheSharedListOutlivesTheViewAndNumbersGoOn) {
  {
    auto first = make(framesOf(4));
    first->addSignal();
    first->addSignal();
    first->addSignal();
    EXPECT_EQ(first->signalList().back()->id, "sig-3");
  }
  ASSERT_EQ(shared.value().size(), 4u);
  const CanSignalPtr kept = shared.value()[2];
  auto second = make({});
  ASSERT_EQ(second->signalList().size(), 4u);
  EXPECT_EQ(second->signalList()[2], kept);  // the same objects
  second->addSignal();
  EXPECT_EQ(second->signalList().back()->id, "sig-4");

  // nextIdAfter returns one past the highest number found after "sig-": {sig-0, sig-9, sig-3}
  // gives 10, an empty list gives 0, "sig-paste-12345" is not counted so sig-2 alone gives 3, and
  // ids without a number give 0.
  const struct {
    std::vector<QString> ids;
    int want;
  } cases[] = {{{}, 0}, {{"sig-0", "sig-9", "sig-3"}, 10}, {{"sig-paste-12345", "sig-2"}, 3}, {{"x", "sig-"}, 0}};
  for (const auto& c : cases) {
    CanSignalList list;
    for (const auto& id : c.ids) list.push_back(signalOf(id, 0, 0));
    // The case's id count is streamed so a failure shows which case it came from.
    EXPECT_EQ(CanExpertModeView::nextIdAfter(list), c.want) << c.ids.size();
  }
}

TEST_F(ExpertView, LoadedDocumentsReplaceTheListAndBrokenOnesChangeNothing) {
  auto view = make({});
  // Four more signals after sig-0 make sig-1 to sig-4, leaving the counter at 5.
  for (int i = 0; i < 4; ++i) view->addSignal();  // counter at 5
  ASSERT_EQ(view->idCounter(), 5);
  CanSignalList three{signalOf("a", 1, 0x100), signalOf("b", 1, 0x101), signalOf("c", 2, 0x102)};
  // Loaded signals keep their bus and frame but get fresh ids from the counter, here sig-5 to
  // sig-7, and the counter ends at 8.
  view->applySignalsJson(encodeSignalsToJson(three));
  ASSERT_EQ(view->signalList().size(), 3u);
  EXPECT_EQ(view->signalList()[0]->id, "sig-5");
  EXPECT_EQ(view->signalList()[2]->id, "sig-7");
  EXPECT_EQ(view->signalList()[2]->frame, 0x102);
  EXPECT_EQ(view->idCounter(), 8);
  EXPECT_EQ(shared.value(), view->signalList());

  const CanSignalList before = view->signalList();
  // Both input that does not parse and a field of the wrong type throw, and the list keeps the
  // very same signal objects as before.
  for (const QString& bad : {QString("{not json"), QString(R"({"signals":[{"bus":"one"}]})")}) {
    EXPECT_ANY_THROW(view->applySignalsJson(bad)) << bad.toStdString();
    EXPECT_EQ(view->signalList(), before);
  }
  // An empty signals array neither throws nor clears the list.
  view->applySignalsJson(R"({"version":1,"signals":[]})");
  EXPECT_EQ(view->signalList(), before);
}

TEST_F(ExpertView, ASignalThatJsonCannotHoldIsNotSaved) {
  auto view = make({});
  // JSON numbers cannot hold infinity, so encoding this signal fails.
  view->signalList()[0]->multiplier = std::numeric_limits<double>::infinity();
  view->saveSignalsPerspective();
  ContentDialog* failed = nullptr;
  // waitUntil polls until the "Save failed" dialog is open; no save dialog may be open at that
  // point.
  ASSERT_TRUE(waitUntil([&] { return (failed = test::openContentDialog("Save failed")) != nullptr; }));
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<PerspectiveSaveDialog*>(w));
  // The dialog is closed here so TearDown finds nothing left over.
  failed->button("OK")->click();
}

TEST_F(ExpertView, LiveFramesAreBufferedBoundedAndDecodedOnTheTick) {
  CandumpBloc bloc;
  auto view = make({}, &bloc);
  EXPECT_TRUE(view->findChild<QLabel*>("liveMarker"));
  const auto frames = framesOf(2);
  // Exactly kBufferLimit captured frames fill the buffer without decoding anything, since decoding
  // waits for the view's tick.
  for (std::size_t i = 0; i < CanExpertModeView::kBufferLimit; ++i) emit bloc.frameCaptured(frames[i % 2]);
  EXPECT_EQ(view->buffer().size(), CanExpertModeView::kBufferLimit);
  EXPECT_TRUE(view->buses().empty());  // nothing decoded per frame
  // One frame past the limit trims the buffer down to kBufferKeep entries.
  emit bloc.frameCaptured(frames[0]);
  EXPECT_EQ(view->buffer().size(), CanExpertModeView::kBufferKeep);
  // The tick decodes the buffer within three seconds, listing both buses, with only 0x1A3 seen on
  // bus 1.
  ASSERT_TRUE(waitUntil([&] { return view->buses() == std::vector<std::int64_t>{0, 1}; }, 3000));
  EXPECT_EQ(view->framesByBus().at(1), std::vector<std::int64_t>{0x1A3});
  EXPECT_NE(view->analysis().value("sig-0"), "");
}

// --- the table -------------------------------------------------------------------------------

class SignalTable : public ExpertView {
 protected:
  // Twenty frames give ten per signal: sig-0 matches the 0x1A3 frames on bus 1 and sig-1 matches
  // the 0x7FF frames on bus 0.
  void SetUp() override {
    view = make(framesOf(20));
    view->onSignalsChanged({signalOf("sig-0", 1, 0x1A3), signalOf("sig-1", 0, 0x7FF)});
    settle();
    table = view->table();
  }
  // selectAll makes the keystrokes replace the box's text; a failed ASSERT here leaves only this
  // helper, not the calling test.
  void type(const QString& id, const QString& key, const QString& text) {
    QLineEdit* e = table->field(id, key);
    ASSERT_TRUE(e) << key.toStdString();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  CanSignalDefinition& sig(int i) { return *view->signalList()[std::size_t(i)]; }
  // Waits past the debounce.
  void quiet() { QTest::qWait(CanSignalTable::kDebounceMs + 150); }

  std::unique_ptr<CanExpertModeView> view;
  CanSignalTable* table = nullptr;
};

TEST_F(SignalTable, TypedTextsReachTheirFieldsOnlyWhenTheyRead) {
  const struct {
    const char* key;
    const char* text;
    std::function<double(CanSignalDefinition&)> field;
    double want;
  } cases[] = {
      {"frame", "1A3", [](auto& s) { return double(s.frame); }, 0x1A3},
      {"frame", "zz", [](auto& s) { return double(s.frame); }, 0x1A3},
      {"offset", "0x10", [](auto& s) { return double(s.offsetBits); }, 16},
      {"offset", "1.5", [](auto& s) { return double(s.offsetBits); }, 16},
      {"length", "-4", [](auto& s) { return double(s.lengthBits); }, -4},
      {"multiplier", "1.5", [](auto& s) { return s.multiplier; }, 1.5},
      {"add", "abc", [](auto& s) { return s.add; }, 0},
      {"frameLength", "abc", [](auto& s) { return double(s.frameLength); }, -1},
      {"muxOffset", " 12 ", [](auto& s) { return double(s.muxOffsetBits); }, 12},
  };
  // All cases edit sig-1 in order, so a rejected text keeps the value of the case before it: "zz"
  // leaves frame 0x1A3, and "1.5" leaves the offset at 16 from "0x10", while "-4" is taken and "
  // 12 " reads as 12.
  for (const auto& c : cases) {
    type("sig-1", c.key, c.text);
    quiet();
    EXPECT_EQ(c.field(sig(1)), c.want) << c.key << " " << c.text;
    EXPECT_EQ(table->field("sig-1", c.key)->text(), c.text);  // the box keeps what was typed
  }
  type("sig-1", "comment", "gear");
  quiet();
  EXPECT_EQ(sig(1).comment, "gear");
}

// Three keystrokes inside one debounce window publish once, with the whole text 120.
TEST_F(SignalTable, TypingPublishesOnceAfterTheQuietTimeAndNoPendingValueIsLost) {
  QSignalSpy published(&shared, &CanSignalListNotifier::changed);
  QLineEdit* mux = table->field("sig-0", "muxValue");
  mux->selectAll();
  QTest::keyClicks(mux, "1");
  QTest::keyClicks(mux, "2");
  QTest::keyClicks(mux, "0");
  EXPECT_EQ(published.count(), 0);
  quiet();
  EXPECT_EQ(published.count(), 1);
  EXPECT_EQ(sig(0).muxValue, 120);

  // Another row's field within the wait: both arrive.
  type("sig-0", "muxValue", "7");
  type("sig-1", "comment", "both");
  quiet();
  EXPECT_EQ(sig(0).muxValue, 7);
  EXPECT_EQ(sig(1).comment, "both");
  // The view's refreshes keep the boxes (made once per signal).
  QLineEdit* before = table->field("sig-0", "muxValue");
  view->recompute();
  EXPECT_EQ(table->field("sig-0", "muxValue"), before);
  EXPECT_EQ(before->text(), "7");
}

// Texts wider than their cells: labels are cut with "…", and both they and text boxes show the
// whole text in their tooltips; texts that fit have none.
TEST_F(SignalTable, WideTextsAreCutAndWholeInTheirTooltips) {
  // Sixteen bits scaled by 0.1 give sig-2 a "values [" summary too long for its cell; sig-3 on
  // 0x555 matches no frame and keeps a short text.
  auto wide = signalOf("sig-2", 1, 0x1A3);
  wide->lengthBits = 16;
  wide->multiplier = 0.1;
  auto list = view->signalList();
  list.push_back(wide);
  list.push_back(signalOf("sig-3", 1, 0x555));
  view->onSignalsChanged(list);
  settle();
  ASSERT_TRUE(table->rowFor("sig-2") && table->rowFor("sig-3"));
  auto* analysis = table->rowFor("sig-2")->findChild<QLabel*>("analysis");
  const QString whole = view->analysis().value("sig-2");
  ASSERT_TRUE(whole.startsWith("values [")) << whole.toStdString();
  EXPECT_TRUE(analysis->text().endsWith(QChar(0x2026))) << analysis->text().toStdString();
  EXPECT_EQ(analysis->toolTip(), whole);
  EXPECT_LE(analysis->fontMetrics().horizontalAdvance(analysis->text()), analysis->width());
  auto* fits = table->rowFor("sig-3")->findChild<QLabel*>("analysis");
  EXPECT_EQ(fits->text(), "No matching frames");
  EXPECT_TRUE(fits->toolTip().isEmpty());

  QLineEdit* multiplier = table->field("sig-2", "multiplier");
  // The multiplier is shown with enough digits to read back as the same double, which makes 0.1
  // too wide for its box.
  EXPECT_EQ(multiplier->text(), "0.10000000000000001");
  EXPECT_EQ(multiplier->toolTip(), multiplier->text());
  multiplier->selectAll();
  QTest::keyClicks(multiplier, "2");
  // After "2" replaces the text, it fits the box, so the tooltip is cleared.
  EXPECT_TRUE(multiplier->toolTip().isEmpty());

  auto* header = table->findChild<QWidget*>("canSignalHeader");
  ASSERT_TRUE(header);
  for (auto* label : header->findChildren<QLabel*>()) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
    EXPECT_TRUE(label->toolTip().isEmpty()) << "every heading whole: " << label->text().toStdString();
  }
  // The column widths must add up to kGridWidth, so rows line up with the heading.
  int total = 0;
  for (const auto& column : CanSignalTable::columns()) total += column.second;
  EXPECT_EQ(total, CanSignalTable::kGridWidth) << "rows as wide as the heading";
}

TEST_F(SignalTable, ChoicesShowWhatTheSignalHolds) {
  // The bus choices start with CAN0 and CAN1, and sig-0's bus 1 selects the second one.
  auto* busChoice = table->rowFor("sig-0")->findChild<QComboBox*>("bus");
  ASSERT_TRUE(busChoice);
  EXPECT_EQ(busChoice->itemText(0), "CAN0");
  EXPECT_EQ(busChoice->itemText(1), "CAN1");
  EXPECT_EQ(busChoice->currentText(), "CAN1");
  sig(0).bus = 5;
  view->onSignalsChanged(view->signalList());
  // A bus with no entry in the list leaves nothing selected and shows its name as the placeholder
  // instead.
  EXPECT_EQ(busChoice->currentIndex(), -1);
  EXPECT_EQ(busChoice->placeholderText(), "CAN5");
  // Emitting activated directly acts as a user choice and writes bus 0 back to the signal.
  busChoice->activated(0);
  EXPECT_EQ(sig(0).bus, 0);

  auto* plot = table->rowFor("sig-0")->findChild<QComboBox*>("plot");
  EXPECT_FALSE(plot->isEnabled());
  view->addPlot();
  view->addPlot();
  // With three plots, an index of 7 is shown as the last plot, "Plot 3".
  sig(0).plotIndex = 7;
  view->onSignalsChanged(view->signalList());
  EXPECT_TRUE(plot->isEnabled());
  EXPECT_EQ(plot->currentText(), "Plot 3");

  auto* mode = table->rowFor("sig-0")->findChild<QComboBox*>("mode");
  // Choice 5 is float32 big-endian.
  mode->activated(5);
  EXPECT_EQ(sig(0).mode, CanSignalMode::float32BigEndian);
  EXPECT_EQ(mode->itemText(5), "float32 (BE)");
}

TEST_F(SignalTable, RowsAreCopiedDeletedPastedAndClearedAfterTheQuestion) {
  // The title counts the signal rows, two from SetUp.
  EXPECT_EQ(table->titleText(), "Signals (2)");
  // A signal without an analysis entry copies "no samples".
  auto lonely = signalOf("sig-9", 3, 0x10);
  view->onSignalsChanged({view->signalList()[0], view->signalList()[1], lonely});
  // The copied row has 14 tab-separated fields, and the last is the analysis text, "no samples"
  // when the signal has no entry.
  table->copyRow(lonely);
  const QStringList fields = QApplication::clipboard()->text().split('\t');
  ASSERT_EQ(fields.size(), 14);
  EXPECT_EQ(fields[13], "no samples");

  table->rowFor("sig-9")->findChild<QToolButton*>("deleteRow")->click();
  EXPECT_EQ(view->signalList().size(), 2u);

  // A line that does not parse as a signal row adds nothing.
  QApplication::clipboard()->setText("nothing\there\n");
  table->pasteRows();
  EXPECT_EQ(view->signalList().size(), 2u);
  // Each pasted row becomes a new signal with its own sig-paste- id, keeping the copied frame.
  QApplication::clipboard()->setText(signalToClipboardRow(*lonely, "x") + "\n" + signalToClipboardRow(*lonely, "y"));
  table->pasteRows();
  ASSERT_EQ(view->signalList().size(), 4u);
  EXPECT_TRUE(view->signalList()[2]->id.startsWith("sig-paste-"));
  EXPECT_NE(view->signalList()[2]->id, view->signalList()[3]->id);
  EXPECT_EQ(view->signalList()[3]->frame, 0x10);

  // Cancel runs first and must keep all four rows; confirm then removes them all.
  for (const bool confirm : {false, true}) {
    table->confirmClear();
    auto* ask = qobject_cast<ConfirmationDialog*>(test::openContentDialog("Clear all signals?"));
    ASSERT_TRUE(ask);
    QStringList words;
    for (auto* l : ask->findChildren<QLabel*>()) words << l->text();
    EXPECT_TRUE(words.contains("This removes all 4 signal row(s). This cannot be undone."));
    (confirm ? ask->confirmButton() : ask->cancelButton())->click();
    // Gives the dialog's answer time to reach the table before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(view->signalList().size(), confirm ? 0u : 4u);
  }
  // With no rows left, the table shows its empty text and disables Clear.
  EXPECT_EQ(table->emptyText(), "No signals defined yet.");
  EXPECT_FALSE(table->titleButton("Clear")->isEnabled());
}

}  // namespace
}  // namespace oskro
