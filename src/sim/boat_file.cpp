/*
 * Parses the JSON description of a simulated boat into a BoatDescription. Any unknown key, wrong
 * type, out-of-range number or duplicate address raises BoatFileError, whose message names the
 * path of the value, such as "instruments[2].channels[0].value". The anonymous helpers each check
 * one kind of value and end in fail. parseBoat reads the root keys in a fixed order: name, baud,
 * displays, talkers, instruments, master. Every address goes into one shared set, and each address
 * taken is also appended to the master's display or channel list. loadBoatFile reads a file and
 * prefixes its name to any parse error.
 */
#include "sim/boat_file.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "bus/bus_word.h"

namespace zelbus::sim {

namespace {

using nlohmann::json;

// The link opens every station at this speed: a boat on another could never be joined.
constexpr std::uint32_t kBusBaud = 9600;

// This is the single throw point, so every validation message leaves as a BoatFileError.
[[noreturn]] void fail(const std::string& text) {
  throw BoatFileError(text);
}

// Only unknown keys are rejected here; callers check required keys themselves.
void checkKeys(const json& object, std::string_view where,
               std::initializer_list<std::string_view> known) {
  if (!object.is_object()) fail(fmt::format("{} : un objet est attendu", where));
  for (const auto& item : object.items())
    if (std::find(known.begin(), known.end(), item.key()) == known.end())
      fail(fmt::format("{} : clé inconnue « {} »", where, item.key()));
}

const json& list(const json& value, std::string_view where) {
  if (!value.is_array()) fail(fmt::format("{} : une liste est attendue", where));
  return value;
}

// Bounds are inclusive, and floats or strings are refused. For example, 70000 passed through word
// fails with "hors de l'intervalle 0..65535".
std::int64_t integer(const json& value, const std::string& where, std::int64_t low,
                     std::int64_t high) {
  if (!value.is_number_integer()) fail(fmt::format("{} : un entier est attendu", where));
  const auto n = value.get<std::int64_t>();
  if (n < low || n > high)
    fail(fmt::format("{} : {} hors de l'intervalle {}..{}", where, n, low, high));
  return n;
}

std::uint16_t word(const json& value, const std::string& where) {
  return static_cast<std::uint16_t>(integer(value, where, 0, 0xFFFF));
}

// A whole decimal number, or with `hex` also a hexadecimal one after 0x.
std::optional<std::uint32_t> keyNumber(std::string_view key, bool hex) {
  // With hex, "0x1F" gives 31; without it, from_chars stops at 'x' and the end check rejects the
  // key. "-1" fails for an unsigned type, and "4294967296" fails with out-of-range.
  int base = 10;
  if (hex && (key.starts_with("0x") || key.starts_with("0X"))) {
    key.remove_prefix(2);
    base = 16;
  }
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), n, base);
  // The empty test runs after the prefix is removed, so "0x" alone is refused.
  if (key.empty() || error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return n;
}

Identity identity(const json& value, const std::string& where) {
  checkKeys(value, where, {"id", "version", "bufferSize"});
  // All three fields are required, and each must be a byte from 0 to 255.
  if (!value.contains("id") || !value.contains("version") || !value.contains("bufferSize"))
    fail(fmt::format("{} : id, version et bufferSize sont attendus", where));
  const auto byte = [&](const char* key) {
    return static_cast<std::uint8_t>(integer(value[key], where + "." + key, 0, 255));
  };
  return {byte("id"), byte("version"), byte("bufferSize")};
}

std::optional<Identity> optionalIdentity(const json& object, const std::string& where) {
  // An absent identity gives nullopt, but a present one must be fully valid.
  if (!object.contains("identity")) return std::nullopt;
  return identity(object["identity"], where + ".identity");
}

Wave wave(const json& value, const std::string& where) {
  checkKeys(value, where, {"min", "max", "periodMs", "shape"});
  if (!value.contains("min") || !value.contains("max") || !value.contains("periodMs") ||
      !value.contains("shape"))
    fail(fmt::format("{} : min, max, periodMs et shape sont attendus", where));
  Wave wave;
  wave.min = word(value["min"], where + ".min");
  wave.max = word(value["max"], where + ".max");
  // min must be strictly below max; equal bounds are refused, so every wave spans a range.
  if (wave.min >= wave.max)
    fail(fmt::format("{} : min ({}) doit être inférieur à max ({})", where, wave.min, wave.max));
  // The period runs from 1 ms up to one day in milliseconds.
  wave.periodMs = integer(value["periodMs"], where + ".periodMs", 1, 86'400'000);
  const json& shape = value["shape"];
  // A shape that is not a string never matches either name, so it fails too.
  if (shape == "triangle")
    wave.shape = Wave::Shape::kTriangle;
  else if (shape == "sawtooth")
    wave.shape = Wave::Shape::kSawtooth;
  else
    fail(fmt::format("{}.shape : triangle ou sawtooth est attendu", where));
  return wave;
}

void subChannels(const json& object, const std::string& where, SimInstrument::Channel& channel) {
  if (!object.contains("subChannels")) return;
  const std::string at = where + ".subChannels";
  const json& values = object["subChannels"];
  if (!values.is_object()) fail(fmt::format("{} : un objet est attendu", at));
  for (const auto& item : values.items()) {
    // Sub-channel indexes are decimal only, unlike memory addresses.
    const auto index = keyNumber(item.key(), false);
    if (!index || *index >= sub_channel::kCount)
      fail(fmt::format("{} : index « {} » invalide, 0..{} est attendu", at, item.key(),
                       sub_channel::kCount - 1));
    // The memory-value sub-channel is refused here; its value is given through the instrument's
    // memory map instead.
    if (*index == sub_channel::kMemoryValue)
      fail(fmt::format("{}.{} : la valeur en mémoire se donne dans memory", at, *index));
    channel.subChannels[*index] = word(item.value(), fmt::format("{}.{}", at, *index));
  }
}

std::map<std::uint16_t, std::uint16_t> memory(const json& values, const std::string& where) {
  if (!values.is_object()) fail(fmt::format("{} : un objet est attendu", where));
  std::map<std::uint16_t, std::uint16_t> words;
  for (const auto& item : values.items()) {
    // Decimal and hex keys can name the same word, so a duplicate is caught on the parsed value.
    // {"16":1,"0x10":2} fails with "adresse 16 en double".
    const auto address = keyNumber(item.key(), true);
    if (!address || *address > 0xFFFF)
      fail(fmt::format(
          "{} : adresse « {} » invalide, 0..65535 en décimal ou 0x0000..0xFFFF est attendu", where,
          item.key()));
    const auto value = word(item.value(), fmt::format("{}.{}", where, item.key()));
    if (!words.emplace(static_cast<std::uint16_t>(*address), value).second)
      fail(fmt::format("{} : adresse {} en double", where, *address));
  }
  return words;
}

}  // namespace

