#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "database/db_channel.h"
#include "database/db_instrument.h"
#include "database/db_instrument_kind.h"
#include "database/record_list.h"
#include "database/value_stream.h"

namespace zelbus {

// A database that cannot be opened, read or saved, with the system's text.
class DatabaseError : public std::runtime_error {
 public:
  // The question put before an older database is converted.
  static const char* oldVersionQuestion();
  using std::runtime_error::runtime_error;
};

// Asks the user a Yes/No question; true for Yes.
using ConfirmFunction = std::function<bool(std::string_view question)>;

// The instrument database: instruments, kinds, predefined channels and a history text.
class TZelbusDB {
 public:
  static constexpr std::int32_t kStreamVersion = 2;

  TZelbusDB() = default;
  TZelbusDB(TZelbusDB&&) = default;
  TZelbusDB& operator=(TZelbusDB&&) = default;

  // A file of an older version is read once `confirm` says Yes; without it, it is refused.
  // On any failure the database keeps what it held.
  void LoadFromFile(const std::string& path, const ConfirmFunction& confirm = {});
  void LoadFromStream(ValueReader& reader, const ConfirmFunction& confirm = {});
  // Replaces the file whole or not at all; a read-only file is refused.
  void SaveToFile(const std::string& path) const;
  void SaveToStream(ValueWriter& writer) const;

  // The first instrument with this ID and version.
  TDBInstrument* FindInstrument(std::uint8_t id, std::uint8_t version) const;
  // The first instrument recognised by its channels (ID 0) that lists `channel`, in either state.
  TDBInstrument* FindInstrumentByChannel(std::int32_t channel) const;
  TDBChannel* FindChannel(std::uint8_t address) const;

  std::int32_t StreamVersion = kStreamVersion;
  RecordList<TDBInstrument> Instruments;
  RecordList<TDBInstrumentKind> Kinds;
  RecordList<TDBChannel> Channels;
  // Lines separated by CR LF.
  std::string History;
};

}  // namespace zelbus
