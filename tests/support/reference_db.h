#pragma once

#include <QString>

namespace oskro::test {

// Builds a reference database the way the shipped one is built (the repository's
// schema, then tests/data/db/fixture_seed.sql) at `path`, then runs `patch` on it, if
// given, with no checks: a patch plants the damaged rows an error test needs.
// Fails the calling test (gtest) on any error; gives `path`.
QString buildFixtureDatabase(const QString& path, const QString& patch = {});

// The same with the shipped seed (assets/db/seed.sql). Records a test failure and gives
// false on any error.
bool buildShippedDatabase(const QString& path, const QString& patch = {});

}  // namespace oskro::test
