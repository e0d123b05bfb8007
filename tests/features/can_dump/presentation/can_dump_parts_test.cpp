// The pieces of the CAN dump page on their own: the split's layout rules, the table rows and
// their change marks, the bus settings' fallbacks, the import dialog's list and picker, and the
// imported dump tab over real dump files.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/base/timing.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/presentation/can_frame_table.h"
#include "features/can_dump/presentation/can_rx_form.h"
#include "features/can_dump/presentation/controller_output_picker.h"
#include "model/controllers/controller_parameters.h"
#include <QToolButton>
#include "model/config/config_deserialize.h"
#include "model/device_parameter.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_signal_input.h"
#include "features/can_dump/presentation/can_settings_dialog.h"
#include "features/can_dump/presentation/import_candump_dialog.h"
#include "features/can_dump/presentation/can_expert_mode_view.h"
#include "features/can_dump/presentation/imported_dump_tab.h"
#include "features/can_dump/presentation/resizable_split.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// Builds a row whose dlc is the byte count and whose every cell carries the row's time t.
FrameRow row(std::uint32_t id, std::vector<int> bytes, int bus = 0, double t = 0) {
  FrameRow r;
  r.msgId = id;
  r.canId = bus;
  r.dlc = int(bytes.size());
  r.timestamp = t;
  for (int b : bytes) r.cells.push_back(ByteCell{b, t});
  return r;
}

// Gives one display text for each of the table's columns, in column order.
QStringList texts(const FrameRow& r) {
  QStringList out;
  for (int c = 0; c < FastCanRow::kColumns; ++c) out << FastCanRow::text(r, c);
  return out;
}

// geometryFor takes the width, the left pane's ratio, the left and right minimums (260 and 320)
// and the divider width (8). A in the cases is the width minus the divider.
TEST(ResizableSplitLayout, MinimumsDecideWhatShows) {
  const struct {
    int width;
    double ratio;
    bool leftShown;
    int left;
    int right;
  } cases[] = {
      {587, 0.0, false, 0, 587},    // A = 579: only the right pane, the whole width
      {588, 0.0, true, 260, 320},   // A = 580: both at their minimums
      {1008, 0.5, true, 500, 500},  // A = 1000
      {1008, 0.9, true, 680, 320},  // the right pane keeps its minimum
      {1008, 0.0, true, 260, 740},
  };
  // At 1008 and ratio 0.9 the left pane wants 900, but 1000 - 320 = 680 is the most the right
  // minimum allows. At ratio 0 the left pane gets its minimum of 260.
  for (const auto& c : cases) {
    const SplitGeometry g = ResizableSplit::geometryFor(c.width, c.ratio, 260, 320, 8);
    EXPECT_TRUE(g.visible);
    EXPECT_EQ(g.leftShown, c.leftShown) << c.width;
    EXPECT_EQ(g.left, c.left) << c.width << " " << c.ratio;
    EXPECT_EQ(g.right, c.right) << c.width << " " << c.ratio;
  }
  // A zero width hides the whole split.
  EXPECT_FALSE(ResizableSplit::geometryFor(0, 0.5, 260, 320, 8).visible);
  // Dragging left by 300 from 500 pins the pane at its minimum.
  EXPECT_DOUBLE_EQ(ResizableSplit::ratioAfterDrag(1008, 500, -300, 260, 320, 8), 0.26);
  // Dragging right by 1000 stops at 680, the limit set by the right pane's minimum. The ratio is
  // the left width over A, so 680 / 1000 gives 0.68.
  EXPECT_DOUBLE_EQ(ResizableSplit::ratioAfterDrag(1008, 500, 1000, 260, 320, 8), 0.68);
}

