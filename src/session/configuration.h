#pragma once

#include <string>
#include <vector>

#include "session/shipped_data.h"

namespace zelbus::session {

// Values of the system that are not the user's settings: they ship with the programs in a
// configuration file. The defaults here are the shipped file's values.
struct Configuration {
  // The update server and its default account (the user's settings may name others).
  std::string updateHost = "mises-a-jour.zelbus.invalid";
  std::string updateUser = "maintix";
  std::string updatePassword = "zz";
  std::string updateFolder;
  // Where the Internet check connects to: host:port.
  std::string probeAddress = "www.zelbus.invalid:80";
  // The about box's links.
  std::string webSite = "https://www.zelbus.invalid/";
  std::string support = "https://www.zelbus.invalid/support";
  // The debug configuration's access word (eight upper-case letters, never shown), and the
  // folder whose presence stands for typing it.
  std::string debugAccessWord = "ZELDEBUG";
  std::string debugMarkerFolder = "/var/lib/maintix/debug";
  // The maker's Ed25519 public key (64 hexadecimal digits): a new application from the update
  // server is started only with a valid signature by it.
  std::string updatePublicKey = "2fa4a097df0acdf5829138c4cda8ab8a5075f7d99066dd09e31f37133441c36a";

  bool operator==(const Configuration&) const = default;
};

struct LoadedConfiguration {
  Configuration values;
  // What was wrong with the file, naming it: each refused value keeps its default.
  std::vector<std::string> problems;
};

// The shipped configuration file: maintix.conf in the shipped folder.
std::string configurationFile(const std::string& shipped = shippedFolder());

// Reads the configuration file: lines "Key=Value" (the [General] group of an INI file). A
// missing or unreadable file, or a wrong value, gives the built defaults and a problem; never
// throws.
LoadedConfiguration loadConfiguration(const std::string& path = configurationFile());

}  // namespace zelbus::session
