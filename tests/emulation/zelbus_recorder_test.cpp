/*
 * Drives the bus recorder with raw 16-bit bus words and checks what it builds: one channel
 * emulator for each channel seen, holding its data, identity, sub-channels and memory words.
 * Channel emulators are also tested alone, through sub-channels that act as a memory pointer and a
 * memory value. A fixture records a fixed exchange once. Its snapshot is then written to bytes and
 * files, read back, and damaged, to check that a failed load leaves the snapshot already loaded in
 * place.
 */
#include "emulation/zelbus_recorder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using test::TempFolder;

// Feeds the words one at a time and in order, as they would arrive on the bus, so one exchange may
// span several calls.
void observe(TZelbusRecorder& recorder, std::initializer_list<std::uint16_t> words) {
  for (const std::uint16_t word : words) recorder.ObserveWord(BusWord(word));
}

TEST(ChannelEmulatorTest, MemoryWordsThroughSubChannels22And23) {
  TChannelEmulator channel(58);
  // Memory is keyed by the decimal text of the address, so address 256 is stored as "256".
  channel.setMemoryWord("256", 1020);
  channel.WriteSubChannel(sub_channel::kMemoryPointer, 256);
  EXPECT_EQ(channel.ReadSubChannel(sub_channel::kMemoryValue), 1020);
  channel.WriteSubChannel(sub_channel::kMemoryPointer, 257);
  // An address that was never written reads back as 65535.
  EXPECT_EQ(channel.ReadSubChannel(sub_channel::kMemoryValue), 65535);
  // Writing the value adds the word at the pointer; the one at 256 stays.
  channel.WriteSubChannel(sub_channel::kMemoryValue, 7);
  EXPECT_EQ(channel.memory(), (TChannelEmulator::Memory{{"256", 1020}, {"257", 7}}));
  EXPECT_EQ(channel.ReadSubChannel(sub_channel::kMemoryValue), 7);
}

TEST(ChannelEmulatorTest, ChannelAbove238IsRefused) {
  TChannelEmulator channel;
  // A default-built emulator starts on channel 21, and 238 is the highest value setChannel
  // accepts.
  EXPECT_EQ(channel.Channel(), 21);
  channel.setChannel(238);
  try {
    channel.setChannel(239);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Erreur. Valeur 239 non autorisée");
  }
  // The refused value leaves the channel as it was.
  EXPECT_EQ(channel.Channel(), 238);
}

TEST(RecorderTest, SubChannelWriteAndReadAnswers) {
  TZelbusRecorder recorder;
  // The two data words go high byte first: 0x01 and 0x02 make 0x0102, which is 258, landing in
  // sub-channel 3 of channel 42 (0x2A).
  observe(recorder, {0x1F4, 0x2A, 0x10, 0x01, 0x02});
  ASSERT_NE(recorder.findChannel(42), nullptr);
  EXPECT_EQ(recorder.findChannel(42)->subChannels()[3], 258);
  // A memory read: the pointer written, then the value read back lands in the memory list.
  observe(recorder, {0x1F4, 0x3A, 0x51, 0x01, 0x00, 0x1FC, 0x3A, 0x52, 0x03, 0xFC});
  // The pointer bytes 0x01, 0x00 give 256 and the value bytes 0x03, 0xFC give 1020, so the read
  // fills that memory entry of channel 58.
  EXPECT_EQ(recorder.findChannel(58)->memory(), (TChannelEmulator::Memory{{"256", 1020}}));
  // A command word cuts an exchange short: nothing is recorded for it.
  observe(recorder, {0x1FC, 0x2A, 0x10, 0x01, 0x115, 0x00});
  // Still 258, because the 0x01 written before the command word was dropped.
  EXPECT_EQ(recorder.findChannel(42)->subChannels()[3], 258);
}

TEST(RecorderTest, UnknownSubChannelCodeIsRefused) {
  TZelbusRecorder recorder;
  try {
    // The parse fails on 0x02 where a sub-channel code is expected, and it throws a runtime_error,
    // unlike the out_of_range thrown by setChannel.
    observe(recorder, {0x1FC, 0x2A, 0x02});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Erreur. Valeur 2 non autorisée");
  }
  // The parser starts afresh.
  observe(recorder, {0x01, 0x02, 0x1F4, 0x2A, 0x00, 0x00, 0x09});
  // The stray 0x01 and 0x02 are dropped, and the next exchange writes 0x0009 to sub-channel 0.
  EXPECT_EQ(recorder.findChannel(42)->subChannels()[0], 9);
}

TEST(RecorderTest, DataIdentitiesInOrderFirstSeenAndEnumerationStartEmpties) {
  TZelbusRecorder recorder;
  // Channel 58 sends data twice and only its last data, 0x04 and 0x20, is kept; channel 3 answers
  // without any identity exchange.
  observe(recorder, {0x13A, 0x04, 0x1F, 0x103, 0x00, 0x01, 0x1F1, 0x3A, 12, 18, 60,
                     0x116,  // polled, no answer: not recorded
                     0x13A, 0x04, 0x20});
  std::vector<std::string> keys;
  for (const auto& [key, channel] : recorder.snapshot()) keys.push_back(key);
  // The snapshot lists channels in the order they were first seen, not in numeric order.
  EXPECT_EQ(keys, (std::vector<std::string>{"58", "3"}));
  const TChannelEmulator& speed = *recorder.findChannel(58);
  EXPECT_EQ(speed.Data, 0x0420);
  EXPECT_TRUE(speed.HasID);
  EXPECT_EQ(std::tuple(speed.ID, speed.Ver, speed.BufSize), std::tuple(12, 18, 60));
  EXPECT_FALSE(recorder.findChannel(3)->HasID);

  observe(recorder, {0x1F0});
  // Word 0x1F0 clears every recorded channel.
  EXPECT_TRUE(recorder.snapshot().empty());
}

