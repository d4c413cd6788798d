#include <gtest/gtest.h>

#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_image.h"
#include "ftd2xx/sim/box_model_adapter.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_flash.h"
#include "sim/boat_file.h"
#include "support/scripted_box.h"
#include "support/sim_traffic.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kZoneFirst = 0x010000;
constexpr std::uint32_t kZoneLast = 0x0107FF;

// Bytes that hold an identification text at `at`.
Bytes programBytes(std::size_t size, std::string_view text, std::size_t at) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  bytes[at + text.size()] = 0;
  return bytes;
}

constexpr char kLochBoat[] = R"({
  "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
  "instruments": [{"name": "Loch", "channels": [
    {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 250}, "value": 100}]}]})";

// No master: the PC drives the bus; a sounder waits in its boot loader at address 0.
constexpr char kWaitingSounderBoat[] = R"({
  "master": {"running": false},
  "instruments": [
    {"name": "Loch", "channels": [
      {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]},
    {"name": "Sondeur", "bootLoaderIdentity": {"id": 14, "version": 10, "bufferSize": 250}}]})";

// Uploads through the simulated USB box, on a boat of the test's own that moves in lock with
// the engine's virtual clock.
template <typename Engine, const char* kBoat>
class UsbBoat : public ::testing::Test {
 protected:
  UsbBoat()
      : runner(std::make_shared<d2xx_sim::BoatRunner>(sim::parseBoat(kBoat),
                                                      d2xx_sim::BoatRunner::Pace::kStepped)),
        installed(ZELFTD2XX_SIM_PATH, d2xx_sim::boxModelFactory(runner)) {
    // Simulated time goes on only once the bytes written have reached the box and the boat has
    // caught up with the engine's time, and what the box sent meanwhile has come through.
    dispatcher.setIdleStep([this] {
      const TFTDIPort& port = engine.usbTransport().port();
      traffic.waitQuiet(port);
      const std::int64_t now = clock.monotonicNs();
      runner->step(now - boatSyncedNs);
      boatSyncedNs = now;
      traffic.waitQuiet(port);
    });
    engine.D2xxLibrary = ZELFTD2XX_SIM_PATH;
    engine.SetCommPort("Interface USB SIM00001");
  }
  ~UsbBoat() override {
    engine.CloseLink();
    dispatcher.setIdleStep(nullptr);
  }

  void open() {
    ASSERT_TRUE(installed.installed());
    ASSERT_TRUE(traffic.loaded());
    ASSERT_TRUE(engine.OpenLink());
    ASSERT_GT(engine.DisplayChannel(), 0);
  }

  sim::BootLoader& loader(int address = 58) {
    sim::BootLoader* loader = nullptr;
    runner->call([&] {
      loader = &runner->boat().instrument(address)->setBootLoader({kZoneFirst, kZoneLast, 0, 2});
    });
    return *loader;
  }

  TOZMFlashFile container(const ProgramImage& image, int id, const std::string& name) {
    OzmHeader header;
    header.Identifier = id;
    header.Version = "2.0";
    header.Format = 0;
    WriteOzmFile(folder.file(name), header, MakeRecordLines(image, 0));
    TOZMFlashFile file;
    file.LoadProgram(folder.file(name));
    return file;
  }

  test::TempFolder folder;
  std::shared_ptr<d2xx_sim::BoatRunner> runner;
  zelbus::testing::InstalledModelFactory installed;
  zelbus::testing::SimTraffic traffic{ZELFTD2XX_SIM_PATH};
  VirtualClock clock;
  std::int64_t boatSyncedNs = 0;  // the engine's time the boat last caught up with
  Dispatcher dispatcher{clock};
  SystemPortOpener ports{clock};
  Engine engine{clock, dispatcher, ports};
};

using UsbUpload = UsbBoat<TZelbusComm, kLochBoat>;

