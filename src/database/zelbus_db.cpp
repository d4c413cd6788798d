/*
 * Opens, reads and saves the instrument database, and looks records up in it. LoadFromFile wraps
 * the file in a ReadFile whose reads feed a ValueReader. LoadFromStream checks the version, asking
 * before an older one is read, then reads the three record lists and the history into a separate
 * database; that database replaces this one only once everything has been read. SaveToFile writes
 * through an AtomicFile sink that only takes effect on Commit, and SaveToStream writes the same
 * fields in the same order. The Find methods return the first matching record, or null.
 */
#include "database/zelbus_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// An open file, closed on every way out.
class ReadFile {
 public:
  explicit ReadFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open throws a DatabaseError with the quoted path and the system's text, so no
    // object with a negative descriptor is ever left to close.
    if (fd_ < 0) fail(errno);
  }
  ~ReadFile() { ::close(fd_); }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  std::size_t size() const {
    struct stat status {};
    // A failed fstat gives 0, which the reader then takes as the number of bytes the file holds.
    return ::fstat(fd_, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
  }

  std::size_t read(std::span<std::uint8_t> into) const {
    for (;;) {
      const ssize_t count = ::read(fd_, into.data(), into.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      // A read interrupted by a signal is retried, and any other error throws.
      if (errno != EINTR) fail(errno);
    }
  }

 private:
  [[noreturn]] void fail(int error) const {
    throw DatabaseError(formatText(ZT("Impossible d'ouvrir le fichier %s. %s"),
                                   {quoted(path_), std::string(std::strerror(error))}));
  }

  std::string path_;
  int fd_ = -1;
};
}  // namespace

const char* DatabaseError::oldVersionQuestion() {
  return ZT(
      "La base de données est d'une version ancienne, elle sera convertie par l'application, "
      "voulez-vous continuer ?");
}

void TZelbusDB::LoadFromFile(const std::string& path, const ConfirmFunction& confirm) {
  const ReadFile file(path);
  ValueReader reader([&file](std::span<std::uint8_t> into) { return file.read(into); },
                     file.size());
  try {
    LoadFromStream(reader, confirm);
  } catch (const StreamError& e) {
    // The stream error is rethrown with the path and the offset of the value being read, which
    // tells the user where the file is damaged. A DatabaseError from the version checks passes
    // through unchanged.
    throw StreamError(e, path, reader.valueOffset());
  }
}

void TZelbusDB::LoadFromStream(ValueReader& reader, const ConfirmFunction& confirm) {
  const std::int32_t version = reader.readInteger();
  if (version > kStreamVersion)
    throw DatabaseError(
        ZT("Base de données de version trop récente, veuillez-mettre à jour l'application !"));
  // With kStreamVersion at 2, only a version 1 or lower file reaches this test, because version 3
  // and above were refused above.
  if (version < kStreamVersion && !(confirm && confirm(DatabaseError::oldVersionQuestion())))
    throw DatabaseError(ZT("Opération annulée par l'utilisateur !"));
  // Read aside, so that a damaged file leaves this database whole.
  TZelbusDB loaded;
  ReadRecordList(reader, loaded.Instruments);
  ReadRecordList(reader, loaded.Kinds);
  ReadRecordList(reader, loaded.Channels);
  loaded.History = reader.readString();
  *this = std::move(loaded);
}

void TZelbusDB::SaveToFile(const std::string& path) const {
  const auto fail = [&](const std::error_code& error) {
    throw DatabaseError(
        formatText(ZT("Impossible de créer le fichier %s. %s"), {quoted(path), error.message()}));
  };
  if (IsReadOnlyFile(path)) fail(std::make_error_code(std::errc::permission_denied));
  try {
    AtomicFile file(path);
    ValueWriter writer([&file](std::span<const std::uint8_t> block) { file.Write(block); });
    SaveToStream(writer);
    // The last block stays in the writer's buffer until this flush, so Commit must come after it
    // or the file would lack its tail.
    writer.flush();
    file.Commit();
  } catch (const std::system_error& e) {
    fail(e.code());
  }
}

void TZelbusDB::SaveToStream(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  WriteRecordList(writer, Instruments);
  WriteRecordList(writer, Kinds);
  WriteRecordList(writer, Channels);
  writer.writeString(History);
}

TDBInstrument* TZelbusDB::FindInstrument(std::uint8_t id, std::uint8_t version) const {
  for (const auto& instrument : Instruments)
    if (instrument->ID == id && instrument->Version == version) return instrument.get();
  return nullptr;
}

TDBInstrument* TZelbusDB::FindInstrumentByChannel(std::int32_t channel) const {
  for (const auto& instrument : Instruments) {
    if (instrument->ID != 0) continue;
    // An entry with kGrayedChannel added also matches, so for a channel c both c and c +
    // kGrayedChannel find the instrument.
    for (const std::int32_t listed : instrument->ChannelList)
      if (listed == channel || listed == channel + TDBInstrument::kGrayedChannel)
        return instrument.get();
  }
  return nullptr;
}

TDBChannel* TZelbusDB::FindChannel(std::uint8_t address) const {
  for (const auto& channel : Channels)
    if (channel->Address == address) return channel.get();
  return nullptr;
}

}  // namespace zelbus
