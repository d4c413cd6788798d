/*
 * Turns InstrumentSettings into a JSON text and back, and stores or loads it on disk.
 * SettingsToJson lays out the fields by hand, one per line and one zone per line through oneLine.
 * SettingsFromJson parses the text, and readSettings checks every field, range and zone overlap.
 * SaveSettingsFile writes through AtomicFile. LoadSettingsFile reads the file up to a size limit,
 * and each error becomes a SettingsFileError that names the path.
 */
#include "diagnosis/settings_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "database/json_field_reader.h"
#include "database/zelbus_db.h"
#include "platform/atomic_file.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

using Json = OrderedJson;

// --- writing ---

// An object on one line, as a zone reads best in a review: {"address": 256, "length": 1, …}.
std::string oneLine(const Json& object) {
  std::string line = "{";
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it != object.begin()) line += ", ";
    // Each key goes through Json and dump, so it comes out quoted and escaped like the values.
    line += Json(it.key()).dump() + ": " + it->dump();
  }
  return line + "}";
}

// --- reading ---

[[noreturn]] void fail(const std::string& where, std::string_view what) {
  JsonFieldReader::fail(where, what);
}

// A required text, in UTF-8 as the record keeps it; Windows-1252 must be able to hold it, as
// it holds the database's texts.
std::string requiredText(JsonFieldReader& fields, const char* key) {
  const Json& value = fields.required(key);
  if (!value.is_string()) fail(fields.at(key), ZT("texte attendu"));
  return text1252::toUtf8(JsonFieldReader::textFrom(value, fields.at(key)));
}

SettingsZone readZone(const Json& value, const std::string& where) {
  JsonFieldReader fields(value, where);
  SettingsZone zone;
  fields.requiredInteger("address", zone.address, 0, 0xFFFF);
  fields.requiredInteger("length", zone.length, 1, 2);
  // For example, address FFFFh with length 2 ends at 10000h and is refused, while length 1 there
  // is accepted.
  if (zone.address + zone.length - 1 > 0xFFFF)
    fail(fields.at("length"), ZT("zone au-delà de l'adresse FFFFh"));
  zone.name = requiredText(fields, "name");
  fields.requiredInteger("raw", zone.raw, 0, 0xFFFFFFFF);
  // A one-word zone must fit in 16 bits: raw 10000h is refused for length 1 but accepted for
  // length 2.
  if (zone.length == 1 && zone.raw > 0xFFFF)
    fail(fields.at("raw"), ZT("valeur au-delà d'une zone d'un mot (0..65535)"));
  zone.value = requiredText(fields, "value");
  fields.finish();
  return zone;
}

// Two zones on one word would be written one over the other.
void refuseSharedWords(const std::vector<SettingsZone>& zones) {
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const SettingsZone& zone = zones[i];
    for (std::size_t j = 0; j < i; ++j) {
      const SettingsZone& other = zones[j];
      // The zones are half-open ranges [address, address+length). For example, 0100h/2 and 0101h/1
      // overlap, and the error reports word 0101h. Each pair is tested once, since j < i.
      if (zone.address < other.address + other.length && other.address < zone.address + zone.length)
        fail(fmt::format("zones[{}].address", i),
             fmt::format(fmt::runtime(ZT("mot {:04X}h déjà dans zones[{}]")),
                         std::max(zone.address, other.address), j));
    }
  }
}

InstrumentSettings readSettings(const Json& document) {
  if (!document.is_object()) throw SettingsFileError(ZT("objet JSON attendu"));
  JsonFieldReader fields(document, "");
  // The format is checked before the version, so another kind of JSON file is named as such rather
  // than as a wrong version.
  if (fields.required("format") != kSettingsFormat)
    fail("format", fmt::format(fmt::runtime(ZT("« {} » attendu : ce n'est pas un fichier de "
                                               "réglages d'instrument")),
                               kSettingsFormat));
  std::int32_t version = 0;
  fields.requiredInteger("version", version, 0, std::numeric_limits<std::int32_t>::max());
  // The whole int32 range is accepted as a number, but only kSettingsVersion itself is allowed.
  if (version != kSettingsVersion)
    fail("version", fmt::format(fmt::runtime(ZT("version {} attendue")), kSettingsVersion));
  InstrumentSettings settings;
  JsonFieldReader instrument(fields.required("instrument"), "instrument");
  instrument.requiredInteger("id", settings.id, 0, 255);
  instrument.requiredInteger("version", settings.version, 0, 255);
  settings.name = requiredText(instrument, "name");
  instrument.finish();
  settings.date = requiredText(fields, "date");
  fields.require("zones");
  fields.array("zones", [&](const Json& item, const std::string& place) {
    settings.zones.push_back(readZone(item, place));
  });
  // Runs only after every zone has been read, because it compares each zone with all earlier ones.
  refuseSharedWords(settings.zones);
  fields.finish();
  return settings;
}

