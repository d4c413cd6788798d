/*
 * Works out where the application's data folders are. locateDataFolders starts from the data base
 * folder and reads the [General] keys of Common.conf in the user's configuration folder, and a
 * non-empty key replaces its folder's default. Every environment lookup goes through the
 * Environment callable, so a caller can supply its own variables. homeFolder falls back from HOME
 * to the password database and then to the current folder. readIniGroup is a small INI reader: it
 * skips comment lines and keeps only the keys of the group it is asked for.
 */
#include "session/data_folders.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zelbus::session {

namespace {

std::string trimmed(const std::string& text) {
  // Strips spaces, tabs and CR, so a file with CR LF line ends reads the same through getline; an
  // all-blank text gives an empty string, and "  a b \r" gives "a b".
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A quoted value loses its quotes; the escapes of the settings layer are undone.
std::string iniValue(const std::string& raw) {
  std::string text = trimmed(raw);
  // The quotes go only when both ends carry one after trimming, so a lone leading quote, as in
  // "abc, stays in the value.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that is the last character has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      value += text[i];
      continue;
    }
    switch (const char next = text[++i]) {
      case 't': value += '\t'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      // Any other escaped character stands for itself, so a doubled backslash gives one backslash
      // and a backslash before a quote gives the quote.
      default: value += next; break;
    }
  }
  return value;
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string homeFolder(const Environment& environment) {
  // HOME is used whenever it is non-empty, even when it is relative.
  if (std::string home = environment("HOME"); !home.empty()) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return ".";
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is invalid
// and ignored), else its default under the home folder.
std::string xdgFolder(const Environment& environment, const char* variable, const char* homeTail) {
  if (std::string folder = environment(variable); folder.starts_with('/')) return folder;
  return homeFolder(environment) + homeTail;
}

}  // namespace

std::string systemEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to an empty value both give the empty string.
  return value ? value : "";
}

std::string DataFolders::workingDatabase() const {
  return database + "/Zelbus.tdb";
}

std::map<std::string, std::string> readIniGeneral(const std::string& path) {
  return readIniGroup(path, "General");
}

std::map<std::string, std::string> readIniGroup(const std::string& path, const std::string& group) {
  std::map<std::string, std::string> keys;
  std::error_code error;
  // With the error_code overload, a failed existence check returns false, so the file counts as
  // absent and no keys are returned.
  if (!std::filesystem::exists(path, error)) return keys;
  const auto unreadable = [&](std::string_view cause) {
    return std::runtime_error(fmt::format("Lecture impossible de {} : {}", path, cause));
  };
  if (std::filesystem::is_directory(path, error)) throw unreadable("c'est un dossier");
  std::ifstream file(path);
  // errno comes from the failed open, and strerror turns it into the cause shown in the message.
  if (!file) throw unreadable(std::strerror(errno));
  // Keys before any group belong to [General] too.
  bool general = group == "General";
  for (std::string line; std::getline(file, line);) {
    line = trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // Each header switches the reading state, so a second [General] later in the file turns the
      // keys on again; the header must match exactly, so "[ General ]" does not match.
      general = line == "[" + group + "]";
      continue;
    }
    const auto equals = line.find('=');
    if (!general || equals == std::string::npos) continue;
    // The line is split at its first '=', so a value may hold '=' itself; a key seen twice keeps
    // its last value.
    keys[trimmed(line.substr(0, equals))] = iniValue(line.substr(equals + 1));
  }
  return keys;
}

std::string dataBaseFolder(const Environment& environment) {
  std::string base = environment("MAINTIX_DATA");
  // MAINTIX_DATA is taken as it stands, relative or not; only the XDG variable must be absolute.
  if (base.empty()) base = xdgFolder(environment, "XDG_DATA_HOME", "/.local/share") + "/ozm";
  return withoutTrailingSeparator(base);
}

std::string userConfigFolder(const Environment& environment) {
  return xdgFolder(environment, "XDG_CONFIG_HOME", "/.config") + "/ozm";
}

DataFolders locateDataFolders(const Environment& environment) {
  const std::string base = dataBaseFolder(environment);
  const auto overrides = readIniGeneral(userConfigFolder(environment) + "/Common.conf");
  const auto folder = [&](const char* tail, const char* key) {
    // The snapshot folder passes no key, so it always takes its default.
    if (key)
      if (const auto value = overrides.find(key);
          value != overrides.end() && !value->second.empty())
        return withoutTrailingSeparator(value->second);
    return base + tail;
  };
  return {folder("/Database", "DatabasePath"),    folder("/Maintix2/Firmware", "FirmwarePath"),
          folder("/Notice", "NoticePath"),        folder("/Maintix2/Application", "ExecutablePath"),
          folder("/Maintix2/Trace", "TracePath"), folder("/Maintix2/Snapshot", nullptr)};
}

}  // namespace zelbus::session
