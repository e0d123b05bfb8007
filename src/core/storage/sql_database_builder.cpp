/*
 * Builds an SQLite file from SQL scripts under a temporary name and only then publishes it.
 * buildSqlDatabase makes the target folder, clears a leftover "<out>.tmp" and hands it to build.
 * build opens that file, runs BEGIN, then each script in order, then the foreign key check and
 * finally COMMIT, stopping at the first error. Only an empty result leads to the rename over the
 * target; any error removes the temporary file. The helpers return error text instead of throwing,
 * and empty text means success.
 */
#include "core/storage/sql_database_builder.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace oskro {

namespace {

bool readWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  // Gives false only when the file cannot be opened or the stream broke while reading; an empty
  // file gives true with empty text.
  return !in.bad();
}

std::string exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  // sqlite3_exec runs every statement in the text. The message it allocates must be freed with
  // sqlite3_free; when it gave none, the connection's last error is used instead.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
  std::string error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return error;
}

std::string foreignKeyViolations(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &stmt, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::string report;
  int count = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // Counting goes on past 20 so the total stays exact, but only the first 20 rows are listed: 25
    // violations give "25 dangling reference(s):" followed by 20 lines.
    if (++count > 20) continue;
    const auto text = [&](int col) {
      const auto* t = sqlite3_column_text(stmt, col);
      // A NULL column, such as a missing rowid, prints as "?".
      return std::string(t ? reinterpret_cast<const char*>(t) : "?");
    };
    report += "\n  " + text(0) + " row " + text(1) + " refers to a missing row of " + text(2);
  }
  sqlite3_finalize(stmt);
  if (count == 0) return {};
  return std::to_string(count) + " dangling reference(s):" + report;
}

std::string build(const std::vector<std::string>& scriptPaths, const std::string& tmpPath) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(tmpPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  if (rc != SQLITE_OK) {
    error = "cannot create " + tmpPath + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  } else {
    error = exec(db, "BEGIN");
    for (const auto& path : scriptPaths) {
      if (!error.empty()) break;
      std::string sql;
      if (!readWhole(path, sql)) {
        error = "cannot read " + path;
      } else if (auto e = exec(db, sql); !e.empty()) {
        error = path + ": " + e;
      }
    }
    // The check runs inside the open transaction, before COMMIT. On any error no ROLLBACK is
    // issued; closing the connection drops the uncommitted work.
    if (error.empty()) error = foreignKeyViolations(db);
    if (error.empty()) error = exec(db, "COMMIT");
  }
  // Runs on every path, including a failed open, which can still leave a handle.
  sqlite3_close(db);
  return error;
}

}  // namespace

std::string buildSqlDatabase(const std::vector<std::string>& scriptPaths, const std::string& outPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path out(outPath);
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  if (ec) return "cannot create folder " + out.parent_path().string() + ": " + ec.message();
  const std::string tmp = outPath + ".tmp";
  // A stale file from an earlier run is removed so that SQLite starts from an empty database; this
  // step's own error is not checked.
  fs::remove(tmp, ec);
  std::string error = build(scriptPaths, tmp);
  if (error.empty()) {
    fs::rename(tmp, out, ec);
    if (ec) error = "cannot replace " + outPath + ": " + ec.message();
  }
  // On failure an existing file at outPath is left as it was.
  if (!error.empty()) fs::remove(tmp, ec);
  return error;
}

}  // namespace oskro
