/*
 * Converts a TZelbusDB to and from JSON. Writing builds an ordered JSON tree, so fields come out
 * in the order they are listed. Texts go from Windows-1252 to UTF-8 and are split into lines, and
 * pictures become base64. writeJson then prints the tree with compact one-line arrays and objects.
 * Reading parses the text and walks each record with a JsonFieldReader, checking types and ranges
 * field by field; each reader ends with finish. The database is read in the order Kinds, Channels,
 * Instruments, so the kind count is known when instruments are read.
 */
#include "database/database_json.h"

#include <fmt/format.h>
#include <sodium.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "bus/bus_word.h"
#include "database/json_field_reader.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

using Json = OrderedJson;

// Only CRLF splits a text; a lone LF stays inside a line.
constexpr std::string_view kLineBreak = "\r\n";

// --- writing ---

Json textValue(const std::string& text1252) {
  const std::string utf8 = text1252::toUtf8(text1252);
  // A text with no CRLF stays a plain string; only a text with a break becomes an array.
  if (utf8.find(kLineBreak) == std::string::npos) return utf8;
  Json lines = Json::array();
  std::size_t start = 0;
  for (std::size_t end; (end = utf8.find(kLineBreak, start)) != std::string::npos;
       start = end + kLineBreak.size())
    lines.push_back(utf8.substr(start, end - start));
  // The part after the last break is always pushed, so "a\r\nb" gives ["a","b"] and "a\r\n" gives
  // ["a",""], keeping the line count.
  lines.push_back(utf8.substr(start));
  return lines;
}

Json namesValue(const NameList& names) {
  Json list = Json::array();
  for (const NameEntry& entry : names)
    list.push_back({{"Text", textValue(entry.Text)}, {"Language", entry.Language}});
  return list;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  // The encoded length includes room for the terminating zero that sodium_bin2base64 writes; e.g.
  // 3 bytes give 5, which the resize below cuts to 4 characters.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

Json spyValue(const TDBSpy& spy) {
  // No StreamVersion is written for a spy; readSpy still accepts and ignores one.
  return {{"Address", spy.Address},
          {"Length", spy.Length},
          {"Names", namesValue(spy.Names)},
          {"Hints", namesValue(spy.Hints)},
          {"RawToDisp", textValue(spy.RawToDisp)},
          {"DispToRaw", textValue(spy.DispToRaw)},
          {"ResetMode", spy.ResetMode},
          {"ResetValue", spy.ResetValue}};
}

Json instrumentValue(const TDBInstrument& instrument) {
  Json spies = Json::array();
  for (const auto& spy : instrument.Spies) spies.push_back(spyValue(*spy));
  // Only stored fields are written; the run-time BusNode, NodeNumber and SubValue fields are left
  // out.
  return {{"ID", instrument.ID},
          {"Version", instrument.Version},
          {"Flashable", instrument.Flashable},
          {"Sleepable", instrument.Sleepable},
          {"Names", namesValue(instrument.Names)},
          {"KindIndex", instrument.KindIndex},
          {"UploadSpeed", instrument.UploadSpeed},
          {"WakeUpTime", instrument.WakeUpTime},
          {"HasNMEAInput", instrument.HasNMEAInput},
          {"ChannelList", instrument.ChannelList},
          {"Spies", std::move(spies)}};
}

bool isFlat(const Json& value) {
  if (!value.is_structured()) return true;
  // The lines of a text, one per line.
  if (value.is_array() && value.size() > 1 && value.front().is_string()) return false;
  // Otherwise flat only when no item is itself an array or object, e.g. a channel list [21, 22] or
  // a name entry whose Text is one line; a name entry with a multiline Text is not flat.
  for (const auto& item : value)
    if (item.is_structured()) return false;
  return true;
}

// Indented like dump(2), except that an array or object of plain values holds on one line: a
// name entry or a channel list reads as one line in a review, the lines of a script one each.
void writeJson(std::string& out, const Json& value, int indent) {
  if (!value.is_structured()) {
    out += value.dump();
    return;
  }
  const bool object = value.is_object();
  const char open = object ? '{' : '[';
  const char close = object ? '}' : ']';
  // Empty containers print as "{}" or "[]" with no inner newline.
  if (value.empty()) {
    out += open;
    out += close;
    return;
  }
  const bool flat = isFlat(value);
  const std::string inner(flat ? 0 : indent + 2, ' ');
  out += open;
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ',';
    first = false;
    // Flat items follow one another on the line as ", "; each structured item starts a new line
    // indented two more than its parent.
    out += flat ? (it == value.begin() ? "" : " ") : "\n" + inner;
    // Keys go through dump so that quotes and control characters in them are escaped.
    if (object) out += Json(it.key()).dump() + ": ";
    writeJson(out, *it, indent + 2);
  }
  // Only a non-flat container puts its closing bracket on its own line at the parent's indent.
  if (!flat) out += "\n" + std::string(indent, ' ');
  out += close;
}

