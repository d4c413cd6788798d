/*
 * Tests TZelbusTrace on a virtual clock: what a recording writes in each format (zipped text,
 * scrambled text and fixed-size binary records), how files turn after an hour and take unique
 * names, how a partial file holds all but the last second during recording, and how loading
 * refuses missing, damaged, foreign or oversized files. It also covers TraceReader's size limit,
 * TraceView's filtering, search and row lookup, and a trace attached to a TZelbusComm running on
 * the simulated boat. The TraceTest fixture records into a temporary folder and compares the file
 * loaded back into ViewLines.
 */
#include "trace/zelbus_trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "link/zelbus_comm.h"
#include "platform/dispatcher.h"
#include "platform/virtual_clock.h"
#include "sim/virtual_boat_ports.h"
#include "support/error_of.h"
#include "support/local_time.h"
#include "support/temp_folder.h"
#include "trace/shown_lines.h"
#include "trace/trace_reader.h"
#include "trace/trace_scramble.h"
#include "trace/trace_view.h"
#include "trace/trace_zip.h"

namespace zelbus {
namespace {

using test::readBytes;
using test::TempFolder;

// Copies each line of a TraceText by index so that a whole file compares as one vector.
std::vector<std::string> linesOf(const trace::TraceText& text) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < text.size(); ++i) lines.emplace_back(text.line(i));
  return lines;
}

class TraceTest : public testing::Test {
 protected:
  TraceTest() {
    trace.SetFolder(folder.path().string());
    // The header has an accented letter, which the expected lines show as the single byte 0xE9.
    trace.Header = "Bateau de démonstration";
  }

  // Records `words` in `format` and returns the file written.
  std::string record(int format, std::initializer_list<std::uint16_t> words) {
    // SetRecording(true) opens a file whose extension follows FileFormat, so the format is set
    // before it.
    trace.FileFormat = format;
    trace.SetRecording(true);
    for (const std::uint16_t word : words) trace.LogData(word);
    trace.SetRecording(false);
    // FileName still names the finished file after recording stops.
    return trace.FileName;
  }

  std::vector<std::string> load(const std::string& path) {
    trace.LoadFile(path);
    return linesOf(trace.ViewLines);
  }

  TempFolder folder;
  // Starts at 14:05:09.120 local time, so the first file is named for that second and the first
  // stamp shows .120.
  VirtualClock clock{test::localTime(2009, 3, 15, 14, 5, 9, 120)};
  TZelbusTrace trace{clock};
};

TEST_F(TraceTest, TextLinesStampsAndMarks) {
  trace.SetRecording(true);
  // A mark taken before any word still goes in, as the #1 line after the start line.
  trace.AddMark(1);  // before any word
  trace.LogData(0x115);
  trace.LogData(0x0A);
  trace.LogData(0x3F);
  // Half a second later it is still second 09, so 0x116 opens a new @ line without a new #T stamp.
  clock.sleepMs(500);
  trace.LogData(0x116);  // the same second: no second stamp
  trace.LogData(0x00);
  trace.AddMark(0);
  // 1.6 s more reaches 14:05:11.220, a new second, so a #T stamp goes before 0x1F0.
  clock.sleepMs(1600);
  trace.LogData(0x1F0);
  // Only the second LogError, made after MarkErrors is set, leaves a line: the #102 line at the
  // end.
  trace.LogError(22, 2);  // MarkErrors off
  trace.MarkErrors = true;
  trace.LogError(22, 2);
  trace.SetRecording(false);
  trace.AddMark(1);  // not recording
  EXPECT_EQ(trace.FileName, folder.file("2009_03_15_14_05_09.ctz"));
  // A word of 0x100 or more opens a line of @ and four hex digits, and each word after it adds two
  // hex digits, so 0x115, 0x0A, 0x3F give "@0115 0A3F"; the last mark is absent because recording
  // had stopped.
  EXPECT_EQ(load(trace.FileName),
            (std::vector<std::string>{"Bateau de d\xE9monstration",
                                      "#0 D\xE9"
                                      "but d'enregistrement : 15/03/09 14:05:09",
                                      "#1 15/03/09 14:05:09", "#T 15/03 14:05:09.120", "@0115 0A3F",
                                      "@0116 00", "#T 15/03 14:05:11.220", "@01F0 ",
                                      "#102 15/03/09 14:05:11"}));
}