TEST(ResizableSplitWidget, DragMovesTheDividerAndCollapseHidesTheLeftPane) {
  auto* left = new QWidget;
  auto* right = new QWidget;
  ResizableSplit split(left, right, 0.5, 260, 320, 8);
  split.resize(1008, 300);
  split.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
  EXPECT_EQ(left->width(), 500);
  // Pressing at x 4 on the divider and moving to x -296 is a drag of -300, from 500 down to the
  // 260 minimum.
  QTest::mousePress(split.divider(), Qt::LeftButton, {}, QPoint(4, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(-296, 100), split.divider()->mapToGlobal(QPointF(-296, 100)),
                   Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(split.divider(), &move);
  QTest::mouseRelease(split.divider(), Qt::LeftButton, {}, QPoint(-296, 100));
  EXPECT_EQ(left->width(), 260);
  EXPECT_DOUBLE_EQ(split.ratio(), 0.26);
  // Collapsed, the left pane is hidden and the right pane takes the full width with no divider.
  split.setCollapsed(true);
  EXPECT_FALSE(left->isVisible());
  EXPECT_EQ(right->width(), 1008);
  split.setCollapsed(false);
  // 587 leaves 579, less than 260 + 320, so only the right pane shows even though the split is not
  // collapsed. The ratio is kept for when the width returns.
  split.resize(587, 300);
  EXPECT_FALSE(left->isVisible());
  EXPECT_EQ(right->geometry(), QRect(0, 0, 587, 300));
  EXPECT_DOUBLE_EQ(split.ratio(), 0.26);  // kept while too narrow
}

TEST(FastCanRowTexts, BytesBeyondTheLengthShowADash) {
  // The columns are the identifier in upper-case hex without padding, eight bytes, the DLC, the
  // bus and the time with three decimals. Bytes past the length show an en dash.
  EXPECT_EQ(texts(row(0x18DAF110, {1, 2, 3}, 1, 1.5)),
            (QStringList{"18DAF110", "01", "02", "03", "–", "–", "–", "–", "–", "3", "CAN 1", "1.500"}));
  std::vector<int> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(0xA0 + i);
  // A 12-byte row shows only its first eight bytes, while the DLC column still says 12.
  EXPECT_EQ(texts(row(0x7, twelve)),
            (QStringList{"7", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "12", "CAN 0", "0.000"}));
  // Empty cells inside the length also read as a dash.
  FrameRow gap = row(0x10, {1, 2});
  gap.cells[1].value.reset();
  EXPECT_EQ(FastCanRow::text(gap, 2), "–");
  // A given text replaces the time column's own formatting.
  EXPECT_EQ(FastCanRow::text(gap, FastCanRow::kTimeColumn, QString("01:15.400")), "01:15.400");
  QStringList headings;
  for (int c = 0; c < FastCanRow::kColumns; ++c) headings << FastCanRow::heading(c);
  EXPECT_EQ(headings, (QStringList{"ID", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "DLC", "CAN", "Time"}));
}

TEST(FastCanRowModelChanges, AChangedByteIsMarkedForExactlyOneRefreshKeyedByIdentifier) {
  using C = FastCanRow::Change;
  FastCanRowModel model;
  model.setRows({row(0x100, {0x10, 0x20}), row(0x200, {0x30})});
  EXPECT_EQ(model.change(0, 0), C::same);  // first shown: nothing red
  EXPECT_EQ(model.change(0, 2), C::none);  // beyond the data: grey

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // The first byte of 0x100 moves from 0x10 to 0x11. Only that cell is marked and painted in
  // changedColor.
  model.setRows({row(0x100, {0x11, 0x20}), row(0x200, {0x30})});
  EXPECT_EQ(model.change(0, 0), C::changed);
  EXPECT_EQ(model.change(0, 1), C::same);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), FastCanRowModel::changedColor());
  ASSERT_EQ(changed.count(), 1);  // only the row that changed
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
  // The same rows in the same order give dataChanged, not a reset.
  EXPECT_EQ(reset.count(), 0);

  model.setRows({row(0x100, {0x11, 0x20}), row(0x200, {0x30})});
  EXPECT_EQ(model.change(0, 0), C::same);  // back to normal one refresh later
  EXPECT_EQ(changed.count(), 2);           // the mark going away repaints that row
  model.setRows({row(0x100, {0x11, 0x20}), row(0x200, {0x30})});
  EXPECT_EQ(changed.count(), 2);  // nothing changed, nothing announced

  // Rows that move keep their own memory: 0x200 changed while moving to the top.
  model.setRows({row(0x200, {0x31}), row(0x100, {0x11, 0x20})});
  // A new order resets the model once, yet the marks follow the identifier: 0x200 went from 0x30
  // to 0x31, while 0x100 is unchanged.
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.change(0, 0), C::changed);
  EXPECT_EQ(model.change(1, 0), C::same);
  // A row that left the list starts afresh when it comes back.
  model.setRows({row(0x200, {0x31})});
  model.setRows({row(0x200, {0x31}), row(0x100, {0x99})});
  // 0x100 left the list and came back with 0x99. Its old bytes are forgotten, so nothing is
  // marked.
  EXPECT_EQ(model.change(1, 0), C::same);
}

