/*
 * Checks the link diagnostics checkSerialPort and checkUsbBoxes, each of which returns a
 * LinkCheckGroup of pass or fail lines with remedies, plus a usable flag. Serial checks run on a
 * real pseudo-terminal, and a temporary folder stands in for sysfs so the driver and latency files
 * can be shaped. USB checks use the library at ZELFTD2XX_SIM_PATH, whose list follows
 * MAINTIX_SIM_BOXES, and a fake sys and dev tree for device nodes. The braced argument gives the
 * sysfs root first and the dev root second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "session/serial_port_check.h"
#include "session/usb_box_check.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

// The checks as "✓ text" or "✗ text" lines, to compare with what a user reads.
std::vector<std::string> lines(const LinkCheckGroup& group) {
  // Puts the ✓ or ✗ mark before each text, so expectations compare exactly what the user reads, in
  // order.
  std::vector<std::string> result;
  for (const auto& check : group.checks)
    result.push_back((check.passed ? "✓ " : "✗ ") + check.text);
  return result;
}

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << '\n';
}

// A pseudo-terminal whose slave end the checks open by name.
class Pty {
 public:
  Pty() {
    char name[64] = {};
    // openpty fills name with the slave's path. On failure name_ stays empty, and the tests skip.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) name_ = name;
  }
  ~Pty() {
    // Closes only descriptors that openpty set; both stay at -1 when it fails.
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  const std::string& name() const { return name_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

TEST(SerialPortCheck, PtyOpensButCannotCarryTheNinthBit) {
  const Pty pty;
  // Skips rather than fails where the system offers no pseudo-terminal.
  if (pty.name().empty()) GTEST_SKIP() << "no pty";
  test::TempFolder emptySysfs;
  // With an empty sysfs, the check finds no UART type and no driver for the port.
  const LinkCheckGroup group = checkSerialPort(pty.name(), {emptySysfs.path(), "/dev"});
  // The group stays usable although three later checks fail: only a failure at the existence,
  // access or tty step makes it unusable in these tests.
  EXPECT_TRUE(group.usable);
  const std::string& port = pty.name();
  EXPECT_EQ(lines(group),
            (std::vector<std::string>{
                "✓ " + port + " existe",
                "✓ " + port + " : lecture et écriture permises",
                "✓ " + port + " est un port série",
                "✗ Le noyau n'indique aucun type d'UART pour ce port",
                "✓ Pas un adaptateur USB-série FTDI",
                "✗ Parité marque et espace refusée par le pilote : le neuvième bit ne passe pas",
                "✗ Le pilote n'a pas d'indicateur de faible latence",
            }));
  // Every passed check has an empty remedy, and every failed one has a remedy.
  for (const auto& check : group.checks) EXPECT_EQ(check.passed, check.remedy.empty());
}

TEST(SerialPortCheck, FtdiAdapterIsNamedWithItsLatencyTimer) {
  const Pty pty;
  if (pty.name().empty()) GTEST_SKIP() << "no pty";
  struct Case {
    std::string latency;
    std::string expected;
  };
  for (const Case& c : {Case{"16", "✗ Minuterie de latence de l'adaptateur : 16 ms"},
                        Case{"1", "✓ Minuterie de latence de l'adaptateur : 1 ms"}}) {
    // The pty, as sysfs would show a ttyUSB bound to ftdi_sio.
    test::TempFolder sysfs;
    // The tty entry is named after the pty's file name; for example, "/dev/pts/3" gives
    // class/tty/3.
    const fs::path ttyDir = sysfs.path() / "class" / "tty" / fs::path(pty.name()).filename();
    writeFile(sysfs.path() / "bus" / "usb-serial" / "drivers" / "ftdi_sio" / "uevent", "");
    fs::create_directories(ttyDir / "device");
    // device/driver links to a directory named ftdi_sio, which is what makes the check report an
    // FTDI adapter.
    fs::create_directory_symlink(sysfs.path() / "bus" / "usb-serial" / "drivers" / "ftdi_sio",
                                 ttyDir / "device" / "driver");
    // The latency timer is in milliseconds: 16 fails and 1 passes.
    writeFile(ttyDir / "device" / "latency_timer", c.latency);

    // Each case builds its own sysfs folder, so the two cases share no files.
    const auto found = lines(checkSerialPort(pty.name(), {sysfs.path(), "/dev"}));
    EXPECT_THAT(found, Contains("✗ Adaptateur USB-série FTDI (ftdi_sio) : il signale la parité "
                                "par paquet USB, le neuvième bit de chaque octet est perdu"));
    EXPECT_THAT(found, Contains(c.expected));
  }
}

TEST(SerialPortCheck, WhatIsNotAnOpenableTtyStopsTheChecks) {
  struct Case {
    std::string path;
    std::string last;
  };
  for (const Case& c : {
           // Each path stops at a different step: it does not exist, it exists but is not a serial
           // port, or it fails to open, with the system's error text appended.
           Case{"/dev/ttyNOPE", "✗ /dev/ttyNOPE n'existe pas"},
           Case{"/dev/null", "✗ /dev/null n'est pas un port série"},
           Case{"/dev/pts", "✗ /dev/pts ne s'ouvre pas : Is a directory"},
       }) {
    const LinkCheckGroup group = checkSerialPort(c.path);
    EXPECT_FALSE(group.usable) << c.path;
    ASSERT_FALSE(group.checks.empty());
    EXPECT_EQ(lines(group).back(), c.last);
    // The check that stopped the group always carries a remedy.
    EXPECT_FALSE(group.checks.back().remedy.empty());
  }
}

TEST(UsbBoxCheck, LibraryAndTheBoxesItLists) {
  struct Case {
    const char* boxes;  // MAINTIX_SIM_BOXES
    std::string library;
    std::string box;
    bool usable;
    std::vector<std::string> expected;
  };
  // Path of the library built for tests, passed in by the build.
  const std::string sim = ZELFTD2XX_SIM_PATH;
  const std::string loaded = "✓ Bibliothèque D2XX chargée : " + sim;
  const std::string missing = "/no/such/libftd2xx.so";
  // With 2 boxes, the library lists three entries, and with 0 it lists one. A box asked for is
  // matched by serial number, so "Box ozm SIM00002" is found as "Interface USB SIM00002". A
  // library that fails to load ends the group with the dynamic loader's message.
  const Case cases[] = {
      {"2",
       sim,
       "",
       true,
       {loaded,
        "✓ Interfaces listées : Interface USB SIM00001, Interface USB SIM00002, Box ozm "
        "SIM00003"}},
      // The same serial number under either kind of name.
      {"2",
       sim,
       "Box ozm SIM00002",
       true,
       {loaded,
        "✓ Interfaces listées : Interface USB SIM00001, Interface USB SIM00002, Box ozm "
        "SIM00003"}},
      {"0",
       sim,
       "Interface USB SIM00002",
       false,
       {loaded, "✓ Interfaces listées : Box ozm SIM00001",
        "✗ Interface USB SIM00002 n'est pas listée"}},
      {"2",
       missing,
       "Interface USB SIM00001",
       false,
       {"✗ Bibliothèque D2XX « " + missing + " » non chargée : " + missing +
        ": cannot open shared object file: No such file or directory"}},
  };
  test::TempFolder emptySysfs;
  for (const Case& c : cases) {
    // Set before each call, overwriting the previous case's value, and unset after the loop so
    // later tests do not see it.
    setenv("MAINTIX_SIM_BOXES", c.boxes, 1);
    const LinkCheckGroup group = checkUsbBoxes(c.library, c.box, {emptySysfs.path(), "/dev"});
    EXPECT_EQ(group.usable, c.usable) << c.box;
    EXPECT_EQ(lines(group), c.expected) << c.box;
  }
  unsetenv("MAINTIX_SIM_BOXES");
}

TEST(UsbBoxCheck, NodesOfDevicesWithTheBoxIdsAndTheirLatency) {
  test::TempFolder root;
  // A fake tree of USB devices under sys, each one a folder of vendor, product, bus and address
  // files.
  const fs::path devices = root.path() / "sys" / "bus" / "usb" / "devices";
  const auto device = [&](const std::string& name, const std::string& vendor,
                          const std::string& product, int bus, int address) {
    writeFile(devices / name / "idVendor", vendor);
    writeFile(devices / name / "idProduct", product);
    writeFile(devices / name / "busnum", std::to_string(bus));
    writeFile(devices / name / "devnum", std::to_string(address));
  };
  // The node path is built from the bus and address, each padded to three digits: bus 1 and
  // address 4 give bus/usb/001/004. The mouse (046d) is expected to be ignored.
  device("1-2", "0403", "6001", 1, 4);
  // The latency timer is found under the device's interface tty; 16 ms fails.
  writeFile(devices / "1-2" / "1-2:1.0" / "ttyUSB0" / "latency_timer", "16");
  device("1-3", "046d", "c52b", 1, 5);  // a mouse
  device("2-1", "0403", "6015", 2, 7);  // held by a D2XX library: no tty, and no node for us
  const fs::path dev = root.path() / "dev";
  // Only the first device gets a node file. The 2-1 device has none, so its line reports access
  // refused.
  writeFile(dev / "bus" / "usb" / "001" / "004", "");

  const LinkCheckGroup group =
      checkUsbBoxes("/no/such/libftd2xx.so", "", {root.path() / "sys", dev});
  const std::string node1 = (dev / "bus/usb/001/004").string();
  const std::string node2 = (dev / "bus/usb/002/007").string();
  auto found = lines(group);
  found.erase(found.begin());  // the library's line
  EXPECT_EQ(found, (std::vector<std::string>{
                       "✓ " + node1 + " (0403:6001) : lecture et écriture permises",
                       "✗ Minuterie de latence de " + node1 + " : 16 ms",
                       "✗ " + node2 + " (0403:6015) : accès refusé",
                   }));
}

}  // namespace
}  // namespace zelbus::session
