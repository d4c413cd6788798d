/*
 * Unit tests for the update rules taken one at a time: reading FTP directory listings in machine
 * (MLSD) and classic LIST forms, reading FTP timestamps, deciding which remote names may become
 * local files and how partial downloads are named, spotting network shares from file-system magic
 * numbers and mount tables, wording the French questions and captions, and comparing remote and
 * local times. Each helper is called directly with literal input; only onNetworkShare looks at the
 * running machine.
 */
#include <gtest/gtest.h>

#include "update/ftp_listing.h"
#include "update/local_names.h"
#include "update/network_share.h"
#include "update/update_check.h"
#include "update/update_texts.h"

namespace zelbus::update {
namespace {

using namespace std::chrono;

// Builds a UTC time point from year, month, day, hour, minute, second and milliseconds, matching
// what parseFtpTime returns for the same digits.
RemoteTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
         milliseconds(ms);
}

// An MLSD line is facts separated by semicolons, one space, then the name; a fraction after the
// seconds becomes milliseconds, here 250.
TEST(FtpListingTest, MachineListingLinesGiveTypeSizeAndUtcTime) {
  EXPECT_EQ(parseMlsdLine("modify=20240517140309.250;perm=r;size=1234;type=file; Zelbus.tdb"),
            (RemoteEntry{"Zelbus.tdb", true, 1234, at(2024, 5, 17, 14, 3, 9, 250)}));
  // Facts in any case and order; the name keeps its blanks and semicolons.
  EXPECT_EQ(parseMlsdLine("Type=File;Size=7; a b;c.pdf"), (RemoteEntry{"a b;c.pdf", true, 7, {}}));
  // A directory gives false in the second field and no size.
  EXPECT_EQ(parseMlsdLine("type=dir;modify=20240101000000; Beta"),
            (RemoteEntry{"Beta", false, {}, at(2024, 1, 1, 0, 0, 0)}));
  // Refused: nothing at all, no fact section, facts without a type, and a type with no name after
  // it.
  for (const char* refused : {"", "no facts", "size=3; x", "type=file;"})
    EXPECT_EQ(parseMlsdLine(refused), std::nullopt) << refused;
  // A damaged date leaves the entry without one.
  EXPECT_EQ(parseMlsdLine("type=file;modify=20241340000000; x")->modified, std::nullopt);
}

// LIST lines come either as Unix ls output, where the group column may be missing, or as DOS
// listings with a date, a time and a size or <DIR>.
TEST(FtpListingTest, ListLinesInUnixAndDosForms) {
  // A symbolic link counts as not a file and its name stops before " -> "; a "total" header and a
  // size holding a non-digit are refused rather than half read.
  struct Case {
    const char* line;
    std::optional<RemoteEntry> entry;
  } cases[] = {
      {"-rw-r--r--    1 ftp      ftp         12345 Mar 01 10:20 fw one.ozm",
       RemoteEntry{"fw one.ozm", true, 12345, {}}},
      {"-rw-r--r--   1 owner 77 Jan 01  2023 nogroup.pdf",
       RemoteEntry{"nogroup.pdf", true, 77, {}}},
      {"drwxr-xr-x    2 ftp      ftp          4096 Mar 01 10:20 Beta",
       RemoteEntry{"Beta", false, 4096, {}}},
      {"lrwxrwxrwx    1 ftp      ftp             9 Mar 01 10:20 latest -> fw.ozm",
       RemoteEntry{"latest", false, 9, {}}},
      {"05-17-24  02:03PM                 1234 Zelbus.tdb",
       RemoteEntry{"Zelbus.tdb", true, 1234, {}}},
      {"05-17-24  02:03PM       <DIR>          Beta", RemoteEntry{"Beta", false, {}, {}}},
      {"total 12", std::nullopt},
      {"-rw-r--r--    1 ftp      ftp         12x45 Mar 01 10:20 bad", std::nullopt},
      {"garbage", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseListLine(c.line), c.entry) << c.line;
  // parseListing splits on CRLF and drops the header and the empty line, keeping one entry.
  EXPECT_EQ(parseListing("total 1\r\n-rw-r--r-- 1 a b 3 Jan 01 00:00 x\r\n\r\n", ListingForm::kList)
                .size(),
            1u);
}

// Second 60 is accepted and 29 February passes in a leap year; one fractional digit means 500 ms,
// and digits beyond three are cut rather than rounded, so 123456 gives 123.
TEST(FtpListingTest, FtpTimesCarryMillisecondsAndRefuseImpossibleDates) {
  EXPECT_EQ(parseFtpTime("20240229235960"), at(2024, 2, 29, 23, 59, 60));
  EXPECT_EQ(parseFtpTime("20240517140309.5"), at(2024, 5, 17, 14, 3, 9, 500));
  EXPECT_EQ(parseFtpTime("20240517140309.123456"), at(2024, 5, 17, 14, 3, 9, 123));
  // Refused: 29 February in a non-leap year, hour 24 with minute 60, thirteen digits, a dot with
  // no digits, and any non-digit.
  for (const char* refused : {"20230229000000", "20240517246000", "2024051714030",
                              "20240517140309.", "2024051714030x", "20240517140309.1a"})
    EXPECT_EQ(parseFtpTime(refused), std::nullopt) << refused;
}

// A plain name may start with dots or hold spaces and non-ASCII letters; anything that could leave
// the folder or looks like a partial download is refused.
TEST(LocalNamesTest, OnlyPlainNamesBecomeLocalFiles) {
  for (const char* plain : {"Zelbus.tdb", "notice v2.pdf", "..x", ".hidden", "été.pdf"})
    EXPECT_TRUE(plainFileName(plain)) << plain;
  // Tab and DEL count as control characters like 0x01; "fw_tmp.ozm" and "x_tmp" are refused
  // because they have the temporary form.
  for (const char* refused : {"", ".", "..", "../evil.txt", "a/b", "/etc/passwd", "bad\x01name",
                              "tab\tname", "del\x7F", "fw_tmp.ozm", "x_tmp"})
    EXPECT_FALSE(plainFileName(refused)) << refused;
  // shownName writes a control byte as \x and two hex digits, so the name can be printed.
  EXPECT_EQ(shownName("bad\x01name"), "bad\\x01name");
}

TEST(LocalNamesTest, PartialDownloadsAreNamedAndRecognised) {
  // temporaryName puts "_tmp" before the last extension, or at the end when there is none; a
  // leading dot alone does not start an extension, so ".profile" becomes ".profile_tmp".
  EXPECT_EQ(temporaryName("notice.pdf"), "notice_tmp.pdf");
  EXPECT_EQ(temporaryName("archive.tar.gz"), "archive.tar_tmp.gz");
  EXPECT_EQ(temporaryName("program"), "program_tmp");
  EXPECT_EQ(temporaryName(".profile"), ".profile_tmp");
  for (const char* name : {"notice.pdf", "archive.tar.gz", "program", ".profile"})
    EXPECT_TRUE(leftoverName(temporaryName(name))) << name;
  // leftoverName wants exactly that form: "tmp.pdf" lacks the underscore and "x_tmp2.pdf" has a
  // character after "_tmp".
  EXPECT_FALSE(leftoverName("tmp.pdf"));
  EXPECT_FALSE(leftoverName("x_tmp2.pdf"));
}

TEST(NetworkShareTest, MagicNumbersAndMountTypes) {
  EXPECT_EQ(fileSystemKind(0x6969), MagicKind::kNetwork);                        // NFS
  // The magic arrives as int, so a value with the top bit set is negative and fileSystemKind must
  // still recognise it.
  EXPECT_EQ(fileSystemKind(static_cast<int>(0xFF534D42)), MagicKind::kNetwork);  // CIFS, negative
  EXPECT_EQ(fileSystemKind(0xFE534D42), MagicKind::kNetwork);                    // SMB2
  EXPECT_EQ(fileSystemKind(0x517B), MagicKind::kNetwork);                        // SMB
  EXPECT_EQ(fileSystemKind(0x65735546), MagicKind::kFuse);
  EXPECT_EQ(fileSystemKind(0xEF53), MagicKind::kLocal);  // ext4
  // For FUSE the subtype decides: sshfs counts as network, gvfsd-fuse does not.
  EXPECT_TRUE(networkMountType("fuse.sshfs"));
  EXPECT_TRUE(networkMountType("nfs4"));
  EXPECT_FALSE(networkMountType("fuse.gvfsd-fuse"));
  EXPECT_FALSE(networkMountType("ext4"));
}

// mountTypeOf takes the mount whose mount point is the longest prefix of the path on whole
// components, so /mnt/officeX does not fall under /mnt/office and the nested /mnt/office/local
// wins over its parent; \040 in a mount point stands for a space.
TEST(NetworkShareTest, TheMountHoldingAPathGivesItsType) {
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:50 / /mnt/office rw - nfs4 srv:/export rw\n"
      "41 22 0:51 / /home/tech/boat\\040data rw - fuse.sshfs tech@boat: rw,user_id=0\n"
      "42 40 0:52 / /mnt/office/local rw - tmpfs tmpfs rw\n"
      "43 22 0:53 / /mnt/officeX rw - ext4 /dev/sdb1 rw\n";
  EXPECT_EQ(mountTypeOf(mountinfo, "/mnt/office/Database"), "nfs4");
  EXPECT_EQ(mountTypeOf(mountinfo, "/mnt/office"), "nfs4");
  EXPECT_EQ(mountTypeOf(mountinfo, "/mnt/officeX/Database"), "ext4");
  EXPECT_EQ(mountTypeOf(mountinfo, "/mnt/office/local/Database"), "tmpfs");
  EXPECT_EQ(mountTypeOf(mountinfo, "/home/tech/boat data/Database"), "fuse.sshfs");
  EXPECT_EQ(mountTypeOf(mountinfo, "/home/tech"), "ext4");
  // Depends on /tmp not being a network mount on the test machine.
  EXPECT_FALSE(onNetworkShare("/tmp"));
}

TEST(UpdateTextsTest, CountingQuestionsTakeTheKindTheCountAndTheScaledSize) {
  // Two line breaks and sixteen spaces separate the sentence from the question.
  const std::string ask = "\n\n                ";
  EXPECT_EQ(countingQuestion("OZM", 1, 1024),
            "1 firmware disponible, d'une capacité de 1024.00 Octets" + ask +
                "Voulez-vous le télécharger ?");
  EXPECT_EQ(countingQuestion("OZM", 3, 1025),
            "3 firmwares disponibles, d'une capacité totale de 1.00 Ko" + ask +
                "Voulez-vous les télécharger ?");
  EXPECT_EQ(countingQuestion("tdb", 1, 3 * 1024 * 1024 / 2),
            "1 mise à jour de la base de données disponible, d'une capacité de 1.50 Mo" + ask +
                "Voulez-vous la télécharger ?");
  EXPECT_EQ(countingQuestion("PDF", 2, 0),
            "2 notices disponibles, d'une capacité totale de 0.00 Octets" + ask +
                "Voulez-vous les télécharger ?");
  EXPECT_EQ(countingQuestion("EXE", 1, 10),
            "1 application disponible, d'une capacité de 10.00 Octets" + ask +
                "Voulez-vous la télécharger ?");
}

TEST(UpdateTextsTest, SpeedAndCaption) {
  EXPECT_EQ(speedText(1000), "Vitesse de téléchargement : 1000 o/s");
  // Speeds are scaled like sizes but rounded to whole numbers, so 1536 o/s shows as 2 Ko/s.
  EXPECT_EQ(speedText(1536), "Vitesse de téléchargement : 2 Ko/s");
  EXPECT_EQ(speedText(5.0 * 1024 * 1024), "Vitesse de téléchargement : 5 Mo/s");
  // A zero percentage gives the bare word, with no count or percentage.
  EXPECT_EQ(downloadCaption(1, 0), "Téléchargement");
  EXPECT_EQ(downloadCaption(1, 42), "Téléchargement de 1 fichier (42%)");
  EXPECT_EQ(downloadCaption(3, 100), "Téléchargement de 3 fichiers (100%)");
  // Integer percentage, so 1 of 3 gives 33, and a zero total gives 0 instead of dividing.
  EXPECT_EQ(percentOf(1, 3), 33);
  EXPECT_EQ(percentOf(5, 0), 0);
}

// remoteIsNewer holds only when the remote time is at least one millisecond past the local one, so
// a local time 999 microseconds earlier still counts as up to date.
TEST(UpdateDatesTest, ARemoteFileIsNewerFromOneMillisecondOn) {
  const RemoteTime remote = at(2024, 5, 17, 14, 3, 9);
  // Shifts the remote time by a signed amount and converts it to the system clock's duration, as a
  // file time would be read.
  const auto local = [](RemoteTime time, nanoseconds shift) {
    return system_clock::time_point(
        duration_cast<system_clock::duration>(time.time_since_epoch() + shift));
  };
  EXPECT_FALSE(remoteIsNewer(remote, local(remote, 0ns)));
  EXPECT_FALSE(remoteIsNewer(remote, local(remote, -999us)));
  EXPECT_TRUE(remoteIsNewer(remote, local(remote, -1ms)));
  EXPECT_TRUE(remoteIsNewer(remote, local(remote, -1s)));
  EXPECT_FALSE(remoteIsNewer(remote, local(remote, 1h)));
}

}  // namespace
}  // namespace zelbus::update
