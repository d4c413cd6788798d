#include "sim/boat_file.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "bus/bus_word.h"

namespace zelbus::sim {

namespace {

using nlohmann::json;

constexpr std::uint32_t kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

[[noreturn]] void fail(const std::string& text) {
  throw BoatFileError(text);
}

void checkKeys(const json& object, const char* where, std::initializer_list<const char*> known) {
  if (!object.is_object()) fail(fmt::format("{} : un objet est attendu", where));
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::find_if(known.begin(), known.end(), [&](const char* k) { return key == k; }) ==
        known.end())
      fail(fmt::format("{} : clé inconnue « {} »", where, key));
  }
}

std::int64_t integer(const json& value, const std::string& where, std::int64_t low,
                     std::int64_t high) {
  if (!value.is_number_integer()) fail(fmt::format("{} : un entier est attendu", where));
  const auto n = value.get<std::int64_t>();
  if (n < low || n > high)
    fail(fmt::format("{} : {} hors de l'intervalle {}..{}", where, n, low, high));
  return n;
}

}  // namespace

BoatDescription parseBoat(std::string_view text) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    fail(fmt::format("JSON invalide à l'octet {}", e.byte));
  } catch (const json::exception&) {
    fail("JSON invalide : nombre hors limites");
  }
  checkKeys(root, "bateau", {"name", "baud", "master", "displays", "talkers"});

  BoatDescription boat;
  if (root.contains("name")) {
    if (!root["name"].is_string()) fail("name : un texte est attendu");
    boat.name = root["name"].get<std::string>();
  }
  if (root.contains("baud")) {
    boat.baud = static_cast<std::uint32_t>(integer(root["baud"], "baud", 1, 115200));
    if (std::find(std::begin(kBauds), std::end(kBauds), boat.baud) == std::end(kBauds))
      fail(fmt::format("baud : vitesse {} non prise en charge", boat.baud));
  }
  boat.master.baud = boat.baud;

  std::set<int> addresses;
  const auto takeAddress = [&](int address, const char* where) {
    if (!addresses.insert(address).second)
      fail(fmt::format("{} : adresse {} en double", where, address));
  };
  if (root.contains("displays")) {
    const json& displays = root["displays"];
    if (!displays.is_array()) fail("displays : une liste est attendue");
    for (const auto& entry : displays) {
      const int display = static_cast<int>(
          integer(entry, "displays", address::kFirstDisplay, address::kLastDisplay));
      takeAddress(display, "displays");
      boat.master.displays.push_back(display);
    }
  }
  if (root.contains("talkers")) {
    const json& talkers = root["talkers"];
    if (!talkers.is_array()) fail("talkers : une liste est attendue");
    for (const auto& entry : talkers) {
      checkKeys(entry, "talkers", {"channel", "value"});
      if (!entry.contains("channel") || !entry.contains("value"))
        fail("talkers : channel et value sont attendus");
      const int channel = static_cast<int>(integer(entry["channel"], "talkers.channel",
                                                   address::kFirstChannel, address::kLastChannel));
      const auto value =
          static_cast<std::uint16_t>(integer(entry["value"], "talkers.value", 0, 0xFFFF));
      takeAddress(channel, "talkers");
      boat.talkers.push_back({channel, value});
      boat.master.channels.push_back(channel);
    }
  }
  if (root.contains("master")) {
    const json& master = root["master"];
    checkKeys(master, "master", {"channels", "cyclePauseMs", "running"});
    if (master.contains("channels")) {
      if (!master["channels"].is_array()) fail("master.channels : une liste est attendue");
      for (const auto& entry : master["channels"]) {
        const int channel = static_cast<int>(
            integer(entry, "master.channels", address::kFirstChannel, address::kLastChannel));
        takeAddress(channel, "master.channels");
        boat.master.channels.push_back(channel);
      }
    }
    if (master.contains("cyclePauseMs"))
      boat.master.cyclePauseMs =
          static_cast<int>(integer(master["cyclePauseMs"], "master.cyclePauseMs", 0, 10000));
    if (master.contains("running")) {
      if (!master["running"].is_boolean()) fail("master.running : vrai ou faux est attendu");
      boat.masterRunning = master["running"].get<bool>();
    }
  }
  std::sort(boat.master.channels.begin(), boat.master.channels.end());
  return boat;
}

BoatDescription loadBoatFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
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
