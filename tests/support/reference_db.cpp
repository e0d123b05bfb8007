#include "support/reference_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "core/storage/sql_database_builder.h"

namespace oskro::test {

QString buildFixtureDatabase(const QString& path, const QString& patch) {
  const std::string error = buildSqlDatabase(
      {OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql", OSKRO_TEST_DATA_DIR "/db/fixture_seed.sql"}, path.toStdString());
  EXPECT_EQ(error, "");
  if (!patch.isEmpty()) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, patch.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
  return path;
}

}  // namespace oskro::test
