#include <gtest/gtest.h>

#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_image.h"
#include "link/zelbus_comm.h"
#include "sim/boat_file.h"
#include "sim/virtual_boat_ports.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kZoneFirst = 0x010000;
constexpr std::uint32_t kZoneLast = 0x0107FF;

// A program for the zone: its identification text, data, a run of erased bytes, data again.
ProgramImage program() {
  Bytes bytes(0x800);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::string_view text{"ZELBUS LOCH 2.0\0", 16};
  std::copy(text.begin(), text.end(), bytes.begin() + 0x10);
  std::fill(bytes.begin() + 0x100, bytes.begin() + 0x300, 0xFF);
  ProgramImage image;
  image.Add(kZoneFirst, bytes);
  return image;
}

// The demo speedo, alone with the master, updated from a container of its own.
class FirmwareUpload : public testing::Test {
 protected:
  FirmwareUpload() {
    boat = &ports.add("sim:upload", sim::parseBoat(R"({
      "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
      "instruments": [{"name": "Loch", "channels": [
        {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]}]
    })"));
    engine.SetCommPort("sim:upload");
    engine.OpenLink();
    for (int i = 0; i < 3000; ++i) engine.PumpOnce();  // the network listed
    engine.BuildFlashSlaves();
    OzmHeader header;
    header.Identifier = 12;
    header.Version = "2.0";
    header.MinVersion = "1.5";
    header.Format = 0;
    WriteOzmFile(folder.file("speedo.ozm"), header, MakeRecordLines(program(), 0));
    file.LoadProgram(folder.file("speedo.ozm"));
    engine.OnUploadProgress = [this](TZelbusComm&, int, int, int, int) { ++progressEvents; };
    engine.OnWakeWait = [this](TZelbusComm&) { ++wakeWaits; };
  }

  sim::BootLoader& loader(std::uint32_t sectors) {
    sim::BootLoader::Config config;
    config.zoneFirst = kZoneFirst;
    config.zoneLast = kZoneLast;
    config.sectorCount = sectors;
    return boat->instrument(58)->setBootLoader(config);
  }

  bool upload(bool total = false, std::uint32_t speed = 115200) {
    return engine.UploadFirmware(FlashSlave{58, {12, 18, 60}}, file, speed, total, true, 60);
  }

  Bytes expectedFlash() const {
    Bytes flash(kZoneLast + 1 - kZoneFirst, 0xFF);
    const ProgramImage image = program();
    for (const auto& [address, bytes] : image.Runs())
      std::copy(bytes.begin(), bytes.end(), flash.begin() + (address - kZoneFirst));
    return flash;
  }

  test::TempFolder folder;
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
  sim::VirtualBoat* boat = nullptr;
  TOZMFlashFile file;
  int progressEvents = 0;
  int wakeWaits = 0;
};

TEST_F(FirmwareUpload, WholeProgram) {
  sim::BootLoader& flash = loader(0);
  const std::int64_t start = clock.monotonicMs();
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.flash(), expectedFlash());
  EXPECT_TRUE(flash.restarted());
  EXPECT_EQ(flash.requestedBaud(), 115200u);
  EXPECT_EQ(engine.serialPort().BaudRate(), 9600u) << "back to the bus speed";
  EXPECT_GT(progressEvents, 10);
  EXPECT_GT(wakeWaits, 0);
  EXPECT_GE(clock.monotonicMs() - start, 60'000) << "the network had its wake-up time";
  EXPECT_FALSE(engine.Stopped());
  // As the application does after an upload: the link opened again, the identity asked afresh.
  engine.CloseLink();
  ASSERT_TRUE(engine.OpenLink());
  Identity identity;
  ASSERT_EQ(engine.GetZelbusID(58, identity), 0);
  EXPECT_EQ(identity.version, 20) << "the new program's version";
}

TEST_F(FirmwareUpload, SectorsAlreadyRightAreNotWritten) {
  sim::BootLoader& flash = loader(4);
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.flash(), expectedFlash());
  const int writes = flash.writes();
  EXPECT_GT(writes, 0);
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.writes(), writes) << "every sector's checksum matched";
}

TEST_F(FirmwareUpload, LostWriteIsTriedAgainThenFails) {
  sim::BootLoader& flash = loader(0);
  // The first ECR reply lost: tried again, and the upload completes.
  int ecrSeen = 0;
  engine.OnUploadProgress = [&](TZelbusComm&, int, int, int, int) {
    if (++ecrSeen == 2) flash.faults.lostReplies = 1;
  };
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.flash(), expectedFlash());

  // Before the first ECR (the progress of the runs), three replies lost.
  sim::BootLoader& failing = loader(0);
  bool armed = false;
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int, int, int) {
    if (max != 100 && !armed) failing.faults.lostReplies = 3;
    armed = armed || max != 100;
  };
  try {
    upload();
    ADD_FAILURE() << "three lost replies";
  } catch (const ECommsError& e) {
    EXPECT_EQ(std::string(e.what()), "Echec de la trame ECR à l'adresse 10000h!");
  }
  EXPECT_EQ(engine.serialPort().BaudRate(), 9600u);
  EXPECT_FALSE(engine.Stopped());
}

TEST_F(FirmwareUpload, IncompatibleFileAndCancelledConfirmation) {
  loader(0);
  try {
    engine.UploadFirmware(FlashSlave{58, {14, 18, 60}}, file, 115200, false, true, 60);
    ADD_FAILURE();
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Fichier incompatible !");
  }
  engine.OnUploadConfirm = [](TZelbusComm&, bool& cancel) { cancel = true; };
  const std::int64_t start = clock.monotonicMs();
  EXPECT_FALSE(upload(true));
  EXPECT_LT(clock.monotonicMs() - start, 1000) << "no wake-up wait after a cancel";
}

}  // namespace
}  // namespace zelbus
