/*
 * Uploads firmware through TZelbusComm to a simulated speedo on channel 58 that runs a scripted
 * boot loader. The fixture builds a boat from JSON with a master, the speedo and a wind sensor on
 * 60, opens the link, lets the network be listed and builds the flash slaves. Each program is
 * written into an .ozm container in a temp folder and loaded back before uploading. The tests
 * compare the boot loader's flash with the expected zone and read the engine's LastUploadReport.
 * They cover sector skipping, failures and retries, refusals before the bus, cancellation,
 * compatibility and minimum versions, zone order, and the wake-up wait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "bus/data_frame.h"
#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_image.h"
#include "link/zelbus_comm.h"
#include "sim/boat_file.h"
#include "sim/virtual_boat_ports.h"
#include "support/fake_player.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The program zone is 0x800 bytes, the size of the image program() builds. With four sectors each
// is 0x200 long, and the fourth starts at 0x10600, as the write-failure message in
// ReportNamesTheFailedStep expects.
constexpr std::uint32_t kZoneFirst = 0x010000;
constexpr std::uint32_t kZoneLast = 0x0107FF;

// A program for the zone: its identification text, data, a run of erased bytes, data again;
// `changedAt`, when given, holds another byte.
ProgramImage program(std::optional<std::size_t> changedAt = {}) {
  // The fill i*7+1 wraps modulo 256 and gives varied bytes, so each sector's content depends on
  // where it lies.
  Bytes bytes(0x800);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // The explicit length 16 keeps the terminating zero, so 16 bytes land at offsets 0x10 to 0x1F.
  const std::string_view text{"ZELBUS LOCH 2.0\0", 16};
  std::copy(text.begin(), text.end(), bytes.begin() + 0x10);
  // Bytes 0x100 to 0x2FF, 0x200 of them, are left erased at 0xFF.
  std::fill(bytes.begin() + 0x100, bytes.begin() + 0x300, 0xFF);
  // XOR with the nonzero 0x5A always changes the byte. For example, 0x700 falls in the last of
  // four 0x200 sectors, so only that sector differs.
  if (changedAt) bytes[*changedAt] ^= 0x5A;
  ProgramImage image;
  image.Add(kZoneFirst, bytes);
  return image;
}

// The demo speedo, with the master and a wind sensor that sleeps while the speedo is updated,
// updated from a container of its own.
class FirmwareUpload : public ::testing::Test {
 protected:
  FirmwareUpload() {
    // The speedo on 58 has identity {12, 18, 60}, the target every upload below names; the wind
    // sensor on 60 is the instrument whose sleep the tests watch.
    boat = &ports.add("sim:upload", sim::parseBoat(R"({
      "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
      "instruments": [{"name": "Loch", "channels": [
        {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]},
        {"name": "Girouette", "channels": [
        {"channel": 60, "identity": {"id": 52, "version": 21, "bufferSize": 60}, "value": 7}]}]
    })"));
    engine.SetCommPort("sim:upload");
    engine.OpenLink();
    for (int i = 0; i < 3000; ++i) engine.PumpOnce();  // the network listed
    engine.BuildFlashSlaves();
    // Default file: identifier 12, minimum version 1.5, no extra compatible identifiers, the
    // unaltered program.
    file = container(12, "1.5", {}, program());
    engine.OnUploadProgress = [this](TZelbusComm&, int, int, int, int) { ++progressEvents; };
    engine.OnWakeWait = [this](TZelbusComm&) { ++wakeWaits; };
  }

  // Writes the header and the image's records to speedo.ozm and loads them back, so every uploaded
  // file goes through the container format. Each call rewrites the same file and returns the
  // loaded copy.
  TOZMFlashFile container(int id, const std::string& minVersion, std::vector<int> compatible,
                          const ProgramImage& image) {
    OzmHeader header;
    header.Identifier = id;
    header.Version = "2.0";
    header.MinVersion = minVersion;
    header.Format = 0;
    header.Compatible = std::move(compatible);
    WriteOzmFile(folder.file("speedo.ozm"), header, MakeRecordLines(image, 0));
    TOZMFlashFile loaded;
    loaded.LoadProgram(folder.file("speedo.ozm"));
    return loaded;
  }

  // Installs a boot loader on the speedo at 58 covering the zone and returns it. A sector count of
  // 0 is used where the whole program is written, 4 where sectors are compared; zoneLast widens
  // the zone for DisplayLoaderZoneGoesFirst.
  sim::BootLoader& loader(std::uint32_t sectors, std::uint32_t zoneLast = kZoneLast) {
    sim::BootLoader::Config config;
    config.zoneFirst = kZoneFirst;
    config.zoneLast = zoneLast;
    config.sectorCount = sectors;
    return boat->instrument(58)->setBootLoader(config);
  }

  // Uploads the current file to the speedo at 58 with identity {12, 18, 60}, which matches the
  // file's identifier. It runs at the given speed with a wake-up time of 60 s, as a total update
  // when total is set.
  bool upload(bool total = false, std::uint32_t speed = 115200) {
    return engine.UploadFirmware(FlashSlave{58, {12, 18, 60}}, file, speed, total, true, 60);
  }

  // The zone as it should read after an upload: 0xFF everywhere, then each run of program() copied
  // at its offset from kZoneFirst.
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
  // The last progress of each phase, the writing and the wake-up wait, is its whole.
  std::pair<int, int> written, waited;
  // Progress events before the first wake-up wait are taken as the writing phase and those after
  // as the wait, so each pair ends holding the last position and maximum of its phase.
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int, int, int position) {
    ++progressEvents;
    (wakeWaits > 0 ? waited : written) = {position, max};
  };
  const std::int64_t start = clock.monotonicMs();
  ASSERT_TRUE(upload());
  EXPECT_EQ(written.first, written.second);
  EXPECT_EQ(waited.first, waited.second);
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
  // The link is opened again and the identity asked afresh, so the version read comes from the
  // program just written.
  ASSERT_TRUE(engine.OpenLink());
  Identity identity;
  ASSERT_EQ(engine.GetZelbusID(58, identity), 0);
  EXPECT_EQ(identity.version, 20) << "the new program's version";
}

// With four sectors, a second upload of the same program writes nothing, so writes() stays at its
// count after the first.
TEST_F(FirmwareUpload, SectorsAlreadyRightAreNotWritten) {
  sim::BootLoader& flash = loader(4);
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.flash(), expectedFlash());
  const int writes = flash.writes();
  EXPECT_GT(writes, 0);
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.writes(), writes) << "every sector's checksum matched";
}

// What the report of an update by sectors counts: a second upload, of a program changed in its
// last sector, rewrites that sector alone.
TEST_F(FirmwareUpload, ReportCountsTheSectorsRewrittenAndLeftAlone) {
  const sim::BootLoader& flash = loader(4);
  ASSERT_TRUE(upload());
  // The report is held by reference and read again after the second upload, so the test relies on
  // LastUploadReport updating the same object.
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_EQ(report.sectorCount, 4);
  EXPECT_EQ(report.sectorsRewritten, 4);
  EXPECT_EQ(report.sectorsLeftAlone, 0);

  // program(0x700) alters only the fourth sector, 0x10600 to 0x107FF.
  file = container(12, "1.5", {}, program(0x700));
  const int writesBefore = flash.writes();
  const std::int64_t start = clock.monotonicMs();
  ASSERT_TRUE(upload());
  EXPECT_TRUE(report.succeeded);
  EXPECT_EQ(report.failedStep, "");
  EXPECT_EQ(report.speed, 115200u);
  EXPECT_EQ(report.sectorCount, 4);
  EXPECT_EQ(report.sectorsRewritten, 1);
  EXPECT_EQ(report.sectorsLeftAlone, 3);
  // The sector's bytes, the last padded to an even count.
  EXPECT_GE(report.bytesSent, flash.sectorSize());
  EXPECT_LE(report.bytesSent, flash.sectorSize() + 2);
  // Each write counted by the boot loader is one frame. The expected wire time is therefore the
  // bytes sent plus one frame overhead per write, at 115200 baud.
  const std::uint64_t frames = static_cast<std::uint64_t>(flash.writes() - writesBefore);
  EXPECT_EQ(report.wireMs,
            WireTimeMs(report.bytesSent + frames * data_frame::kFrameOverhead, 115200));
  EXPECT_EQ(report.durationMs, clock.monotonicMs() - start);
  EXPECT_GE(report.durationMs, 60'000) << "the wake-up time counts";
  EXPECT_TRUE(report.busTouched && report.backTo9600);
  EXPECT_FALSE(report.cancelled);
}

// A boot loader that fails: the report names the step, and the link is back at 9600 baud.
TEST_F(FirmwareUpload, ReportNamesTheFailedStep) {
  // Each case first uploads the unaltered program so the flash holds it, then applies its fault
  // and uploads again. A refused download mode leaves the report's speed at 0 and no sector left
  // alone. A refused write of the changed fourth sector leaves the three matching sectors alone
  // and counts none rewritten.
  struct Case {
    const char* what;
    std::function<void(sim::BootLoader&)> fault;
    const char* step;
    const char* error;
    std::uint32_t speed;
    int leftAlone;
  };
  const Case cases[] = {
      {"download mode refused", [](sim::BootLoader& flash) { flash.faults.status = 1; },
       "passage en mode téléchargement", "Echec au passage en mode téléchargement !", 0, 0},
      {"last sector's write refused",
       [this](sim::BootLoader& flash) {
         // The fault also swaps in a program that differs in the fourth sector, so the second
         // upload has exactly one sector to write.
         file = container(12, "1.5", {}, program(0x700));
         flash.faults.refusedWrites = 1;
       },
       "écriture du secteur 4/4", "Echec de la trame ECR à l'adresse 10600h!", 115200, 3}};
  for (const Case& c : cases) {
    file = container(12, "1.5", {}, program());
    sim::BootLoader& flash = loader(4);
    ASSERT_TRUE(upload()) << c.what;
    c.fault(flash);
    try {
      upload();
      ADD_FAILURE() << c.what;
    } catch (const ECommsError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.what;
    }
    const UploadReport& report = engine.LastUploadReport();
    EXPECT_FALSE(report.succeeded || report.cancelled) << c.what;
    EXPECT_EQ(report.failedStep, c.step) << c.what;
    EXPECT_EQ(report.speed, c.speed) << c.what;
    EXPECT_EQ(report.sectorsRewritten, 0) << c.what;
    EXPECT_EQ(report.sectorsLeftAlone, c.leftAlone) << c.what;
    EXPECT_TRUE(report.busTouched) << c.what;
    EXPECT_TRUE(report.backTo9600) << c.what;
    EXPECT_EQ(engine.serialPort().BaudRate(), 9600u) << c.what;
  }
}

TEST_F(FirmwareUpload, LostWriteIsTriedAgainThenFails) {
  sim::BootLoader& flash = loader(0);
  // The first ECR reply lost: tried again, and the upload completes.
  int ecrSeen = 0;
  // On the second progress event one ECR reply is lost, and the upload still finishes with the
  // right flash because the write is sent again.
  engine.OnUploadProgress = [&](TZelbusComm&, int, int, int, int) {
    if (++ecrSeen == 2) flash.faults.lostReplies = 1;
  };
  ASSERT_TRUE(upload());
  EXPECT_EQ(flash.flash(), expectedFlash());

  // Before the first ECR (the progress of the runs), three replies lost.
  sim::BootLoader& failing = loader(0);
  bool armed = false;
  // Progress events with max 100 come before the writes. The first other event arms three lost
  // replies, once, and the first write, at the zone start 10000h, then fails.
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

// A target with identifier 14 is refused against a file for 12. A confirmation callback that
// cancels a total update then makes the upload return false within a second of virtual time, with
// the bus untouched.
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
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_TRUE(report.cancelled);
  EXPECT_FALSE(report.succeeded || report.busTouched);
  EXPECT_EQ(report.failedStep, "confirmation de la mise à jour totale");
}

// What the upload can refuse without the bus is refused at once: the network never put to
// sleep, no wake-up wait.
TEST_F(FirmwareUpload, RefusedBeforeTheBusIsTouched) {
  // Each case breaks one rule checked before the bus: a foreign identifier, a speed outside the
  // five listed rates, or a wake-up time outside 3 to 255 s. All fail within 100 ms, with no boot
  // loader message and the wind sensor on 60 awake.
  const sim::BootLoader& flash = loader(0);
  struct Case {
    std::uint8_t id;
    std::uint32_t speed;
    int wakeUpTime;
    const char* error;
  };
  for (const Case& c :
       {Case{14, 115200, 60, "Fichier incompatible !"},
        Case{12, 12345, 60,
             "Vitesse de téléchargement 12345 bauds non prise en charge (9600, "
             "19200, 38400, 57600 ou 115200)"},
        Case{12, 0, 60,
             "Vitesse de téléchargement 0 bauds non prise en charge "
             "(9600, 19200, 38400, 57600 ou 115200)"},
        Case{12, 115200, 0, "Temps de réveil de 0 s hors limites (de 3 à 255 s)"},
        Case{12, 115200, 256, "Temps de réveil de 256 s hors limites (de 3 à 255 s)"}}) {
    const std::int64_t start = clock.monotonicMs();
    try {
      engine.UploadFirmware(FlashSlave{58, {c.id, 18, 60}}, file, c.speed, false, true,
                            c.wakeUpTime);
      ADD_FAILURE() << c.error;
    } catch (const ECommsError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_LT(clock.monotonicMs() - start, 100) << c.error;
    EXPECT_EQ(wakeWaits, 0) << c.error;
    EXPECT_TRUE(flash.messages().empty()) << c.error;
    EXPECT_FALSE(boat->instrument(60)->asleep()) << c.error;
    EXPECT_FALSE(engine.Stopped());
    const UploadReport& report = engine.LastUploadReport();
    EXPECT_FALSE(report.succeeded || report.busTouched || report.cancelled) << c.error;
    EXPECT_EQ(report.failedStep, "vérification du fichier et des réglages") << c.error;
  }

  // A played network carries no upload.
  zelbus::testing::FakePlayer player(clock);
  // An engine playing through a FakePlayer refuses any upload and sends nothing more to the
  // player.
  TZelbusComm played(clock, dispatcher, ports);
  played.AttachPlayer(&player);
  ASSERT_TRUE(played.OpenLink());
  const std::size_t streams = player.streams.size();
  try {
    played.UploadFirmware(FlashSlave{58, {12, 18, 60}}, file, 115200, false, true, 60);
    ADD_FAILURE() << "an upload on a played network";
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Mise à jour impossible sur un snapshot rejoué");
  }
  EXPECT_EQ(player.streams.size(), streams);
  EXPECT_EQ(played.LastUploadReport().failedStep, "vérification du fichier et des réglages");
}

// The cancel request, asked between frames: the upload stops and cleans up, back at 9600 baud
// with the network woken; an instrument whose program is still whole restarts on it.
TEST_F(FirmwareUpload, CancelledUploadCleansUp) {
  // The cancel predicate is polled between frames. Cancelling at once stops before the bus.
  // Cancelling after the first boot loader message stops in the link test and the instrument
  // restarts its old program. Cancelling after three writes stops in the first sector, leaving the
  // instrument in its boot loader.
  struct Case {
    const char* when;
    std::function<bool(const sim::BootLoader&)> cancel;
    bool busTouched;
    bool restarted;
    const char* error;
    const char* step;  // the report's
  };
  const Case cases[] = {
      {"before the bus", [](const sim::BootLoader&) { return true; }, false, false,
       "Mise à jour interrompue avant d'avoir touché le bus", "mise en veille du réseau"},
      {"during the link test",
       [](const sim::BootLoader& flash) { return !flash.messages().empty(); }, true, true,
       "Mise à jour interrompue ; liaison revenue à 9600 bauds, instrument redémarré sur son "
       "programme d'avant, réseau réveillé",
       "test de qualité de liaison"},
      {"between two writes", [](const sim::BootLoader& flash) { return flash.writes() >= 3; }, true,
       false,
       "Mise à jour interrompue ; liaison revenue à 9600 bauds, instrument resté dans son "
       "chargeur de démarrage : relancez la mise à jour, réseau réveillé",
       "écriture du secteur 1/4"}};
  for (const Case& c : cases) {
    sim::BootLoader& flash = loader(4);
    wakeWaits = 0;
    bool woken = false;
    // Records, at the moment the wait is reported, whether the wind sensor on 60 is awake.
    engine.OnWakeWait = [&](TZelbusComm&) {
      ++wakeWaits;
      woken = !boat->instrument(60)->asleep();
    };
    const std::int64_t start = clock.monotonicMs();
    try {
      engine.UploadFirmware(FlashSlave{58, {12, 18, 60}}, file, 115200, false, true, 60,
                            [&] { return c.cancel(flash); });
      ADD_FAILURE() << c.when;
    } catch (const EUploadCancelled& e) {
      EXPECT_STREQ(e.what(), c.error) << c.when;
    }
    EXPECT_EQ(engine.serialPort().BaudRate(), 9600u) << c.when;
    EXPECT_FALSE(engine.Stopped()) << c.when;
    EXPECT_EQ(flash.restarted(), c.restarted) << c.when;
    // The speedo is left downloading exactly when the bus was touched and it did not restart.
    EXPECT_EQ(boat->instrument(58)->downloading(), c.busTouched && !c.restarted) << c.when;
    const UploadReport& report = engine.LastUploadReport();
    EXPECT_TRUE(report.cancelled) << c.when;
    EXPECT_EQ(report.busTouched, c.busTouched) << c.when;
    EXPECT_TRUE(report.backTo9600) << c.when;
    EXPECT_EQ(report.failedStep, c.step) << c.when;
    if (c.busTouched) {
      // Fewer than six writes show that the upload stopped at the first poll after the predicate
      // turned true.
      EXPECT_LT(flash.writes(), 6) << c.when << ": stopped at once";
      EXPECT_GE(clock.monotonicMs() - start, 60'000) << c.when << ": the wake-up time";
      EXPECT_TRUE(woken) << c.when;
    } else {
      EXPECT_TRUE(flash.messages().empty()) << c.when;
      EXPECT_EQ(wakeWaits, 0) << c.when;
      EXPECT_FALSE(boat->instrument(60)->asleep()) << c.when;
    }
  }
}

TEST_F(FirmwareUpload, CompatibleTargetsAndTheMinimumVersionComparedAsText) {
  // A file for 12 that also suits 13.
  file = container(12, "", {13}, program());
  loader(0);
  EXPECT_TRUE(engine.UploadFirmware(FlashSlave{58, {13, 18, 60}}, file, 115200, false, true, 60));

  struct Case {
    const char* minVersion;
    std::uint8_t version;
    bool requested;
    std::uint8_t zoneMessage;  // UPT for a total update, else UPP
  };
  // Version 24 against "2.5" forces a total update, 25 meets it and gets a partial one, and a
  // requested total update wins anyway. Version 29 against "2.10" stays partial under the text
  // comparison.
  for (const Case& c : {Case{"2.5", 24, false, data_frame::kUploadTotal},
                        Case{"2.5", 25, false, data_frame::kUploadPartial},
                        Case{"2.5", 25, true, data_frame::kUploadTotal},
                        Case{"2.10", 29, false, data_frame::kUploadPartial}}) {
    file = container(12, c.minVersion, {}, program());
    const sim::BootLoader& flash = loader(0);
    ASSERT_TRUE(engine.UploadFirmware(FlashSlave{58, {12, c.version, 60}}, file, 115200,
                                      c.requested, true, 60));
    const auto zone = std::find_if(flash.messages().begin(), flash.messages().end(), [](auto m) {
      return m.code == data_frame::kUploadTotal || m.code == data_frame::kUploadPartial;
    });
    ASSERT_NE(zone, flash.messages().end());
    EXPECT_EQ(zone->code, c.zoneMessage) << c.minVersion << " against " << int{c.version};
  }
}

TEST_F(FirmwareUpload, DisplayLoaderZoneGoesFirst) {
  ProgramImage image;
  // The run at 0xFB000 lies outside the speedo zone and is written first. Each 96-byte run is
  // split at 60 bytes, the third identity value, giving writes at 0xFB000 and 0xFB03C, then
  // kZoneFirst and kZoneFirst + 60.
  image.Add(kZoneFirst, Bytes(96, 0x21));
  image.Add(0xFB000, Bytes(96, 0x42));
  file = container(1, "", {}, image);
  const sim::BootLoader& flash = loader(0, 0xFBFFF);
  ASSERT_TRUE(engine.UploadFirmware(FlashSlave{58, {1, 18, 60}}, file, 115200, false, true, 60));
  std::vector<std::uint32_t> writes;
  for (const auto& message : flash.messages())
    if (message.code == data_frame::kWrite) writes.push_back(message.address);
  EXPECT_EQ(writes, (std::vector<std::uint32_t>{0xFB000, 0xFB03C, kZoneFirst, kZoneFirst + 60}));
}

// The wait after an upload of e seconds with WakeUpTime 3: 3 - e + 28 below 26 s, else 3 + 3.
TEST_F(FirmwareUpload, WakeUpWaitFollowsTheUploadsLength) {
  std::int64_t padMs = 0;
  std::int64_t startMs = 0;
  int wait = -1;
  bool waking = false;
  // The first progress event starts the timing and sleeps padMs on the virtual clock to lengthen
  // the upload. Once waking, the first event at position 0 gives the wait's length in its max.
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int, int, int position) {
    if (startMs == 0) {
      startMs = clock.monotonicMs();
      clock.sleepMs(padMs);
    }
    if (waking && wait < 0 && position == 0) wait = max;
  };
  engine.OnWakeWait = [&](TZelbusComm&) { waking = true; };
  // Resets the per-run state and installs a fresh boot loader, then uploads with a wake-up time of
  // 3 s.
  const auto run = [&](std::int64_t pad) {
    padMs = pad;
    startMs = 0;
    wait = -1;
    waking = false;
    loader(0);
    EXPECT_TRUE(engine.UploadFirmware(FlashSlave{58, {12, 18, 60}}, file, 115200, false, true, 3));
  };
  run(0);
  std::int64_t uploadMs = 0;
  // Measures the upload as the virtual time from the first progress event to the start of the
  // wake-up wait.
  engine.OnWakeWait = [&](TZelbusComm&) {
    if (!waking) uploadMs = clock.monotonicMs() - startMs;
    waking = true;
  };
  run(0);
  ASSERT_GT(uploadMs, 0);
  ASSERT_LT(uploadMs, 10'000);
  // Padded to 10.5 s and to 60.5 s.
  run(10'500 - uploadMs);
  EXPECT_EQ(wait, 21);
  run(60'500 - uploadMs);
  EXPECT_EQ(wait, 6);
}

}  // namespace
}  // namespace zelbus