TEST(CanBusSettingsTexts, UnreadableBoxesFallBackToTheDefaults) {
  const struct {
    const char* bus;
    const char* baud;
    const char* fdBaud;
    int wantBus, wantBaud, wantFdBaud;
  } cases[] = {
      {"", "250000", "", 0, 250000, 2000000},
      {"1", "abc", "5000000", 1, 500000, 5000000},
      {" 2 ", "-1", "0x10", 2, -1, 2000000},  // no range checked; hex is not decimal
      {"1.5", "", "4000000", 0, 500000, 4000000},
  };
  for (const auto& c : cases) {
    // The bus, baud rate and FD baud rate texts are read as decimal integers with surrounding
    // spaces trimmed. An unreadable text gives the default: bus 0, baud rate 500000 or FD baud
    // rate 2000000. So "1.5" gives bus 0 and "0x10" gives 2000000.
    const CanBusSettings s = CanBusSettings::fromTexts(c.bus, c.baud, true, c.fdBaud, false);
    EXPECT_EQ(s.bus, c.wantBus) << c.bus;
    EXPECT_EQ(s.baudrate, c.wantBaud) << c.baud;
    EXPECT_EQ(s.fdBaudrate, c.wantFdBaud) << c.fdBaud;
    // The FD flag given as true comes back unchanged in every case.
    EXPECT_TRUE(s.fd);
  }
}

class FolderTest : public ::testing::Test {
 protected:
  // The application look is installed once for all tests of each suite built on this fixture.
  static void SetUpTestSuite() { test::installAppLook(); }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

// Stands in for the file dialog. It records the folder and filter it was asked with and returns
// answer, and an empty answer reads as a cancel.
class AnsweringPicker : public CandumpFilePicker {
 public:
  QString answer;
  QString askedFolder;
  QString askedFilter;
  QString pickFile(QWidget*, const QString& startFolder, const QString& filter) override {
    askedFolder = startFolder;
    askedFilter = filter;
    return answer;
  }
};

using ImportDialog = FolderTest;

TEST_F(ImportDialog, ListsFilesByPathAndImportsTheChosenOne) {
  const QString b = write("can-b.candump", "1.000000 0 123 01\n");
  const QString a = write("can-a.candump", "1.000000 0 123 01\n");
  QDir(dir.path()).mkdir("folder.candump");
  QList<QFileInfo> opened;
  ImportCandumpDialog dialog(
      [&]() -> QCoro::Task<QList<QFileInfo>> {
        // The listing returns b, a directory named like a dump, and a, in that order. The dialog
        // drops the directory and sorts by path, so a comes first.
        co_return QList<QFileInfo>{QFileInfo(b), QFileInfo(dir.filePath("folder.candump")), QFileInfo(a)};
      },
      [&](const QFileInfo& f) { opened << f; });
  dialog.show();
  ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
  ASSERT_EQ(dialog.files().size(), 2);
  EXPECT_EQ(dialog.files()[0].fileName(), "can-a.candump");
  // Import stays disabled until a file is selected.
  EXPECT_FALSE(dialog.button("Import")->isEnabled());
  // candumpFile1 is the second listed file, b.
  QWidget* second = dialog.findChild<QWidget*>("candumpFile1");
  ASSERT_TRUE(second);
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_EQ(dialog.selectedIndex(), 1);
  ASSERT_TRUE(dialog.button("Import")->isEnabled());
  // Importing hands b to the open callback and closes the dialog.
  dialog.button("Import")->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].absoluteFilePath(), QFileInfo(b).absoluteFilePath());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ImportDialog, EmptyFolderStillOffersTheFilePicker) {
  auto picker = std::make_shared<AnsweringPicker>();
  // setShared installs this picker for the dialogs. It is reset to null at the end so later tests
  // do not use it.
  CandumpFilePicker::setShared(picker);
  QList<QFileInfo> opened;
  ImportCandumpDialog dialog([]() -> QCoro::Task<QList<QFileInfo>> { co_return QList<QFileInfo>{}; },
                             [&](const QFileInfo& f) { opened << f; });
  dialog.show();
  ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
  EXPECT_TRUE(dialog.files().isEmpty());
  EXPECT_FALSE(dialog.button("Import")->isEnabled());
  auto* pick = dialog.findChild<QPushButton*>("selectFile");
  pick->click();  // cancelled: nothing changes
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(dialog.isVisible());
  for (const char* ext : {"*.log", "*.txt", "*.candump", "*.csv"}) EXPECT_TRUE(picker->askedFilter.contains(ext));
  // A chosen file is opened directly, even with another ending, and the dialog closes.
  picker->answer = write("other.log", "x");
  pick->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].fileName(), "other.log");
  EXPECT_FALSE(dialog.isVisible());
  CandumpFilePicker::setShared(nullptr);
}

