#include "core/storage/asset_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include "oskro_test_paths.h"

using oskro::assetPath;

TEST(AssetPath, FindsBuiltAndSourceAssets) {
  // The schema lives only in the source tree, data.db only in the build tree.
  EXPECT_EQ(assetPath("assets/db/schema.sql"), QDir::cleanPath(OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql"));
  EXPECT_EQ(assetPath("assets/config-oskro-jsons/data.db"),
            QDir::cleanPath(OSKRO_BINARY_DIR "/assets/config-oskro-jsons/data.db"));
  EXPECT_TRUE(oskro::readAsset("assets/db/schema.sql").value_or("").contains("CREATE TABLE faults"));
  // A missing asset names where it was expected, and reads as nothing.
  EXPECT_EQ(assetPath("assets/config-oskro-jsons/none.json"),
            QDir::cleanPath(OSKRO_SOURCE_ASSETS_DIR "/config-oskro-jsons/none.json"));
  EXPECT_FALSE(oskro::readAsset("assets/config-oskro-jsons/none.json").has_value());
}

TEST(AssetPath, NamesThatLeaveTheAssetsFolderGiveNothing) {
  for (const char* name : {"assets/../CMakeLists.txt", "assets/config-oskro-jsons/../../src/app/main.cpp",
                           "/etc/passwd", "assets/..\\..\\x", "C:/Windows/win.ini", "", "assets/"}) {
    EXPECT_TRUE(assetPath(name).isEmpty()) << name;
    EXPECT_FALSE(oskro::isAssetName(name)) << name;
    EXPECT_FALSE(oskro::readAsset(name).has_value()) << name;
  }
  // A name that stays inside is one, whether the file exists or not.
  for (const char* name : {"assets/db/schema.sql", "assets/config-oskro-jsons/none.json", "db/schema.sql"}) {
    EXPECT_TRUE(oskro::isAssetName(name)) << name;
    EXPECT_FALSE(assetPath(name).isEmpty()) << name;
  }
}
