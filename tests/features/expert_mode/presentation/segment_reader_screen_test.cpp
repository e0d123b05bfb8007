/*
 * Tests the segment reader screen. It reads one segment from the connected unit or the held
 * backup, decodes it into item lists, and lets the user edit, delete, clear and write it back.
 * Edits change only the decoded configuration and raw bytes held by the screen. Write Segment
 * erases the segment, then writes the serialized image without reading it back. The tests follow a
 * map edit to the unit, then cover estimation editing with delete and clear, failed writes, and
 * reading from an offline backup.
 */
#include "features/expert_mode/presentation/segment_reader_screen.h"

#include <QClipboard>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "features/expert_mode/domain/segment_edits.h"
#include "features/expert_mode/presentation/decoded_list_panel.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"
#include "support/heatmap_input.h"
#include "expert_support.h"
#include "link/unit_operation_gate.h"

namespace oskro {
namespace {

using test::waitForDialog;
using test::waitUntil;
using test::typeIntoCell;

class SegmentReaderWindow : public test::ExpertWindow {
 protected:
  SegmentReaderScreen* openReader() { return open<SegmentReaderScreen>(routes::segmentReader); }
  static QString labelText(QWidget* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
  static QPushButton* button(QWidget* s, const char* name) { return s->findChild<QPushButton*>(name); }
  // Returns the first row whose title starts with the given text, or nullptr.
  static DecodedListRow* row(QWidget* s, const QString& titleStart) {
    for (auto* r : s->findChildren<DecodedListRow*>())
      if (r->item().title.startsWith(titleStart)) return r;
    return nullptr;
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
  // signal is emitted by hand to make the screen load the segment.
  void choose(SegmentReaderScreen* s, SegmentType t) {
    auto* box = s->findChild<QComboBox*>("segmentSelector");
    const int index = box->findData(static_cast<int>(t));
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // Returns only once the screen is no longer busy, so the read result is in place.
  void readAndWait(SegmentReaderScreen* s) {
    QTest::mouseClick(button(s, "readButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s->isBusy(); }));
  }
  // Confirms the open question.
  void confirm(const QString& title) {
    auto* d = waitForDialog(title);
    ASSERT_TRUE(d) << title.toStdString();
    d->findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively);
    // The confirm button is the one with the accent property set.
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->property("accent").toBool()) {
        b->click();
        return;
      }
    FAIL() << "no confirm button";
  }
};

TEST_P(SegmentReaderWindow, ReadEditAMapAndWriteExactlyTheEditedImage) {
  const QByteArray blob = controllerBlob();
  connectWithLoaded(blob);
  auto* s = openReader();
  ASSERT_TRUE(s);
  EXPECT_EQ(labelText(s, "connectionStatus"), "Device connected");
  EXPECT_EQ(labelText(s, "segmentHeader"), "No segment data");
  EXPECT_FALSE(button(s, "writeButton")->isEnabled());
  // With a unit connected the read goes to the unit, and the configuration segment is the default
  // choice.
  readAndWait(s);
  ASSERT_TRUE(s->decodedConfig().has_value());
  EXPECT_TRUE(waitForBar("Read " + QString::number(blob.size()) + " bytes from Configuration."));
  EXPECT_EQ(labelText(s, "segmentHeader"), "Configuration - " + QString::number(blob.size()) + " bytes");
  EXPECT_TRUE(button(s, "writeButton")->isEnabled());
  EXPECT_TRUE(button(s, "writeButton")->toolTip().isEmpty());
  shot(app->window.get(), "segment_reader_lists");

  // The first map with cells: edit one cell in the map editor.
  ASSERT_GT(s->decodedConfig()->maps_size(), 0);
  // Takes the first map with cells, so that cell 0,0 exists.
  int mapIndex = -1;
  for (int i = 0; i < s->decodedConfig()->maps_size() && mapIndex < 0; ++i)
    if (decodeMapGrid(s->decodedConfig()->maps(i).config()).map3d.values_size() > 0) mapIndex = i;
  ASSERT_GE(mapIndex, 0);
  const config::Map before = s->decodedConfig()->maps(mapIndex);
  auto* mapRow = row(s, "Map #" + QString::number(before.id()) + ": ");
  ASSERT_TRUE(mapRow);
  // Clicking the row opens its editor dialog, titled like the row.
  QTest::mouseClick(mapRow, Qt::LeftButton, {}, QPoint(40, 10));
  auto* dialog = waitForDialog(mapRow->item().title);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_LE(dialog->width(), 900);
  auto* grid = dialog->findChild<TunerHeatmapTable*>("mapGrid");
  ASSERT_TRUE(grid);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("param_SizeX")->text(),
            QString::number(decodeMapGrid(before.config()).map3d.x_size()));
  shot(dialog, "segment_reader_map_editor");
  // The typed value is in the decoded configuration once the dialog closes, and nothing has been
  // sent to the unit.
  typeIntoCell(grid, 0, 0, "2.5");
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
  config::ConfigData expected = *s->decodedConfig();
  config::Map3D edited = decodeMapGrid(before.config()).map3d;
  edited.set_values(0, 3);  // 2.5 rounds half away from zero
  EXPECT_EQ(expected.maps(mapIndex).config(), edited.SerializeAsString());

  // Erase, pause, write: the unit holds exactly the edited image, and was not read back.
  const int readsBefore = commands(cmd::Command::kReadConfiguration);
  QTest::mouseClick(button(s, "writeButton"), Qt::LeftButton);
  confirm("Write Segment");
  ASSERT_TRUE(waitForBar("Uploaded Configuration.", 8000));
  // Exactly the serialized edited configuration reached segment 0, after a single erase.
  EXPECT_EQ(unit->segment(0), serializeSegment(expected));
  EXPECT_EQ(commands(cmd::Command::kEraseConfiguration), 1);
  EXPECT_EQ(commands(cmd::Command::kReadConfiguration), readsBefore);
  // The screen's bytes and header switch to the written image.
  EXPECT_EQ(*s->rawBytes(), serializeSegment(expected));
  EXPECT_EQ(labelText(s, "segmentHeader"), "Configuration - " + QString::number(serializeSegment(expected).size()) + " bytes");
}

TEST_P(SegmentReaderWindow, EstimationEditorDeletionClearingAndDecodeMessage) {
  connectWithLoaded(controllerBlob());
  config::ConfigData adaptation;
  auto* e = adaptation.add_estimationdata();
  e->set_id(85);
  // Size 3 with seven thetas gives rows of three, and the last row has two padding cells.
  e->set_size(3);
  for (double v : {0.0123, -0.5, 10.24, 1.0, 2.0, 3.0, 4.0}) e->add_thetavalues(v);
  e->add_pvalues(0.25);
  e->add_pvalues(0.75);
  e->set_initialized(true);
  adaptation.add_inputs()->set_id(7);
  adaptation.add_inputs()->set_id(8);
  adaptation.set_zozno("ZOZ1");
  unit->setSegment(4, serializeSegment(adaptation));
  // Segment 5 is the valve adaptation that is chosen further down.
  unit->setSegment(5, QByteArray::fromHex("ffffffff0000"));
  auto* s = openReader();
  // Choosing the segment reads it at once, with no click on Read.
  choose(s, SegmentType::dynamicAdaptation);
  ASSERT_TRUE(waitUntil([&] { return !s->isBusy() && s->decodedConfig(); }));
  EXPECT_EQ(s->findChild<DecodedListPanel*>("decodedPanel_Maps")->findChild<QLabel*>("panelEmpty")->text(), "No Maps found.");

  auto* estRow = row(s, "Estimation #85");
  ASSERT_TRUE(estRow);
  QTest::mouseClick(estRow, Qt::LeftButton, {}, QPoint(40, 10));
  auto* dialog = waitForDialog("Estimation #85");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  auto* theta = dialog->findChild<TunerHeatmapTable*>("thetaGrid");
  ASSERT_TRUE(theta);
  EXPECT_EQ(theta->params().gridValues.size(), 3);  // 7 values in 3 columns
  EXPECT_EQ(dialog->findChild<QLineEdit*>("field_Saturation Min")->text(), "0.00000");
  shot(dialog, "segment_reader_estimation_editor");
  typeIntoCell(theta, 2, 1, "9.5");  // the padding cell of the last row
  dialog->button("Copy")->click();
  ASSERT_TRUE(waitForBar("Details copied."));
  // The copied text equals the details built from the estimation as it was placed on the unit.
  EXPECT_EQ(QApplication::clipboard()->text(), estimationDetails(adaptation.estimationdata(0)));
  const auto& stored = s->decodedConfig()->estimationdata(0);
  // Row 2, column 1 is index 2 * 3 + 1 = 7, and the write-back keeps all nine cells, the padding
  // included.
  ASSERT_EQ(stored.thetavalues_size(), 9);
  EXPECT_EQ(stored.thetavalues(7), 9.5);
  EXPECT_EQ(stored.pvalues_size(), 2);

  // Deleting one input, then clearing: local only, written only by "Write Segment".
  auto* inRow = row(s, "Input #8");
  ASSERT_TRUE(inRow);
  inRow->findChild<QToolButton*>("deleteItem")->click();
  confirm("Delete Item");
  // The message repeats the item title, whose alias is empty here.
  ASSERT_TRUE(waitForBar("Deleted Input #8: . Write segment to save changes."));
  ASSERT_EQ(s->decodedConfig()->inputs_size(), 1);
  EXPECT_EQ(s->decodedConfig()->inputs(0).id(), 7);
  QTest::mouseClick(button(s, "clearButton"), Qt::LeftButton);
  confirm("Clear Segment");
  ASSERT_TRUE(waitForBar("Cleared Dynamic adaptation locally. Write segment to save changes."));
  EXPECT_EQ(s->decodedConfig()->inputs_size(), 0);
  // Clearing keeps header fields such as zozno, and the raw bytes follow the cleared
  // configuration.
  EXPECT_EQ(s->decodedConfig()->zozno(), "ZOZ1");
  EXPECT_EQ(*s->rawBytes(), serializeSegment(*s->decodedConfig()));
  EXPECT_EQ(unit->segment(4), serializeSegment(adaptation)) << "nothing reached the unit";
  readAndWait(s);
  EXPECT_EQ(s->decodedConfig()->inputs_size(), 2) << "a read brings the items back";

  // An erased segment shows its message; nothing to write or clear.
  choose(s, SegmentType::valveAdaptation);
  // The six bytes in segment 5 give the erased message instead of item lists.
  ASSERT_TRUE(waitUntil([&] { return !s->isBusy() && s->rawBytes() && s->rawBytes()->size() == 6; }));
  auto* text = s->findChild<QPlainTextEdit*>("decodedText");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->toPlainText(), "Valve adaptation is empty or erased.");
  EXPECT_TRUE(waitForBar("Read 6 bytes from Valve adaptation."));
  EXPECT_FALSE(button(s, "writeButton")->isEnabled());
  shot(app->window.get(), "segment_reader_decode_message");
  // With no decoded configuration there is nothing to clear.
  QTest::mouseClick(button(s, "clearButton"), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Read and deserialize a segment before clearing it."));
}

TEST_P(SegmentReaderWindow, RefusedAndInterruptedWritesAreReportedAsFailed) {
  if (GetParam() == ThemeMode::light) GTEST_SKIP() << "behaviour only; looks are shot in the dark run";
  const QByteArray blob = controllerBlob();
  connectWithLoaded(blob);
  auto* s = openReader();
  readAndWait(s);
  ASSERT_TRUE(s->decodedConfig());
  // Each try clicks Write Segment, confirms, and waits for the screen to go idle; the checks after
  // it look at the info bars.
  const auto writeOnce = [&] {
    QTest::mouseClick(button(s, "writeButton"), Qt::LeftButton);
    confirm("Write Segment");
    waitUntil([&] { return !s->isBusy(); });
  };
  // Refused erase: nothing written.
  unit->refuseErases(1);
  writeOnce();
  EXPECT_TRUE(waitForBar("Error occuried during erase configuration"));
  EXPECT_EQ(commands(cmd::Command::kWriteConfiguration), 0);
  EXPECT_TRUE(button(s, "writeButton")->isEnabled());
  // Refused write: reported, "Write Segment" stays available.
  unit->refuseWrites(1);
  writeOnce();
  EXPECT_TRUE(waitForBar("Error occuried during write configuration"));
  EXPECT_FALSE(bars->has("Uploaded Configuration."));
  EXPECT_TRUE(button(s, "writeButton")->isEnabled());
  // Another operation holds the unit: refused with its text, nothing sent.
  {
    // While this lease is held the gate refuses other operations, so the screen shows the busy
    // text with the holder's description and sends no erase; the lease ends with the block.
    auto lease = UnitOperationGate::tryAcquire("the backup restore");
    ASSERT_TRUE(lease);
    const int erases = commands(cmd::Command::kEraseConfiguration);
    QTest::mouseClick(button(s, "writeButton"), Qt::LeftButton);
    confirm("Write Segment");
    EXPECT_TRUE(waitForBar(UnitBusyError::textFor("the backup restore")));
    EXPECT_EQ(commands(cmd::Command::kEraseConfiguration), erases);
  }
  // No answer to the write.
  unit->setMisbehaviour([](const cmd::Command& c) {
    return c.req_case() == cmd::Command::kWriteConfiguration ? test::SimulatedUnit::Misbehaviour::silent
                                                             : test::SimulatedUnit::Misbehaviour::answer;
  });
  writeOnce();
  EXPECT_TRUE(waitForBar("Timeout for Command", 8000));
  // The line goes during the pause.
  unit->setMisbehaviour([&](const cmd::Command& c) {
    // The hang-up is queued to run after the erase is answered, so the line drops between the
    // erase and the write.
    if (c.req_case() == cmd::Command::kEraseConfiguration) QTimer::singleShot(0, unit.get(), [&] { unit->hangUp(); });
    return test::SimulatedUnit::Misbehaviour::answer;
  });
  // Counting the bars before the try lets the wait catch whatever message this failure shows.
  const int before = static_cast<int>(bars->messages.size());
  writeOnce();
  ASSERT_TRUE(waitUntil([&] { return bars->messages.size() > before; }, 8000));
  EXPECT_FALSE(bars->has("Uploaded Configuration.")) << bars->messages.join(" | ").toStdString();
}

TEST_P(SegmentReaderWindow, WithoutAUnitReadsTheHeldBackup) {
  if (GetParam() == ThemeMode::light) GTEST_SKIP() << "behaviour only";
  start();
  SegmentMap backup;
  config::ConfigData c;
  c.set_version(2);
  // A config that holds only a version; its serialized image is the 10 bytes reported below.
  backup.insertOrAssign(SegmentType::config, serializeSegment(c));
  // An empty entry counts as a missing segment, as the failure text below shows.
  backup.insertOrAssign(SegmentType::valveAdaptation, QByteArray());
  OfflineSegmentCache::replace(backup);
  // Marks the backup as loaded on the home page, which the status label reports.
  home()->setOfflineBackupLoaded(true);
  auto* s = openReader();
  EXPECT_EQ(labelText(s, "connectionStatus"), "Backup loaded");
  EXPECT_EQ(button(s, "writeButton")->toolTip(), "Write segment is available on connected device");
  readAndWait(s);
  EXPECT_TRUE(waitForBar("Loaded 10 bytes from backup Configuration."));
  // A backup can be read but not written.
  EXPECT_FALSE(button(s, "writeButton")->isEnabled());
  choose(s, SegmentType::valveAdaptation);
  ASSERT_TRUE(waitUntil([&] { return !s->isBusy(); }));
  EXPECT_EQ(labelText(s, "readFailedText"), "Exception: Backup does not contain Valve adaptation.");
  EXPECT_TRUE(s->findChild<QFrame*>("readFailedBar")->isVisible());
  EXPECT_EQ(labelText(s, "segmentHeader"), "Valve adaptation - 10 bytes") << "the old bytes stay";
  OfflineSegmentCache::clear();
  // With the cache cleared and no unit connected, a read has no source at all.
  readAndWait(s);
  EXPECT_EQ(labelText(s, "readFailedText"), "Exception: Connect a device or restore a backup file before reading segments.");
}

INSTANTIATE_TEST_SUITE_P(Looks, SegmentReaderWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
