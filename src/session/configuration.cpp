/*
 * Reads the shipped configuration file into a Configuration, checking each known key against the
 * kKeys table. Values found by readIniGeneral are matched by exact name. A known key whose check
 * passes is stored through its member pointer. Unknown keys, refused values, a missing file or a
 * read error each add a problem text and leave the defaults. Problems come in the map's key order,
 * not the file's.
 */
#include "session/configuration.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <map>

#include "session/data_folders.h"
#include "update/application_update.h"

namespace zelbus::session {

namespace {

bool upperCaseWord(const std::string& text) {
  return text.size() == 8 && std::ranges::all_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool hostAndPort(const std::string& text) {
  const auto colon = text.rfind(':');
  // The last colon splits host from port, so the port is what follows it; a leading colon, a space
  // or a slash refuses the text.
  if (colon == std::string::npos || colon == 0 || text.find_first_of(" /") != std::string::npos)
    return false;
  int port = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + colon + 1, end, port);
  // "host:0", "host:" and "host:80x" are refused; the port must be 1..65535 with nothing after it.
  return error == std::errc() && stop == end && port > 0 && port <= 65535;
}

bool link(const std::string& text) {
  return (text.starts_with("https://") || text.starts_with("http://")) &&
         text.find_first_of(" \t") == std::string::npos;
}

bool hostName(const std::string& text) {
  return !text.empty() && text.find_first_of(" /:") == std::string::npos;
}

// Each key: its field, what a value must be, and how a refused one is explained.
struct Key {
  const char* name;
  std::string Configuration::*field;
  // A null check, as for the update account and folder, accepts any value, empty included.
  bool (*valid)(const std::string&);
  const char* expected;
  // A refused value is not repeated: it may be close to the right one.
  bool secret = false;
};

const Key kKeys[] = {
    {"UpdateHost", &Configuration::updateHost, hostName, "un nom d'hôte"},
    {"UpdateUser", &Configuration::updateUser, nullptr, nullptr},
    {"UpdatePassword", &Configuration::updatePassword, nullptr, nullptr},
    {"UpdateFolder", &Configuration::updateFolder, nullptr, nullptr},
    {"ProbeAddress", &Configuration::probeAddress, hostAndPort, "hôte:port"},
    {"WebSite", &Configuration::webSite, link, "une adresse http:// ou https://"},
    {"Support", &Configuration::support, link, "une adresse http:// ou https://"},
    {"DebugAccessWord", &Configuration::debugAccessWord, upperCaseWord,
     "un mot de huit lettres majuscules", true},
    {"DebugMarkerFolder", &Configuration::debugMarkerFolder,
     [](const std::string& text) { return text.empty() || text.starts_with('/'); },
     "un chemin absolu"},
    {"UpdatePublicKey", &Configuration::updatePublicKey,
     [](const std::string& text) { return update::validPublicKey(text); },
     "une clé publique Ed25519 de 64 chiffres hexadécimaux"},
};

}  // namespace

std::string configurationFile(const std::string& shipped) {
  return shipped + "/maintix.conf";
}

LoadedConfiguration loadConfiguration(const std::string& path) {
  LoadedConfiguration loaded;
  std::error_code error;
  // exists with an error_code returns false when the check itself fails, which is then reported as
  // an absent file.
  if (!std::filesystem::exists(path, error)) {
    loaded.problems.push_back(
        fmt::format("Fichier de configuration absent : {} ; valeurs par défaut", path));
    return loaded;
  }
  std::map<std::string, std::string> values;
  try {
    values = readIniGeneral(path);
  } catch (const std::exception& e) {
    loaded.problems.push_back(fmt::format("{} ; valeurs par défaut", e.what()));
    // Nothing read is applied when the reader throws: every field keeps its default.
    return loaded;
  }
  for (const auto& [name, value] : values) {
    // The projection compares each table name with the file's key by content, so matching is
    // case-sensitive.
    const auto key = std::ranges::find(kKeys, name, &Key::name);
    if (key == std::end(kKeys)) {
      loaded.problems.push_back(fmt::format("{} : clé inconnue {}", path, name));
    } else if (key->valid && !key->valid(value)) {
      const std::string given = key->secret ? name : fmt::format("{}=« {} »", name, value);
      loaded.problems.push_back(fmt::format("{} : {} refusé, {} attendu ; valeur par défaut", path,
                                            given, key->expected));
    } else {
      loaded.values.*key->field = value;
    }
  }
  return loaded;
}

}  // namespace zelbus::session
