#include "database/database_json.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sodium.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "bus/bus_word.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kLineBreak = "\r\n";

// --- writing ---

Json textValue(const std::string& text1252) {
  const std::string utf8 = text1252::toUtf8(text1252);
  if (utf8.find(kLineBreak) == std::string::npos) return utf8;
  Json lines = Json::array();
  std::size_t start = 0;
  for (std::size_t end; (end = utf8.find(kLineBreak, start)) != std::string::npos;
       start = end + kLineBreak.size())
    lines.push_back(utf8.substr(start, end - start));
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
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

Json spyValue(const TDBSpy& spy) {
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
    out += flat ? (it == value.begin() ? "" : " ") : "\n" + inner;
    if (object) out += Json(it.key()).dump() + ": ";
    writeJson(out, *it, indent + 2);
  }
  if (!flat) out += "\n" + std::string(indent, ' ');
  out += close;
}

// --- reading ---

constexpr std::int32_t kUploadSpeeds[] = {9600, 19200, 38400, 57600, 115200};
// As the zone editor allows.
constexpr std::size_t kLongestHint = 2048;

// Reads one JSON object into a record, naming the field at fault in every error.
class FieldReader {
 public:
  FieldReader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) fail(where_, ZT("objet attendu"));
    for (const auto& item : object_.items()) known_.push_back(item.key());
  }

  // Every field of the object must have been asked for.
  void finish() const {
    for (const std::string& key : known_)
      if (std::find(asked_.begin(), asked_.end(), key) == asked_.end())
        fail(at(key), ZT("champ inconnu"));
  }

  template <typename Integer>
  void integer(const char* key, Integer& field,
               std::int64_t low = std::numeric_limits<Integer>::min(),
               std::int64_t high = std::numeric_limits<Integer>::max()) {
    if (const Json* value = find(key))
      field = static_cast<Integer>(integerIn(*value, at(key), low, high));
  }

  // A field without which the record would silently mean another thing.
  template <typename Integer>
  void requiredInteger(const char* key, Integer& field, std::int64_t low, std::int64_t high) {
    if (!object_.contains(key)) fail(at(key), ZT("champ manquant"));
    integer(key, field, low, high);
  }

  // One of a few values.
  void integerAmong(const char* key, std::int32_t& field, std::span<const std::int32_t> allowed) {
    const Json* value = find(key);
    if (!value) return;
    const std::int64_t number = integerIn(*value, at(key), std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max());
    if (std::find(allowed.begin(), allowed.end(), number) == allowed.end())
      fail(at(key), fmt::format(fmt::runtime(ZT("valeur autre que {}")), fmt::join(allowed, ", ")));
    field = static_cast<std::int32_t>(number);
  }

  void boolean(const char* key, bool& field) {
    if (const Json* value = find(key)) {
      if (!value->is_boolean()) fail(at(key), ZT("booléen attendu"));
      field = value->get<bool>();
    }
  }

  void text(const char* key, std::string& field) {
    if (const Json* value = find(key)) field = textFrom(*value, at(key));
  }

  // `longest`: the most characters a text may have.
  void names(const char* key, NameList& field,
             std::size_t longest = std::numeric_limits<std::size_t>::max()) {
    const Json* value = find(key);
    if (!value) return;
    if (!value->is_array()) fail(at(key), ZT("liste attendue"));
    field.clear();
    for (std::size_t i = 0; i < value->size(); ++i) {
      FieldReader entry((*value)[i], fmt::format("{}[{}]", at(key), i));
      NameEntry name;
      entry.text("Text", name.Text);
      if (name.Text.size() > longest)
        fail(fmt::format("{}[{}].Text", at(key), i),
             fmt::format(fmt::runtime(ZT("texte de plus de {} caractères")), longest));
      entry.integer("Language", name.Language);
      entry.finish();
      field.push_back(std::move(name));
    }
  }

  void picture(const char* key, std::vector<std::uint8_t>& field) {
    const Json* value = find(key);
    if (!value) return;
    if (!value->is_string()) fail(at(key), ZT("texte base64 attendu"));
    const std::string& encoded = value->get_ref<const std::string&>();
    std::vector<std::uint8_t> bytes(encoded.size() / 4 * 3 + 3);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), encoded.data(), encoded.size(), " \r\n",
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
      fail(at(key), ZT("base64 incorrect"));
    bytes.resize(length);
    field = std::move(bytes);
  }

  // The array under `key`, each item given to `read` with its place.
  template <typename Read>
  void array(const char* key, Read read) {
    const Json* value = find(key);
    if (!value) return;
    if (!value->is_array()) fail(at(key), ZT("liste attendue"));
    for (std::size_t i = 0; i < value->size(); ++i)
      read((*value)[i], fmt::format("{}[{}]", at(key), i));
  }

  [[noreturn]] static void fail(const std::string& where, std::string_view what) {
    throw DatabaseError(
        fmt::format(fmt::runtime(ZT("{} : {}")), where.empty() ? ZT("base") : where, what));
  }

  static std::int64_t integerIn(const Json& value, const std::string& where, std::int64_t low,
                                std::int64_t high) {
    if (!value.is_number_integer()) fail(where, ZT("entier attendu"));
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
      fail(where, fmt::format(fmt::runtime(ZT("valeur hors de {}..{}")), low, high));
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high)
      fail(where, fmt::format(fmt::runtime(ZT("valeur hors de {}..{}")), low, high));
    return number;
  }

  static std::string textFrom(const Json& value, const std::string& where) {
    std::string utf8;
    if (value.is_string()) {
      utf8 = value.get<std::string>();
    } else if (value.is_array()) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) fail(fmt::format("{}[{}]", where, i), ZT("texte attendu"));
        if (i > 0) utf8 += kLineBreak;
        utf8 += value[i].get_ref<const std::string&>();
      }
    } else {
      fail(where, ZT("texte ou liste de lignes attendu"));
    }
    std::string text = text1252::fromUtf8(utf8);
    if (text1252::toUtf8(text) != utf8) fail(where, ZT("caractère absent du jeu Windows-1252"));
    return text;
  }

 private:
  std::string at(std::string_view key) const {
    return where_.empty() ? std::string(key) : fmt::format("{}.{}", where_, key);
  }

  const Json* find(const char* key) {
    asked_.emplace_back(key);
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  const Json& object_;
  std::string where_;
  std::vector<std::string> known_;
  std::vector<std::string> asked_;
};

