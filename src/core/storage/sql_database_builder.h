#pragma once

#include <string>
#include <vector>

namespace oskro {

// Builds an SQLite database file from SQL scripts (a schema, then seed data), run in
// order inside one transaction. Every REFERENCES clause is then checked. The file is
// written beside `outPath` and renamed over it only when everything succeeded.
// Plain C++ and SQLite only: the build runs it through a small tool, the tests call it.
// Gives an empty text on success, otherwise the error.
std::string buildSqlDatabase(const std::vector<std::string>& scriptPaths, const std::string& outPath);

}  // namespace oskro
