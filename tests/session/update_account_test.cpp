/*
 * Checks the record of a firmware update, from a simulated upload to the texts kept about it. The
 * first test drives a real upload on a simulated boat and checks the UploadReport it produces. The
 * later tests feed a hand-built UpdateAccount, which wraps such a report plus the instrument and
 * container details, to UpdateSummaryLines and UpdateHistoryLine. They also check the local date
 * text, and that AppendUpdateHistory adds one line per call to the file named by
 * UpdateHistoryFile, refusing input it cannot write.
 */
#include "session/update_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "firmware/ozm_flash_file.h"
#include "link/zelbus_comm.h"
#include "sim/virtual_boat_ports.h"
#include "support/error_of.h"
#include "support/local_time.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

// The demo boat's speedo updated from the demo container: a program written whole, and the new
// version asked of the instrument once it has restarted.
TEST(UpdateAccountTest, DemoSpeedoFromTheDemoContainer) {
  // One virtual clock drives the dispatcher, the simulated ports and the engine. Time moves only
  // as the engine is pumped, so durations can be compared exactly.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
  // The port name "sim:" selects the simulated boat. The same name later reaches that boat's
  // instrument through ports.
  engine.SetCommPort("sim:");
  ASSERT_TRUE(engine.OpenLink());
  // A fixed number of pump steps lets the link run on the bus before the flash slaves are built
  // from what it found.
  for (int i = 0; i < 3000; ++i) engine.PumpOnce();
  engine.BuildFlashSlaves();
  // Flash slaves are keyed by the node address written as text.
  ASSERT_TRUE(engine.FlashSlaves().contains("58"));
  const FlashSlave speedo = engine.FlashSlaves().at("58");
  // Before the upload the instrument reports version 18, the same number as in its identity triple
  // {12, 18, 60}.
  EXPECT_EQ(VersionAfterRestart(engine, speedo), 18);
  // An address where no instrument answers yields no version instead of an error.
  EXPECT_EQ(VersionAfterRestart(engine, {99, {12, 18, 60}}), std::nullopt) << "nobody at 99";

  TOZMFlashFile file;
  // MAINTIX_DEMO_FIRMWARE_DIR is joined to the file name by string literal concatenation.
  file.LoadProgram(MAINTIX_DEMO_FIRMWARE_DIR "/speedo-2.0.ozm");
  const std::int64_t start = clock.monotonicMs();
  ASSERT_TRUE(engine.UploadFirmware(speedo, file, 115200, false, true, 3));
  const UploadReport& report = engine.LastUploadReport();
  EXPECT_TRUE(report.succeeded);
  EXPECT_EQ(report.failedStep, "");
  EXPECT_EQ(report.speed, 115200u);
  // A sector count of 0 means the program is written whole, so no sectors are compared, rewritten
  // or left alone.
  EXPECT_EQ(report.sectorCount, 0);
  EXPECT_EQ(report.sectorsRewritten + report.sectorsLeftAlone, 0);
  // Every programmed byte went in a frame; erased bytes at the end of a block did not.
  const std::vector<std::uint8_t>& flash =
      ports.boat("sim:")->instrument(58)->bootLoader()->flash();
  // Bytes still at 0xFF are taken as erased. The rest are what the upload programmed.
  const auto programmed = static_cast<std::uint64_t>(
      std::count_if(flash.begin(), flash.end(), [](auto b) { return b != 0xFF; }));
  EXPECT_GE(report.bytesSent, programmed);
  // bytesSent may exceed the programmed count only by a small margin, because erased bytes at the
  // end of a block are not sent.
  EXPECT_LT(report.bytesSent, programmed + 60);
  EXPECT_GT(report.wireMs, 0);
  // The report's duration is exactly the virtual time the upload took.
  EXPECT_EQ(report.durationMs, clock.monotonicMs() - start);
  // Total duration exceeds the time spent sending frames, because it also includes waits between
  // them.
  EXPECT_GT(report.durationMs, report.wireMs);
  EXPECT_TRUE(report.busTouched && report.backTo9600);
  // A version of 20 rather than 18 shows the version is asked of the restarted instrument, not
  // reused from before.
  EXPECT_EQ(VersionAfterRestart(engine, speedo), 20) << "asked again, not taken from before";
}

