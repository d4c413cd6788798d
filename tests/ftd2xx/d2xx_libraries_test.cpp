// Our D2XX libraries, taken the way the USB layer takes them: dlopen by file name, dlsym.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "usb/d2xx.h"
#include "usb/d2xx_names.h"
#include "ftd2xx/sim/sim_device_model.h"

namespace zelbus {
namespace {

using namespace std::chrono_literals;

// The simulated devices here are echoes, not interface boxes on a virtual boat.
class EchoModels : public ::testing::Environment {
 public:
  // Runs once before any test, overwriting whatever value the shell gave, so every simulated
  // device is an echo unless a test sets its own value in a ScopedEnv, as the box-protocol test at
  // the end does.
  void SetUp() override { setenv("MAINTIX_SIM_MODEL", "echo", 1); }
};
// gtest takes ownership of the environment; the pointer is kept only so that registration happens
// during static initialisation, before main runs the tests.
const auto* const kEchoModels = ::testing::AddGlobalTestEnvironment(new EchoModels);

// One library for the whole run: loaded on first use, never unloaded.
class D2xx {
  void* library_;  // first: the function pointers below are looked up in it

 public:
  // RTLD_NOW makes an unresolvable dependency fail here rather than at the first call. RTLD_LOCAL
  // keeps the real and simulated libraries, which export the same names, from lending their
  // symbols to each other. On failure the object stays usable with a null library_, so every
  // binding below comes out null and reports itself.
  explicit D2xx(const char* path) : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!library_) ADD_FAILURE() << dlerror();
  }

  // A library that failed to load answers null for every name instead of passing a null handle to
  // dlsym.
  void* symbol(const char* name) const { return library_ ? dlsym(library_, name) : nullptr; }

  // Function is the plain function type, as decltype(::name) gives it, so the result is a pointer
  // of exactly the header's signature; a null result counts as a test failure but is still
  // returned.
  template <typename Function>
  Function* get(const char* name) const {
    auto* address = reinterpret_cast<Function*>(symbol(name));
    if (!address) ADD_FAILURE() << name << " missing";
    return address;
  }

// Each member has the same name as the global function, so d.FT_Open(...) calls through the
// pointer taken from this library rather than any FT_Open linked in at build time. The member's
// type comes from the declaration in the header.
#define D2XX_FUNCTION(name) decltype(&::name) name = get<decltype(::name)>(#name)
  D2XX_FUNCTION(FT_ListDevices);
  D2XX_FUNCTION(FT_Open);
  D2XX_FUNCTION(FT_OpenEx);
  D2XX_FUNCTION(FT_Close);
  D2XX_FUNCTION(FT_Read);
  D2XX_FUNCTION(FT_Write);
  D2XX_FUNCTION(FT_SetBaudRate);
  D2XX_FUNCTION(FT_SetDataCharacteristics);
  D2XX_FUNCTION(FT_SetDtr);
  D2XX_FUNCTION(FT_ClrDtr);
  D2XX_FUNCTION(FT_SetRts);
  D2XX_FUNCTION(FT_ClrRts);
  D2XX_FUNCTION(FT_SetBreakOn);
  D2XX_FUNCTION(FT_Purge);
  D2XX_FUNCTION(FT_SetTimeouts);
  D2XX_FUNCTION(FT_GetModemStatus);
  D2XX_FUNCTION(FT_SetEventNotification);
  D2XX_FUNCTION(FT_GetStatus);
  D2XX_FUNCTION(FT_GetQueueStatus);
  D2XX_FUNCTION(FT_StopInTask);
  D2XX_FUNCTION(FT_RestartInTask);
  D2XX_FUNCTION(FT_EE_UASize);
  D2XX_FUNCTION(FT_CyclePort);
  D2XX_FUNCTION(FT_GetDeviceInfo);
  D2XX_FUNCTION(FT_CreateDeviceInfoList);
  D2XX_FUNCTION(FT_GetDeviceInfoDetail);
  D2XX_FUNCTION(FT_GetDriverVersion);
  D2XX_FUNCTION(FT_GetLibraryVersion);
#undef D2XX_FUNCTION
};

