/*
 * Checks that an AtomicFile, once written and committed, puts its bytes where a path leads without
 * replacing special nodes. Symbolic links stay links and their target takes the bytes, a FIFO and
 * a character device are written in place, and folders, link loops and block devices are refused
 * and left as they were. writeAtomically runs the whole Write then Commit sequence, typeOf reads a
 * node's type without following links, and holdsTemporary looks for leftover names holding
 * ".tmp-". The last test checks RefuseOutputOverInput, which must reject an output that is the
 * input file reached by another name.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// The old and new contents differ in length and in every byte, so a partial or missed write shows
// in the comparison.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', '!'};

void writeAtomically(const std::string& path) {
  AtomicFile file(path);
  file.Write(kNew);
  file.Commit();
}

// symlink_status reports a link as a link rather than as what it points to, so a link replaced by
// a file is caught.
fs::file_type typeOf(const std::string& path) {
  return fs::symlink_status(path).type();
}

// Walks the folder and all its subfolders; any name holding ".tmp-" counts as a temporary left
// behind by a write.
bool holdsTemporary(const TempFolder& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
  return false;
}

// Each row lays out its target in a fresh folder, writes "new!" to `written`, and checks what is
// left: the links stay links, the bytes land in the file they lead to.
struct LinkCase {
  const char* name;
  // Builds the row's files and links inside the given folder before the write.
  std::function<void(const TempFolder&)> layOut;
  // Name, relative to the folder, handed to writeAtomically.
  const char* written;
  // Names that must still be symbolic links after the write.
  std::vector<const char*> links;
  // Name of the regular file that must end up holding the new bytes.
  const char* file;
};

TEST(AtomicFile, SymbolicLinksAreWrittenThroughAndStay) {
  const LinkCase cases[] = {
      {"absolute link",
       [](const TempFolder& f) {
         writeBytes(f.file("data.bin"), kOld);
         fs::create_symlink(f.file("data.bin"), f.file("link"));
       },
       "link",
       {"link"},
       "data.bin"},
      {"chain of relative links through a folder",
       [](const TempFolder& f) {
         fs::create_directory(f.file("sub"));
         writeBytes(f.file("data.bin"), kOld);
         // A relative target is resolved from the link's own folder, so "../data.bin" from sub
         // reaches the top-level data.bin; first then leads there in two hops.
         fs::create_symlink("../data.bin", f.file("sub/second"));
         fs::create_symlink("sub/second", f.file("first"));
       },
       "first",
       {"first", "sub/second"},
       "data.bin"},
      {"link to a file not there yet",
       [](const TempFolder& f) {
         fs::create_directory(f.file("sub"));
         // The target does not exist, so the write must create sub/data.bin through the link
         // instead of turning the link into a file.
         fs::create_symlink("sub/data.bin", f.file("dangling"));
       },
       "dangling",
       {"dangling"},
       "sub/data.bin"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per row keeps one row's leftovers from affecting the next row's checks.
    TempFolder folder;
    c.layOut(folder);
    writeAtomically(folder.file(c.written));
    for (const char* link : c.links)
      EXPECT_EQ(typeOf(folder.file(link)), fs::file_type::symlink) << link;
    EXPECT_EQ(typeOf(folder.file(c.file)), fs::file_type::regular);
    EXPECT_EQ(readBytes(folder.file(c.file)), kNew);
    EXPECT_FALSE(holdsTemporary(folder));
  }
}

TEST(AtomicFile, FifoTakesTheBytesAndStaysAFifo) {
  TempFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there first, so the writer's open does not wait for one.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  writeAtomically(fifo);
  std::vector<std::uint8_t> got(16);
  // The bytes are already in the pipe when read runs, so the non-blocking read returns them; 16 is
  // more than the four bytes expected.
  const ssize_t count = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_GT(count, 0);
  got.resize(static_cast<std::size_t>(count));
  EXPECT_EQ(got, kNew);
  EXPECT_EQ(typeOf(fifo), fs::file_type::fifo);
  // Only the pipe remains: no temporary file and no regular file put in its place.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"pipe"});
}

// A node of the null device made in a temporary folder, and a link to it: written straight
// into the device, neither replaced by a file.
TEST(AtomicFile, CharacterDeviceIsWrittenNotReplaced) {
  TempFolder folder;
  const std::string device = folder.file("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no right to make a device node";
  fs::create_symlink(device, folder.file("link"));
  // The device is written once by its own name and once through the link; after each write it must
  // still be a character device.
  for (const char* name : {"null", "link"}) {
    SCOPED_TRACE(name);
    writeAtomically(folder.file(name));
    EXPECT_EQ(typeOf(device), fs::file_type::character);
  }
  EXPECT_EQ(typeOf(folder.file("link")), fs::file_type::symlink);
  EXPECT_EQ(folder.names().size(), 2u);
}

TEST(AtomicFile, FoldersBlockDevicesAndLinkLoopsAreRefusedUntouched) {
  TempFolder folder;
  fs::create_directory(folder.file("folder"));
  fs::create_symlink("loop2", folder.file("loop1"));
  fs::create_symlink("loop1", folder.file("loop2"));
  // errorOf yields the text of the error thrown by the call; these are the system's messages for a
  // folder and for a loop of links.
  EXPECT_EQ(errorOf([&] { writeAtomically(folder.file("folder")); }), "Is a directory");
  EXPECT_EQ(errorOf([&] { writeAtomically(folder.file("loop1")); }),
            "Too many levels of symbolic links");
  EXPECT_EQ(typeOf(folder.file("folder")), fs::file_type::directory);
  const std::string disk = folder.file("disk");
  if (::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0)
    GTEST_SKIP() << "no right to make a device node";
  try {
    writeAtomically(disk);
    // Reached only when no exception was thrown.
    ADD_FAILURE() << "a block device was written";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), FileRefusal::kBlockDevice);
    EXPECT_EQ(e.code().message(),
              "Périphérique de stockage : écriture refusée, elle en effacerait le contenu");
  }
  EXPECT_EQ(typeOf(disk), fs::file_type::block);
  // The four entries are folder, loop1, loop2 and disk: the refused writes added nothing.
  EXPECT_EQ(folder.names().size(), 4u);
}

TEST(AtomicFile, OutputOverItsOwnInputIsRefused) {
  TempFolder folder;
  const std::string input = folder.file("in.tdb");
  writeBytes(input, kOld);
  writeBytes(folder.file("other.tdb"), kOld);
  fs::create_symlink("in.tdb", folder.file("link.tdb"));
  // A hard link shares the input's file under a name that is neither the input's nor a link to it.
  fs::create_hard_link(input, folder.file("hard.tdb"));
  const std::string refused = "Impossible de créer le fichier \"" + folder.file("link.tdb") +
                              "\". C'est aussi le fichier lu, il serait perdu";
  EXPECT_EQ(errorOf([&] { RefuseOutputOverInput(input, folder.file("link.tdb")); }), refused);
  // Each of these names the input by another route, including a path with a "./" step, and must be
  // refused with some message.
  for (const char* output : {"in.tdb", "hard.tdb", "./link.tdb"}) {
    const std::string path = (folder.path() / output).string();
    EXPECT_NE(errorOf([&] { RefuseOutputOverInput(input, path); }), "") << output;
  }
  // A different file with identical bytes, and an output that does not exist yet, are both
  // accepted: equal content alone does not make an output the input.
  for (const char* output : {"other.tdb", "absent.tdb"})
    EXPECT_EQ(errorOf([&] { RefuseOutputOverInput(input, folder.file(output)); }), "") << output;
  EXPECT_EQ(readBytes(input), kOld);
}

}  // namespace
}  // namespace zelbus
