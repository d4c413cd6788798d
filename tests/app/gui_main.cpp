#include <gtest/gtest.h>

#include <QApplication>

// The window's tests run on Qt's offscreen platform, one application for the whole suite.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No keyring in tests: the password goes to its owner-only file.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
