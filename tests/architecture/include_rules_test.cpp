/*
 * Tests the include checker three ways: on the real source tree named by the build's paths, on
 * small in-memory trees that each plant one fault, and on a tree written to disk to exercise the
 * reader and resolution by the including file's folder. Reports are compared as
 * Violation::toString() texts, so their wording and order are part of what is tested. The planted
 * cases share one fixed set of widget header names; the real-tree test reads Qt's own header
 * folders.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QTemporaryDir>

#include "architecture/include_rules.h"
#include "oskro_test_paths.h"

namespace oskro::architecture {
namespace {

namespace fs = std::filesystem;

std::set<std::string> qtWidgetHeaders() {
  std::vector<fs::path> folders;
  // The folders come as one semicolon-separated list; empty entries are skipped.
  std::stringstream list(OSKRO_QT_WIDGET_INCLUDE_DIRS);
  std::string folder;
  while (std::getline(list, folder, ';'))
    if (!folder.empty()) folders.emplace_back(folder);
  return widgetHeaderNames(folders);
}

std::string describe(const std::vector<Violation>& found) {
  std::string text;
  for (const auto& v : found) text += v.toString() + "\n";
  return text;
}

// The tree as it stands keeps every rule; a failure names each file and include.
TEST(IncludeRules, SourceTreeKeepsTheLayers) {
  const auto headers = qtWidgetHeaders();
  // Without QWidget the folder list is wrong, and every widget-header check would silently pass.
  ASSERT_TRUE(headers.count("QWidget")) << "Qt's widget headers were not found: " << OSKRO_QT_WIDGET_INCLUDE_DIRS;
  const auto files = readSourceTree(OSKRO_SOURCE_DIR);
  // More than 100 files guards against a wrong root whose near-empty tree would trivially keep
  // every rule.
  ASSERT_GT(files.size(), 100u);
  const auto found = checkIncludes(files, headers);
  EXPECT_TRUE(found.empty()) << describe(found);
}

// Small trees with one planted fault each: the report names the file, the line and the include.
struct PlantedCase {
  // Also gives the generated test its name through the last argument of INSTANTIATE_TEST_SUITE_P.
  const char* name;
  std::vector<SourceFile> files;
  std::vector<std::string> expected;  // Violation::toString() of every report, in order
};

class PlantedFault : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFault, IsReported) {
  // A bare name, a module-qualified name and a chart header, each planted in
  // DataIncludesWidgetHeader.
  const auto found = checkIncludes(GetParam().files, {"QWidget", "QtWidgets/QLabel", "QChartView"});
  std::vector<std::string> texts;
  for (const auto& v : found) texts.push_back(v.toString());
  EXPECT_EQ(texts, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlantedFault,
    testing::Values(
        PlantedCase{"UpwardInclude",
                    {{"model/io_device.h", {{3, "features/live_data/domain/bloc.h"}}},
                     {"features/live_data/domain/bloc.h", {{1, "model/io_device.h"}}}},
                    {"model/io_device.h:3 includes \"features/live_data/domain/bloc.h\": layer \"model\" includes "
                     "the higher layer \"features\""}},
        PlantedCase{"ComponentIncludesFeature",
                    {{"components/controls/button.cpp", {{7, "features/settings/presentation/screen.h"}}},
                     {"features/settings/presentation/screen.h", {}}},
                    {"components/controls/button.cpp:7 includes \"features/settings/presentation/screen.h\": layer "
                     "\"components\" includes the higher layer \"features\""}},
        PlantedCase{"DownwardAndSameLayerAreFine",
                    {{"shell/presentation/window.cpp", {{1, "features/a/presentation/a.h"}, {2, "model/m.h"}}},
                     {"features/a/presentation/a.h", {{1, "features/b/domain/b.h"}, {2, "components/c.h"}}},
                     {"features/b/domain/b.h", {{1, "link/l.h"}, {2, "b_local.h"}}},
                     {"features/b/domain/b_local.h", {}},
                     {"components/c.h", {{1, "QWidget", true}}},
                     {"model/m.h", {{1, "core/base/x.h"}, {2, "config.pb.h"}}},
                     {"link/l.h", {}},
                     {"core/base/x.h", {}}},
                    {}},
        PlantedCase{"FeatureCircle",
                    {{"features/a/domain/a.h", {{4, "features/b/domain/b.h"}}},
                     {"features/b/domain/b.h", {{5, "features/c/domain/c.h"}}},
                     {"features/c/presentation/c.h", {}},
                     {"features/c/domain/c.h", {{6, "features/a/domain/a.h"}}}},
                    {"features/a/domain/a.h:4 includes \"features/b/domain/b.h\": folders include each other "
                     "round the circle features/a -> features/b -> features/c -> features/a",
                     "features/b/domain/b.h:5 includes \"features/c/domain/c.h\": folders include each other "
                     "round the circle features/b -> features/c -> features/a -> features/b",
                     "features/c/domain/c.h:6 includes \"features/a/domain/a.h\": folders include each other "
                     "round the circle features/c -> features/a -> features/b -> features/c"}},
        PlantedCase{"CoreFolderCircle",
                    {{"core/storage/store.h", {{2, "core/preferences/config.h"}}},
                     {"core/preferences/config.h", {{3, "core/storage/kv.h"}}},
                     {"core/storage/kv.h", {}}},
                    {"core/preferences/config.h:3 includes \"core/storage/kv.h\": folders include each other "
                     "round the circle core/preferences -> core/storage -> core/preferences",
                     "core/storage/store.h:2 includes \"core/preferences/config.h\": folders include each other "
                     "round the circle core/storage -> core/preferences -> core/storage"}},
        PlantedCase{"DomainIncludesPresentation",
                    {{"features/a/domain/holder.cpp", {{2, "features/a/presentation/view.h"}}},
                     {"features/a/presentation/view.h", {}}},
                    {"features/a/domain/holder.cpp:2 includes \"features/a/presentation/view.h\": code without "
                     "widgets includes widget code"}},
        PlantedCase{"DataIncludesWidgetHeader",
                    {{"docking/model/layout.cpp", {{1, "docking/view/host.h"}}},
                     {"docking/view/host.h", {{1, "QWidget", true}}},
                     {"features/a/data/repo.cpp", {{9, "QtWidgets/QLabel", true}}},
                     {"model/kinds/k.cpp", {{3, "QChartView", true}}}},
                    {"docking/model/layout.cpp:1 includes \"docking/view/host.h\": code without widgets includes "
                     "widget code",
                     "features/a/data/repo.cpp:9 includes \"QtWidgets/QLabel\": code without widgets includes a "
                     "header of Qt's widget modules",
                     "model/kinds/k.cpp:3 includes \"QChartView\": code without widgets includes a header of Qt's "
                     "widget modules"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader finds quoted and angled includes with their line numbers, and resolves an
// include against the including file's folder when the root has no such file.
TEST(IncludeRules, ReadsATreeFromDisk) {
  // The folder and everything written into it are removed when dir goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  fs::create_directories(root / "model");
  fs::create_directories(root / "shell/domain");
  std::ofstream(root / "model/device.h") << "#pragma once\n#include <QString>\n  #  include \"helper.h\"\n";
  std::ofstream(root / "model/helper.h") << "#include \"shell/domain/holders.h\"\n";
  std::ofstream(root / "shell/domain/holders.h") << "// nothing\n";
  std::ofstream(root / "README.md") << "#include \"shell/domain/holders.h\"\n";

  const auto files = readSourceTree(root);
  // README.md is skipped by its extension; the rest come sorted: model/device.h, model/helper.h,
  // shell/domain/holders.h.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "model/device.h");
  ASSERT_EQ(files[0].includes.size(), 2u);
  EXPECT_EQ(files[0].includes[0].target, "QString");
  EXPECT_TRUE(files[0].includes[0].angled);
  EXPECT_EQ(files[0].includes[1].line, 3);
  EXPECT_EQ(files[0].includes[1].target, "helper.h");

  // With no widget headers the only break is model (rank 3) reaching shell (rank 7); device.h
  // including helper.h stays within one layer.
  const auto found = checkIncludes(files, {});
  ASSERT_EQ(found.size(), 1u) << describe(found);
  EXPECT_EQ(found[0].toString(),
            "model/helper.h:1 includes \"shell/domain/holders.h\": layer \"model\" includes the higher layer \"shell\"");
}

}  // namespace
}  // namespace oskro::architecture