using DumpTab = FolderTest;

// Each line has a time of i * gap with six decimals, bus 0 and identifier 123, then a first byte
// of i mod 256 as two upper-case hex digits and a second byte 22. For example, frame 10 with the
// default gap reads 0.100000 0 123 0A22.
QByteArray dumpOf(int frames, double gap = 0.01) {
  QByteArray out;
  for (int i = 0; i < frames; ++i)
    out += QByteArray::number(i * gap, 'f', 6) + " 0 123 " + QByteArray::number(i % 256, 16).rightJustified(2, '0').toUpper() + "22\n";
  return out;
}

TEST_F(DumpTab, LoadsBytesShowsRowsAndPlaysToTheLastFrame) {
  timing::ScaleGuard fast{0.05};
  BoolNotifier expert;
  CanSignalListNotifier signalList;
  // Eleven bus 0 frames from 0 to 0.1 s, plus one on bus 1 at 0.015 s that sorts between the
  // second and third, make twelve frames.
  ImportedDumpTab tab(std::nullopt, dumpOf(11) + "0.015 1 100 0102\n", &expert, &signalList);
  tab.resize(900, 500);
  tab.show();
  ASSERT_TRUE(waitUntil([&] { return !tab.importing(); }));
  ASSERT_EQ(tab.playback().frames().size(), 12u);
  EXPECT_EQ(tab.model()->rowCount(), 1);
  EXPECT_EQ(tab.emptyText(), "");
  EXPECT_EQ(tab.findChild<QLabel*>("frameChip")->text(), "Frame 1/12");
  // The dump lasts 0.1 s, which shows as 00:00 in the short time texts.
  EXPECT_EQ(tab.findChild<QLabel*>("timeText")->text(), "00:00 / 00:00");
  EXPECT_EQ(tab.model()->data(tab.model()->index(0, FastCanRow::kTimeColumn), Qt::DisplayRole).toString(), "00:00.000");
  auto* play = tab.findChild<QPushButton*>("play");
  play->click();
  EXPECT_EQ(play->text(), "Pause");
  // Playback ends at index 11, by which point both identifiers have rows.
  ASSERT_TRUE(waitUntil([&] { return !tab.playback().playing(); }, 5000));
  EXPECT_EQ(tab.playback().currentIndex(), 11u);
  EXPECT_EQ(play->text(), "Play");
  EXPECT_EQ(tab.findChild<QLabel*>("frameChip")->text(), "Frame 12/12");
  EXPECT_EQ(tab.model()->rowCount(), 2);
  // The bus filter offers the buses of the dump.
  auto* bus = tab.findChild<QComboBox*>("busChoice");
  // There are three entries, and the third is bus 1.
  ASSERT_EQ(bus->count(), 3);
  EXPECT_EQ(bus->itemText(2), "CAN 1");
  bus->setCurrentIndex(2);
  // Qt sends activated only for user choices, so setCurrentIndex alone does not emit it and the
  // signal is emitted by hand.
  emit bus->activated(2);
  EXPECT_EQ(tab.model()->rowCount(), 1);
  EXPECT_EQ(FastCanRow::text(tab.model()->rows()[0], 0), "100");
  tab.findChild<QPushButton*>("reset")->click();
  EXPECT_EQ(tab.playback().currentIndex(), 0u);
  // At index 0 the only frame seen is on bus 0, so the bus 1 filter leaves no rows and the hint
  // asks to move the slider.
  EXPECT_EQ(tab.emptyText(), "Move the slider forward to see frames at that time.");
}