// Refuses a key given twice in one object, which the parser would settle silently by keeping the
// last one; follows the parse to name the key by its path.
class DuplicateKeyCheck {
 public:
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: levels_.emplace_back(true); break;
      case Json::parse_event_t::array_start: levels_.emplace_back(false); break;
      case Json::parse_event_t::key: {
        Level& level = levels_.back();
        level.key = parsed.get<std::string>();
        if (!level.keys.insert(level.key).second) FieldReader::fail(path(), ZT("champ en double"));
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        levels_.pop_back();
        valueDone();
        break;
      case Json::parse_event_t::value: valueDone(); break;
    }
    return true;
  }

 private:
  struct Level {
    explicit Level(bool isObject) : object(isObject) {}
    bool object;
    std::set<std::string> keys;
    std::string key;
    std::size_t index = 0;
  };

  void valueDone() {
    if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
  }

  std::string path() const {
    std::string where;
    for (const Level& level : levels_) {
      if (!level.object)
        where += fmt::format("[{}]", level.index);
      else
        where += where.empty() ? level.key : "." + level.key;
    }
    return where;
  }

  std::vector<Level> levels_;
};

void readSpy(const Json& value, const std::string& where, TDBSpy& spy) {
  FieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.requiredInteger("Address", spy.Address, 0, 0xFFFF);
  fields.integer("Length", spy.Length, 1, 2);
  fields.names("Names", spy.Names);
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
  FieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.requiredInteger("ID", instrument.ID, 0, 255);
  fields.requiredInteger("Version", instrument.Version, 0, 255);
  fields.boolean("Flashable", instrument.Flashable);
  fields.boolean("Sleepable", instrument.Sleepable);
  fields.names("Names", instrument.Names);
  fields.integer("KindIndex", instrument.KindIndex, -1, static_cast<std::int64_t>(kinds) - 1);
  fields.integerAmong("UploadSpeed", instrument.UploadSpeed, kUploadSpeeds);
  fields.integer("WakeUpTime", instrument.WakeUpTime, 3, 255);
  fields.boolean("HasNMEAInput", instrument.HasNMEAInput);
  fields.array("ChannelList", [&](const Json& item, const std::string& place) {
    // A data channel, or the same plus 256 in the grayed state.
    if (!item.is_number_integer()) FieldReader::fail(place, ZT("entier attendu"));
    // Beyond the signed range it reads negative, and is refused as such.
    const std::int64_t entry = item.get<std::int64_t>();
    if (entry < 0 || entry / TDBInstrument::kGrayedChannel > 1 ||
        !address::isChannel(static_cast<int>(entry % TDBInstrument::kGrayedChannel)))
      FieldReader::fail(place,
                        fmt::format(fmt::runtime(ZT("canal hors de {}..{} (grisé : {}..{})")),
                                    address::kFirstChannel, address::kLastChannel,
                                    address::kFirstChannel + TDBInstrument::kGrayedChannel,
                                    address::kLastChannel + TDBInstrument::kGrayedChannel));
    instrument.ChannelList.push_back(static_cast<std::int32_t>(entry));
  });
  fields.array("Spies", [&](const Json& item, const std::string& place) {
    instrument.Spies.push_back(std::make_unique<TDBSpy>());
    readSpy(item, place, *instrument.Spies.back());
  });
  fields.finish();
}

void readKind(const Json& value, const std::string& where, TDBInstrumentKind& kind) {
  FieldReader fields(value, where);
  std::int32_t ignoredVersion = 0;
  fields.integer("StreamVersion", ignoredVersion);
  fields.names("Names", kind.Names);
  fields.picture("Picture", kind.Picture);
  fields.finish();
}

void readChannel(const Json& value, const std::string& where, TDBChannel& channel) {
  FieldReader fields(value, where);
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
  return text + "\n";
}

TZelbusDB DatabaseFromJson(std::string_view json) {
  Json document;
  try {
    DuplicateKeyCheck duplicates;
    document = Json::parse(json, std::ref(duplicates));
  } catch (const Json::exception& e) {  // syntax, and numbers too large for a double
    throw DatabaseError(fmt::format(fmt::runtime(ZT("JSON incorrect : {}")), e.what()));
  }
  TZelbusDB database;
  FieldReader fields(document, "");
  std::int32_t version = TZelbusDB::kStreamVersion;
  fields.integer("StreamVersion", version);
  if (version != TZelbusDB::kStreamVersion)
    FieldReader::fail("StreamVersion", fmt::format(fmt::runtime(ZT("version {} attendue")),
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
  fields.array("Instruments", [&](const Json& item, const std::string& place) {
    database.Instruments.push_back(std::make_unique<TDBInstrument>());
    readInstrument(item, place, *database.Instruments.back(), database.Kinds.size());
  });
  fields.finish();
  return database;
}

}  // namespace zelbus
