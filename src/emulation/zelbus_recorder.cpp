/*
 * Rebuilds the state of a bus network by watching its words, and saves that state to a ".tss" file
 * and loads it back. ObserveWord passes each non-status word to three independent parsers, for
 * poll data, identity exchanges and sub-channel writes or reads. Each parser has its own step
 * field, and every command word returns all three to idle. A channel appears in the snapshot the
 * first time any parser completes a value for it. ReadSnapshot and WriteSnapshot must keep the
 * same field order, and LoadFromFile reads the whole file before parsing it.
 */
#include "emulation/zelbus_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {


std::runtime_error valueRefused(int value) {
  // Formats the value into the refusal text that the channel emulator supplies.
  return std::runtime_error(formatText(TChannelEmulator::valueNotAllowed(), {std::int64_t{value}}));
}
}  // namespace

TChannelEmulator* TZelbusRecorder::findChannel(int channel) const {
  // Linear search; the first emulator with this number wins.
  for (const auto& [key, emulator] : snapshot_)
    if (emulator->Channel() == channel) return emulator.get();
  return nullptr;
}

TChannelEmulator& TZelbusRecorder::channel(int channel) {
  if (TChannelEmulator* found = findChannel(channel)) return *found;
  // Created on first reference and appended, so the snapshot keeps the order in which channels
  // were first seen.
  return *snapshot_
              .emplace_back(std::to_string(channel), std::make_unique<TChannelEmulator>(channel))
              .second;
}

// --- parsers ---

void TZelbusRecorder::ObserveWord(BusWord word) {
  // Status words neither feed nor reset the parsers.
  if (word.isStatus()) return;
  if (word.isCommand()) {
    // The reset happens before parsing, so this same command word can open a new sequence.
    dataStep_ = kDataIdle;
    subStep_ = kSubIdle;
    idStep_ = kIdIdle;
  }
  parseData(word);
  parseIdentity(word);
  parseSubChannel(word);
}

void TZelbusRecorder::parseData(BusWord word) {
  const std::uint8_t v = word.value();
  switch (dataStep_) {
    case kDataIdle:
      if (word.isCommand(command::kEnumerationStart)) {
        // Every enumeration start discards the recording, so a snapshot covers only the latest
        // cycle.
        snapshot_.clear();
      } else if (word.isCommand() && v >= address::kMaster && v <= address::kLastChannel) {
        dataChannel_ = v;
        dataStep_ = kDataHigh;
      }
      return;
    case kDataHigh:
      dataHigh_ = v;
      dataStep_ = kDataLow;
      return;
    case kDataLow:
      // E.g. a poll of channel 55 followed by 0x00 and 0x4B records data 75.
      channel(dataChannel_).Data = static_cast<std::uint16_t>(dataHigh_ << 8 | v);
      dataStep_ = kDataIdle;
      return;
  }
}

void TZelbusRecorder::parseSubChannel(BusWord word) {
  const std::uint8_t v = word.value();
  switch (subStep_) {
    case kSubIdle:
      if (word.isCommand(command::kSubChannelWrite) || word.isCommand(command::kSubChannelRead))
        subStep_ = kSubChannel;
      return;
    case kSubChannel:
      // Set back to idle before the check, so a refused value leaves the parser idle.
      subStep_ = kSubIdle;
      if (v > address::kLastChannel) throw valueRefused(v);
      subChannel_ = v;
      subStep_ = kSubCode;
      return;
    case kSubCode: {
      subStep_ = kSubIdle;
      const auto index = sub_channel::indexOf(v);
      if (!index) throw valueRefused(v);
      subIndex_ = *index;
      subStep_ = kSubHigh;
      return;
    }
    case kSubHigh:
      subHigh_ = v;
      subStep_ = kSubLow;
      return;
    case kSubLow:
      channel(subChannel_)
          .WriteSubChannel(subIndex_, static_cast<std::uint16_t>(subHigh_ << 8 | v));
      subStep_ = kSubIdle;
      return;
  }
}

void TZelbusRecorder::parseIdentity(BusWord word) {
  const std::uint8_t v = word.value();
  switch (idStep_) {
    case kIdIdle:
      if (word.isCommand(command::kIdentity)) idStep_ = kIdChannel;
      return;
    case kIdChannel:
      // An address no channel can have: not an identity exchange.
      idStep_ = v <= address::kLastChannel ? kIdId : kIdIdle;
      idChannel_ = v;
      return;
    case kIdId:
      idId_ = v;
      idStep_ = kIdVersion;
      return;
    case kIdVersion:
      idVersion_ = v;
      idStep_ = kIdBufferSize;
      return;
    case kIdBufferSize: {
      TChannelEmulator& identified = channel(idChannel_);
      identified.HasID = true;
      identified.ID = idId_;
      identified.Ver = idVersion_;
      identified.BufSize = v;
      idStep_ = kIdIdle;
      return;
    }
  }
}