TEST_F(DumpTab, EmptyCorruptAndUnreadableDumpsSayWhy) {
  BoolNotifier expert;
  CanSignalListNotifier signalList;
  // A trace of another format, as the SocketCAN converter log2asc writes it.
  write("trace.asc",
        "date Thu Dec 14 15:00:00 2023\nbase hex  timestamps absolute\nno internal events logged\n"
        "   0.000000 1  123             Rx   d 4 DE AD BE EF\n   0.100000 2  12345678x       Rx   d 2 00 11\n"
        "   0.200000 1  123             Rx   r 0\n   0.600000 1  ErrorFrame\n");
  // Empty bytes, binary garbage with a comment line, and a trace in another format all parse to no
  // frames and are not errors. Only the missing file is an error, and its detail names the file.
  // The garbage literal is given its length so that its zero bytes are kept.
  const struct {
    std::optional<QFileInfo> file;
    std::optional<QByteArray> bytes;
    QString text;
    bool error;
  } cases[] = {
      {std::nullopt, QByteArray(), "No CAN frames found in this dump", false},
      {std::nullopt, QByteArray("\xff\xfe garbage\n# comment\n\x00\x01\x02", 26), "No CAN frames found in this dump", false},
      {QFileInfo(dir.filePath("trace.asc")), std::nullopt, "No CAN frames found in trace.asc", false},
      {QFileInfo(dir.filePath("missing.candump")), std::nullopt, "Could not parse this dump.", true},
  };
  for (const auto& c : cases) {
    ImportedDumpTab tab(c.file, c.bytes, &expert, &signalList);
    tab.resize(700, 400);
    tab.show();
    ASSERT_TRUE(waitUntil([&] { return !tab.importing(); }));
    EXPECT_EQ(tab.emptyText(), c.text);
    EXPECT_EQ(tab.errorText().has_value(), c.error);
    // With no frames every playback control is disabled, and the chips show zero frames and no
    // times.
    EXPECT_FALSE(tab.findChild<QPushButton*>("play")->isEnabled());
    EXPECT_FALSE(tab.findChild<QPushButton*>("reset")->isEnabled());
    EXPECT_EQ(tab.findChild<QLabel*>("frameChip")->text(), "Frame 0/0");
    EXPECT_EQ(tab.findChild<QLabel*>("timeText")->text(), "--:-- / --:--");
    if (c.error) {
      EXPECT_TRUE(tab.findChild<QLabel*>("emptyDetail")->text().contains("missing.candump"));
    }
  }
}

TEST_F(DumpTab, ExpertFlagSwapsTheTableForTheExpertViewAndKeepsThePlace) {
  BoolNotifier expert;
  CanSignalListNotifier signalList;
  ImportedDumpTab tab(std::nullopt, dumpOf(5), &expert, &signalList);
  tab.resize(700, 400);
  tab.show();
  ASSERT_TRUE(waitUntil([&] { return !tab.importing(); }));
  // The place set here must survive the switch to the expert view and back.
  tab.playback().setCurrentIndex(3);
  expert.setValue(true);
  auto* view = tab.findChild<CanExpertModeView*>();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->isVisible());
  // Over a dump: every frame, no live marker, the first signal on the first frame's bus and
  // identifier.
  EXPECT_EQ(view->buffer().size(), 5u);
  EXPECT_FALSE(view->findChild<QLabel*>("liveMarker"));
  ASSERT_EQ(view->signalList().size(), 1u);
  EXPECT_EQ(view->signalList()[0]->bus, view->buffer().front().canId);
  EXPECT_EQ(view->signalList()[0]->frame, std::int64_t(view->buffer().front().msgId));
  // The expert view and the playback bar are shown in turn.
  EXPECT_FALSE(tab.playbackBar()->isVisible());
  expert.setValue(false);
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(tab.playbackBar()->isVisible());
  EXPECT_EQ(tab.playback().currentIndex(), 3u);
}

