/*
 * Checks Logger: a disabled logger or a level above the maximum drops an entry before its
 * arguments are formatted, each entry goes to every sink until the sinks are cleared, and a
 * session level takes the levels up to it. LoggingSetupTest then drives setupLogging through a
 * name-to-value lookup built from a map, checking the file's line format, that a new set-up
 * appends to the file, and the problems reported for bad variables. The last test checks the line
 * stderrSink prints.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/logger.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

// An argument that counts how often it is formatted.
struct Counted {
  // Incremented each time the argument is formatted; the new count is what gets printed.
  int* formats;
};

}  // namespace
}  // namespace zelbus

template <>
struct fmt::formatter<zelbus::Counted> : fmt::formatter<int> {
  // Increments before formatting, so the first formatting prints 1.
  auto format(const zelbus::Counted& counted, fmt::format_context& ctx) const {
    return fmt::formatter<int>::format(++*counted.formats, ctx);
  }
};

namespace zelbus {
namespace {

class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() {
    // Every entry that reaches the sinks is stored in entries for the tests to inspect.
    logger.addSink([this](const Logger::Entry& entry) { entries.push_back(entry); });
  }

  Logger logger;
  std::vector<Logger::Entry> entries;
  int formats = 0;
};

TEST_F(LoggerTest, DisabledLoggerNeitherFormatsNorWrites) {
  EXPECT_FALSE(logger.enabled());  // off until asked for
  // With the logger off, the argument is never formatted, so formats stays 0.
  logger.log(3, 1, "value {}", Counted{&formats});
  EXPECT_EQ(formats, 0);
  EXPECT_TRUE(entries.empty());

  logger.setEnabled(true);
  logger.log(3, 1, "value {}", Counted{&formats});
  EXPECT_EQ(formats, 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].eventType, 3);
  EXPECT_EQ(entries[0].level, 1);
  EXPECT_EQ(entries[0].text, "value 1");
}

TEST_F(LoggerTest, TextsAboveTheMaximumLevelAreDroppedUnformatted) {
  logger.setEnabled(true);
  logger.setMaxLevel(2);
  // Only levels 0 to 2 pass, so three entries and three formattings; the last text is the level 2,
  // then the count 3.
  for (int level = 0; level <= 4; ++level) logger.log(7, level, "{} {}", level, Counted{&formats});

  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(formats, 3);
  for (int level = 0; level <= 2; ++level) EXPECT_EQ(entries[level].level, level);
  EXPECT_EQ(entries[2].text, "2 3");
  EXPECT_TRUE(logger.wants(2));
  EXPECT_FALSE(logger.wants(3));
}

TEST_F(LoggerTest, EveryEntryReachesEverySinkUntilCleared) {
  std::vector<std::string> second;
  logger.addSink([&](const Logger::Entry& entry) { second.push_back(entry.text); });
  logger.setEnabled(true);
  logger.log(1, 0, "one");
  logger.log(1, 0, "two");
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(second, (std::vector<std::string>{"one", "two"}));

  logger.clearSinks();
  logger.log(1, 0, "three");
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(second.size(), 2u);
}

TEST_F(LoggerTest, ASessionLevelTakesTheLevelsUpToItAndZeroTakesThemAll) {
  struct Case {
    int sessionLevel;
    int level;
    bool taken;
  };
  // A session level n takes levels 0 to n; a session level of 0 takes every level, even 255.
  const Case cases[] = {{4, 0, true}, {4, 4, true}, {4, 5, false},  {1, 1, true},    {1, 2, false},
                        {0, 0, true}, {0, 5, true}, {0, 255, true}, {255, 255, true}};
  for (const Case& c : cases) {
    // Each call replaces the previous session level.
    logger.enableSession(c.sessionLevel);
    EXPECT_EQ(logger.wants(c.level), c.taken) << c.sessionLevel << " " << c.level;
  }
}

// The process's two loggers as the environment sets them up; both are off again afterwards.
class LoggingSetupTest : public ::testing::Test {
 protected:
  ~LoggingSetupTest() override { setupLogging("essai", variables({})); }

  // Returns a lookup giving each name's value from the map, or an empty string for a name not in
  // it; the map is copied into the lookup.
  static EnvironmentVariable variables(std::map<std::string, std::string> values) {
    return [values](const char* name) {
      const auto found = values.find(name);
      return found == values.end() ? std::string() : found->second;
    };
  }
  // Two entries for the global logger at levels 4 and 5, and one for the debug output at level 0.
  static void logBoth() {
    Logger::global().log(1, 4, "Trame émise : {}", "$01$02");
    Logger::global().log(2, 5, "Trame recue : {}", "$03");
    Logger::debugOutput().log(0, 0, "Demande ID pour canal {}", 12);
  }
  std::string fileText() const {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TempFolder folder;
  std::string file = folder.file("maintix.log");
};

TEST_F(LoggingSetupTest, TheFileGetsTheTextsOfTheAskedLevelsDatedOneALine) {
  // An empty result means the set-up had no problem; level 4 takes the level-4 entry and drops the
  // level-5 one.
  ASSERT_EQ(setupLogging("essai", variables({{"MAINTIX_LOG", "4"}, {"MAINTIX_LOG_FILE", file}})),
            "");
  logBoth();
  // Matches a date, a time with milliseconds, then a space.
  const std::string date = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
  // The whole file must be exactly these two lines: the global entry tagged with its type and
  // level, the debug entry tagged as débogage.
  EXPECT_TRUE(
      std::regex_match(fileText(), std::regex(date + R"(\[trace 1 4\] Trame émise : \$01\$02\n)" +
                                              date + R"(\[débogage\] Demande ID pour canal 12\n)")))
      << fileText();

  // A new start adds to the file; level 0 takes every level.
  ASSERT_EQ(setupLogging("essai", variables({{"MAINTIX_LOG", "0"}, {"MAINTIX_LOG_FILE", file}})),
            "");
  logBoth();
  const std::string text = fileText();
  // Two lines from the first start plus three from the second: the file was added to, not emptied.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_NE(text.find("[trace 2 5] Trame recue : $03\n"), std::string::npos);
}

TEST_F(LoggingSetupTest, OffUnlessAskedOrWhenTheVariablesAreWrong) {
  struct Case {
    std::map<std::string, std::string> values;
    std::string problem;
  };
  // Its folder does not exist, so the file cannot be opened.
  const std::string missing = folder.file("absent/maintix.log");
  // A missing or empty MAINTIX_LOG turns logging off with no message; a value that is not a whole
  // number from 0 to 255, a trailing space included, and a file that cannot be opened each give a
  // message; in every case logging ends up off.
  const Case cases[] = {
      {{{"MAINTIX_LOG_FILE", file}}, ""},
      {{{"MAINTIX_LOG", ""}, {"MAINTIX_LOG_FILE", file}}, ""},
      {{{"MAINTIX_LOG", "x"}, {"MAINTIX_LOG_FILE", file}},
       "MAINTIX_LOG=« x » : niveau de 0 à 255 attendu ; journal désactivé"},
      {{{"MAINTIX_LOG", "-1"}, {"MAINTIX_LOG_FILE", file}},
       "MAINTIX_LOG=« -1 » : niveau de 0 à 255 attendu ; journal désactivé"},
      {{{"MAINTIX_LOG", "256"}, {"MAINTIX_LOG_FILE", file}},
       "MAINTIX_LOG=« 256 » : niveau de 0 à 255 attendu ; journal désactivé"},
      {{{"MAINTIX_LOG", "4 "}, {"MAINTIX_LOG_FILE", file}},
       "MAINTIX_LOG=« 4  » : niveau de 0 à 255 attendu ; journal désactivé"},
      {{{"MAINTIX_LOG", "4"}, {"MAINTIX_LOG_FILE", missing}},
       "Journal impossible à ouvrir : " + missing +
           " : No such file or directory ; journal désactivé"},
  };
  for (const Case& c : cases) {
    // Left on by an earlier set-up.
    setupLogging("essai", variables({{"MAINTIX_LOG", "0"}, {"MAINTIX_LOG_FILE", file}}));
    // Removing the file lets the last check show that nothing was written after this set-up.
    std::filesystem::remove(file);
    EXPECT_EQ(setupLogging("essai", variables(c.values)), c.problem);
    EXPECT_FALSE(Logger::global().enabled());
    EXPECT_FALSE(Logger::debugOutput().enabled());
    logBoth();
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST(StderrSinkTest, WritesTypeLevelAndText) {
  testing::internal::CaptureStderr();
  // The entry is built from event type 4, level 2 and a text; the sink prints them as "[type
  // level] text" on one line.
  stderrSink()({4, 2, "port opened"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[4 2] port opened\n");
}

}  // namespace
}  // namespace zelbus