BoatDescription parseBoat(std::string_view text) {
  json root;
  try {
    // parse_error reports the byte offset; any other JSON exception during parsing gets the
    // out-of-range number message.
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    fail(fmt::format("JSON invalide à l'octet {}", e.byte));
  } catch (const json::exception&) {
    fail("JSON invalide : nombre hors limites");
  }
  // The root must be an object holding only these keys.
  checkKeys(root, "bateau", {"name", "baud", "master", "displays", "talkers", "instruments"});

  BoatDescription boat;
  if (root.contains("name")) {
    if (!root["name"].is_string()) fail("name : un texte est attendu");
    boat.name = root["name"].get<std::string>();
  }
  if (root.contains("baud")) {
    // The range check runs first, so 0 or 230400 report the interval, while 19200 passes it and
    // then fails as an unsupported speed. Without a baud key, boat.baud keeps its constructed
    // value.
    boat.baud = static_cast<std::uint32_t>(integer(root["baud"], "baud", 1, 115200));
    if (boat.baud != kBusBaud)
      fail(fmt::format("baud : vitesse {} non prise en charge, le bus tourne à {} bauds", boat.baud,
                       kBusBaud));
  }
  // This is set after the baud check, so the master always gets the boat's accepted speed.
  boat.master.baud = boat.baud;

  // One set covers displays, talkers, instrument channels and displays, the master's channels and
  // address 0, so each address can be taken once across the whole boat.
  std::set<int> addresses;
  // An address of the boat, checked in its range and against those already taken; `where`
  // names the value, `owner` the entry that holds it.
  const auto takeAddress = [&](const json& value, const std::string& where,
                               const std::string& owner, int low, int high,
                               std::vector<int>& polled) {
    // The range is checked before duplication, and every accepted address also goes into the given
    // polled list.
    const int address = static_cast<int>(integer(value, where, low, high));
    if (!addresses.insert(address).second)
      fail(fmt::format("{} : adresse {} en double", owner, address));
    polled.push_back(address);
    return address;
  };
  const auto displayAddress = [&](const json& value, const std::string& where,
                                  const std::string& owner) {
    return takeAddress(value, where, owner, address::kFirstDisplay, address::kLastDisplay,
                       boat.master.displays);
  };
  const auto channelAddress = [&](const json& value, const std::string& where,
                                  const std::string& owner) {
    return takeAddress(value, where, owner, address::kFirstChannel, address::kLastChannel,
                       boat.master.channels);
  };

  if (root.contains("displays")) {
    for (const auto& entry : list(root["displays"], "displays")) {
      // A display is either an object with an address and an optional identity, or a bare number
      // used as its address.
      if (entry.is_object()) {
        checkKeys(entry, "displays", {"address", "identity"});
        if (!entry.contains("address")) fail("displays : address est attendu");
        const int address = displayAddress(entry["address"], "displays.address", "displays");
        boat.displays.push_back({address, optionalIdentity(entry, "displays")});
      } else {
        boat.displays.push_back({displayAddress(entry, "displays", "displays"), std::nullopt});
      }
    }
  }
  if (root.contains("talkers")) {
    for (const auto& entry : list(root["talkers"], "talkers")) {
      // Talkers need both keys; the channel comes from the channel range and the value must be a
      // 16-bit word.
      checkKeys(entry, "talkers", {"channel", "value"});
      if (!entry.contains("channel") || !entry.contains("value"))
        fail("talkers : channel et value sont attendus");
      const int channel = channelAddress(entry["channel"], "talkers.channel", "talkers");
      boat.talkers.push_back({channel, word(entry["value"], "talkers.value")});
    }
  }
  if (root.contains("instruments")) {
    const json& instruments = list(root["instruments"], "instruments");
    // An indexed loop puts the entry's position into every error path.
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const json& entry = instruments[i];
      const std::string where = fmt::format("instruments[{}]", i);
      checkKeys(entry, where, {"name", "channels", "displays", "memory", "bootLoaderIdentity"});
      SimInstrument::Config instrument;
      if (entry.contains("name")) {
        if (!entry["name"].is_string()) fail(where + ".name : un texte est attendu");
        instrument.name = entry["name"].get<std::string>();
      }
      if (entry.contains("channels")) {
        const json& channels = list(entry["channels"], where + ".channels");
        for (std::size_t c = 0; c < channels.size(); ++c) {
          const json& item = channels[c];
          const std::string at = fmt::format("{}.channels[{}]", where, c);
          checkKeys(item, at, {"channel", "identity", "value", "wave", "subChannels"});
          if (!item.contains("channel")) fail(at + " : channel est attendu");
          // With neither value nor wave, the channel keeps the defaults of SimInstrument::Channel.
          if (item.contains("value") && item.contains("wave"))
            fail(at + " : value et wave s'excluent");
          SimInstrument::Channel channel;
          channel.address = channelAddress(item["channel"], at + ".channel", at);
          channel.identity = optionalIdentity(item, at);
          if (item.contains("value")) channel.value = word(item["value"], at + ".value");
          if (item.contains("wave")) channel.wave = wave(item["wave"], at + ".wave");
          subChannels(item, at, channel);
          instrument.channels.push_back(channel);
        }
      }
      if (entry.contains("displays")) {
        const json& displays = list(entry["displays"], where + ".displays");
        for (std::size_t d = 0; d < displays.size(); ++d) {
          const json& item = displays[d];
          const std::string at = fmt::format("{}.displays[{}]", where, d);
          checkKeys(item, at, {"address", "identity", "subChannels"});
          if (!item.contains("address")) fail(at + " : address est attendu");
          SimInstrument::Channel display;
          // Instrument displays use the display range and go into the master's display list, but
          // they are stored in instrument.channels like the channels.
          display.address = displayAddress(item["address"], at + ".address", at);
          display.identity = optionalIdentity(item, at);
          subChannels(item, at, display);
          instrument.channels.push_back(display);
        }
      }
      // An instrument that waits in its boot loader answers at address 0 only.
      if (entry.contains("bootLoaderIdentity")) {
        // Address 0 can be taken by one instrument only, and it is not added to the master's
        // lists.
        if (!addresses.insert(address::kListCreation).second)
          fail(where + " : un seul instrument attend à l'adresse 0");
        SimInstrument::Channel waiting;
        waiting.address = address::kListCreation;
        waiting.identity = identity(entry["bootLoaderIdentity"], where + ".bootLoaderIdentity");
        instrument.channels.push_back(waiting);
      }
      // Any single channel, display or boot-loader identity is enough to satisfy this check.
      if (instrument.channels.empty())
        fail(where + " : au moins un canal (channels) ou un afficheur (displays) est attendu");
      if (entry.contains("memory")) instrument.memory = memory(entry["memory"], where + ".memory");
      boat.instruments.push_back(std::move(instrument));
    }
  }
  // The master is parsed last, so its channel addresses are checked against every address taken
  // before. They are taken only to be added to the master's list, and the returned value is
  // ignored.
  if (root.contains("master")) {
    const json& master = root["master"];
    checkKeys(master, "master", {"channels", "cyclePauseMs", "running", "identity", "silenceable"});
    if (master.contains("channels")) {
      for (const auto& entry : list(master["channels"], "master.channels"))
        channelAddress(entry, "master.channels", "master.channels");
    }
    if (master.contains("cyclePauseMs"))
      boat.master.cyclePauseMs =
          static_cast<int>(integer(master["cyclePauseMs"], "master.cyclePauseMs", 0, 10000));
    if (master.contains("running")) {
      if (!master["running"].is_boolean()) fail("master.running : vrai ou faux est attendu");
      boat.masterRunning = master["running"].get<bool>();
    }
    boat.master.identity = optionalIdentity(master, "master");
    if (master.contains("silenceable")) {
      if (!master["silenceable"].is_boolean())
        fail("master.silenceable : vrai ou faux est attendu");
      boat.master.silenceable = master["silenceable"].get<bool>();
    }
  }
  // Both lists end up in ascending address order, whatever the file order; displays given at 5
  // then 2 come out as 2, 5.
  std::sort(boat.master.displays.begin(), boat.master.displays.end());
  std::sort(boat.master.channels.begin(), boat.master.channels.end());
  return boat;
}

BoatDescription loadBoatFile(const std::filesystem::path& path) {
  // The whole file is read in binary and parsed as one text.
  std::ifstream in(path, std::ios::binary);
  // Raised when the file cannot be opened, for example when it is missing.
  if (!in) throw BoatFileError(fmt::format("Fichier de bateau « {} » illisible", path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return parseBoat(text.str());
  } catch (const BoatFileError& e) {
    throw BoatFileError(fmt::format("Fichier de bateau « {} » : {}", path.string(), e.what()));
  }
}

}  // namespace zelbus::sim