// --- the ".tss" file ---

void TZelbusRecorder::ReadSnapshot(ValueReader& reader) {
  const auto byte = [&] { return static_cast<std::uint8_t>(reader.readInteger()); };
  const auto word = [&] { return static_cast<std::uint16_t>(reader.readInteger()); };
  const int ownAddress = reader.readInteger();
  // Parsed into a local list, so a value refused partway leaves the current snapshot untouched.
  Snapshot loaded;
  reader.readListBegin();
  while (!reader.endOfList()) {
    const int number = reader.readInteger();
    // Channel numbers outside 0 to kLastChannel are refused.
    if (number < 0 || number > address::kLastChannel) throw StreamError(StreamError::badValue());
    auto emulator = std::make_unique<TChannelEmulator>(number);
    emulator->Data = word();
    for (int index = 0; index < sub_channel::kCount; ++index) emulator->sub_[index] = word();
    emulator->HasID = reader.readBoolean();
    emulator->ID = byte();
    emulator->Ver = byte();
    emulator->BufSize = byte();
    reader.readListBegin();
    while (!reader.endOfList()) {
      std::string address = reader.readString();
      emulator->setMemoryWord(address, word());
    }
    reader.readListEnd();
    loaded.emplace_back(std::to_string(number), std::move(emulator));
  }
  reader.readListEnd();
  // Loaded state replaces the snapshot, and the parsers restart, since a sequence begun before the
  // load no longer applies.
  snapshot_ = std::move(loaded);
  OwnAddress = ownAddress;
  dataStep_ = kDataIdle;
  subStep_ = kSubIdle;
  idStep_ = kIdIdle;
}

void TZelbusRecorder::WriteSnapshot(ValueWriter& writer) const {
  writer.writeInteger(OwnAddress);
  writer.writeListBegin();
  for (const auto& [key, emulator] : snapshot_) {
    writer.writeInteger(emulator->Channel());
    writer.writeInteger(emulator->Data);
    for (const std::uint16_t value : emulator->subChannels()) writer.writeInteger(value);
    writer.writeBoolean(emulator->HasID);
    writer.writeInteger(emulator->ID);
    writer.writeInteger(emulator->Ver);
    writer.writeInteger(emulator->BufSize);
    writer.writeListBegin();
    for (const auto& [address, value] : emulator->memory()) {
      writer.writeString(address);
      // Written as signed; reading casts it back to 16 bits unsigned, so 0xFFFF goes out as -1 and
      // returns as 0xFFFF.
      writer.writeInteger(static_cast<std::int16_t>(value));
    }
    writer.writeListEnd();
  }
  writer.writeListEnd();
}

void TZelbusRecorder::LoadFromFile(const std::string& path) {
  const auto fail = [&](int error) {
    throw std::runtime_error(formatText(ZT("Impossible d'ouvrir le fichier %s. %s"),
                                        {quoted(path), std::string(std::strerror(error))}));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count == 0) break;
    if (count < 0) {
      // An interrupted read is retried; any other error closes the descriptor and reports the
      // system's message.
      if (errno == EINTR) continue;
      // A folder is refused here, at its first read.
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    bytes.insert(bytes.end(), block, block + count);
  }
  ::close(fd);
  ValueReader reader(bytes);
  try {
    ReadSnapshot(reader);
  } catch (const StreamError& e) {
    // The rethrown error also names the file and the offset of the value that failed.
    throw StreamError(e, path, reader.valueOffset());
  }
}

void TZelbusRecorder::SaveToFile(const std::string& path) const {
  try {
    // The file is written through AtomicFile, and only Commit completes it.
    AtomicFile file(path);
    ValueWriter writer;
    WriteSnapshot(writer);
    file.Write(writer.bytes());
    file.Commit();
  } catch (const std::system_error& e) {
    // A system error is turned into a message naming the file.
    throw std::runtime_error(formatText(ZT("Impossible de créer le fichier %s. %s"),
                                        {quoted(path), e.code().message()}));
  }
}

}  // namespace zelbus
