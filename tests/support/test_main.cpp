#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#ifndef OSKRO_HEADLESS_TESTS
#include "components/icons/icons.h"
#endif

int main(int argc, char** argv) {
  // Widgets render offscreen, also when the build lists the tests without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (the build does it for every program) needs no application: starting one
  // costs more than the listing.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
#ifndef OSKRO_HEADLESS_TESTS
  // The widgets draw their icons from the icon font, as the application does.
  if (const QString error = oskro::loadIconFont(); !error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
#endif
  return RUN_ALL_TESTS();
}
