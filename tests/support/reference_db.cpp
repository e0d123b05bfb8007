/*
 * Builds SQLite test databases from the repository's schema and a seed, then runs an optional SQL
 * patch. Every error is reported as a non-fatal gtest failure.
 */
#include "support/reference_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "core/storage/sql_database_builder.h"
#include "oskro_test_paths.h"

namespace oskro::test {

namespace {

bool build(const QString& path, const char* seed, const QString& patch) {
  const std::string error = buildSqlDatabase({OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql", seed}, path.toStdString());
  // EXPECT rather than ASSERT records the failure but lets the helper return, so the caller
  // decides what follows.
  EXPECT_EQ(error, "");
  if (!error.empty()) return false;
  // With an empty patch the database is never reopened.
  if (patch.isEmpty()) return true;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
  EXPECT_TRUE(ok) << path.toStdString();
  char* message = nullptr;
  // If the open failed, rc is set to SQLITE_ERROR so the expectation below fails too.
  const int rc = ok ? sqlite3_exec(db, patch.toUtf8().constData(), nullptr, nullptr, &message) : SQLITE_ERROR;
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
  ok = ok && rc == SQLITE_OK;
  sqlite3_free(message);
  // The handle is closed even after a failed open, because sqlite3_open can still hand one back.
  sqlite3_close(db);
  return ok;
}

}  // namespace

QString buildFixtureDatabase(const QString& path, const QString& patch) {
  // The build result is dropped, so a failure shows only through the expectations recorded in the
  // test.
  build(path, OSKRO_TEST_DATA_DIR "/db/fixture_seed.sql", patch);
  return path;
}

bool buildShippedDatabase(const QString& path, const QString& patch) {
  return build(path, OSKRO_SOURCE_ASSETS_DIR "/db/seed.sql", patch);
}

}  // namespace oskro::test
