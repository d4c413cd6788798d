#pragma once

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

namespace maintix::bench {

// A fresh user's settings and data folders for a window on the offscreen platform, without the
// automatic update check, whose window would wait for an answer.
struct FreshUser {
  FreshUser() {
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("MAINTIX_DATA", (home.path() + "/data").toUtf8());
    QSettings(home.path() + "/config/ozm/maintix.conf", QSettings::IniFormat)
        .setValue("Settings/FTPUpdateAuto", "0");
  }
  QTemporaryDir home;
};

// The benchmarks of a window, on Qt's offscreen platform and away from the desktop's bus.
inline int runOffscreen(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace maintix::bench