TEST_F(UsbUpload, WholeProgramInBlocksTheBoxCanCarry) {
  open();
  ProgramImage image;
  image.Add(kZoneFirst, programBytes(kZoneLast + 1 - kZoneFirst, "ZELBUS LOCH 2.0", 0x20));
  const TOZMFlashFile file = container(image, 12, "speedo.ozm");
  sim::BootLoader& flash = loader();

  ASSERT_TRUE(engine.UploadFirmware(FlashSlave{58, {12, 18, 250}}, file, 115200, false, true, 60));
  Bytes flashed, restartedVersion;
  std::size_t longest = 0;
  runner->call([&] {
    flashed = flash.flash();
    longest = flash.longestWrite();
  });
  EXPECT_EQ(flashed, image.Runs().begin()->second);
  EXPECT_EQ(longest, 242u) << "a buffer of 250 bytes, but the box carries 242";
  EXPECT_TRUE(engine.usbTransport().KeepAliveEnabled);
  EXPECT_FALSE(engine.Stopped());
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_TRUE(report.succeeded && report.busTouched && report.backTo9600);
  EXPECT_EQ(report.speed, 115200u);
  EXPECT_EQ(report.sectorCount, 0) << "a program written whole";
  // Every byte of the program but the erased ones that end a block.
  EXPECT_LE(report.bytesSent, flashed.size());
  EXPECT_GT(report.bytesSent, flashed.size() - 10);
  EXPECT_GT(report.wireMs, 0);
  EXPECT_GT(report.durationMs, 60'000);

  // The engine waited through the instrument's wake-up time, the boat with it; the link opened
  // again, the instrument tells its new version.
  engine.CloseLink();
  open();
  Identity identity;
  ASSERT_EQ(engine.GetZelbusID(58, identity), 0);
  EXPECT_EQ(identity.version, 20);
}

TEST_F(UsbUpload, DamagedBootLoaderIsNamed) {
  open();
  ProgramImage image;
  image.Add(kZoneFirst, Bytes(64, 0x11));
  const TOZMFlashFile file = container(image, 12, "speedo.ozm");
  runner->call([&] { runner->boat().instrument(58)->setBootLoader({}).faults.status = 255; });
  try {
    engine.UploadFirmware(FlashSlave{58, {12, 18, 250}}, file, 115200, false, true, 60);
    ADD_FAILURE() << "the boot loader refused";
  } catch (const ECommsError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Echec au passage en mode téléchargement !\r\n\r\n"
              "Le logiciel bootloader du produit est défectueux.");
  }
  EXPECT_TRUE(engine.usbTransport().KeepAliveEnabled);
  EXPECT_FALSE(engine.Stopped());
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_FALSE(report.succeeded);
  EXPECT_EQ(report.failedStep, "passage en mode téléchargement");
  EXPECT_TRUE(report.busTouched && report.backTo9600);
}

