/*
 * Tests how a TraceSet orders trace files by the recording start read from each, falls back to
 * name order for files without one, joins them with a boundary line naming each following file,
 * and reports damaged or missing files by path. The fixture records two real hours through
 * TZelbusTrace on a virtual clock and renames the files so that name order and start order
 * disagree; each test reads the set both by streaming and after Load.
 */
#include "trace/trace_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/virtual_clock.h"
#include "support/error_of.h"
#include "support/local_time.h"
#include "support/temp_folder.h"
#include "trace/shown_lines.h"
#include "trace/trace_view.h"
#include "trace/zelbus_trace.h"

namespace zelbus::trace {
namespace {

using test::TempFolder;

// Collects the lines ReadLines passes to its callback, so streaming can be compared with what Load
// stores.
std::vector<std::string> streamed(const TraceSet& set) {
  std::vector<std::string> lines;
  set.ReadLines([&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> loaded(const TraceSet& set) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < set.size(); ++i) lines.emplace_back(set.line(i));
  return lines;
}

// Two consecutive hours of a recording, as the recorder cuts them, renamed so that their names
// sort against their starts: "b.ctz" holds the first hour, "a.ctz" the second.
class TraceSetTest : public testing::Test {
 protected:
  TraceSetTest() {
    TZelbusTrace trace(clock);
    trace.SetFolder(folder.path().string());
    trace.Header = "Bateau";
    trace.SetRecording(true);
    trace.LogData(0x115);
    trace.LogData(0x0A);
    const std::string firstHour = trace.FileName;
    // The clock starts at 23:30:00, so one millisecond past the hour turns the file at
    // 00:30:00.001 on the next day and year, which the second file's start line and stamp show.
    clock.sleepMs(3'600'001);
    trace.LogData(0x116);
    trace.SetRecording(false);
    // The earlier hour takes the name that sorts later, so ordering by name instead of start would
    // fail every comparison.
    std::filesystem::rename(firstHour, first);
    std::filesystem::rename(trace.FileName, second);
  }

  TempFolder folder;
  VirtualClock clock{test::localTime(2009, 12, 31, 23, 30, 0)};
  const std::string first = folder.file("b.ctz");
  const std::string second = folder.file("a.ctz");
  // Both files' lines in start order; the boundary line before the second file names it by its new
  // name.
  const std::vector<std::string> lines = {
      "Bateau",
      "#0 D\xE9"
      "but d'enregistrement : 31/12/09 23:30:00",
      "#T 31/12 23:30:00.000",
      "@0115 0A",
      "#== fichier a.ctz",
      "Bateau",
      "#0 D\xE9"
      "but d'enregistrement : 01/01/10 00:30:00",
      "#T 01/01 00:30:00.001",
      "@0116 ",
  };
};

TEST_F(TraceSetTest, FilesFollowTheirStartsWithABoundaryLineWhateverTheArgumentsOrder) {
  for (const auto& paths : {std::vector{first, second}, std::vector{second, first}}) {
    TraceSet set(paths);
    ASSERT_EQ(set.Files().size(), 2u);
    EXPECT_EQ(set.Files()[0].path, first);
    EXPECT_EQ(set.Files()[0].start, (TraceSet::Start{2009, 12, 31, 23, 30, 0}));
    EXPECT_EQ(set.Files()[1].start, (TraceSet::Start{2010, 1, 1, 0, 30, 0}));
    EXPECT_EQ(streamed(set), lines);
    EXPECT_TRUE(loaded(set).empty());
    set.Load();
    EXPECT_EQ(loaded(set), lines) << "loaded, the lines are those streamed";
  }
  // The boundary line is shown whatever the filter, as header lines are, and is no bus word.
  EXPECT_EQ(TraceView::ItemOf(lines[4]), std::nullopt);
  // With every item unchecked, the data line and the #T stamp, which is an item of its own, are
  // hidden, leaving only the boundary at index 1.
  const TraceText text("@0115 0A\r\n" + lines[4] + "\r\n#T 01/01 00:30:00.001\r\n");
  TraceView view(text);
  view.SetAllChecked(false);
  view.Refresh();
  EXPECT_EQ(shownLines(view), (std::vector<std::uint32_t>{1}));

  // A lone file gets no boundary line, so its lines are exactly those from index 5 on.
  EXPECT_EQ(streamed(TraceSet({second})), std::vector<std::string>(lines.begin() + 5, lines.end()))
      << "a single file reads as itself";
}

TEST_F(TraceSetTest, FilesWithoutAStartFollowByName) {
  // ".ctb" records have no start line; a text trace with a start orders before them.
  test::writeBytes(folder.file("2009_12_31_23_30_00.ctb"), {});
  test::writeBytes(folder.file("2010_01_01_00_30_00.ctb"), {});
  // Both .ctb files are empty and so carry no start; they are passed out of name order, and the
  // file with a start still comes first.
  TraceSet set(
      {folder.file("2010_01_01_00_30_00.ctb"), folder.file("2009_12_31_23_30_00.ctb"), second});
  std::vector<std::string> order;
  for (const TraceSet::File& file : set.Files())
    order.push_back(std::filesystem::path(file.path).filename());
  EXPECT_EQ(order, (std::vector<std::string>{"a.ctz", "2009_12_31_23_30_00.ctb",
                                             "2010_01_01_00_30_00.ctb"}));
  EXPECT_EQ(set.Files()[1].start, std::nullopt);
}

TEST_F(TraceSetTest, ADamagedOrMissingFileIsRefusedByItsName) {
  const auto truncated = [](const std::string& path) {
    std::vector<std::uint8_t> bytes = test::readBytes(path);
    bytes.resize(bytes.size() / 2);
    test::writeBytes(path, bytes);
  };
  TraceSet set({first, second});
  set.Load();
  truncated(second);
  // Loading again, streaming and building a new set must each fail with the same text naming the
  // cut file.
  for (const auto& read :
       std::initializer_list<std::function<void()>>{[&] { set.Load(); }, [&] { streamed(set); },
                                                    [&] {
                                                      TraceSet({first, second});
                                                    }}) {
    const std::string error = test::errorOf(read);
    EXPECT_EQ(error, "Fichier de trace endommagé : \"" + second + "\"");
  }
  EXPECT_EQ(loaded(set), lines) << "a load that fails keeps what was loaded";

  // Once the file is gone, construction fails with the open error; only the start of the message
  // is matched, since more text may follow it.
  std::filesystem::remove(second);
  EXPECT_NE(test::errorOf([&] {
              TraceSet({first, second});
            }).find("Impossible d'ouvrir le fichier \"" + second + "\""),
            std::string::npos);
}

TEST(TraceSetStartTest, StartLinesAndNames) {
  const std::string start =
      "#0 D\xE9"
      "but d'enregistrement : ";
  const struct {
    std::string line;
    std::optional<TraceSet::Start> start;
  } cases[] = {
      {start + "15/03/09 14:05:09", TraceSet::Start{2009, 3, 15, 14, 5, 9}},
      {start + "15.03.09 14.05.09", TraceSet::Start{2009, 3, 15, 14, 5, 9}},
      {"#0 Recording start : 01-01-10 00h00m00", TraceSet::Start{2010, 1, 1, 0, 0, 0}},
      {start + "32/03/09 14:05:09", std::nullopt},
      {start + "15/13/09 14:05:09", std::nullopt},
      {start + "15/03/09 24:05:09", std::nullopt},
      {start + "15/03/09 14:05:9", std::nullopt},
      {start + "15/03/09 14:05:09 ", std::nullopt},
      {start + "1503/09 14:05:099", std::nullopt},
      {"#1 15/03/09 14:05:09", std::nullopt},
      {"", std::nullopt},
  };
  // The refused lines cover an out-of-range day, month and hour, a one-digit second, a trailing
  // space, misplaced separators, a line of another kind and an empty line.
  for (const auto& c : cases) EXPECT_EQ(TraceSet::StartOfLine(c.line), c.start) << c.line;

  EXPECT_EQ(TraceSet::BoundaryLine("/traces/2009_03_15_14_05_09.ctz"),
            "#== fichier 2009_03_15_14_05_09.ctz");
  // The UTF-8 name comes out in the single-byte encoding the trace lines use, and its line break
  // becomes a question mark.
  EXPECT_EQ(TraceSet::BoundaryLine("/traces/\xC3\xA9t\xC3\xA9\n.ctz"), "#== fichier \xE9t\xE9?.ctz")
      << "Windows-1252 as the lines, and on one line";
}

}  // namespace
}  // namespace zelbus::trace
