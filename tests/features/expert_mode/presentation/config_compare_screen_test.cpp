/*
 * Drives the configuration compare screen on the real window. Each side is filled from the loaded
 * configuration or from a file handed back by the answering picker, and the screen lists the
 * differences in a navigator and a details view. The first test compares the current configuration
 * with a backup that has one changed map cell and an extra segment, checks the detail widgets,
 * then swaps the sides. The second feeds broken files to one side and checks that the error text
 * shows while the earlier pair and its differences stay.
 */
#include "features/expert_mode/presentation/config_compare_screen.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "device_backup.pb.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "features/expert_mode/domain/segment_edits.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"
#include "expert_support.h"

namespace oskro {
namespace {

using test::waitUntil;

class CompareWindow : public test::ExpertWindow {
 protected:
  ConfigCompareScreen* openCompare() { return open<ConfigCompareScreen>(routes::configCompare); }
  // Writes the bytes into the fixture's temporary folder and returns the full path for the picker
  // to hand back.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  static QPushButton* sideButton(ConfigCompareScreen* s, const char* side, const char* name) {
    return s->findChild<QWidget*>(side)->findChild<QPushButton*>(name);
  }
  // An empty path makes the picker answer with no choice, like a cancelled dialog. Otherwise the
  // click on that side's open button receives the path. The wait ends once the busy indicator is
  // gone, so the differences and the error are settled.
  void pick(ConfigCompareScreen* s, bool sideA, const QString& path) {
    if (path.isEmpty()) picker->answer.reset();
    else picker->answer = path;
    QTest::mouseClick(sideButton(s, sideA ? "sourceA" : "sourceB", "openFileButton"), Qt::LeftButton);
    waitUntil([&] { return !s->findChild<QWidget*>("compareBusy"); });
  }
};

TEST_P(CompareWindow, CurrentConfigAgainstABackupWithMapAndSegmentDifferences) {
  const QByteArray blob = controllerBlob();
  connectWithLoaded(blob);
  auto* s = openCompare();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->findChild<QLabel*>("compareEmpty")->text(), "Choose current config, a .conf/.zoz file, or a .gcub backup on both sides.");
  EXPECT_FALSE(s->findChild<QPushButton*>("compareButton")->isEnabled());

  // The backup: the loaded configuration as written, with one map cell changed, and a valve
  // adaptation.
  config::ConfigData data = currentConfigSource(*loaded()).config;
  // Takes the first map that has cells, so that values(0) exists to change.
  int mapIndex = -1;
  for (int i = 0; i < data.maps_size() && mapIndex < 0; ++i)
    if (decodeMapGrid(data.maps(i).config()).map3d.values_size() > 0) mapIndex = i;
  ASSERT_GE(mapIndex, 0);
  config::Map3D grid = decodeMapGrid(data.maps(mapIndex).config()).map3d;
  // Adding 7 to one cell makes the single map difference.
  grid.set_values(0, grid.values(0) + 7);
  data.mutable_maps(mapIndex)->set_config(grid.SerializeAsString());
  config::DeviceData backup;
  backup.set_config(serializeSegment(data).toStdString());
  // This is an empty config image followed by 40 extra bytes. The current side holds no valve
  // adaptation, so this segment shows up as added.
  backup.set_valveadaptation(serializeSegment(config::ConfigData()).toStdString() + std::string(40, '\x11'));

