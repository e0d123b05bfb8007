#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

struct sqlite3;

namespace oskro {

// A failure of the reference database: opening, SQLite, or a closed handle.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// A value of a row that is not of the type the reader requires.
class DatabaseTypeError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// A text that should spell a number and does not.
class DatabaseFormatError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// One value as SQLite gives it: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// The value's text form: "null", the number ("5", "2.5", "5.0"), the text, or a blob as
// "[1, 2, 3]".
QString sqlTextForm(const SqlValue& value);

// One result row: each column under the name SQLite gives it (an unaliased column under
// the name it was declared with). Look-ups match names exactly; of two columns with the
// same name the later one counts.
class SqlRow {
 public:
  void append(QString name, SqlValue value) { columns_.append({std::move(name), std::move(value)}); }
  // nullptr when the row has no column of that name.
  const SqlValue* find(const QString& name) const;
  // The value, NULL when the row has no such column.
  SqlValue value(const QString& name) const;
  bool isNull(const QString& name) const;
  const QList<std::pair<QString, SqlValue>>& columns() const { return columns_; }

  // Strict readers; each throws DatabaseTypeError naming the column and what it holds.
  qint64 integer(const QString& name) const;             // an integer
  qint64 truncatedNumber(const QString& name) const;     // an integer, or a real cut toward zero
  double real(const QString& name) const;                // any number, as a real
  QString text(const QString& name) const;               // a text
  std::optional<QString> optionalText(const QString& name) const;  // a text or NULL

 private:
  QList<std::pair<QString, SqlValue>> columns_;
};

// An open SQLite database. Once closed, every query on it fails; the object stays valid
// for whoever still holds it.
class SqliteDatabase {
 public:
  // Opens an existing file read-only; checks that it is a database. Throws DatabaseError.
  static std::shared_ptr<SqliteDatabase> openReadOnly(const QString& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs one statement with its "?" parameters bound in order and gives every row.
  QList<SqlRow> rawQuery(const QString& sql, const QList<SqlValue>& arguments = {});

  void close();
  bool isOpen() const { return db_ != nullptr; }
  const QString& path() const { return path_; }

 private:
  SqliteDatabase(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
  sqlite3* db_;
  QString path_;
};

}  // namespace oskro