// Builds a fully filled account that each case then alters in a few fields. report.succeeded is
// not set here, so a case that reports success sets it itself.
UpdateAccount speedoAccount() {
  UpdateAccount account;
  account.date = "2024-05-17 14:03:09";
  account.port = "/dev/ttyS0";
  account.instrument = "Loch-speedo sondeur";
  account.id = 12;
  // The address is shown as three digits, 58 as "nœud 058".
  account.address = 58;
  // Versions are stored as integers and shown with one decimal: 18 as 1.8 and 20 as 2.0.
  account.oldVersion = 18;
  account.newVersion = 20;
  account.containerVersion = "2.0";
  account.containerFile = "speedo-2.0.ozm";
  account.report.speed = 115200;
  account.report.sectorCount = 4;
  account.report.sectorsRewritten = 1;
  account.report.sectorsLeftAlone = 3;
  account.report.bytesSent = 514;
  // 61250 ms appears as "61.2 s" in both the summary and the history line.
  account.report.durationMs = 61'250;
  account.report.wireMs = 60;
  account.report.busTouched = true;
  account.report.backTo9600 = true;
  return account;
}

TEST(UpdateAccountTest, SummaryAndHistoryLine) {
  struct Case {
    const char* what;
    std::function<void(UpdateAccount&)> change;
    std::vector<std::string> tail;  // the summary's lines after the file's
    std::string history;
  };
  // The history fields every case shares, up to and including the old version.
  const std::string head =
      "2024-05-17 14:03:09 | /dev/ttyS0 | Loch-speedo sondeur | ID 12 | nœud 058 | 1.8 | ";
  const Case cases[] = {
      {"success by sectors",
       [](UpdateAccount& a) { a.report.succeeded = true; },
       {"Version : 1.8 avant, 2.0 après le redémarrage", "Vitesse : 115200 bauds",
        "Secteurs réécrits : 1 ; laissés tels quels : 3 (sur 4)", "Octets envoyés : 514",
        "Durée : 61.2 s, pour 60 ms de trames sur le fil", "Mise à jour réussie"},
       head + "2.0 | speedo-2.0.ozm 2.0 | réussie | 115200 bauds, 1 secteurs réécrits sur 4, "
              "514 octets en 61.2 s"},
      // Texts that could break the line or the fields come out on one line, without the bar.
      {"failure in the boot loader",
       [](UpdateAccount& a) {
         // With no new version, the summary says the version after is unknown and the history line
         // shows "?".
         a.newVersion.reset();
         a.report.failedStep = "passage en mode téléchargement";
         // The expected texts show that a run of line breaks comes out as a single space and the
         // bar as a slash. The error therefore stays on one line and cannot split the history
         // fields.
         a.error =
             "Echec au passage en mode téléchargement !\r\n\r\nLe logiciel "
             "|\xE2\x80\xA8"
             "défectueux.";
       },
       {"Version : 1.8 avant, inconnue après (l'instrument n'a pas donné son identité)",
        "Vitesse : 115200 bauds", "Secteurs réécrits : 1 ; laissés tels quels : 3 (sur 4)",
        "Octets envoyés : 514", "Durée : 61.2 s, pour 60 ms de trames sur le fil",
        "Echec à l'étape : passage en mode téléchargement",
        "Erreur : Echec au passage en mode téléchargement ! Le logiciel / défectueux.",
        "Liaison revenue à 9600 bauds ; le réseau a eu son temps de réveil"},
       head + "? | speedo-2.0.ozm 2.0 | échec | passage en mode téléchargement : Echec au passage "
              "en mode "
              "téléchargement ! Le logiciel / défectueux."},
      {"stopped, the port gone",
       [](UpdateAccount& a) {
         // A cancelled report is shown as "interrompue" followed by the failed step. The link line
         // reports that the link did not return to 9600 bauds.
         a.report.cancelled = true;
         a.report.backTo9600 = false;
         a.report.failedStep = "écriture du secteur 2/4";
       },
       {"Version : 1.8 avant, 2.0 après le redémarrage", "Vitesse : 115200 bauds",
        "Secteurs réécrits : 1 ; laissés tels quels : 3 (sur 4)", "Octets envoyés : 514",
        "Durée : 61.2 s, pour 60 ms de trames sur le fil",
        "Mise à jour interrompue : écriture du secteur 2/4",
        "Liaison non revenue à 9600 bauds : le port ne répond plus"},
       head + "2.0 | speedo-2.0.ozm 2.0 | interrompue | écriture du secteur 2/4"},
      {"refused before the bus",
       [](UpdateAccount& a) {
         // Resetting the report drops the speed, sector, byte and duration lines from the summary.
         // It also leaves busTouched false, so the network is said not to have been put to sleep.
         a.report = {};
         a.report.failedStep = "vérification du fichier et des réglages";
         a.error = "Fichier incompatible !";
         // A new version equal to the old one is still printed as a version after restart.
         a.newVersion = 18;
       },
       {"Version : 1.8 avant, 1.8 après le redémarrage",
        "Echec à l'étape : vérification du fichier et des réglages",
        "Erreur : Fichier incompatible !", "Le réseau n'a pas été mis en veille"},
       head + "1.8 | speedo-2.0.ozm 2.0 | échec | vérification du fichier et des réglages : "
              "Fichier incompatible !"}};
  // Each case starts from a fresh account, so no change leaks into the next case.
  for (const Case& c : cases) {
    UpdateAccount account = speedoAccount();
    c.change(account);
    const std::vector<std::string> lines = UpdateSummaryLines(account);
    // Asserting at least two lines keeps the indexing below from running past the end.
    ASSERT_GE(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], "Instrument : Loch-speedo sondeur (ID 12, nœud 058)") << c.what;
    EXPECT_EQ(lines[1], "Fichier : speedo-2.0.ozm (version 2.0)") << c.what;
    // The first two lines are checked above. Only the remaining lines are compared with the case's
    // tail.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.tail) << c.what;
    EXPECT_EQ(UpdateHistoryLine(account), c.history) << c.what;
  }
}