TEST_F(TraceTest, BinaryRecordsChainTheirBytesAndCarryTheRestToTheNextFile) {
  const std::string path = record(
      TZelbusTrace::kBinary, {0x101, 0x02, 0x03, 0x104, 0x05, 0x06, 0x07, 0x108, 0x1, 0x2, 0x3});
  EXPECT_EQ(path, folder.file("2009_03_15_14_05_09.ctb"));
  // The first eight words fill one record; its leading bytes are checked exactly, and the rest is
  // zero up to kRecordSize.
  std::vector<std::uint8_t> expected = {0x01, 0x03, 0x00, 0x04, 0x01, 0x07, 0x00, 0x08, 0x91};
  expected.resize(TZelbusTrace::kRecordSize, 0);
  EXPECT_EQ(readBytes(path), expected) << "the 3 words of the last record are not written";
  EXPECT_EQ(load(path), (std::vector<std::string>{"@0101 0203", "@0104 050607", "@0108 "}))
      << "shown as the text formats show the same words";

  // An hour later the file turns: the pending words go on into the next file.
  trace.SetRecording(true);
  // Three words and a mark are fewer than a record, so nothing reaches the first file yet.
  for (std::uint16_t word : {0x101, 0x102, 0x103}) trace.LogData(word);
  trace.AddMark(1);
  const std::string first = trace.FileName;
  clock.sleepMs(3'600'001);
  // The file turns while those words are pending, so the first file stays empty and all eight
  // words form the new file's single record.
  for (std::uint16_t word : {0x104, 0x105, 0x106, 0x107, 0x108}) trace.LogData(word);
  trace.SetRecording(false);
  EXPECT_TRUE(readBytes(first).empty());
  EXPECT_EQ(readBytes(trace.FileName).size(), TZelbusTrace::kRecordSize);
  EXPECT_EQ(readBytes(trace.FileName)[8], 0xFF);
}

TEST_F(TraceTest, CryptedTextReadsBack) {
  const std::string path = record(TZelbusTrace::kCrypted, {0x115, 0x0A, 0x3F, 0x116, 0x00});
  EXPECT_EQ(path, folder.file("2009_03_15_14_05_09.ctc"));
  const auto bytes = readBytes(path);
  // Only checks that the file does not begin with the plain text of the first data line.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("@0115"), 0u) << "scrambled";
  EXPECT_EQ(load(path),
            (std::vector<std::string>{"Bateau de d\xE9monstration",
                                      "#0 D\xE9"
                                      "but d'enregistrement : 15/03/09 14:05:09",
                                      "#T 15/03 14:05:09.120", "@0115 0A3F", "@0116 00"}));
  // The chain undoes itself when the scrambled bytes hold no line break or zero.
  const std::string text = "@01FE 1234\r\n#1 15/03/09 14:05:09\r\n";
  const std::string scrambled = trace::ScrambleText(text);
  // std::string("\r\n\0", 3) keeps the zero byte, which a plain literal would lose at its
  // terminator; the last two scrambled bytes are left out of the check.
  ASSERT_EQ(scrambled.substr(0, scrambled.size() - 2).find_first_of(std::string("\r\n\0", 3)),
            std::string::npos);
  EXPECT_EQ(trace::UnscrambleText(scrambled), text);
}

TEST_F(TraceTest, ExtensionChoosesTheFormatAndOtherExtensionsKeepIt) {
  // The .ctz copy named trace.txt shows that a known extension sets FileFormat on load, while an
  // unknown one is read in the current format.
  const std::string zipped = record(TZelbusTrace::kZipped, {0x115, 0x01});
  const std::string renamed = folder.file("trace.txt");
  std::filesystem::copy_file(zipped, renamed);
  trace.FileFormat = TZelbusTrace::kCrypted;
  load(zipped);
  EXPECT_EQ(trace.FileFormat, TZelbusTrace::kZipped);
  EXPECT_EQ(load(renamed).size(), 4u) << "read as .ctz, the current format";
  trace.FileFormat = TZelbusTrace::kCrypted;
  EXPECT_THROW(load(renamed), TraceError) << "read as .ctc it is no trace";
}

