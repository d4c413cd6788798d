#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "support/scripted_box.h"
#include "support/temp_folder.h"

namespace maintix::test {

// A user's fresh home for one test: settings, the per-machine folder and the data folder all
// in a temporary folder. The automatic update check is off unless asked for: it would open its
// window at the first idle pass.
class FreshHome {
 public:
  explicit FreshHome(bool automaticUpdate = false) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder_.file("config")));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(folder_.file("etc")));
    qputenv("MAINTIX_DATA", QByteArray::fromStdString(folder_.file("data")));
    if (!automaticUpdate) write(userFile(), {{"FTPUpdateAuto", "0"}});
  }
  QString userFile() const {
    return QString::fromStdString(folder_.file("config/ozm/maintix.conf"));
  }
  QString machineFile() const {
    return QString::fromStdString(folder_.file("etc/ozm/maintix.conf"));
  }
  QString path(const std::string& name) const { return QString::fromStdString(folder_.file(name)); }
  // Writes "Settings/name=value" lines into a settings file.
  static void write(const QString& file, const std::vector<std::pair<QString, QString>>& values) {
    QSettings settings(file, QSettings::IniFormat);
    for (const auto& [name, value] : values) settings.setValue("Settings/" + name, value);
  }
  static QString fileText(const QString& file) {
    QFile text(file);
    return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
  }

 private:
  zelbus::test::TempFolder folder_;
};

// Runs `act` on the next modal dialog as soon as it shows (a user answering it).
inline void whenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    // Once laid out, as a user sees it.
    QTimer::singleShot(10, modal, [modal, act] { act(modal); });
  });
  timer->start();
}

// Runs `act` on the next dialog of kind T shown as modal; others in between (the wait dialog)
// are left alone.
template <typename T>
void whenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    QTimer::singleShot(10, modal, [modal, act] { act(modal); });
  });
  timer->start();
}

// A USB box that runs its boot loader (mode 5) as ID 45 version 2.9 and takes every other
// request: installed as the simulated D2XX library's box while it lives.
struct BoxInItsBootLoader {
  BoxInItsBootLoader() {
    using zelbus::testing::ScriptedBox;
    script.answer = [](int code, const ScriptedBox::Bytes&) -> std::optional<ScriptedBox::Bytes> {
      if (code == 12) return ScriptedBox::Bytes{0x01, 5};
      if (code == 31) return ScriptedBox::Bytes{0x01, 45, 29, 60};
      if (code == 20) return std::nullopt;
      return ScriptedBox::Bytes{0x01};
    };
    installed.emplace(ZELFTD2XX_SIM_PATH, script);
    qputenv("MAINTIX_FTD2XX", ZELFTD2XX_SIM_PATH);
  }
  bool ready() const { return installed->installed(); }

  zelbus::testing::ScriptedBox::Script script;
  std::optional<zelbus::testing::InstalledScriptedBox> installed;
};

// Lets the window's queued work (idle passes, hand-overs) run.
inline void settle(int ms = 20) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A control of `root` by its accessible name, as a screen reader finds it.
template <typename Widget>
Widget* named(QWidget* root, const QString& name) {
  for (Widget* widget : root->findChildren<Widget*>())
    if (widget->accessibleName() == name) return widget;
  return nullptr;
}

inline void press(QWidget* root, const QString& name) {
  auto* button = named<QAbstractButton>(root, name);
  ASSERT_NE(button, nullptr) << name.toStdString();
  // Near the start, where a check box's or radio button's indicator and label are.
  QTest::mouseClick(button, Qt::LeftButton, {},
                    QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

inline void answer(QWidget* modal, QMessageBox::StandardButton choice) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(choice), Qt::LeftButton);
}

inline WindowServices services() {
  WindowServices services;
  services.webSite = "https://www.zelbus.invalid";
  services.supportSite = "https://www.zelbus.invalid/support";
  services.ftpHost = "mises-a-jour.zelbus.invalid";
  services.ftpUser = "maintix";
  services.ftpPassword = "zz";
  services.debugAccessWord = "ABCDEFGH";
  return services;
}

struct Window {
  explicit Window(WindowServices with = services()) : window(std::move(with)) {
    window.show();
    settle();
  }
  MainWindow window;
};

}  // namespace maintix::test
