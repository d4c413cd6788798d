#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "trace/trace_format.h"
#include "trace/trace_text.h"

namespace zelbus {

class TZelbusComm;
namespace trace {
class TraceFileWriter;
}

using trace::TraceError;

// Records the raw traffic of the bus into trace files and loads trace files back for viewing.
// Text traces hold a line per command word with its data bytes, time stamps and marks; binary
// traces pack the words into records. A new file starts every hour of a recording. The file is
// written as the words come, flushed every second under a partial name that the readers take,
// so that a recording cut short keeps all but its last second (see trace::TraceFileWriter).
class TZelbusTrace {
 public:
  enum Format : int {
    kZipped = trace::kZipped,
    kCrypted = trace::kCrypted,
    kBinary = trace::kBinary
  };
  static constexpr std::size_t kRecordSize = trace::kRecordSize;

  explicit TZelbusTrace(Clock& clock);
  // Stops recording, writing the file; a failure then has nobody left to hear it.
  ~TZelbusTrace();
  TZelbusTrace(const TZelbusTrace&) = delete;
  TZelbusTrace& operator=(const TZelbusTrace&) = delete;

  // Starts or stops. Starting creates the file, so that a folder that cannot take it is refused
  // at once; stopping completes it. TraceError when either cannot be done.
  void SetRecording(bool on);
  bool Recording() const { return recording_; }
  // Every received bus word below 0x200; rotates the file after an hour. A file that cannot be
  // written stops the recording: TraceError, Recording false and OnStop.
  void LogData(std::uint16_t word);
  // A failed poll: mark ErrorMarkBase + data when MarkErrors is set.
  void LogError(std::uint16_t channel, std::uint16_t data);
  void AddMark(int number);
  // Reads a trace file into ViewLines; the extension chooses the format (.ctz, .ctc, .ctb),
  // another keeps the current one. A file that cannot be opened leaves ViewLines as it was; one
  // that is not a trace, is damaged or holds more than an hour can leaves it empty.
  void LoadFile(const std::string& path);
  void SetFolder(std::string folder);
  const std::string& Folder() const { return folder_; }
  std::string PartialFileName() const;

  int FileFormat = kZipped;
  // The first line of every file: the boat's name, UTF-8.
  std::string Header;
  // The file being recorded, by its final name; PartialFileName() until it is complete.
  std::string FileName;
  Clock::WallTime StartTime{};
  Clock::WallTime LastStamp{};
  bool MarkErrors = false;
  int ErrorMarkBase = 100;
  // Recording stopped by a failure.
  std::function<void()> OnStop;
  // The lines of the file last loaded, Windows-1252.
  trace::TraceText ViewLines;

 private:
  void startFile();
  // Ends the file being written and gives it its final name.
  void save();
  // Runs a write of the file; a failure stops the recording.
  template <typename Write>
  void writing(Write write);
  void flushEverySecond(Clock::WallTime now);
  void addLine(std::string_view line);
  void appendToLastLine(std::string_view text);
  void recordWord(std::uint16_t word, Clock::WallTime now);

  Clock& clock_;
  bool recording_ = false;
  std::string folder_ = "./";
  std::unique_ptr<trace::TraceFileWriter> file_;
  int recordFormat_ = kZipped;  // FileFormat when the recording started
  Clock::WallTime lastFlush_{};
  bool hasLines_ = false;  // the text has a line, which the next one follows after CR LF
  std::array<std::uint8_t, kRecordSize> pendingRecord_{};
  int pendingCount_ = 0;
};

// Feeds the trace with what the engine receives and the polls that fail. A file that cannot be
// written when the hour turns stops the recording (OnStop) and its message goes to `report`.
void AttachTrace(TZelbusTrace& trace, TZelbusComm& engine,
                 std::function<void(const std::string& message)> report = {});

}  // namespace zelbus
