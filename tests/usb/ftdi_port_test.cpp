/*
 * Tests the FTDI serial port class against a simulated D2XX library loaded by path, whose
 * behaviour is steered through MAINTIX_SIM_ environment variables: an echoing far side, writes
 * accepted a few bytes at a time, failing writes, or a transmit queue that never drains. The
 * fixture ties the port to a virtual clock and a dispatcher; the port's read thread posts received
 * bytes, which reach OnReceiveData when the dispatcher is drained or the port is closed. Other
 * tests cover binding an incomplete or absent library, status texts, and a devices detector that
 * opens a port once its device is listed.
 */
#include "usb/ftdi_port.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/virtual_clock.h"
#include "usb/ftdi_devices_detector.h"

namespace zelbus {
namespace {

// The port with its device handle in view, to ask the device's queue.
class ProbedPort final : public TftdiRS232 {
 public:
  using TftdiRS232::handle;
  using TftdiRS232::TftdiRS232;
};

// A port on the simulated D2XX library, whose far side echoes every byte written.
class FtdiPortTest : public ::testing::Test {
 protected:
  // The simulator model is chosen before any opening; the library path and serial number pick the
  // echoing device.
  FtdiPortTest() {
    setenv("MAINTIX_SIM_MODEL", "echo", 1);
    port.FT_DLL_Name = ZELFTD2XX_SIM_PATH;
    port.setDeviceID("SIM00001");
    // Bytes are appended in arrival order, so a test can compare them with what it wrote.
    port.OnReceiveData = [this](TFTDIPort&, const std::uint8_t* buffer, std::uint16_t length) {
      received.insert(received.end(), buffer, buffer + length);
    };
  }
  // The port is closed before the variables are cleared, so a later test starts from the
  // simulator's defaults.
  ~FtdiPortTest() override {
    port.CloseDevice();
    unsetenv("MAINTIX_SIM_WRITE_CHUNK");
    unsetenv("MAINTIX_SIM_TX_STUCK");
    unsetenv("MAINTIX_SIM_WRITE_FAILS");
  }