class SnapshotFileTest : public testing::Test {
 protected:
  SnapshotFileTest() {
    recorder.OwnAddress = 2;
    // Channel 58 gets data 0xFFFE, identity 12, 18, 60, sub-channel 3 set to 5 and memory word 256
    // set to 0x8001; channel 3 gets data 7.
    observe(recorder,
            {0x13A, 0xFF, 0xFE, 0x1F1, 0x3A, 12,    18,   60,   0x1F4, 0x3A, 0x10,  0x00, 0x05,
             0x1F4, 0x3A, 0x51, 0x01,  0x00, 0x1FC, 0x3A, 0x52, 0x80,  0x01, 0x103, 0x00, 0x07});
  }

  TempFolder folder;
  TZelbusRecorder recorder;
};

TEST_F(SnapshotFileTest, LayoutAndRoundTrip) {
  ValueWriter writer;
  recorder.WriteSnapshot(writer);
  const auto& bytes = writer.bytes();
  // OwnAddress, the list, channel 58, its data 65534 as an unsigned number.
  const std::vector<std::uint8_t> head = {2, 2, 1, 2, 58, 4, 0xFE, 0xFF, 0, 0};
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

  const std::string path = folder.file("boat.tss");
  recorder.SaveToFile(path);
  TZelbusRecorder loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.OwnAddress, 2);
  ASSERT_EQ(loaded.snapshot().size(), 2u);
  const TChannelEmulator& speed = *loaded.findChannel(58);
  EXPECT_EQ(speed.Data, 0xFFFE);
  EXPECT_EQ(speed.subChannels()[3], 5);
  EXPECT_EQ(std::tuple(speed.HasID, speed.ID, speed.Ver, speed.BufSize),
            std::tuple(true, 12, 18, 60));
  // 0x8001 is stored as the signed -32767 and comes back whole.
  EXPECT_EQ(speed.memory(), (TChannelEmulator::Memory{{"256", 0x8001}}));
  EXPECT_EQ(loaded.findChannel(3)->Data, 7);
  // The saved file holds exactly the bytes that WriteSnapshot produces.
  EXPECT_EQ(test::readBytes(path), bytes);
}

TEST_F(SnapshotFileTest, DamagedFilesNameTheFileAndTheByteAndKeepTheSnapshot) {
  ValueWriter writer;
  recorder.WriteSnapshot(writer);
  const std::vector<std::uint8_t> good = writer.bytes();
  std::vector<std::uint8_t> channel239 = good;
  channel239[4] = 239;
  std::vector<std::uint8_t> badTag = good;
  badTag[5] = value_tag::kString;
  // Dropping the last three bytes makes reading run off the end at the file's length.
  const std::vector<std::uint8_t> cut(good.begin(), good.end() - 3);
  // An offset names where the faulty value starts: channel239 changes byte 4 but reports byte 3,
  // the byte before it, while the bad tag in byte 5 reports 5; a read past the end reports the
  // file's length, which is 0 when the file is empty.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
    std::size_t offset;
  } cases[] = {
      {"empty", {}, StreamError::readError(), 0},
      {"cut", cut, StreamError::readError(), cut.size()},
      {"no list", {2, 2, 2, 58}, StreamError::badValue(), 2},
      {"channel 239", channel239, StreamError::badValue(), 3},
      {"data not a number", badTag, StreamError::badValue(), 5},
  };
  // target first holds a good snapshot, so each failed load can be shown to leave it unchanged.
  TZelbusRecorder target;
  target.LoadFromFile([&] {
    const std::string path = folder.file("good.tss");
    test::writeBytes(path, good);
    return path;
  }());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("bad.tss");
    test::writeBytes(path, c.bytes);
    try {
      target.LoadFromFile(path);
      FAIL();
    } catch (const StreamError& e) {
      EXPECT_EQ(e.what(), fmt::format("{} (fichier \"{}\", octet {})", c.error, path, c.offset));
    }
    // Two channels and OwnAddress 2 survive, so none of these failures touches the snapshot
    // already loaded.
    EXPECT_EQ(target.snapshot().size(), 2u);
    EXPECT_EQ(target.OwnAddress, 2);
  }
}

TEST_F(SnapshotFileTest, MissingFileAndUnwritableFolder) {
  TZelbusRecorder target;
  const std::string missing = folder.file("absent.tss");
  // The inner catch checks the message, which ends with the system's text for the error, then
  // rethrows so that EXPECT_THROW also sees the type.
  EXPECT_THROW(
      {
        try {
          target.LoadFromFile(missing);
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier \"" + missing +
                                               "\". No such file or directory");
          throw;
        }
      },
      std::runtime_error);
  // Given as a snapshot, a folder is refused by its name, as a missing file is.
  EXPECT_EQ(test::errorOf([&] { target.LoadFromFile(folder.path().string()); }),
            "Impossible d'ouvrir le fichier \"" + folder.path().string() + "\". Is a directory");
  const std::string nowhere = folder.file("absent/boat.tss");
  // Saving into a parent folder that does not exist fails with a runtime_error.
  EXPECT_THROW(recorder.SaveToFile(nowhere), std::runtime_error);
}

}  // namespace
}  // namespace zelbus