TEST(UpdateAccountTest, DateIsLocal) {
  // The local time is formatted as year-month-day then hours:minutes:seconds, each part
  // zero-padded.
  EXPECT_EQ(UpdateDate(test::localTime(2024, 5, 17, 14, 3, 9)), "2024-05-17 14:03:09");
}

TEST(UpdateAccountTest, HistoryFileGetsOneLinePerUpdate) {
  test::TempFolder folder;
  // Only the application folder is set. The history file is mises-a-jour.txt inside it.
  DataFolders folders;
  folders.application = folder.file("Maintix2/Application");
  const std::string file = UpdateHistoryFile(folders);
  EXPECT_EQ(file, folder.file("Maintix2/Application/mises-a-jour.txt"));
  // The application folder does not exist yet. The first append creates the folders, and each call
  // adds the text plus a newline.
  AppendUpdateHistory(file, "première");
  AppendUpdateHistory(file, "seconde");
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "première\nseconde\n") << "the folders created, the lines appended";

  // Nothing is added where it cannot be, and what the file held stays.
  EXPECT_EQ(test::errorOf([&] { AppendUpdateHistory(file, "deux\nlignes"); }),
            "Historique des mises à jour \"" + file +
                "\" non écrit : la ligne à ajouter en contient plusieurs");
  // A regular file stands where a folder is needed, so creating the history file beneath it must
  // fail.
  std::ofstream(folder.file("fichier")) << "pas un dossier";
  const std::string blocked = folder.file("fichier/mises-a-jour.txt");
  const std::string error = test::errorOf([&] { AppendUpdateHistory(blocked, "ligne"); });
  // Only the start of the message is checked, since the rest comes from the system's error.
  EXPECT_TRUE(error.starts_with("Historique des mises à jour \"" + blocked + "\" non écrit : "))
      << error;
  // Rereading the file shows that neither failed append changed what it held.
  std::ifstream again(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), text);
}

}  // namespace
}  // namespace zelbus::session
