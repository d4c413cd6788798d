#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/logger.h"

namespace zelbus {
namespace {

// An argument that counts how often it is formatted.
struct Counted {
  int* formats;
};

}  // namespace
}  // namespace zelbus

template <>
struct fmt::formatter<zelbus::Counted> : fmt::formatter<int> {
  auto format(const zelbus::Counted& counted, fmt::format_context& ctx) const {
    return fmt::formatter<int>::format(++*counted.formats, ctx);
  }
};

namespace zelbus {
namespace {

class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() {
    logger.addSink([this](const Logger::Entry& entry) { entries.push_back(entry); });
  }

  Logger logger;
  std::vector<Logger::Entry> entries;
  int formats = 0;
};

TEST_F(LoggerTest, DisabledLoggerNeitherFormatsNorWrites) {
  EXPECT_FALSE(logger.enabled());  // off until asked for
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

TEST(StderrSinkTest, WritesTypeLevelAndText) {
  testing::internal::CaptureStderr();
  stderrSink()({4, 2, "port opened"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[4 2] port opened\n");
}

}  // namespace
}  // namespace zelbus