// --- reading ---

constexpr std::int32_t kUploadSpeeds[] = {9600, 19200, 38400, 57600, 115200};
// As the zone editor allows.
constexpr std::size_t kLongestHint = 2048;

void readSpy(const Json& value, const std::string& where, TDBSpy& spy) {
  JsonFieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  // Address is required, while the other fields keep the defaults of the newly made TDBSpy when
  // absent.
  fields.requiredInteger("Address", spy.Address, 0, 0xFFFF);
  fields.integer("Length", spy.Length, 1, 2);
  fields.names("Names", spy.Names);
  // The hints, unlike the names, are passed kLongestHint as a bound.
  fields.names("Hints", spy.Hints, kLongestHint);
  fields.text("RawToDisp", spy.RawToDisp);
  fields.text("DispToRaw", spy.DispToRaw);
  fields.integer("ResetMode", spy.ResetMode, 0, static_cast<int>(SpyResetMode::kMinSec));
  fields.integer("ResetValue", spy.ResetValue, 0, 0xFFFF);
  fields.finish();
}

// `kinds`: how many kinds the database holds, for the kind index.
void readInstrument(const Json& value, const std::string& where, TDBInstrument& instrument,
                    std::size_t kinds) {
  JsonFieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.requiredInteger("ID", instrument.ID, 0, 255);
  fields.requiredInteger("Version", instrument.Version, 0, 255);
  fields.boolean("Flashable", instrument.Flashable);
  fields.boolean("Sleepable", instrument.Sleepable);
  fields.names("Names", instrument.Names);
  // With 3 kinds the index may be -1..2; with no kinds only -1 (none) passes.
  fields.integer("KindIndex", instrument.KindIndex, -1, static_cast<std::int64_t>(kinds) - 1);
  // Only the five speeds in kUploadSpeeds are accepted, not a value in between.
  fields.integerAmong("UploadSpeed", instrument.UploadSpeed, kUploadSpeeds);
  fields.integer("WakeUpTime", instrument.WakeUpTime, 3, 255);
  fields.boolean("HasNMEAInput", instrument.HasNMEAInput);
  fields.array("ChannelList", [&](const Json& item, const std::string& place) {
    // A data channel, or the same plus 256 in the grayed state.
    if (!item.is_number_integer()) JsonFieldReader::fail(place, ZT("entier attendu"));
    // Beyond the signed range it reads negative, and is refused as such.
    const std::int64_t entry = item.get<std::int64_t>();
    // Example: 277 gives quotient 1 and remainder 21, so it is checked as grayed channel 21; 600
    // gives quotient 2 and is refused.
    if (entry < 0 || entry / TDBInstrument::kGrayedChannel > 1 ||
        !address::isChannel(static_cast<int>(entry % TDBInstrument::kGrayedChannel)))
      JsonFieldReader::fail(place,
                            fmt::format(fmt::runtime(ZT("canal hors de {}..{} (grisé : {}..{})")),
                                        address::kFirstChannel, address::kLastChannel,
                                        address::kFirstChannel + TDBInstrument::kGrayedChannel,
                                        address::kLastChannel + TDBInstrument::kGrayedChannel));
    instrument.ChannelList.push_back(static_cast<std::int32_t>(entry));
  });
  fields.array("Spies", [&](const Json& item, const std::string& place) {
    // The record is appended before reading so that readSpy fills it in place.
    instrument.Spies.push_back(std::make_unique<TDBSpy>());
    readSpy(item, place, *instrument.Spies.back());
  });
  fields.finish();
}