TEST(BytesPreview, TintsTheBytesTheInputCovers) {
  test::installAppLook();
  auto config = ConfigDeserialize::empty();
  auto input = config->canbusFactory().createCanbusInput();
  // A little-endian bit field from bit 12 for 8 bits spans bits 12 to 19, which lie in bytes 1 and
  // 2.
  input->signalType->setValue(qint64(CanbusSignalInput::SignalType::stBitfieldLittleEndian));
  input->offset->setValue(qint64(12));
  input->length->setValue(qint64(8));
  BytesPreviewGrid grid;
  grid.resize(420, 200);
  grid.setBytes({0x01, 0xAB, 0x0C, 0xFF, 0, 0, 0, 0x7F}, input.get());
  grid.show();
  EXPECT_EQ(grid.cellTexts(), (QStringList{"01", "AB", "0C", "FF", "00", "00", "00", "7F"}));
  EXPECT_EQ(grid.highlighted(), (std::vector<bool>{false, true, true, false, false, false, false, false}));
  // Cells wrap inside the width rather than widening the grid.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // At width 420 the eighth cell sits below the first.
  EXPECT_GT(grid.findChild<QWidget*>("byteCell7")->y(), grid.findChild<QWidget*>("byteCell0")->y());
  QTest::qWait(20);
  EXPECT_FALSE(test::saveScreenshot(&grid, "can_dump_bytes_preview").isEmpty());
  // Without an input no byte is tinted, and two bytes give two cells.
  grid.setBytes({0x10, 0x20}, nullptr);
  EXPECT_EQ(grid.highlighted(), (std::vector<bool>{false, false}));
  EXPECT_EQ(grid.cellTexts().size(), 2);
}

TEST(OutputPicker, OpensTheWayToTheBindingAndReturnsTheChosenLeaf) {
  test::installAppLook();
  ControllerParameters root(nullptr, "root");
  auto* outputs = root.addChild("Outputs");
  auto* pressure = outputs->addChild("Pressure");
  pressure->addChild("Line");
  auto* shift = pressure->addChild("Shift");
  outputs->addChild("Lamp");
  auto* other = outputs->addChild("Cooling");
  other->addChild("Fan");
  // The single root node is titled Gearbox over the parameter tree. Leaf paths start below the
  // Outputs node, as in Pressure / Line.
  std::vector<OutputTreeNode> roots{*controllerOutputNode("Gearbox", &root)};

  // Given a current path, only the expanders on the way to it are open, and that leaf is shown as
  // selected with a Reselect button.
  ControllerOutputPickerDialog dialog(roots, QString("Pressure / Line"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QStringList open;
  for (auto* header : dialog.findChildren<QToolButton*>("expanderHeader"))
    if (header->isChecked()) open << header->text();
  EXPECT_EQ(open, (QStringList{"Gearbox", "Pressure"}));
  auto* selected = dialog.findChild<QFrame*>("selectedLeaf");
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->property("path").toString(), "Pressure / Line");
  EXPECT_EQ(selected->findChild<QPushButton*>("pick")->text(), "Reselect");
  // Exactly one leaf carries the selected marking.
  EXPECT_FALSE(dialog.findChildren<QFrame*>("selectedLeaf").size() > 1);
  EXPECT_FALSE(test::saveScreenshot(&dialog, "can_dump_output_picker").isEmpty());
  // "Close" leaves no result.
  dialog.button("Close")->click();
  EXPECT_FALSE(dialog.result());

  // With no current path every expander starts open, and the Shift leaf offers Select.
  ControllerOutputPickerDialog fresh(roots, std::nullopt);
  fresh.show();
  for (auto* header : fresh.findChildren<QToolButton*>("expanderHeader")) EXPECT_TRUE(header->isChecked());
  QPushButton* pickShift = nullptr;
  for (auto* leaf : fresh.findChildren<QFrame*>("leaf"))
    if (leaf->property("path").toString() == "Pressure / Shift") pickShift = leaf->findChild<QPushButton*>("pick");
  ASSERT_TRUE(pickShift);
  EXPECT_EQ(pickShift->text(), "Select");
  pickShift->click();
  ASSERT_TRUE(fresh.result());
  // The result carries the chosen parameter object itself along with its path.
  EXPECT_EQ(fresh.result()->parameter, shift);
  EXPECT_EQ(fresh.result()->path, "Pressure / Shift");
}

}  // namespace
}  // namespace oskro
