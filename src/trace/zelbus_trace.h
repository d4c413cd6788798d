#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "trace/trace_text.h"

namespace zelbus {

class TZelbusComm;

// A trace file that cannot be written or read, with the system's reason.
class TraceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records the raw traffic of the bus into trace files and loads trace files back for viewing.
// Text traces hold a line per command word with its data bytes, time stamps and marks; binary
// traces pack the words into records. A new file starts every hour of a recording.
class TZelbusTrace {
 public:
  enum Format : int { kZipped = 0, kCrypted = 1, kBinary = 2 };
  static constexpr std::size_t kRecordSize = 36;

  explicit TZelbusTrace(Clock& clock);
  // Stops recording, writing the file; a failure then has nobody left to hear it.
  ~TZelbusTrace();
  TZelbusTrace(const TZelbusTrace&) = delete;
  TZelbusTrace& operator=(const TZelbusTrace&) = delete;

  // Starts or stops; stopping writes the file (TraceError when it cannot).
  void SetRecording(bool on);
  bool Recording() const { return recording_; }
  // Every received bus word below 0x200; rotates the file after an hour (TraceError, Recording
  // false and OnStop when the file cannot be written).
  void LogData(std::uint16_t word);
  // A failed poll: mark ErrorMarkBase + data when MarkErrors is set.
  void LogError(std::uint16_t channel, std::uint16_t data);
  void AddMark(int number);
  // Writes the current file and empties what it held.
  void Save();
  // Reads a trace file into ViewLines; the extension chooses the format (.ctz, .ctc, .ctb),
  // another keeps the current one.
  void LoadFile(const std::string& path);
  void SetFolder(std::string folder);
  const std::string& Folder() const { return folder_; }

  int FileFormat = kZipped;
  // The first line of every file: the boat's name, UTF-8.
  std::string Header;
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
  void addLine(std::string_view line);
  void appendToLastLine(std::string_view text);
  void recordWord(std::uint16_t word, Clock::WallTime now);
  void writeFile(const std::string& path, const std::string& bytes);

  Clock& clock_;
  bool recording_ = false;
  std::string folder_ = "./";
  // The text of the file being recorded: its lines separated by CR LF, the last one open.
  std::string lines_;
  bool hasLines_ = false;
  std::string binaryRecords_;
  std::array<std::uint8_t, kRecordSize> pendingRecord_{};
  int pendingCount_ = 0;
};

// Feeds the trace with what the engine receives and the polls that fail. A file that cannot be
// written when the hour turns stops the recording (OnStop) and its message goes to `report`.
void AttachTrace(TZelbusTrace& trace, TZelbusComm& engine,
                 std::function<void(const std::string& message)> report = {});

}  // namespace zelbus