TEST_F(TraceTest, RotationAfterAnHourAndItsFailure) {
  trace.SetRecording(true);
  trace.LogData(0x115);
  const std::string first = trace.FileName;
  // Exactly 3,600,000 ms after the start the file stays the same; one more millisecond turns it,
  // and the new file is named for 15:05:09, with a stamp of .121.
  clock.sleepMs(3'600'000);
  trace.LogData(0x116);  // exactly one hour: same file
  EXPECT_EQ(trace.FileName, first);
  clock.sleepMs(1);
  trace.LogData(0x117);
  EXPECT_EQ(trace.FileName, folder.file("2009_03_15_15_05_09.ctz"));
  EXPECT_EQ(load(first).back(), "@0116 ");
  trace.SetRecording(false);
  EXPECT_EQ(load(trace.FileName),
            (std::vector<std::string>{"Bateau de d\xE9monstration",
                                      "#0 D\xE9"
                                      "but d'enregistrement : 15/03/09 15:05:09",
                                      "#T 15/03 15:05:09.121", "@0117 "}));

  // With the folder removed under a running recording, the next turn fails: LogData throws
  // TraceError, recording stops, and OnStop runs once.
  int stops = 0;
  trace.OnStop = [&] { ++stops; };
  trace.SetRecording(true);
  std::filesystem::remove_all(folder.path());
  clock.sleepMs(3'600'001);
  EXPECT_THROW(trace.LogData(0x115), TraceError);
  EXPECT_FALSE(trace.Recording());
  EXPECT_EQ(stops, 1);
}

TEST_F(TraceTest, UnreadableAndDamagedFiles) {
  const std::string path = record(TZelbusTrace::kZipped, {0x115, 0x01});
  load(path);
  // try/catch instead of EXPECT_THROW, so that the message text can be checked as well.
  try {
    trace.LoadFile(folder.file("absent.ctz"));
    ADD_FAILURE();
  } catch (const TraceError& e) {
    EXPECT_NE(std::string(e.what()).find("Impossible d'ouvrir le fichier"), std::string::npos);
  }
  EXPECT_EQ(trace.ViewLines.size(), 4u) << "a file that cannot be read changes nothing";

  auto bytes = readBytes(path);
  // A halved zipped file fails as damaged and, unlike a missing one, leaves ViewLines empty.
  bytes.resize(bytes.size() / 2);
  test::writeBytes(folder.file("damaged.ctz"), bytes);
  EXPECT_THROW(trace.LoadFile(folder.file("damaged.ctz")), TraceError);
  EXPECT_TRUE(trace.ViewLines.empty());
}

TEST_F(TraceTest, AFolderThatCannotTakeTheFileIsRefusedBeforeRecording) {
  // A plain file named "file" stands where a folder is asked for, and "absent" does not exist;
  // both must be refused.
  test::writeBytes(folder.file("file"), {1});
  for (const std::string name : {"absent", "file"}) {
    trace.SetFolder(folder.file(name));
    const std::string error = test::errorOf([&] { trace.SetRecording(true); });
    // The message must begin, at position 0, with the French text and then the folder with a
    // trailing slash.
    EXPECT_EQ(error.find("Impossible de créer une trace dans le dossier \"" + folder.file(name) +
                         "/\". "),
              0u)
        << error;
    EXPECT_FALSE(trace.Recording());
  }
  // Only "file" itself remains, so neither refused start created a trace file.
  EXPECT_EQ(folder.names().size(), 1u) << "nothing left behind";
}