void readKind(const Json& value, const std::string& where, TDBInstrumentKind& kind) {
  JsonFieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.names("Names", kind.Names);
  fields.picture("Picture", kind.Picture);
  fields.finish();
}

void readChannel(const Json& value, const std::string& where, TDBChannel& channel) {
  JsonFieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.requiredInteger("Address", channel.Address, address::kFirstChannel, address::kLastChannel);
  fields.names("Names", channel.Names);
  fields.picture("Picture", channel.Picture);
  fields.text("RawToDisp", channel.RawToDisp);
  fields.text("DispToRaw", channel.DispToRaw);
  fields.finish();
}

}  // namespace

std::string DatabaseToJson(const TZelbusDB& database) {
  Json instruments = Json::array();
  for (const auto& instrument : database.Instruments)
    instruments.push_back(instrumentValue(*instrument));
  Json kinds = Json::array();
  for (const auto& kind : database.Kinds) {
    Json value = {{"Names", namesValue(kind->Names)}};
    if (!kind->Picture.empty()) value["Picture"] = base64(kind->Picture);
    kinds.push_back(std::move(value));
  }
  Json channels = Json::array();
  for (const auto& channel : database.Channels) {
    // Picture is inserted only when non-empty, between Names and the scripts, which fixes its
    // place in the ordered output.
    Json value = {{"Address", channel->Address}, {"Names", namesValue(channel->Names)}};
    if (!channel->Picture.empty()) value["Picture"] = base64(channel->Picture);
    value["RawToDisp"] = textValue(channel->RawToDisp);
    value["DispToRaw"] = textValue(channel->DispToRaw);
    channels.push_back(std::move(value));
  }
  const Json document = {{"StreamVersion", database.StreamVersion},
                         {"History", textValue(database.History)},
                         {"Kinds", std::move(kinds)},
                         {"Channels", std::move(channels)},
                         {"Instruments", std::move(instruments)}};
  std::string text;
  writeJson(text, document, 0);
  // The document ends with a newline after the closing brace.
  return text + "\n";
}

TZelbusDB DatabaseFromJson(std::string_view json) {
  const Json document = ParseCheckedJson(json);
  TZelbusDB database;
  JsonFieldReader fields(document, "");
  // Defaults to the expected version, so a document with no StreamVersion is accepted; any other
  // value is refused.
  std::int32_t version = TZelbusDB::kStreamVersion;
  fields.integer("StreamVersion", version);
  if (version != TZelbusDB::kStreamVersion)
    JsonFieldReader::fail("StreamVersion", fmt::format(fmt::runtime(ZT("version {} attendue")),
                                                       TZelbusDB::kStreamVersion));
  fields.text("History", database.History);
  fields.array("Kinds", [&](const Json& item, const std::string& place) {
    database.Kinds.push_back(std::make_unique<TDBInstrumentKind>());
    readKind(item, place, *database.Kinds.back());
  });
  fields.array("Channels", [&](const Json& item, const std::string& place) {
    database.Channels.push_back(std::make_unique<TDBChannel>());
    readChannel(item, place, *database.Channels.back());
  });
  // Read after Kinds, because readInstrument bounds KindIndex by the number of kinds already read.
  fields.array("Instruments", [&](const Json& item, const std::string& place) {
    database.Instruments.push_back(std::make_unique<TDBInstrument>());
    readInstrument(item, place, *database.Instruments.back(), database.Kinds.size());
  });
  fields.finish();
  return database;
}

}  // namespace zelbus
