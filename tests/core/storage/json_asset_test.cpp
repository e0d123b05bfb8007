#include "core/storage/json_asset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "oskro_test_paths.h"

using oskro::readJsonAsset;

namespace {

// Files planted among the build tree's assets, where the lookup finds them first; one
// folder per test, since the tests may run side by side in separate processes.
class JsonAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = QStringLiteral("json-asset-test-") +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_.setPath(QStringLiteral(OSKRO_BINARY_DIR "/assets/") + folder_);
    dir_.removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
  }
  void TearDown() override { dir_.removeRecursively(); }

  void write(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
  }
  QString asset(const QString& name) const { return QStringLiteral("assets/") + folder_ + QLatin1Char('/') + name; }

  QString folder_;
  QDir dir_;
};

TEST_F(JsonAssetTest, AFileIsParsedOnceAndTheParseIsShared) {
  write("once.json", R"({"name": "first", "keys": [1, 2]})");
  const auto first = readJsonAsset(asset("once.json"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->at("name"), "first");
  EXPECT_EQ(first->at("keys").size(), 2u);

  // Later reads share the first parse and do not read the file again.
  write("once.json", R"({"name": "second"})");
  const auto again = readJsonAsset(asset("once.json"));
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(again->at("name"), "first");

  // The same file named the Windows way is the same entry.
  EXPECT_EQ(readJsonAsset(asset("once.json").replace(QLatin1Char('/'), QLatin1Char('\\'))).get(), first.get());
}

TEST_F(JsonAssetTest, MissingAndBrokenFilesAreNotKept) {
  EXPECT_EQ(readJsonAsset(asset("later.json")), nullptr);
  write("later.json", R"({"here": true})");
  const auto later = readJsonAsset(asset("later.json"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->at("here"), true);

  write("broken.json", R"({"name": )");
  EXPECT_THROW(readJsonAsset(asset("broken.json")), nlohmann::ordered_json::parse_error);
  EXPECT_THROW(readJsonAsset(asset("broken.json")), nlohmann::ordered_json::parse_error);
  write("broken.json", R"({"name": "mended"})");
  const auto mended = readJsonAsset(asset("broken.json"));
  ASSERT_NE(mended, nullptr);
  EXPECT_EQ(mended->at("name"), "mended");
}

TEST_F(JsonAssetTest, NamesThatLeaveTheAssetsFolderGiveNothing) {
  for (const char* name : {"assets/../CMakeLists.txt", "/etc/passwd", "assets/json-asset-test-x/../../../x.json", ""})
    EXPECT_EQ(readJsonAsset(QString::fromLatin1(name)), nullptr) << name;
}

}  // namespace