std::string systemMessage(int error) {
  return std::strerror(error);
}

}  // namespace

std::string SettingsToJson(const InstrumentSettings& settings) {
  const Json instrument = {
      {"id", settings.id}, {"version", settings.version}, {"name", settings.name}};
  std::string text = "{\n";
  text += fmt::format("  \"format\": {},\n", Json(kSettingsFormat).dump());
  text += fmt::format("  \"version\": {},\n", kSettingsVersion);
  text += fmt::format("  \"instrument\": {},\n", oneLine(instrument));
  text += fmt::format("  \"date\": {},\n", Json(settings.date).dump());
  text += "  \"zones\": [";
  for (std::size_t i = 0; i < settings.zones.size(); ++i) {
    const SettingsZone& zone = settings.zones[i];
    const Json value = {{"address", zone.address},
                        {"length", zone.length},
                        {"name", zone.name},
                        {"raw", zone.raw},
                        {"value", zone.value}};
    // The first zone opens on a new line, and each later one is preceded by a comma and a new
    // line.
    text += (i == 0 ? "\n    " : ",\n    ") + oneLine(value);
  }
  // With no zones, the array closes on the same line as "[]".
  text += settings.zones.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

InstrumentSettings SettingsFromJson(std::string_view json) {
  try {
    const Json document = ParseCheckedJson(json);
    return readSettings(document);
  } catch (const DatabaseError& e) {
    // Parser and field-reader errors raised as DatabaseError become SettingsFileError with the
    // same message. A SettingsFileError thrown directly by readSettings passes through unchanged.
    throw SettingsFileError(e.what());
  }
}

void SaveSettingsFile(const std::string& path, const InstrumentSettings& settings) {
  // The JSON is built before the file is touched, so a failure there leaves the file untouched.
  const std::string json = SettingsToJson(settings);
  try {
    AtomicFile file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
    file.Commit();
  } catch (const std::system_error& e) {
    // The system's message is added after the quoted path.
    throw SettingsFileError(formatText(ZT("Impossible de créer le fichier %s. %s"),
                                       {zelbus::quoted(path), e.code().message()}));
  }
}

InstrumentSettings LoadSettingsFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of any child process started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw SettingsFileError(formatText(ZT("Impossible d'ouvrir le fichier %s. %s"),
                                       {zelbus::quoted(path), systemMessage(errno)}));
  // One byte beyond the limit tells a file that is too large.
  std::string text;
  char block[64 * 1024];
  // A block can add up to 64 KiB, so the text may pass the limit by more than one byte. Only the
  // test after the loop decides whether it is too large.
  while (text.size() <= kLargestSettingsFile) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count == 0) break;
    if (count < 0) {
      // A read interrupted by a signal is simply tried again.
      if (errno == EINTR) continue;
      // A folder is refused here, at its first read.
      const int error = errno;
      ::close(fd);
      throw SettingsFileError(formatText(ZT("Impossible de lire le fichier %s. %s"),
                                         {zelbus::quoted(path), systemMessage(error)}));
    }
    text.append(block, static_cast<std::size_t>(count));
  }
  ::close(fd);
  // Adds the quoted path to messages about the file's content. Open and read errors already name
  // the path and are thrown outside this wrapping.
  const auto damaged = [&](const std::string& what) {
    return SettingsFileError(
        fmt::format(fmt::runtime(ZT("Fichier de réglages {} : {}")), zelbus::quoted(path), what));
  };
  if (text.size() > kLargestSettingsFile)
    throw damaged(fmt::format(fmt::runtime(ZT("plus de {} octets, trop pour des réglages")),
                              kLargestSettingsFile));
  try {
    return SettingsFromJson(text);
  } catch (const SettingsFileError& e) {
    throw damaged(e.what());
  }
}

}  // namespace zelbus