TEST_F(TraceTest, AnInterruptedRecordingKeepsAllButItsLastSecond) {
  // Each pass adds 1.3 s of clock, so the three starts fall in seconds 09, 10 and 11, hence the
  // partial names; in the second pass 0x118 comes at 10.420 + 1.1 = 11.520.
  const struct {
    int format;
    const char* partial;
    std::vector<std::string> lastLines;
  } cases[] = {
      {TZelbusTrace::kZipped,
       "2009_03_15_14_05_09.partiel.ctz",
       {"@0117 0102", "#T 15/03 14:05:10.220", "@0118 "}},
      {TZelbusTrace::kCrypted,
       "2009_03_15_14_05_10.partiel.ctc",
       {"@0117 0102", "#T 15/03 14:05:11.520", "@0118 "}},
      // Whole records only: the ninth word waits for its record.
      {TZelbusTrace::kBinary,
       "2009_03_15_14_05_11.partiel.ctb",
       {"@0115 0A3F", "@0116 00", "@0117 0102"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partial);
    trace.FileFormat = c.format;
    trace.SetRecording(true);
    EXPECT_EQ(trace.PartialFileName(), folder.file(c.partial));
    for (std::uint16_t word : {0x115, 0x0A, 0x3F, 0x116, 0x00, 0x117, 0x01, 0x02})
      trace.LogData(word);
    clock.sleepMs(1100);
    trace.LogData(0x118);  // a second on: what came before is in the file
    clock.sleepMs(200);
    trace.LogData(0x119);  // within the second: not yet
    // A separate TZelbusTrace reads the partial file while the first is still recording.
    TZelbusTrace reader(clock);
    reader.LoadFile(folder.file(c.partial));
    const std::vector<std::string> lines = linesOf(reader.ViewLines);
    ASSERT_GE(lines.size(), c.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), c.lastLines);
    // During recording only the partial name exists; stopping removes it and leaves FileName
    // holding every word for the text formats but only whole records for binary.
    EXPECT_FALSE(std::filesystem::exists(trace.FileName));
    trace.SetRecording(false);
    EXPECT_FALSE(std::filesystem::exists(folder.file(c.partial)));
    EXPECT_EQ(load(trace.FileName).back(),
              c.format == TZelbusTrace::kBinary ? "@0117 0102" : "@0119 ");
  }
}

TEST_F(TraceTest, RecordingsOfTheSameSecondTakeNamesOfTheirOwn) {
  // Two recorders start in the same second in the same folder, so the second one's name gets -2
  // before the extension.
  TZelbusTrace other(clock);
  other.SetFolder(folder.path().string());
  trace.SetRecording(true);
  other.SetRecording(true);
  trace.LogData(0x115);
  other.LogData(0x116);
  trace.SetRecording(false);
  other.SetRecording(false);
  EXPECT_EQ(trace.FileName, folder.file("2009_03_15_14_05_09.ctz"));
  EXPECT_EQ(other.FileName, folder.file("2009_03_15_14_05_09-2.ctz"));
  EXPECT_EQ(load(trace.FileName).back(), "@0115 ");
  EXPECT_EQ(load(other.FileName).back(), "@0116 ");
  other.SetRecording(true);  // the names of finished files stay taken too
  EXPECT_EQ(other.FileName, folder.file("2009_03_15_14_05_09-3.ctz"));
}