  // Runs the message loop until `count` bytes came back, a second at most.
  void receive(std::size_t count) {
    // At most 1000 rounds, sleeping a millisecond only when drain found nothing, so a busy loop
    // ends sooner and an idle one takes about a second.
    for (int i = 0; i < 1000 && received.size() < count; ++i) {
      if (!dispatcher.drain()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Members are built in declaration order and dispatcher and port each take the one before them,
  // so this order must stay.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  ProbedPort port{clock, dispatcher};
  std::vector<std::uint8_t> received;
};

TEST_F(FtdiPortTest, OpensWritesAndReceivesThroughTheReadThread) {
  ASSERT_TRUE(port.OpenDevice());
  EXPECT_TRUE(port.DevicePresent());
  EXPECT_TRUE(port.readThreadRunning());
  EXPECT_NE(port.LibraryVersion(), 0u);
  const std::vector<std::uint8_t> data = {1, 2, 3, 0xFF, 0};
  EXPECT_TRUE(port.WriteData(data));
  receive(data.size());
  EXPECT_EQ(received, data);
  // An empty write is refused with false rather than an exception.
  EXPECT_FALSE(port.WriteData({}));
  port.CloseDevice();
  EXPECT_FALSE(port.DevicePresent());
  // Closing also unbinds the library.
  EXPECT_FALSE(port.bound());
}

TEST_F(FtdiPortTest, LibraryLackingOneNameIsNotBound) {
  port.FT_DLL_Name = D2XX_MISSING_ONE_PATH;
  // Binding checks every name and fails as a whole; the message names the one that is absent.
  EXPECT_FALSE(port.BindLibrary());
  EXPECT_EQ(port.LoadError(), std::string("Bibliothèque D2XX « ") + D2XX_MISSING_ONE_PATH +
                                  " » incomplète : FT_EE_UASize absent");
  EXPECT_FALSE(port.OpenDevice());
  // OpenDevice repeats the load error, and LibraryVersion stays 0 while unbound.
  EXPECT_EQ(port.OpenError(), port.LoadError());
  EXPECT_EQ(port.LibraryVersion(), 0u);
  port.FT_DLL_Name = "/no/such/library.so";
  EXPECT_FALSE(port.OpenDevice());
  // For a file that does not exist, the loader's own error text follows the path.
  EXPECT_EQ(port.OpenError(),
            "Bibliothèque D2XX « /no/such/library.so » non chargée : /no/such/library.so: cannot "
            "open shared object file: No such file or directory");
}

TEST_F(FtdiPortTest, SettingsWhileClosedWaitForTheNextOpening) {
  // DTR set while closed reads back false and is applied only once opened.
  port.setDTR(true);
  EXPECT_FALSE(port.DTR());
  port.setBaudRate(0);  // stored only: the library refuses it at the next opening
  try {
    port.OpenDevice();
    FAIL();
  } catch (const EFTDIError& e) {
    EXPECT_STREQ(e.what(), "Cannot set baudrate on FTDI : Invalid baud rate");
  }
  // After the failed opening the device stays open without a read thread, so CloseDevice is still
  // needed before retrying.
  EXPECT_TRUE(port.DevicePresent());  // held, without a read thread, until closed
  EXPECT_FALSE(port.readThreadRunning());
  port.CloseDevice();
  port.setBaudRate(115200);
  ASSERT_TRUE(port.OpenDevice());
  port.setDTR(true);
  EXPECT_TRUE(port.DTR());
  // In the echo model DSR follows DTR and CTS follows RTS.
  EXPECT_TRUE(port.DSR());  // the cable loops DTR to DSR
  port.setRTS(true);
  EXPECT_TRUE(port.CTS());
  EXPECT_TRUE(port.PurgeBuffers());
}

TEST_F(FtdiPortTest, PartialWritesContinueWithTheRest) {
  // The simulator takes three bytes per write, so 20 bytes need seven calls and WriteData must
  // keep going with the remainder.
  setenv("MAINTIX_SIM_WRITE_CHUNK", "3", 1);
  ASSERT_TRUE(port.OpenDevice());
  std::vector<std::uint8_t> data(20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  EXPECT_TRUE(port.WriteData(data));
  receive(data.size());
  EXPECT_EQ(received, data);
}

TEST_F(FtdiPortTest, WriteFailureSaysWhetherTheQueueHadDrained) {
  ASSERT_TRUE(port.OpenDevice());
  setenv("MAINTIX_SIM_WRITE_FAILS", "1", 1);
  const std::uint8_t data[] = {1, 2, 3};
  try {
    port.WriteData(data);
    FAIL();
  } catch (const EFTDIError& e) {
    // The last of the three numbers tells whether the queue drained: 0 here, -1 below where it
    // stayed stuck.
    EXPECT_STREQ(e.what(), "Cannot write data on FTDI : IO error (3, 0,0)");
  }
  // With a stuck queue the port waits a second for it to drain before failing.
  setenv("MAINTIX_SIM_TX_STUCK", "1", 1);
  const std::int64_t before = clock.monotonicMs();
  try {
    port.WriteData(data);
    FAIL();
  } catch (const EFTDIError& e) {
    EXPECT_STREQ(e.what(), "Cannot write data on FTDI : IO error (3, 0,-1)");
  }
  EXPECT_GE(clock.monotonicMs() - before, 1000);  // it waited its second, on the virtual clock
}

TEST_F(FtdiPortTest, DescriptionBySerialIsExact) {
  ASSERT_TRUE(port.OpenDevice());
  // Matching is exact and case-sensitive: lower case and a shorter prefix both give an empty
  // string.
  EXPECT_EQ(port.GetDescriptionBySerial("SIM00001"), "Zelbus USB Interface");
  EXPECT_EQ(port.GetDescriptionBySerial("SIM00003"), "Box ozm");
  EXPECT_EQ(port.GetDescriptionBySerial("sim00001"), "");
  EXPECT_EQ(port.GetDescriptionBySerial("SIM0000"), "");
  // ListBoxes gives one label per simulated device, ending with its serial number.
  EXPECT_EQ(port.ListBoxes(),
            (std::vector<std::string>{"Interface USB SIM00001", "Interface USB SIM00002",
                                      "Box ozm SIM00003"}));
}

TEST_F(FtdiPortTest, ClosingDeliversWhatWasAlreadyRead) {
  ASSERT_TRUE(port.OpenDevice());
  std::vector<std::uint8_t> data(300, 0x55);
  ASSERT_TRUE(port.WriteData(data));
  // The device echoes on a thread of its own, and the read thread reads and posts meanwhile;
  // nobody runs the message loop. Once the device holds nothing more either way, every byte is
  // in the read thread's hands (ten seconds at most).
  using GetStatus = FT_STATUS (*)(FT_HANDLE, DWORD*, DWORD*, DWORD*);
  // RTLD_NOLOAD returns the copy the port already loaded instead of loading another, and the later
  // dlclose only drops that extra reference.
  void* library = dlopen(ZELFTD2XX_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  const auto getStatus = reinterpret_cast<GetStatus>(dlsym(library, "FT_GetStatus"));
  ASSERT_NE(getStatus, nullptr);
  // held is true while the query fails or the device still has bytes to read or to send.
  const auto held = [&] {
    DWORD toRead = 0, toSend = 0, events = 0;
    return getStatus(port.handle(), &toRead, &toSend, &events) != FT_OK || toRead + toSend != 0;
  };
  for (int i = 0; i < 10'000 && held(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(held());
  dlclose(library);
  // Closing hands every byte already read to OnReceiveData without a drain, and the drain after it
  // delivers none twice.
  port.CloseDevice();
  EXPECT_EQ(received.size(), data.size());
  dispatcher.drain();
  EXPECT_EQ(received.size(), data.size());
}

TEST_F(FtdiPortTest, OpeningByDescriptionAndMissingDevices) {
  // By description, the ID is matched against the device description instead of the serial number.
  port.OpenMode = TOpenMode::omByDescription;
  port.setDeviceID("Box ozm");
  EXPECT_TRUE(port.OpenDevice());
  port.CloseDevice();
  port.OpenMode = TOpenMode::omBySerialNo;
  port.setDeviceID("NOPE0001");
  // A serial that is not present fails without throwing and leaves the library unbound.
  EXPECT_FALSE(port.OpenDevice());
  EXPECT_FALSE(port.bound());
}

TEST(FtStatusText, KnownAndUnknownCodes) {
  EXPECT_EQ(FTStatusText(0), "Ok");
  EXPECT_EQ(FTStatusText(2), "Device not found");
  // 18 and every code above it, up to the largest DWORD, get the same fallback text.
  EXPECT_EQ(FTStatusText(18), "unknown error");
  EXPECT_EQ(FTStatusText(19), "unknown error");
  EXPECT_EQ(FTStatusText(0xFFFFFFFF), "unknown error");
}

TEST(DevicesDetector, OpensAPortWhenItsDeviceArrives) {
  VirtualClock clock;
  Dispatcher dispatcher(clock);
  TFTDIDevicesDetector detector(clock, dispatcher);
  TftdiRS232 port(clock, dispatcher);
  port.FT_DLL_Name = ZELFTD2XX_SIM_PATH;
  port.setDeviceID("NOPE0001");
  // With the device absent, attaching the detector tries opening once and gives up.
  port.setDevicesDetector(&detector);  // not there: one try
  EXPECT_FALSE(port.DevicePresent());
  int changes = 0;
  detector.OnDeviceChange = [&](TFTDIDevicesDetector&) { ++changes; };
  const std::int64_t before = clock.monotonicMs();
  // The list is newline-separated, and the change takes effect only when the dispatcher runs.
  detector.postDevicesChanged("NOPE0001\nSIM00002\n");
  dispatcher.drain();
  EXPECT_EQ(detector.ConnectedDevicesID(), (std::vector<std::string>{"NOPE0001", "SIM00002"}));
  EXPECT_EQ(changes, 1);
  // Listed but never opening: 51 tries, 100 ms apart.
  EXPECT_EQ(clock.monotonicMs() - before, 51 * 100);
  // Switching to a listed serial that the simulator has opens the port at once.
  port.setDeviceID("SIM00002");
  EXPECT_TRUE(port.DevicePresent());
  port.setDevicesDetector(nullptr);
  port.CloseDevice();
}

}  // namespace
}  // namespace zelbus