  // "Current config" leaves the writer's numbering as a write does: writing afterwards gives
  // what a write alone gives.
  const QByteArray writtenBefore = ConfigSerializer(*loaded()).encrypt();
  QTest::mouseClick(sideButton(s, "sourceA", "currentConfigButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return s->sourceA().has_value(); }));
  EXPECT_EQ(ConfigSerializer(*loaded()).encrypt(), writtenBefore);
  pick(s, false, writeFile("unit-20260101-101010.gcub", QByteArray::fromStdString(backup.SerializeAsString())));
  // On failure the message lists the count, any error, and each difference with both sides cut to
  // 80 characters.
  ASSERT_TRUE(waitUntil([&] { return s->diffs().size() == 2; })) << [&] {
    std::string out = std::to_string(s->diffs().size()) + (s->error() ? s->error()->toStdString() : "") + "\n";
    for (const auto& d : s->diffs()) out += d.path.toStdString() + " | " + d.left.value_or("-").toStdString().substr(0, 80) + " | " + d.right.value_or("-").toStdString().substr(0, 80) + "\n";
    return out;
  }();
  // The picker was asked for these three extensions, in this order.
  EXPECT_EQ(picker->askedExtensions, (QStringList{"conf", "zoz", "gcub"}));
  EXPECT_EQ(s->diffs()[0].section, "Maps");
  EXPECT_EQ(s->diffs()[0].kind, DiffKind::changed);
  EXPECT_EQ(s->diffs()[1].section, "Segments");
  EXPECT_EQ(s->diffs()[1].kind, DiffKind::added);
  EXPECT_EQ(s->findChild<QLabel*>("diffCount")->text(), "2 difference(s) found");
  EXPECT_EQ(s->findChild<QListWidget*>("diffNavigator")->width(), 330);
  const auto tables = s->findChild<QWidget*>("detailsView")->findChildren<TunerHeatmapTable*>();
  ASSERT_EQ(tables.size(), 2) << "a map difference shows both maps";
  EXPECT_TRUE(s->findChild<QLabel*>("mapFacts")->text().startsWith("Alias: "));
  shot(app->window.get(), "config_compare_maps");

  // Selecting the second difference shows the segment details, where the current side reads Not
  // present.
  s->select(1);
  ASSERT_TRUE(waitUntil([&] { return s->findChild<QLabel*>("detailsTitle")->text() == "Valve adaptation"; }));
  const auto values = s->findChild<QWidget*>("detailsView")->findChildren<QPlainTextEdit*>("valueText");
  ASSERT_FALSE(values.isEmpty());
  EXPECT_EQ(values.first()->toPlainText(), "Not present");
  EXPECT_TRUE(s->findChild<QWidget*>("detailsView")->findChild<QWidget*>("decodedPanel_Segments"));
  shot(app->window.get(), "config_compare_segments");

  // Swapping puts the backup on side A, so the segment difference becomes a removal and the
  // selection goes back to the first entry.
  QTest::mouseClick(s->findChild<QPushButton*>("swapButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return s->sourceA() && s->sourceA()->name == "unit-20260101-101010.gcub"; }));
  EXPECT_EQ(s->diffs()[1].kind, DiffKind::removed);
  EXPECT_EQ(s->selected(), 0u);
}

TEST_P(CompareWindow, BadFilesKeepTheComparisonAndShowWhy) {
  // The look does not matter here, so only the dark run does the work.
  if (GetParam() == ThemeMode::light) GTEST_SKIP() << "behaviour only";
  start();
  auto* s = openCompare();
  // start() loads no configuration, so the current-config choice is disabled.
  EXPECT_FALSE(sideButton(s, "sourceA", "currentConfigButton")->isEnabled()) << "nothing loaded";
  config::ConfigData one;
  one.add_inputs()->set_id(21);
  pick(s, true, writeFile("a.conf", serializeSegment(one)));
  // Side A holds one input, so the pair gives one removed difference; every bad pick below must
  // leave this baseline untouched.
  pick(s, false, writeFile("b.zoz", QByteArray::fromHex("ffffffff")));
  ASSERT_EQ(s->diffs().size(), 1u);
  EXPECT_EQ(s->diffs()[0].kind, DiffKind::removed);
  struct Case {
    QString name;
    QByteArray bytes;
    QString shown;
  };
  config::DeviceData noConfig;
  noConfig.set_valveadaptation("v");
  // Each bad file on side B sets an error with this exact text, while side B keeps its name b.zoz
  // and the single difference stays.
  const std::vector<Case> cases = {
      {"short.conf", QByteArray(3, 0), "Bad state: Configuration file is too short."},
      {"zero.conf", QByteArray(8, 0), "Bad state: Configuration payload size is invalid."},
      {"huge.conf", QByteArray::fromHex("fffffffe0000"), "Bad state: Configuration payload size is invalid."},
      {"none.gcub", QByteArray::fromStdString(noConfig.SerializeAsString()), "Bad state: Backup does not contain a configuration segment."},
      {"junk.conf", QByteArray::fromHex("020000000a05"), "Protocol message could not be parsed as ConfigData."},
  };
  for (const auto& c : cases) {
    pick(s, false, writeFile(c.name, c.bytes));
    ASSERT_TRUE(s->error().has_value()) << c.name.toStdString();
    EXPECT_EQ(*s->error(), c.shown);
    EXPECT_EQ(s->findChild<QLabel*>("compareErrorText")->text(), c.shown);
    EXPECT_EQ(s->sourceB()->name, "b.zoz");
    EXPECT_EQ(s->diffs().size(), 1u);
  }
  // A path that does not exist is reported by its file name only.
  pick(s, false, dir.filePath("missing.conf"));
  EXPECT_EQ(*s->error(), "Bad state: Could not read missing.conf.");
  // Closing the error clears it, so the cancelled pick below is checked from a clean state.
  QTest::mouseClick(s->findChild<QToolButton*>("closeErrorButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !s->error(); }));
  pick(s, false, QString());
  EXPECT_FALSE(s->error().has_value()) << "a cancelled choice changes nothing";
}

// Each test runs once per theme, named dark and light, so the screenshots cover both looks.
INSTANTIATE_TEST_SUITE_P(Looks, CompareWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
