/*
 * Tests buildSqlDatabase, which runs SQL scripts in the order given into one output database file
 * and returns an empty string on success or an error text otherwise. Helpers write scripts into a
 * temporary folder, read back each table's declared columns, and count rows with a one-value
 * query. kContract is the table-and-column set the application reads, and both a freshly built
 * database and the shipped asset must match it exactly. Other tests check that a rebuild replaces
 * the file and leaves no ".tmp" beside it, and that a failed build names its cause and keeps the
 * previous file.
 */
#include "core/storage/sql_database_builder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

#include "core/storage/asset_path.h"
#include "oskro_test_paths.h"

namespace {

// The directory macro is pasted onto the relative part by string-literal concatenation, so it must
// expand to a literal.
const std::string kSchema = OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql";

// Returns the written path for buildSqlDatabase. A failed open is only a non-fatal expectation, so
// the path is returned anyway. QFile closes and flushes when f leaves scope, before the caller
// uses the path.
std::string writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& sql) {
  QFile f(dir.filePath(name));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(sql);
  return dir.filePath(name).toStdString();
}

// Declared column names of every table, in declaration order.
std::map<std::string, std::vector<std::string>> declaredColumns(const QString& path) {
  std::map<std::string, std::vector<std::string>> out;
  sqlite3* db = nullptr;
  // Opening read-only means a missing file fails here instead of silently creating an empty
  // database to compare.
  EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &tables,
                     nullptr);
  while (sqlite3_step(tables) == SQLITE_ROW) {
    const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &info, nullptr);
    // Column 1 of a table_info row is the column name; column 0 is its position.
    while (sqlite3_step(info) == SQLITE_ROW)
      out[table].push_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
  }
  sqlite3_finalize(tables);
  sqlite3_close(db);
  return out;
}

// Returns the first column of the first result row, or -1 when the query cannot be prepared or
// yields no row.
int countRows(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // -1 can never be a count, so a missing table shows up as a mismatch rather than as zero rows.
  int n = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    n = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

// The tables and columns the application reads, under their exact declared names.
const std::map<std::string, std::vector<std::string>> kContract = {
    {"deviceType", {"id", "name", "serialNumberPattern"}},
    {"device_connectors", {"id", "device", "connector"}},
    {"connectors", {"id", "connectorImage"}},
    {"device_pinout",
     {"id", "connector", "pin", "analogInput", "frequencyInput", "digitalInput", "analogOutput",
      "digitalOutput", "powerOutput", "canbusL", "canbusH", "specialFunction"}},
    {"connectors_pins", {"id", "pinNumber", "posX", "posY", "sizeX", "sizeY"}},
    {"controlerAfiliation", {"deviceType", "controler"}},
    {"controllers", {"type", "label", "file"}},
    {"presetCategories", {"id"}},
    {"presets", {"label", "type", "category", "file"}},
    {"faultComponentId", {"id", "label"}},
    {"faults", {"ID", "description"}},
};

}  // namespace

// Equality of the whole map means an extra table or column fails the test as surely as a missing
// one.
TEST(SqlDatabaseBuilder, SchemaDeclaresExactlyTheTablesAndColumnsRead) {
  QTemporaryDir dir;
  const QString out = dir.filePath("data.db");
  // ASSERT stops here on a build error, so no columns are read from a file that was never written.
  ASSERT_EQ(oskro::buildSqlDatabase({kSchema}, out.toStdString()), "");
  EXPECT_EQ(declaredColumns(out), kContract);
}

TEST(SqlDatabaseBuilder, ShippedDatabaseIsBuiltFromTheSchema) {
  const QString shipped = oskro::assetPath("assets/config-oskro-jsons/data.db");
  ASSERT_TRUE(QFileInfo::exists(shipped)) << shipped.toStdString();
  // The shipped database resolved through assetPath must lie under the build directory, so it is
  // the file the build produced.
  EXPECT_TRUE(shipped.startsWith(OSKRO_BINARY_DIR)) << shipped.toStdString();
  EXPECT_EQ(declaredColumns(shipped), kContract);
}

TEST(SqlDatabaseBuilder, ScriptsRunInOrderAndReplaceTheOutput) {
  QTemporaryDir dir;
  // The "sub" folder does not exist yet, so the builder has to create missing parent folders of
  // the output.
  const QString out = dir.filePath("sub/data.db");
  const auto seed = writeScript(dir, "seed.sql",
                                "INSERT INTO faults VALUES (1, 'Clutch slip');\n"
                                "INSERT INTO faults VALUES (2, 'Line pressure');\n");
  ASSERT_EQ(oskro::buildSqlDatabase({kSchema, seed}, out.toStdString()), "");
  // Two rows show that the seed script ran after the schema had created the faults table.
  EXPECT_EQ(countRows(out, "SELECT count(*) FROM faults"), 2);
  // A rebuild from the schema alone replaces the file instead of adding to it.
  ASSERT_EQ(oskro::buildSqlDatabase({kSchema}, out.toStdString()), "");
  // Zero rows prove the second build started from an empty file rather than reopening the first
  // one.
  EXPECT_EQ(countRows(out, "SELECT count(*) FROM faults"), 0);
  EXPECT_FALSE(QFileInfo::exists(out + ".tmp"));
}

TEST(SqlDatabaseBuilder, FailuresNameTheCauseAndKeepThePreviousFile) {
  struct Case {
    const char* name;
    QByteArray seed;  // empty: the script does not exist
    const char* expected;
  };
  // Each expected text is searched for as a substring of the returned error, so the builder may
  // add context around it.
  const std::vector<Case> cases = {
      {"syntax error", "INSERT INTO faults VALUES (1, 'x');\nINSERT INTO nowhere VALUES (1);\n",
       "no such table: nowhere"},
      {"constraint", "INSERT INTO faults VALUES (1, NULL);\n", "NOT NULL constraint failed"},
      {"dangling reference", "INSERT INTO deviceType VALUES (1, 'ZOZ', 'ZOZ*');\n"
                             "INSERT INTO device_connectors VALUES (1, 1, 99);\n",
       "dangling reference"},
      {"missing script", "", "cannot read"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString out = dir.filePath("data.db");
    const auto good = writeScript(dir, "good.sql", "INSERT INTO faults VALUES (7, 'kept');\n");
    // A first successful build with fault row 7 provides the previous file that the failing build
    // must leave untouched.
    ASSERT_EQ(oskro::buildSqlDatabase({kSchema, good}, out.toStdString()), "");
    const std::string script =
        c.seed.isEmpty() ? dir.filePath("absent.sql").toStdString() : writeScript(dir, "bad.sql", c.seed);
    const std::string error = oskro::buildSqlDatabase({kSchema, script}, out.toStdString());
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    // Row 7 still being present shows the failed build did not replace or modify the earlier
    // output.
    EXPECT_EQ(countRows(out, "SELECT count(*) FROM faults WHERE ID = 7"), 1) << c.name;
    EXPECT_FALSE(QFileInfo::exists(out + ".tmp")) << c.name;
  }
}