TEST_F(TraceTest, WhatIsNotATraceIsRefused) {
  // 4000 bytes from a fixed linear congruential generator, the top byte of each state, so they are
  // the same on each run.
  std::string random(4000, '\0');
  std::uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  // Uses the trace's own Deflater so that the cases can hold well-formed zipped streams of chosen
  // text.
  const auto zipped = [](std::string_view text) {
    trace::Deflater deflater;
    std::string bytes;
    deflater.Add(text, bytes);
    deflater.Finish(bytes);
    return bytes;
  };
  const std::string whole = zipped(
      "Bateau\r\n#0 D\xE9"
      "but d'enregistrement : 15/03/09 14:05:09\r\n");
  constexpr const char* kNotATrace = "n'est pas une trace zelbus";
  constexpr const char* kDamaged = "Fichier de trace endommagé";
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"random.ctz", random, kNotATrace},
      {"random.ctc", random, kNotATrace},
      {"random.ctb", random, kNotATrace},
      {"empty.ctz", "", kNotATrace},
      {"empty.ctc", "", kNotATrace},
      {"header_only.ctc", trace::ScrambleText("Bateau\r\n"), kNotATrace},
      {"zeros.ctz", zipped(std::string(100000, '\0')), kNotATrace},
      {"no_start_line.ctz", zipped("Bateau\r\n@0115 0A3F\r\n"), kNotATrace},
      {"cut_record.ctb", std::string(40, '\0'), kNotATrace},
      {"cut.ctz", whole.substr(0, whole.size() / 2), kDamaged},
      {"trailing.ctz", whole + "xx", kDamaged},
  };
  // Each case must fail with its kind of error and the file's path in the message, and leave
  // ViewLines empty: foreign content is kNotATrace, and a cut or overlong zipped stream is
  // kDamaged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeBytes(folder.file(c.name),
                     std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    const std::string error = test::errorOf([&] { trace.LoadFile(folder.file(c.name)); });
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(folder.file(c.name)), std::string::npos) << error;
    EXPECT_TRUE(trace.ViewLines.empty());
  }
  // An empty .ctb loads as no lines, unlike an empty .ctz or .ctc.
  test::writeBytes(folder.file("empty.ctb"), {});
  EXPECT_TRUE(load(folder.file("empty.ctb")).empty()) << "a recording of fewer than 8 words";
}

