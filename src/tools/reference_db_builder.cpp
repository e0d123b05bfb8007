// Build tool: turns the reference database's SQL sources into the shipped data.db.
// Usage: oskro_reference_db_builder OUT.db SCRIPT.sql...
#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/sql_database_builder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.db SCRIPT.sql...\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> scripts(argv + 2, argv + argc);
  const std::string error = oskro::buildSqlDatabase(scripts, argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "reference database: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
