/*
 * Checks one serial port path in steps and records each result, with a remedy on failure, in a
 * LinkCheckGroup. A missing path, refused access or a failed open as a tty ends the checks at
 * once, since every later step needs the device. Once the tty opens, the line's capabilities are
 * probed from the descriptor, which is then closed. The group is marked usable, and the remaining
 * checks work only from the probe's result and sysfs.
 */
#include "session/serial_port_check.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "driver/line_capabilities.h"
#include "driver/termios_port.h"
#include "platform/texts.h"

namespace zelbus::session {

namespace {

namespace fs = std::filesystem;

template <typename... Fields>
std::string format(const char* text, const Fields&... fields) {
  // The format text arrives as a function argument, which fmt cannot check at compile time, so it
  // goes through fmt::runtime.
  return fmt::format(fmt::runtime(text), fields...);
}

// The remedy to a port that cannot carry the ninth bit.
std::string nativePortRemedy() {
  return ZT("Utilisez un port série natif (UART 16550) ou l'interface USB Zelbus");
}

std::string groupName(gid_t gid) {
  // Falls back to the numeric id when the group has no entry, so the message and the usermod hint
  // still name something.
  if (const group* entry = getgrgid(gid)) return entry->gr_name;
  return std::to_string(gid);
}

// The sysfs folder of the tty behind `path` (a /dev/serial/by-id link leads to it).
fs::path ttyDirOf(const std::string& path, const SystemRoots& roots) {
  std::error_code error;
  fs::path device = fs::canonical(path, error);
  // When the path cannot be resolved, the path itself is used, so /dev/ttyS0 still maps to
  // <sysfs>/class/tty/ttyS0.
  if (error) device = path;
  return roots.sysfs / "class" / "tty" / device.filename();
}

std::optional<int> latencyTimerOf(const fs::path& ttyDir) {
  std::ifstream in(ttyDir / "device" / "latency_timer");
  int value = 0;
  // Gives no value when the file is missing or does not begin with an integer.
  if (in >> value) return value;
  return std::nullopt;
}

// Whether the user may read and write the device; when not, the failed check names the group
// that gives the right.
bool checkAccess(const std::string& path, const struct stat& status, LinkCheckGroup& group) {
  if (access(path.c_str(), R_OK | W_OK) == 0) {
    group.pass(format(ZT("{} : lecture et écriture permises"), path));
    return true;
  }
  const std::string owner = groupName(status.st_gid);
  // The mode is masked to its permission bits and printed in octal, so mode 0660 shows as 660.
  group.fail(
      format(ZT("{} : accès refusé (groupe {}, droits {:o})"), path, owner, status.st_mode & 0777),
      format(ZT("Rejoignez le groupe {} : sudo usermod -aG {} $USER, puis ouvrez une "
                "nouvelle session"),
             owner, owner));
  return false;
}

// Opens the device as the port layer would, without taking it for itself; -1 after a failed
// check.
int openTty(const std::string& path, LinkCheckGroup& group) {
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open from waiting on the line.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // EBUSY gets its own remedy because another program holds the port; any other errno is
    // reported with its system message.
    if (errno == EBUSY)
      group.fail(format(ZT("{} est occupé par un autre programme"), path),
                 format(ZT("Fermez le programme qui tient le port (fuser -v {})"), path));
    else
      group.fail(format(ZT("{} ne s'ouvre pas : {}"), path, std::generic_category().message(errno)),
                 ZT("Vérifiez que le périphérique est branché et reconnu (dmesg)"));
    return -1;
  }
  // A file that opens but is not a terminal is closed here, because the caller only closes
  // descriptors it receives.
  if (!isatty(fd)) {
    close(fd);
    group.fail(format(ZT("{} n'est pas un port série"), path),
               ZT("Choisissez un port /dev/ttyS*, /dev/ttyUSB* ou /dev/ttyACM* ; zelbus ports "
                  "les liste"));
    return -1;
  }
  group.pass(format(ZT("{} est un port série"), path));
  return fd;
}

void checkUart(const LineCapabilities& line, LinkCheckGroup& group) {
  // A failure here does not stop the checks that follow.
  if (line.uartType)
    group.pass(format(ZT("UART indiqué par le noyau : {}"), uartTypeName(*line.uartType)));
  else
    group.fail(ZT("Le noyau n'indique aucun type d'UART pour ce port"),
               ZT("Les ports série natifs (UART 16550) sont le matériel pris en charge"));
}

void checkFtdiAdapter(const std::string& path, const SystemRoots& roots, const fs::path& ttyDir,
                      LinkCheckGroup& group) {
  if (!isFtdiUsbSerial(path, roots.sysfs)) {
    group.pass(ZT("Pas un adaptateur USB-série FTDI"));
    return;
  }
  group.fail(ZT("Adaptateur USB-série FTDI (ftdi_sio) : il signale la parité par paquet USB, "
                "le neuvième bit de chaque octet est perdu"),
             nativePortRemedy());
  // Its replies wait for the latency timer: 16 ms by default, 1 ms as the port layer sets it.
  if (const auto latency = latencyTimerOf(ttyDir); latency && *latency > 1)
    group.fail(format(ZT("Minuterie de latence de l'adaptateur : {} ms"), *latency),
               format(ZT("Le port la règle à 1 ms à l'ouverture s'il peut écrire dans sysfs ; "
                         "sinon : echo 1 | sudo tee {}"),
                      (ttyDir / "device" / "latency_timer").string()));
  else if (latency)
    group.pass(format(ZT("Minuterie de latence de l'adaptateur : {} ms"), *latency));
}

void checkLine(const LineCapabilities& line, LinkCheckGroup& group) {
  if (line.stickParity)
    group.pass(ZT("Parité marque et espace acceptée : le neuvième bit passe"));
  else
    group.fail(ZT("Parité marque et espace refusée par le pilote : le neuvième bit ne passe pas"),
               nativePortRemedy());
  // lowLatency has three states: absent when the driver has no flag, false when it refuses, true
  // when it accepts. Both of the first two fail with the same remedy.
  if (!line.lowLatency)
    group.fail(ZT("Le pilote n'a pas d'indicateur de faible latence"),
               ZT("Les réponses au maître risquent de partir trop tard ; un port série natif "
                  "répond à temps"));
  else if (!*line.lowLatency)
    group.fail(ZT("Indicateur de faible latence refusé par le pilote"),
               ZT("Les réponses au maître risquent de partir trop tard ; un port série natif "
                  "répond à temps"));
  else
    group.pass(ZT("Indicateur de faible latence accepté"));
}

}  // namespace

LinkCheckGroup checkSerialPort(const std::string& path, const SystemRoots& roots) {
  LinkCheckGroup group{format(ZT("Port série {}"), path), {}, false};
  struct stat status {};
  // A path that cannot be stat'ed ends the checks, since nothing further can be tried.
  if (stat(path.c_str(), &status) != 0) {
    group.fail(format(ZT("{} n'existe pas"), path),
               ZT("Vérifiez le nom du port et que le périphérique est branché ; zelbus ports "
                  "liste les ports du système"));
    return group;
  }
  group.pass(format(ZT("{} existe"), path));
  if (!checkAccess(path, status, group)) return group;
  const int fd = openTty(path, group);
  if (fd < 0) return group;
  // The probe runs on the open descriptor, which is closed at once so the port is not held while
  // the rest is checked.
  const LineCapabilities line = probeLineCapabilities(fd);
  close(fd);
  // From here on, the port stays usable even when later checks fail; those checks only add
  // failures with remedies.
  group.usable = true;
  const fs::path ttyDir = ttyDirOf(path, roots);
  checkUart(line, group);
  checkFtdiAdapter(path, roots, ttyDir, group);
  checkLine(line, group);
  return group;
}

}  // namespace zelbus::session
