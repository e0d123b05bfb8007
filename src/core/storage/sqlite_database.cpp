/*
 * Wraps a read-only SQLite connection and turns each result row into an SqlRow of named, typed
 * values. The SqlValue alternatives are taken in the order null, integer, real, text, blob;
 * kindOf, sqlTextForm and the bind switch in rawQuery all depend on that order. The SqlRow
 * accessors look a column up by name and throw DatabaseTypeError, giving the column, kind and text
 * form, when the stored type does not fit. rawQuery throws DatabaseError on a failure to prepare,
 * bind or step, with the SQL appended.
 */
#include "core/storage/sqlite_database.h"

#include <sqlite3.h>

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

namespace oskro {

namespace {

QString kindOf(const SqlValue& value) {
  switch (value.index()) {
    case 0: return QStringLiteral("null");
    case 1: return QStringLiteral("integer");
    case 2: return QStringLiteral("real");
    case 3: return QStringLiteral("text");
    default: return QStringLiteral("blob");
  }
}

// Example: Column "speed" holds text abc where an integer is required.
[[noreturn]] void typeError(const QString& column, const SqlValue& value, const char* wanted) {
  throw DatabaseTypeError(QStringLiteral("Column \"%1\" holds %2 %3 where %4 is required")
                              .arg(column, kindOf(value), sqlTextForm(value), QLatin1String(wanted)));
}

// db is null when SQLite could not allocate a handle; only the result code's text is left then.
QString sqliteMessage(sqlite3* db, int rc) {
  return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

QString sqlTextForm(const SqlValue& value) {
  switch (value.index()) {
    case 0: return QStringLiteral("null");
    case 1: return QString::number(std::get<qint64>(value));
    case 2: {
      const double d = std::get<double>(value);
      if (std::isnan(d)) return QStringLiteral("NaN");
      if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
      QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
      // Keeps a real recognizable as real: 3.0 prints as "3" and becomes "3.0", while "0.5" and
      // "1e+20" stay as they are.
      if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
      return text;
    }
    case 3: return std::get<QString>(value);
    default: {
      QStringList parts;
      // Each byte goes through uchar so it prints from 0 to 255, never negative: bytes 1 and 255
      // give "[1, 255]".
      for (const char c : std::get<QByteArray>(value)) parts << QString::number(static_cast<uchar>(c));
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
  }
}

const SqlValue* SqlRow::find(const QString& name) const {
  // The search runs from the back, so when two columns share a name, as a join can produce, the
  // last one wins.
  for (auto it = columns_.crbegin(); it != columns_.crend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

SqlValue SqlRow::value(const QString& name) const {
  const SqlValue* v = find(name);
  // An absent column reads as null, so isNull is true for it and the typed accessors report it as
  // null.
  return v ? *v : SqlValue{};
}

bool SqlRow::isNull(const QString& name) const {
  const SqlValue* v = find(name);
  return !v || std::holds_alternative<std::monostate>(*v);
}

qint64 SqlRow::integer(const QString& name) const {
  const SqlValue v = value(name);
  if (const auto* i = std::get_if<qint64>(&v)) return *i;
  typeError(name, v, "an integer");
}

qint64 SqlRow::truncatedNumber(const QString& name) const {
  const SqlValue v = value(name);
  if (const auto* i = std::get_if<qint64>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) {
    // Only reals that fit: NaN, infinities and huge values are no integers.
    if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) return static_cast<qint64>(std::trunc(*d));
  }
  typeError(name, v, "a number");
}

double SqlRow::real(const QString& name) const {
  const SqlValue v = value(name);
  if (const auto* i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  typeError(name, v, "a number");
}

QString SqlRow::text(const QString& name) const {
  const SqlValue v = value(name);
  if (const auto* t = std::get_if<QString>(&v)) return *t;
  typeError(name, v, "a text");
}

std::optional<QString> SqlRow::optionalText(const QString& name) const {
  const SqlValue v = value(name);
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  if (const auto* t = std::get_if<QString>(&v)) return *t;
  typeError(name, v, "a text or null");
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::openReadOnly(const QString& path) {
  sqlite3* db = nullptr;
  // NOFOLLOW refuses a path that is a symbolic link. Opening read-only never creates a file.
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = sqliteMessage(db, rc);
    // A failed open can still return a handle. Its message is read first, then the handle is
    // closed.
    sqlite3_close(db);
    throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, message));
  }
  std::shared_ptr<SqliteDatabase> database(new SqliteDatabase(db, path));
  try {
    database->rawQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"));  // "not a database" shows here
  } catch (const DatabaseError& e) {
    // The shared_ptr closes the handle as the exception leaves this function.
    throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, e.message()));
  }
  return database;
}

SqliteDatabase::~SqliteDatabase() { close(); }

void SqliteDatabase::close() {
  // sqlite3_close_v2 defers the real close until outstanding statements are finalized. Nulling db_
  // makes a second close do nothing and makes rawQuery report "closed".
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

QList<SqlRow> SqliteDatabase::rawQuery(const QString& sql, const QList<SqlValue>& arguments) {
  if (!db_) throw DatabaseError(QStringLiteral("Database %1 is closed").arg(path_));
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throw DatabaseError(sqliteMessage(db_, rc) + QStringLiteral(" in: ") + sql);
  // Finalizes the statement on every exit, including the throws from binding and stepping.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);

  for (int i = 0; i < arguments.size(); ++i) {
    const SqlValue& a = arguments[i];
    // SQLite parameter indices start at 1.
    const int index = i + 1;
    switch (a.index()) {
      case 0: rc = sqlite3_bind_null(stmt, index); break;
      case 1: rc = sqlite3_bind_int64(stmt, index, std::get<qint64>(a)); break;
      case 2: rc = sqlite3_bind_double(stmt, index, std::get<double>(a)); break;
      case 3: {
        const QByteArray t = std::get<QString>(a).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because t is destroyed at the end of this
        // case.
        rc = sqlite3_bind_text(stmt, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray& b = std::get<QByteArray>(a);
        rc = sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      }
    }
    if (rc != SQLITE_OK) throw DatabaseError(sqliteMessage(db_, rc) + QStringLiteral(" in: ") + sql);
  }

  QList<SqlRow> rows;
  const int count = sqlite3_column_count(stmt);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SqlRow row;
    for (int c = 0; c < count; ++c) {
      const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: row.append(name, static_cast<qint64>(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: row.append(name, sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT:
          // The length comes from sqlite3_column_bytes, so embedded NUL characters are kept. It is
          // read after the text, so it counts the text's bytes.
          row.append(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c)));
          break;
        case SQLITE_BLOB: {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          row.append(name, QByteArray(data, sqlite3_column_bytes(stmt, c)));
          break;
        }
        // SQLITE_NULL lands here.
        default: row.append(name, std::monostate{});
      }
    }
    rows.append(std::move(row));
  }
  // DONE is the normal end. Any other code throws and discards the rows gathered so far.
  if (rc != SQLITE_DONE) throw DatabaseError(sqliteMessage(db_, rc) + QStringLiteral(" in: ") + sql);
  return rows;
}

}  // namespace oskro