// A file that inflates past what an hour of the busiest bus makes is refused once the text
// passes that size, read a line at a time: never held whole.
TEST(TraceReaderTest, TextPastAnHourIsRefused) {
  // About 1 MiB of text: a header, a start line, then repeated data lines.
  std::string lines =
      "Bateau\r\n#0 D\xE9"
      "but d'enregistrement : 15/03/09 14:05:09\r\n";
  while (lines.size() < (1 << 20)) lines += "@0115 0A3F\r\n";
  // Blocks that each start afresh compress to the same bytes: the stream is built by copies.
  z_stream stream{};
  // Z_FULL_FLUSH resets the compressor's history, so the second pass over the same input gives a
  // self-contained block. The first pass also carries the zlib header, so it is kept once and only
  // the second is copied; 601 blocks make about 601 MiB of text, past the 512 MB limit, in under 2
  // MiB of bytes.
  ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::string block(lines.size(), '\0');
  std::string bytes;
  for (int i = 0; i < 2; ++i) {
    stream.next_in = reinterpret_cast<Bytef*>(lines.data());
    stream.avail_in = static_cast<uInt>(lines.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    ASSERT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    const std::string made(block.data(), block.size() - stream.avail_out);
    if (i == 0) bytes = made;
    for (std::size_t copies = 0; i == 1 && copies < 600; ++copies) bytes += made;
  }
  deflateEnd(&stream);
  ASSERT_LT(bytes.size(), 2u << 20);

  // Counts each line plus its CR LF; the reader must stop at or below kMaxTraceText and no more
  // than 2 MiB short of it, so lines are counted as they come.
  std::size_t text = 0;
  const std::string error = test::errorOf([&] {
    trace::TraceReader reader("bombe.ctz", trace::kZipped,
                              [&text](std::string_view line) { text += line.size() + 2; });
    reader.Add(bytes);
    reader.End();
  });
  EXPECT_EQ(error,
            "Fichier de trace trop grand : \"bombe.ctz\" (plus de 512 Mo de texte, davantage "
            "qu'une heure d'enregistrement)");
  EXPECT_LE(text, trace::kMaxTraceText);
  EXPECT_GT(text, trace::kMaxTraceText - (2 << 20));
}

TEST(TraceViewTest, FilterKeysAndSearch) {
  const trace::TraceText text(
      "Bateau\r\n#0 D\xE9"
      "but d'enregistrement : 15/03/09 14:05:09\r\n#T 15/03 14:05:09.120\r\n"
      "@0115 0A3F\r\n@01F0 \r\n#1 15/03/09 14:05:11\r\n@0115 0b3f\r\n");
  trace::TraceView view(text);
  EXPECT_EQ(view.RowCount(), 7u);
  EXPECT_EQ(trace::TraceView::ItemName(0x15), "@0115");
  EXPECT_EQ(trace::TraceView::ItemName(256), "#T");
  // ItemOf gives an @ word's low byte as its item and #T the item 256; numbered marks and plain
  // text have none.
  EXPECT_EQ(trace::TraceView::ItemOf("@01F0 "), 0xF0u);
  EXPECT_EQ(trace::TraceView::ItemOf("#T 1"), 256u);
  EXPECT_EQ(trace::TraceView::ItemOf("#1 15/03"), std::nullopt);
  EXPECT_EQ(trace::TraceView::ItemOf("Bateau"), std::nullopt);

  view.SetAllChecked(false);
  view.Refresh();
  EXPECT_EQ(trace::shownLines(view), (std::vector<std::uint32_t>{0, 1, 5}));
  view.SetChecked(0x15, true);
  view.Refresh();
  EXPECT_EQ(trace::shownLines(view), (std::vector<std::uint32_t>{0, 1, 3, 5, 6}));
  // Rows now: 0 header, 1 start, 2 @0115 0A3F, 3 mark, 4 @0115 0b3f.
  using Position = trace::TraceView::Position;
  // A Position is a row and a column; the third argument asks for exact case, so "0B3F" finds
  // nothing, while a search ignoring case for "0a3f" finds row 2, column 6.
  EXPECT_EQ(view.FindNext("0A3F", {}, true), (Position{2, 6}));
  EXPECT_EQ(view.FindNext("0b3f", {}, true), (Position{4, 6}));
  EXPECT_EQ(view.FindNext("0B3F", {}, true), std::nullopt);
  EXPECT_EQ(view.FindNext("0a3f", {}, false), (Position{2, 6}));
  // Starting at row 2, column 1, just past the match at column 0, the next @0115 is in row 4.
  EXPECT_EQ(view.FindNext("@0115", {2, 1}, false), (Position{4, 0})) << "forward from a match";
  EXPECT_EQ(view.FindNext("@01F0", {}, false), std::nullopt) << "hidden lines are not searched";
  EXPECT_EQ(view.FindNext("D\xC9"
                          "BUT",
                          {}, false),
            (Position{1, 3}))
      << "accents in either case";
  EXPECT_EQ(view.FindNext("3F\r\n#1", {}, false), std::nullopt) << "a match stays in its line";
  // A start row past the last row finds nothing.
  EXPECT_EQ(view.FindNext("A3F", {9, 0}, false), std::nullopt);
  EXPECT_EQ(view.RowAtOrAfter(4), 3u) << "line 4 (@01F0) hidden: the mark's row follows";
  // Past the last line, RowAtOrAfter gives RowCount as an end position.
  EXPECT_EQ(view.RowAtOrAfter(7), view.RowCount());
  view.SetAllChecked(true);
  view.Refresh();
  EXPECT_EQ(trace::shownLines(view), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(view.RowAtOrAfter(4), 4u);
  EXPECT_EQ(view.FindNext("@01F0", {}, true), (Position{4, 0})) << "shown again, found again";
}

TEST(TraceEngine, RecordsWhatTheEngineHears) {
  TempFolder folder;
  VirtualClock clock(test::localTime(2026, 12, 13, 10, 0, 0));
  Dispatcher dispatcher(clock);
  sim::VirtualBoatPorts ports(clock);
  TZelbusComm engine(clock, dispatcher, ports);
  TZelbusTrace trace(clock);
  trace.SetFolder(folder.path().string());
  // The trace is attached and recording before the dispatcher runs, so words heard during the 3000
  // turns reach the file.
  AttachTrace(trace, engine);
  engine.SetCommPort("sim:");
  engine.OpenLink();
  trace.SetRecording(true);
  for (int i = 0; i < 3000; ++i) dispatcher.PumpOnce();
  trace.SetRecording(false);
  engine.CloseLink();
  trace.LoadFile(trace.FileName);
  const std::vector<std::string> lines = linesOf(trace.ViewLines);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           // A size of 10 means the @0115 line holds exactly two data words, as in
                           // "@0115 0A3F".
                           return line.starts_with("@0115 ") && line.size() == 10;
                         }),
            lines.end())
      << "the master's poll of channel 21 and its two data words";
}

}  // namespace
}  // namespace zelbus