// An upload aimed at the box with its firmware file rewrites the box's own flash: up to the
// boot loader's zone, erased pieces passed over.
TEST_F(UsbUpload, BoxFirmware) {
  open();
  constexpr std::uint32_t kBoxFirst = 0xE0000;
  constexpr std::uint32_t kProtected = 0xFBFFF;
  ProgramImage image;
  image.Add(kBoxFirst, programBytes(200, "ZELBUS INTERFACE 3.0", 0x10));
  image.Add(0xF0000, Bytes(84, 0xFF));          // two erased pieces
  image.Add(kProtected - 10, Bytes(20, 0x42));  // crosses into the boot loader's zone
  int lastProgress = 0;
  int lastMax = 0;
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int, int, int position) {
    lastProgress = position;
    lastMax = max;
  };

  // Another instrument's container is refused before anything is erased.
  container(image, 12, "speedo.ozm");
  try {
    engine.UpdateBoxFirmware(folder.file("speedo.ozm"));
    ADD_FAILURE() << "a speedo's firmware in the box";
  } catch (const ECommsError& e) {
    EXPECT_EQ(std::string(e.what()), "Le fichier " + folder.file("speedo.ozm") +
                                         " n'est pas un micrologiciel de l'interface USB "
                                         "(identifiant 12 au lieu de 45)");
  }
  std::uint8_t mode = 0;
  std::size_t written = 0;
  runner->call([&] {
    mode = runner->boxes().front()->mode();
    written = runner->boxes().front()->flash().size();
  });
  EXPECT_NE(mode, sim::UsbBoxModel::kBootLoader);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(lastProgress, 0);

  container(image, 45, "box.ozm");
  engine.BoxFirmwareFile = folder.file("box.ozm");

  const FlashSlave box{engine.DisplayChannel(), {45, 29, 60}};
  ASSERT_TRUE(engine.UploadFirmware(box, TOZMFlashFile{}, 115200, false, true, 60));
  EXPECT_EQ(lastProgress, static_cast<int>(kProtected - kBoxFirst));
  EXPECT_EQ(lastMax, lastProgress) << "the whole of what is written";
  std::map<std::uint32_t, std::uint8_t> flashed;
  std::uint8_t version = 0;
  runner->call([&] {
    flashed = runner->boxes().front()->flash();
    version = runner->boxes().front()->version();
  });
  std::map<std::uint32_t, std::uint8_t> expected;
  for (const auto& [address, bytes] : image.Runs())
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != 0xFF && address + i < kProtected) expected[address + i] = bytes[i];
  expected[kProtected] = 0xFF;  // the odd last piece's padding
  // Pieces are written whole: the bytes of the first piece past the text are in it too.
  for (auto it = flashed.begin(); it != flashed.end();)
    it = it->second == 0xFF && !expected.contains(it->first) ? flashed.erase(it) : std::next(it);
  EXPECT_EQ(flashed, expected);
  EXPECT_EQ(version, 30) << "restarted on its new firmware";
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_TRUE(report.succeeded);
  EXPECT_EQ(report.speed, 0u) << "written over USB, not the bus";
  // The pieces that hold a programmed byte go whole, erased bytes and all.
  EXPECT_GE(report.bytesSent, expected.size());
  EXPECT_LT(report.bytesSent, expected.size() + 2 * 42);
  EXPECT_EQ(report.bytesSent % 2, 0u) << "pieces of even length";
  EXPECT_FALSE(engine.usbTransport().ForceBusActive);
  EXPECT_TRUE(engine.usbTransport().KeepAliveEnabled);
}

using UsbMaster = UsbBoat<TZelbusFlash, kWaitingSounderBoat>;

// The PC as master through the box: the box listed under the PC's address without a query, the
// sounder waiting at address 0 found and flashed.
TEST_F(UsbMaster, FlashesTheInstrumentWaitingAtAddressZero) {
  engine.NoKillMaster = true;
  open();
  EXPECT_EQ(engine.DisplayChannel(), 1);
  ASSERT_TRUE(engine.FlashSlaves().contains("1"));
  EXPECT_EQ(engine.FlashSlaves().at("1").identity, (Identity{45, 29, 60}));
  ASSERT_TRUE(engine.FlashSlaves().contains("0"));
  EXPECT_EQ(engine.FlashSlaves().at("0").identity, (Identity{14, 10, 250}));
  EXPECT_TRUE(engine.Channels().contains("058"));

  ProgramImage image;
  image.Add(kZoneFirst, programBytes(0x300, "ZELBUS SONDEUR 1.1", 0x40));
  const TOZMFlashFile file = container(image, 14, "sounder.ozm");
  sim::BootLoader& flash = loader(0);
  ASSERT_TRUE(engine.UploadFirmware(engine.FlashSlaves().at("0"), file, 115200, false, true, 5));
  Bytes flashed;
  runner->call([&] { flashed = flash.flash(); });
  EXPECT_TRUE(std::equal(image.Runs().begin()->second.begin(), image.Runs().begin()->second.end(),
                         flashed.begin()));
}

}  // namespace
}  // namespace zelbus
