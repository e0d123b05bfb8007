#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Widgets render offscreen, also when the build lists the tests without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