// A function-local static, so the library is opened on the first call, only once, and is never
// dlclosed, because D2xx has no destructor.
const D2xx& realLibrary() {
  static const D2xx library(ZELFTD2XX_PATH);
  return library;
}

const D2xx& simLibrary() {
  static const D2xx library(ZELFTD2XX_SIM_PATH);
  return library;
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  // Keeps the name pointer, not a copy, so the name must outlive the object; the string literals
  // used in this file do. The old value is copied because a later setenv may invalidate the
  // pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  // Restores the earlier value, or removes the variable if it had none, so no case leaks its
  // setting into the next.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An EVENT_HANDLE as a caller of the library sets one up.
class Event {
 public:
  // Sets up the mutex, condition variable and flag with default attributes, the same way a caller
  // prepares a handle before passing it to FT_SetEventNotification.
  Event() {
    pthread_mutex_init(&handle.eMutex, nullptr);
    pthread_cond_init(&handle.eCondVar, nullptr);
    handle.iVar = 0;
  }
  ~Event() {
    pthread_cond_destroy(&handle.eCondVar);
    pthread_mutex_destroy(&handle.eMutex);
  }

  // True once the library has signalled; clears the flag. Bounded only for a failing test.
  bool wait() {
    // pthread_cond_timedwait with a default condition variable measures its deadline on
    // CLOCK_REALTIME, so the absolute deadline, now plus 2 s, is taken from that clock.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 2;
    pthread_mutex_lock(&handle.eMutex);
    // The loop absorbs spurious wake-ups; a non-zero result, such as a time-out, ends it.
    while (!handle.iVar) {
      if (pthread_cond_timedwait(&handle.eCondVar, &handle.eMutex, &deadline) != 0) break;
    }
    // The flag is read after the loop, so a signal that arrives just as the time-out expires still
    // counts. Clearing it means a second wait() on the same Event, as in the factory test, needs a
    // new signal.
    const bool signalled = handle.iVar != 0;
    handle.iVar = 0;
    pthread_mutex_unlock(&handle.eMutex);
    return signalled;
  }

  // Public so tests can pass &event.handle straight to FT_SetEventNotification.
  EVENT_HANDLE handle;
};

TEST(D2xxExports, EveryBoundNameResolvesInBothLibrariesAndOneIsMissingFromTheTestLibrary) {
  // A third build, opened alongside the two shared ones, is expected to export every bound name
  // except FT_EE_UASize.
  void* missingOne = dlopen(D2XX_MISSING_ONE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(missingOne, nullptr) << dlerror();
  for (const auto name : kD2xxNames) {
    const std::string text(name);
    EXPECT_NE(realLibrary().symbol(text.c_str()), nullptr) << text;
    EXPECT_NE(simLibrary().symbol(text.c_str()), nullptr) << text;
    // For each name, presence in D2XX_MISSING_ONE_PATH must equal "this is not FT_EE_UASize":
    // FT_EE_UASize must be absent and every other name present.
    EXPECT_EQ(dlsym(missingOne, text.c_str()) != nullptr, name != "FT_EE_UASize") << text;
  }
  EXPECT_NE(simLibrary().symbol("zelbusSimSetModelFactory"), nullptr);
  // Checks that this build still answers a plain call, and with a non-zero version.
  auto* getVersion = reinterpret_cast<decltype(&::FT_GetLibraryVersion)>(
      dlsym(missingOne, "FT_GetLibraryVersion"));
  DWORD version = 0;
  EXPECT_EQ(getVersion(&version), FT_OK);
  EXPECT_NE(version, 0u);
  dlclose(missingOne);
}

TEST(D2xxHandles, CallsOnANullOrClosedHandleAnswerInvalidHandle) {
  for (const D2xx* library : {&realLibrary(), &simLibrary()}) {
    const D2xx& d = *library;
    DWORD dword = 0;
    ULONG ulong = 0;
    char buffer[4] = {};
    // Every call, including a zero event mask with a null handle pointer, must be refused on the
    // handle alone, before any other argument is looked at.
    const auto check = [&](FT_HANDLE handle) {
      EXPECT_EQ(d.FT_Close(handle), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_Read(handle, buffer, 1, &dword), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_Write(handle, buffer, 1, &dword), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_SetBaudRate(handle, 9600), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_SetDtr(handle), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_Purge(handle, FT_PURGE_RX), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_GetModemStatus(handle, &ulong), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_GetStatus(handle, &dword, &dword, &dword), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_GetQueueStatus(handle, &dword), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_SetEventNotification(handle, 0, nullptr), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_EE_UASize(handle, &dword), FT_INVALID_HANDLE);
      EXPECT_EQ(d.FT_GetDriverVersion(handle, &dword), FT_INVALID_HANDLE);
    };
    check(nullptr);
    // Only the simulated library has a device to open. Device 0 is opened and closed, and its
    // stale handle must then be rejected exactly like a null one.
    if (library == &simLibrary()) {
      FT_HANDLE closed = nullptr;
      ASSERT_EQ(d.FT_Open(0, &closed), FT_OK);
      ASSERT_EQ(d.FT_Close(closed), FT_OK);
      check(closed);
    }
  }
}

// The real library, on ids that no device has (none is attached here either): the lists are
// empty and nothing opens.
TEST(RealD2xx, FindsNoDeviceWithIdsNoDeviceHasAndOpensNothing) {
  const D2xx& d = realLibrary();
  DWORD count = 99;
  // Only the status is checked; the count under the default ids is not.
  EXPECT_EQ(d.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);  // default ids

  const ScopedEnv vendor("MAINTIX_FTDI_VID", "0xFFFF");
  // The product ids are given as a comma-separated list, one without and one with a 0x prefix.
  const ScopedEnv product("MAINTIX_FTDI_PID", "fff0,0xFFF1");
  EXPECT_EQ(d.FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 0u);
  // Count is reset to 99 so that the zero expected next must have been written by FT_ListDevices.
  count = 99;
  EXPECT_EQ(d.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 0u);
  // Index 0 of an empty list is out of range; the null output pointers are never reached.
  EXPECT_EQ(
      d.FT_GetDeviceInfoDetail(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      FT_DEVICE_NOT_FOUND);

  FT_HANDLE handle = nullptr;
  char serial[] = "FT000001";
  char description[] = "Zelbus USB Interface";
  EXPECT_EQ(d.FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(d.FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(d.FT_Open(0, &handle), FT_DEVICE_NOT_FOUND);
  // After every failed open the handle is still null.
  EXPECT_EQ(handle, nullptr);
}

TEST(RealD2xx, LibraryVersionIsLibftdisPacked) {
  DWORD version = 0;
  ASSERT_EQ(realLibrary().FT_GetLibraryVersion(&version), FT_OK);
  // Together with the next check this pins byte 2 to 1 and byte 3 to 0; for example, a value
  // 0x0001xxxx passes both.
  EXPECT_EQ(version >> 16, 1u);  // libftdi1
  EXPECT_EQ(version >> 24, 0u);
  EXPECT_EQ(realLibrary().FT_GetLibraryVersion(nullptr), FT_INVALID_PARAMETER);
}

// The simulated library: each test opens what it needs and closes it.
class SimD2xx : public ::testing::Test {
 protected:
  // Closes whatever a test left open, including after a failed ASSERT, because a device can be
  // open only once at a time and the next test would otherwise get FT_DEVICE_NOT_OPENED. Results
  // are ignored.
  ~SimD2xx() override {
    for (FT_HANDLE handle : opened_) d.FT_Close(handle);
  }

  // The serial is const_cast only because FT_OpenEx takes a non-const pointer. Only a non-null
  // handle is recorded for the destructor.
  FT_HANDLE open(const char* serial) {
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(d.FT_OpenEx(const_cast<char*>(serial), FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    if (handle) opened_.push_back(handle);
    return handle;
  }

  void close(FT_HANDLE handle) {
    EXPECT_EQ(d.FT_Close(handle), FT_OK);
    // Removing the handle stops the destructor from closing it a second time.
    std::erase(opened_, handle);
  }

  // Returns the count the library accepted, which can be smaller than bytes.size(), as the
  // write-chunk test shows.
  DWORD write(FT_HANDLE handle, std::string bytes) {
    DWORD written = 0;
    EXPECT_EQ(d.FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
    return written;
  }

  // The buffer is sized for count and then shrunk to what arrived, so a short read yields a
  // shorter string rather than trailing zeros.
  std::string read(FT_HANDLE handle, DWORD count) {
    std::string bytes(count, '\0');
    DWORD got = 0;
    EXPECT_EQ(d.FT_Read(handle, bytes.data(), count, &got), FT_OK);
    bytes.resize(got);
    return bytes;
  }

  DWORD rxBytes(FT_HANDLE handle) {
    DWORD rx = 0;
    EXPECT_EQ(d.FT_GetQueueStatus(handle, &rx), FT_OK);
    return rx;
  }

  // Until the worker has handed everything written to the model; the events seen meanwhile.
  DWORD waitTransmitted(FT_HANDLE handle) {
    // Polls every 100 µs for up to 2 s. Event bits reported by FT_GetStatus along the way are ORed
    // together, so the caller sees any event raised while the queue drained, not just the last
    // reading.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    DWORD seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD rx = 0, tx = 0, events = 0;
      EXPECT_EQ(d.FT_GetStatus(handle, &rx, &tx, &events), FT_OK);
      seen |= events;
      if (tx == 0) return seen;
      std::this_thread::sleep_for(100us);
    }
    ADD_FAILURE() << "the transmit queue never drained";
    return seen;
  }

  ULONG modemStatus(FT_HANDLE handle) {
    // Starts at 0xFFFF, a value no test expects, so a call that leaves the output unwritten cannot
    // pass as a modem status of 0.
    ULONG status = 0xFFFF;
    EXPECT_EQ(d.FT_GetModemStatus(handle, &status), FT_OK);
    return status;
  }

  // Every fixture instance refers to the one simulated library loaded for the whole run.
  const D2xx& d = simLibrary();
  std::vector<FT_HANDLE> opened_;
};

TEST_F(SimD2xx, ListsTheBoxesThenTheOtherBoxAsTheEnvironmentSays) {
  struct Case {
    const char* boxes;  // MAINTIX_SIM_BOXES, or none
    std::vector<std::string> serials;
    std::vector<std::string> descriptions;
  };
  const std::string box = "Zelbus USB Interface";
  // Boxes are numbered from SIM00001 and the other box always comes last. With "4", that gives
  // five devices and SIM00005 is the other box; "12" falls back to the default three.
  const std::vector<Case> cases = {
      {nullptr, {"SIM00001", "SIM00002", "SIM00003"}, {box, box, "Box ozm"}},
      {"0", {"SIM00001"}, {"Box ozm"}},
      {"4",
       {"SIM00001", "SIM00002", "SIM00003", "SIM00004", "SIM00005"},
       {box, box, box, box, "Box ozm"}},
      {"12", {"SIM00001", "SIM00002", "SIM00003"}, {box, box, "Box ozm"}},  // out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes ? c.boxes : "default");
    // The default case sets nothing. Each iteration's ScopedEnv is destroyed at the end of that
    // iteration, so the next case starts from the variable's earlier state.
    std::optional<ScopedEnv> env;
    if (c.boxes) env.emplace("MAINTIX_SIM_BOXES", c.boxes);
    DWORD count = 0;
    ASSERT_EQ(d.FT_CreateDeviceInfoList(&count), FT_OK);
    ASSERT_EQ(count, c.serials.size());
    for (DWORD i = 0; i < count; ++i) {
      char serial[16] = {}, description[64] = {};
      // Flags starts at 1 so that the expected 0, not opened, must have been written by the call.
      DWORD flags = 1, id = 0;
      ASSERT_EQ(
          d.FT_GetDeviceInfoDetail(i, &flags, nullptr, &id, nullptr, serial, description, nullptr),
          FT_OK);
      EXPECT_EQ(serial, c.serials[i]);
      EXPECT_EQ(description, c.descriptions[i]);
      EXPECT_EQ(flags, 0u);
      EXPECT_EQ(id, 0x04036001u);
      char listed[64] = {};
      // With FT_LIST_BY_INDEX the index travels in the pointer argument itself, not through a
      // pointed-to value.
      auto index = reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(i));
      ASSERT_EQ(d.FT_ListDevices(index, listed, DWORD{FT_LIST_BY_INDEX} | FT_OPEN_BY_DESCRIPTION),
                FT_OK);
      EXPECT_EQ(listed, c.descriptions[i]);
    }
    // An index equal to the count is the first one past the end.
    EXPECT_EQ(d.FT_GetDeviceInfoDetail(count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr),
              FT_DEVICE_NOT_FOUND);
  }

  char first[16] = {}, second[16] = {}, third[16] = {};
  // FT_LIST_ALL fills one buffer per device through this null-terminated array of pointers and
  // writes the device count through the second argument. The variable is unset again here, so the
  // default three devices are listed.
  void* buffers[] = {first, second, third, nullptr};
  DWORD count = 0;
  ASSERT_EQ(d.FT_ListDevices(buffers, &count, DWORD{FT_LIST_ALL} | FT_OPEN_BY_SERIAL_NUMBER),
            FT_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_STREQ(third, "SIM00003");
}

TEST_F(SimD2xx, OpensBySerialOrDescriptionOnceAtATime) {
  FT_HANDLE box = open("SIM00002");
  ASSERT_NE(box, nullptr);
  FT_HANDLE again = nullptr;
  char serial[] = "SIM00002";
  EXPECT_EQ(d.FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_OPENED);
  // Index 1 in the list is SIM00002, already open, so opening by index is refused just like
  // opening by serial.
  EXPECT_EQ(d.FT_Open(1, &again), FT_DEVICE_NOT_OPENED);

  DWORD count = 0, flags = 0;
  FT_HANDLE listed = nullptr;
  ASSERT_EQ(d.FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(
      d.FT_GetDeviceInfoDetail(1, &flags, nullptr, nullptr, nullptr, nullptr, nullptr, &listed),
      FT_OK);
  // Bit 0 of the flags marks an open device, and the handle reported for it is the one FT_OpenEx
  // gave out.
  EXPECT_EQ(flags & 1, 1u);  // opened
  EXPECT_EQ(listed, box);

  char other[] = "Box ozm";
  FT_HANDLE ozm = nullptr;
  ASSERT_EQ(d.FT_OpenEx(other, FT_OPEN_BY_DESCRIPTION, &ozm), FT_OK);
  // Opened directly rather than through open(), so it is recorded here for the destructor to
  // close.
  opened_.push_back(ozm);
  char description[64] = {};
  char ozmSerial[16] = {};
  ASSERT_EQ(d.FT_GetDeviceInfo(ozm, nullptr, nullptr, ozmSerial, description, nullptr), FT_OK);
  EXPECT_STREQ(ozmSerial, "SIM00003");
  EXPECT_STREQ(description, "Box ozm");

  // Boxes share their description: each open takes the next free one.
  char boxes[] = "Zelbus USB Interface";
  FT_HANDLE first = nullptr;
  ASSERT_EQ(d.FT_OpenEx(boxes, FT_OPEN_BY_DESCRIPTION, &first), FT_OK);
  opened_.push_back(first);
  // The ozmSerial buffer is reused to read this handle's serial. SIM00002 is taken, so the first
  // free box is SIM00001; with both boxes open, the next open by that description is refused.
  ASSERT_EQ(d.FT_GetDeviceInfo(first, nullptr, nullptr, ozmSerial, nullptr, nullptr), FT_OK);
  EXPECT_STREQ(ozmSerial, "SIM00001");
  EXPECT_EQ(d.FT_OpenEx(boxes, FT_OPEN_BY_DESCRIPTION, &again), FT_DEVICE_NOT_OPENED);

  char missing[] = "SIM00042";
  EXPECT_EQ(d.FT_OpenEx(missing, FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_FOUND);
  // The test expects FT_INVALID_PARAMETER for the open flag 0x80, rather than FT_DEVICE_NOT_FOUND.
  EXPECT_EQ(d.FT_OpenEx(missing, 0x80, &again), FT_INVALID_PARAMETER);

  close(box);
  // Closing frees the serial, so it can be opened again at once.
  EXPECT_NE(open("SIM00002"), nullptr);
}

TEST_F(SimD2xx, TheEchoArrivesLaterAndSignalsTheEvent) {
  FT_HANDLE box = open("SIM00001");
  Event event;
  // The echo is delivered after FT_Write returns, so the test waits on the event before checking
  // the queue.
  ASSERT_EQ(d.FT_SetEventNotification(box, FT_EVENT_RXCHAR, &event.handle), FT_OK);
  EXPECT_EQ(write(box, std::string("\x01\xF0z", 3)), 3u);
  ASSERT_TRUE(event.wait());
  DWORD rx = 0, tx = 0, events = 0;
  ASSERT_EQ(d.FT_GetStatus(box, &rx, &tx, &events), FT_OK);
  EXPECT_EQ(rx, 3u);
  EXPECT_EQ(events, FT_EVENT_RXCHAR);
  EXPECT_EQ(read(box, 3), std::string("\x01\xF0z", 3));
  EXPECT_EQ(rxBytes(box), 0u);

  // A read for more than has come waits the read time-out, then takes what there is.
  ASSERT_EQ(d.FT_SetTimeouts(box, 5, 0), FT_OK);
  write(box, "ab");
  waitTransmitted(box);
  EXPECT_EQ(read(box, 10), "ab");
}

TEST_F(SimD2xx, AStoppedInTaskHoldsTheBytesAndAPurgeDropsThem) {
  FT_HANDLE box = open("SIM00001");
  // While the in-task is stopped, the echoed bytes do not appear in the receive queue.
  // FT_RestartInTask makes all 4 bytes of "held" visible at once.
  ASSERT_EQ(d.FT_StopInTask(box), FT_OK);
  write(box, "held");
  waitTransmitted(box);
  EXPECT_EQ(rxBytes(box), 0u);
  ASSERT_EQ(d.FT_RestartInTask(box), FT_OK);
  EXPECT_EQ(rxBytes(box), 4u);
  ASSERT_EQ(d.FT_Purge(box, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  EXPECT_EQ(rxBytes(box), 0u);
}

TEST_F(SimD2xx, WritesAreCutToTheChunkAndTheQueueCanBeStuck) {
  FT_HANDLE box = open("SIM00001");
  {
    // With a chunk of 2, only "12" of "12345" is accepted. Once the scope ends, the whole 5-byte
    // write is accepted again.
    const ScopedEnv chunk("MAINTIX_SIM_WRITE_CHUNK", "2");
    EXPECT_EQ(write(box, "12345"), 2u);
  }
  waitTransmitted(box);
  EXPECT_EQ(read(box, 2), "12");
  EXPECT_EQ(write(box, "12345"), 5u);
  waitTransmitted(box);
  EXPECT_EQ(read(box, 5), "12345");

  // Set after the queue has already drained and with no new write, so FT_GetStatus itself must
  // take the setting into account to report a non-empty transmit queue.
  const ScopedEnv stuck("MAINTIX_SIM_TX_STUCK", "1");
  DWORD rx = 0, tx = 0, events = 0;
  ASSERT_EQ(d.FT_GetStatus(box, &rx, &tx, &events), FT_OK);
  EXPECT_GT(tx, 0u);
}

TEST_F(SimD2xx, ModemLinesFollowDtrAndRtsThroughTheLoopBack) {
  FT_HANDLE box = open("SIM00001");
  Event event;
  ASSERT_EQ(d.FT_SetEventNotification(box, FT_EVENT_MODEM_STATUS, &event.handle), FT_OK);
  // Through the loop-back, DTR appears as DSR and RTS as CTS. Only the DTR change is waited on;
  // the later readings already reflect each change when the call returns.
  EXPECT_EQ(modemStatus(box), 0u);
  ASSERT_EQ(d.FT_SetDtr(box), FT_OK);
  EXPECT_TRUE(event.wait());
  EXPECT_EQ(modemStatus(box), FT_MODEM_STATUS_DSR);
  ASSERT_EQ(d.FT_SetRts(box), FT_OK);
  EXPECT_EQ(modemStatus(box), FT_MODEM_STATUS_DSR | FT_MODEM_STATUS_CTS);
  ASSERT_EQ(d.FT_ClrDtr(box), FT_OK);
  ASSERT_EQ(d.FT_ClrRts(box), FT_OK);
  EXPECT_EQ(modemStatus(box), 0u);
  DWORD rx = 0, tx = 0, events = 0;
  ASSERT_EQ(d.FT_GetStatus(box, &rx, &tx, &events), FT_OK);
  // The reported events are exactly the modem-status bit, although DTR and RTS changed four times.
  EXPECT_EQ(events, FT_EVENT_MODEM_STATUS);
  // No RXCHAR through a mask of modem events only.
  write(box, "x");
  // The byte is echoed into the receive queue, but because the mask holds only modem events, no
  // event bit is raised.
  EXPECT_EQ(waitTransmitted(box), 0u);
  EXPECT_EQ(rxBytes(box), 1u);
}

TEST_F(SimD2xx, SettingsAreCheckedAndVersionsFixed) {
  FT_HANDLE box = open("SIM00001");
  // A baud rate of 0 is refused with its own status, FT_INVALID_BAUD_RATE, rather than
  // FT_INVALID_PARAMETER.
  EXPECT_EQ(d.FT_SetBaudRate(box, 0), FT_INVALID_BAUD_RATE);
  EXPECT_EQ(d.FT_SetBaudRate(box, 115200), FT_OK);
  EXPECT_EQ(d.FT_SetDataCharacteristics(box, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_SPACE), FT_OK);
  EXPECT_EQ(d.FT_SetDataCharacteristics(box, 9, FT_STOP_BITS_1, FT_PARITY_NONE),
            FT_INVALID_PARAMETER);
  EXPECT_EQ(d.FT_SetDataCharacteristics(box, FT_BITS_8, 1, FT_PARITY_NONE), FT_INVALID_PARAMETER);
  EXPECT_EQ(d.FT_SetDataCharacteristics(box, FT_BITS_8, FT_STOP_BITS_2, 5), FT_INVALID_PARAMETER);
  // The test expects the purge mask 4 to be rejected.
  EXPECT_EQ(d.FT_Purge(box, 4), FT_INVALID_PARAMETER);
  DWORD size = 0;
  // The simulation exports FT_EE_UASize but answers FT_NOT_SUPPORTED, and FT_CyclePort answers the
  // same.
  EXPECT_EQ(d.FT_EE_UASize(box, &size), FT_NOT_SUPPORTED);
  EXPECT_EQ(d.FT_CyclePort(box), FT_NOT_SUPPORTED);

  DWORD version = 0;
  ASSERT_EQ(d.FT_GetDriverVersion(box, &version), FT_OK);
  // Both versions are fixed constants of the simulation, unlike the real library's packed version.
  EXPECT_EQ(version, 0x00020100u);
  ASSERT_EQ(d.FT_GetLibraryVersion(&version), FT_OK);
  EXPECT_EQ(version, 0x00010500u);
}

// What a model saw of the host.
struct Observed {
  // Each baud rate found in a line-settings callback, in call order; writeThread is the thread
  // that last called onHostWrite.
  std::vector<std::uint32_t> bauds;
  std::thread::id writeThread;
};

// A model of the kind the virtual boat plugs in: answers each byte plus one from a thread of
// its own and raises RI on a break.
class PlusOneModel final : public d2xx_sim::SimDeviceModel {
 public:
  PlusOneModel(d2xx_sim::SimHostPort& host, Observed& observed)
      : SimDeviceModel(host), observed_(observed) {}
  ~PlusOneModel() override {
    if (answer_.joinable()) answer_.join();
  }

  // Joins the previous answer before starting a new one, so at most one answer thread exists.
  // Assigning to a std::thread that is still joinable would call std::terminate. The reply is
  // captured by value, so it outlives this call.
  void onHostWrite(std::span<const std::uint8_t> bytes) override {
    observed_.writeThread = std::this_thread::get_id();
    if (answer_.joinable()) answer_.join();
    std::vector<std::uint8_t> reply(bytes.begin(), bytes.end());
    for (auto& byte : reply) ++byte;
    answer_ = std::thread([this, reply] { host().sendToHost(reply); });
  }
  void onLineSettings(const d2xx_sim::SimLineSettings& settings) override {
    observed_.bauds.push_back(settings.baudRate);
    // Every settings change rewrites the modem status: RI while a break is on, otherwise no lines.
    host().setModemStatus(settings.breakOn ? d2xx_sim::kRi : 0);
  }

 private:
  Observed& observed_;
  std::thread answer_;
};

TEST_F(SimD2xx, AModelFromTheFactoryTakesThePlaceOfTheEcho) {
  using SetFactory = void(d2xx_sim::SimDeviceModelFactory);
  // The function type is passed as SetFactory, so get returns a pointer to it. The name comes from
  // the simulated library, not the header bindings.
  auto* setFactory = d.get<SetFactory>("zelbusSimSetModelFactory");
  ASSERT_NE(setFactory, nullptr);
  // Never left installed: the models it makes point into this test.
  struct Uninstall {
    SetFactory* setFactory;
    // Resetting with an empty factory runs even when an ASSERT returns early.
    ~Uninstall() { setFactory({}); }
  } uninstall{setFactory};
  Observed observed;
  std::vector<std::string> serials;
  setFactory([&](const d2xx_sim::SimDeviceInfo& info,
                 d2xx_sim::SimHostPort& host) -> std::unique_ptr<d2xx_sim::SimDeviceModel> {
    serials.push_back(info.serialNumber);
    // Returning null declines the device; the simulation then gives it the echo model, as the
    // write to ozm below shows.
    if (info.description != "Zelbus USB Interface") return nullptr;
    return std::make_unique<PlusOneModel>(host, observed);
  });

  FT_HANDLE box = open("SIM00002");
  FT_HANDLE ozm = open("SIM00003");
  Event event;
  ASSERT_EQ(d.FT_SetEventNotification(box, FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS, &event.handle),
            FT_OK);
  write(box, "AB");
  ASSERT_TRUE(event.wait());
  EXPECT_EQ(read(box, 2), "BC");
  // The model's onHostWrite runs on a thread other than the one calling FT_Write.
  EXPECT_NE(observed.writeThread, std::this_thread::get_id());  // not inside FT_Write
  ASSERT_EQ(d.FT_SetBaudRate(box, 19200), FT_OK);
  ASSERT_EQ(d.FT_SetBreakOn(box), FT_OK);
  // The first wait consumed the RXCHAR signal, so this one waits for the modem-status change
  // caused by RI.
  EXPECT_TRUE(event.wait());
  EXPECT_EQ(modemStatus(box), FT_MODEM_STATUS_RI);
  // FT_SetBaudRate and FT_SetBreakOn each deliver the full settings, so both calls report 19200.
  EXPECT_EQ(observed.bauds, (std::vector<std::uint32_t>{19200, 19200}));

  write(ozm, "AB");  // the factory declined: an echo
  waitTransmitted(ozm);
  EXPECT_EQ(read(ozm, 2), "AB");
  // One factory call for each device opened so far, declined or not.
  EXPECT_EQ(serials, (std::vector<std::string>{"SIM00002", "SIM00003"}));

  close(box);
  close(ozm);
  setFactory({});
  // With the factory removed, the newly opened SIM00002 is an echo again.
  box = open("SIM00002");
  write(box, "AB");
  waitTransmitted(box);
  EXPECT_EQ(read(box, 2), "AB");
}

// Unless the echo is asked for, the boxes are box models on the demo boat: they answer the
// box protocol's frames.
TEST_F(SimD2xx, BoxesAnswerTheBoxProtocolUnlessTheEchoIsAsked) {
  // Overrides the global echo setting for this test only.
  ScopedEnv models("MAINTIX_SIM_MODEL", "box");
  FT_HANDLE box = open("SIM00001");
  FT_HANDLE ozm = open("SIM00003");
  // A 2000 ms read time-out lets each read wait for the full answer to its frame.
  ASSERT_EQ(d.FT_SetTimeouts(box, 2000, 0), FT_OK);
  ASSERT_EQ(d.FT_SetTimeouts(ozm, 2000, 0), FT_OK);
  write(box, std::string("\x7E\x03\x5F\xE0", 4));                               // GetIdentity
  EXPECT_EQ(read(box, 8), std::string("\x7E\x07\x9F\x01\x2D\x1D\x3C\xAB", 8));  // 45, 2.9, 60
  write(ozm, std::string("\x7E\x03\x4C\xCD", 4));                               // GetMode
  EXPECT_EQ(read(ozm, 6), std::string("\x7E\x05\x8C\x01\x00\x10", 6));          // idle
}

}  // namespace
}  // namespace zelbus
