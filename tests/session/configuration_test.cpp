/*
 * Tests loadConfiguration, which reads key=value lines under [General] into a Configuration and
 * returns the values with a list of problem messages. The shipped file must parse without problems
 * into exactly the built-in defaults, so the file and the defaults in code stay in step. A refused
 * value keeps its default and adds one message naming the file, the key and the expected form. A
 * missing or unreadable file gives all defaults and one message.
 */
#include "session/configuration.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

TEST(ConfigurationTest, TheShippedFileHoldsTheBuiltDefaults) {
  // configurationFile only joins the folder with the fixed file name.
  EXPECT_EQ(configurationFile("/usr/share/maintix"), "/usr/share/maintix/maintix.conf");
  // The macro names the shipped file at compile time.
  const LoadedConfiguration loaded = loadConfiguration(MAINTIX_SHIPPED_CONFIGURATION);
  EXPECT_EQ(loaded.problems, std::vector<std::string>());
  EXPECT_EQ(loaded.values, Configuration());
}

TEST(ConfigurationTest, EveryValueIsReadFromTheFile) {
  test::TempFolder folder;
  const std::string path = folder.file("maintix.conf");
  // Quotes around a value are removed, as UpdatePassword shows, and an empty DebugMarkerFolder is
  // taken as the empty string, not refused.
  std::ofstream(path) << "[General]\n"
                         "UpdateHost=maj.example.invalid\n"
                         "UpdateUser=atelier\n"
                         "UpdatePassword=\"mot de passe\"\n"
                         "UpdateFolder=/Logiciels\n"
                         "ProbeAddress=sonde.example.invalid:8080\n"
                         "WebSite=http://example.invalid/\n"
                         "Support=https://example.invalid/aide\n"
                         "DebugAccessWord=ABCDEFGH\n"
                         "DebugMarkerFolder=\n";
  const LoadedConfiguration loaded = loadConfiguration(path);
  EXPECT_EQ(loaded.problems, std::vector<std::string>());
  // The values follow the field order of Configuration: host, user, password, folder, probe
  // address, web site, support, debug word, marker folder.
  EXPECT_EQ(loaded.values,
            (Configuration{"maj.example.invalid", "atelier", "mot de passe", "/Logiciels",
                           "sonde.example.invalid:8080", "http://example.invalid/",
                           "https://example.invalid/aide", "ABCDEFGH", ""}));
}

TEST(ConfigurationTest, AWrongValueKeepsItsDefaultAndIsNamed) {
  test::TempFolder folder;
  const std::string path = folder.file("maintix.conf");
  struct Case {
    const char* line;
    const char* problem;
  };
  const Case cases[] = {
      {"UpdateHost=", "UpdateHost=«  » refusé, un nom d'hôte attendu"},
      {"UpdateHost=ftp://maj", "UpdateHost=« ftp://maj » refusé, un nom d'hôte attendu"},
      {"ProbeAddress=sonde", "ProbeAddress=« sonde » refusé, hôte:port attendu"},
      {"ProbeAddress=sonde:0", "ProbeAddress=« sonde:0 » refusé, hôte:port attendu"},
      {"ProbeAddress=sonde:65536", "ProbeAddress=« sonde:65536 » refusé, hôte:port attendu"},
      {"ProbeAddress=:80", "ProbeAddress=« :80 » refusé, hôte:port attendu"},
      {"WebSite=www.zelbus.invalid",
       "WebSite=« www.zelbus.invalid » refusé, une adresse http:// ou https:// attendu"},
      {"DebugAccessWord=abcdefgh",
       "DebugAccessWord refusé, un mot de huit lettres majuscules attendu"},
      {"DebugAccessWord=ABCDEFG",
       "DebugAccessWord refusé, un mot de huit lettres majuscules attendu"},
      {"DebugMarkerFolder=debug", "DebugMarkerFolder=« debug » refusé, un chemin absolu attendu"},
  };
  for (const Case& c : cases) {
    // The file is rewritten per case, and UpdateUser after the bad line shows that reading goes on
    // past a refusal.
    std::ofstream(path) << c.line << "\nUpdateUser=atelier\n";
    const LoadedConfiguration loaded = loadConfiguration(path);
    Configuration expected;
    expected.updateUser = "atelier";
    EXPECT_EQ(loaded.values, expected) << c.line;
    // Exactly one message per refused key: the file path, the key's complaint, then the default
    // notice.
    EXPECT_EQ(loaded.problems,
              std::vector<std::string>{path + " : " + c.problem + " ; valeur par défaut"})
        << c.line;
  }
}

TEST(ConfigurationTest, AMissingOrUnreadableFileGivesTheDefaults) {
  test::TempFolder folder;
  // The bytes mix NULs and non-text bytes with '=' signs and newlines, giving a file that exists
  // but is not valid text.
  test::writeBytes(folder.file("binaire"), {0x00, 0xFF, '=', 0x0A, 0xC3, '=', 'x', 0x00, '\n'});
  const std::string garbage = folder.file("binaire");
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {folder.file("absent"),
       "Fichier de configuration absent : " + folder.file("absent") + " ; valeurs par défaut"},
      {folder.path().string(), "Lecture impossible de " + folder.path().string() +
                                   " : c'est un dossier ; valeurs par défaut"},
  };
  for (const auto& c : cases) {
    const LoadedConfiguration loaded = loadConfiguration(c.path);
    EXPECT_EQ(loaded.values, Configuration()) << c.path;
    EXPECT_EQ(loaded.problems, std::vector<std::string>{c.problem});
  }
  // For garbled content only the presence of some problem is required, not a particular message;
  // the values must still be the defaults.
  const LoadedConfiguration garbled = loadConfiguration(garbage);
  EXPECT_EQ(garbled.values, Configuration());
  EXPECT_FALSE(garbled.problems.empty());
}

}  // namespace
}  // namespace zelbus::session
