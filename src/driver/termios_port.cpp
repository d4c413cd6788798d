#include "driver/termios_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "platform/texts.h"

namespace zelbus {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kSerialPrefixes{"ttyS", "ttyUSB", "ttyACM"};

// Asks the driver to favour latency over throughput; drivers without the flag still work.
void requestLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

// The prefix of a serial tty name, or empty when it is none.
std::string_view serialPrefix(std::string_view name) {
  for (std::string_view prefix : kSerialPrefixes) {
    if (name.size() > prefix.size() && name.starts_with(prefix) &&
        std::all_of(name.begin() + prefix.size(), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return prefix;
    }
  }
  return {};
}

// ttyS2 before ttyS10: the shorter number is the smaller.
auto naturalKey(std::string_view name) {
  const std::string_view prefix = serialPrefix(name);
  const std::string_view number = name.substr(prefix.size());
  return std::make_tuple(prefix, number.size(), number);
}

bool unknownUartType(const fs::path& ttyDir) {
  std::ifstream in(ttyDir / "type");
  int type = -1;
  return in >> type && type == 0;
}

bool driverIsFtdi(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return !error && target.filename() == "ftdi_sio";
}

// The sysfs folder of the tty at `path`; /dev/serial/by-id names are links to the tty node.
fs::path ttyDirOf(const fs::path& path, const fs::path& sysfsRoot) {
  std::error_code error;
  fs::path device = fs::canonical(path, error);
  if (error) device = path;
  return sysfsRoot / "class" / "tty" / device.filename();
}

// Writes `value` to a sysfs attribute that exists; without the right to, nothing changes.
void setAttribute(const fs::path& attribute, const char* value) {
  std::error_code error;
  if (!fs::exists(attribute, error)) return;
  std::ofstream(attribute) << value;
}

}  // namespace

TermiosPort::Descriptor::~Descriptor() {
  close(fd_);
}

int TermiosPort::openBusLine(const std::string& path) {
  // The system's reason for the last call that failed.
  const auto systemReason = [] { return std::generic_category().message(errno); };
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw PortError(PortError::Reason::kCannotOpen, systemReason());
  const auto fail = [fd](PortError::Reason reason, const std::string& cause) {
    close(fd);
    throw PortError(reason, cause);
  };
  if (!isatty(fd)) fail(PortError::Reason::kNotATty, ZT("ce n'est pas un port série"));
  termios line{};
  // Exclusive use: another program holding the line gets no share of its bytes.
  if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &line) != 0)
    fail(PortError::Reason::kCannotOpen, systemReason());
  tty::makeBusLine(line);
  if (tcsetattr(fd, TCSANOW, &line) != 0) fail(PortError::Reason::kCannotOpen, systemReason());
  requestLowLatency(fd);
  shortenReceiveDelays(path);
  return fd;
}

TermiosPort::TermiosPort(const std::string& path, Clock& clock)
    : fd_(openBusLine(path)), uart_(fd_.get()), station_(uart_, clock) {
  station_.open();
  // Such an adapter flags parity per USB packet: the ninth bit of each byte is lost.
  station_.setBusCapable(!isFtdiUsbSerial(path));
  try {
    uart_.start();
  } catch (const std::system_error& error) {
    throw PortError(PortError::Reason::kNoReaderThread, error.code().message());
  }
}

TermiosPort::~TermiosPort() {
  // The reader thread calls into the station: it stops before the station goes.
  uart_.stop();
}

std::vector<std::string> listSerialPorts(const fs::path& sysfsRoot) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(sysfsRoot / "class" / "tty", error)) {
    const std::string name = entry.path().filename().string();
    if (serialPrefix(name).empty()) continue;
    if (!fs::exists(fs::symlink_status(entry.path() / "device", error))) continue;
    if (name.starts_with("ttyS") && unknownUartType(entry.path())) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return naturalKey(a) < naturalKey(b);
  });
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back("/dev/" + name);
  return paths;
}

bool isFtdiUsbSerial(const fs::path& path, const fs::path& sysfsRoot) {
  const fs::path ttyDir = ttyDirOf(path, sysfsRoot);
  // The USB-serial port's driver, or the USB interface's above it.
  return driverIsFtdi(ttyDir / "device" / "driver") ||
         driverIsFtdi(ttyDir / "device" / ".." / "driver");
}

void shortenReceiveDelays(const fs::path& path, const fs::path& sysfsRoot) {
  const fs::path ttyDir = ttyDirOf(path, sysfsRoot);
  setAttribute(ttyDir / "rx_trig_bytes", "1");
  setAttribute(ttyDir / "device" / "latency_timer", "1");
}

}  // namespace zelbus
