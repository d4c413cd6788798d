/*
 * Records bus words into trace files through a trace::TraceFileWriter and reads trace files back
 * into ViewLines. SetRecording(true) fixes the format for the whole recording and opens the first
 * file with startFile, which writes the header and start line and flushes at once. LogData and
 * AddMark run their writes through writing(), which on a TraceError drops the writer, clears
 * recording_ and calls OnStop before rethrowing. Text lines are joined by a CR LF written before
 * each new line, so data bytes can still be appended to the line written last. A recording rotates
 * to a new file once more than an hour has passed since StartTime.
 */
#include "trace/zelbus_trace.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "link/zelbus_comm.h"
#include "platform/text_1252.h"
#include "trace/trace_reader.h"
#include "trace/trace_writer.h"

namespace zelbus {

namespace {

// "#0 Début d'enregistrement : " in Windows-1252, as trace files hold it.
constexpr const char* kStartLine =
    "#0 D\xE9"
    "but d'enregistrement : ";

struct LocalTime {
  std::tm tm;
  int millisecond;
};

LocalTime localTime(Clock::WallTime when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
  const std::time_t seconds = Clock::WallTime::clock::to_time_t(when);
  LocalTime local{};
  localtime_r(&seconds, &local.tm);
  // The remainder can be negative for a time before the epoch; adding 1000 and taking the
  // remainder again keeps it in 0..999, so -250 gives 750.
  local.millisecond = static_cast<int>((ms.count() % 1000 + 1000) % 1000);
  return local;
}

// dd/mm/yy hh:nn:ss
std::string dateTimeText(Clock::WallTime when) {
  const LocalTime t = localTime(when);
  // The year keeps its last two digits, so a tm_year of 124 prints as "24".
  return fmt::format("{:02d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d}", t.tm.tm_mday, t.tm.tm_mon + 1,
                     t.tm.tm_year % 100, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
}

// dd/mm hh:nn:ss.zzz
std::string stampText(Clock::WallTime when) {
  const LocalTime t = localTime(when);
  return fmt::format("{:02d}/{:02d} {:02d}:{:02d}:{:02d}.{:03d}", t.tm.tm_mday, t.tm.tm_mon + 1,
                     t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.millisecond);
}

// yyyy_mm_dd_hh_nn_ss
std::string fileStamp(Clock::WallTime when) {
  const LocalTime t = localTime(when);
  return fmt::format("{:04d}_{:02d}_{:02d}_{:02d}_{:02d}_{:02d}", t.tm.tm_year + 1900,
                     t.tm.tm_mon + 1, t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

TZelbusTrace::TZelbusTrace(Clock& clock) : clock_(clock) {}

TZelbusTrace::~TZelbusTrace() {
  try {
    SetRecording(false);
  } catch (const std::exception&) {
  }
}

void TZelbusTrace::SetFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder_ = std::move(folder);
}

std::string TZelbusTrace::PartialFileName() const {
  return file_ ? file_->PartialPath() : std::string();
}

void TZelbusTrace::addLine(std::string_view line) {
  // Binary records hold the words alone: no header, time stamps or marks.
  if (recordFormat_ == kBinary) return;
  // The separator goes before a line rather than after it, so appendToLastLine can still extend
  // the previous line; save adds the final CR LF.
  if (hasLines_) file_->Add("\r\n");
  file_->Add(line);
  hasLines_ = true;
}

void TZelbusTrace::appendToLastLine(std::string_view text) {
  file_->Add(text);
  hasLines_ = true;
}

void TZelbusTrace::startFile() {
  const Clock::WallTime start = clock_.wallNow();
  file_ = std::make_unique<trace::TraceFileWriter>(folder_, fileStamp(start), recordFormat_);
  StartTime = start;
  FileName = file_->Path();
  hasLines_ = false;
  addLine(text1252::fromUtf8(Header));
  addLine(kStartLine + dateTimeText(StartTime));
  // Readable from the start.
  file_->Flush();
  lastFlush_ = start;
}

void TZelbusTrace::SetRecording(bool on) {
  if (on == recording_) return;
  if (on) {
    // Any format other than crypted or binary records as zipped, and recordFormat_ holds for every
    // file of this recording, rotations included, even if FileFormat changes meanwhile.
    recordFormat_ = FileFormat == kCrypted || FileFormat == kBinary ? FileFormat : kZipped;
    pendingRecord_.fill(0);
    pendingCount_ = 0;
    // With LastStamp at the epoch, the first command word of the recording always gets a "#T"
    // line.
    LastStamp = {};
    try {
      startFile();
    } catch (const TraceError&) {
      // A file that cannot be started leaves no writer behind, and recording_ stays false.
      file_.reset();
      throw;
    }
    recording_ = true;
  } else {
    recording_ = false;
    // recording_ is cleared before save, so a Finish that throws still leaves the recording
    // stopped.
    save();
  }
}

void TZelbusTrace::save() {
  // Moving the writer out empties file_ even when Finish throws, and the writer is destroyed on
  // leaving.
  const std::unique_ptr<trace::TraceFileWriter> file = std::move(file_);
  if (hasLines_) file->Add("\r\n");
  hasLines_ = false;
  file->Finish();
}

template <typename Write>
void TZelbusTrace::writing(Write write) {
  try {
    write();
  } catch (const TraceError&) {
    recording_ = false;
    file_.reset();
    if (OnStop) OnStop();
    throw;
  }
}

void TZelbusTrace::flushEverySecond(Clock::WallTime now) {
  // Flushes once a second has passed, or when the clock went back behind lastFlush_, so a clock
  // set back does not hold flushes off.
  if (now - lastFlush_ < std::chrono::seconds(1) && now >= lastFlush_) return;
  file_->Flush();
  lastFlush_ = now;
}

void TZelbusTrace::recordWord(std::uint16_t word, Clock::WallTime now) {
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  const bool command = word >= 0x100;
  if (recordFormat_ == kBinary) {
    // Binary records keep one low byte per word in bytes 0..7, each XORed with the byte stored
    // before it, and one bit per word in byte 8, 0x80 for the first, set for a command word (0x100
    // and up). Low bytes 0x12, 0x34, 0x56 are stored as 0x12, 0x26, 0x70.
    const int index = pendingCount_;
    if (command)
      pendingRecord_[8] |= static_cast<std::uint8_t>(0x80 >> index);
    else
      pendingRecord_[8] &= static_cast<std::uint8_t>(~(0x80 >> index));
    pendingRecord_[static_cast<std::size_t>(index)] =
        index == 0 ? low : static_cast<std::uint8_t>(pendingRecord_[index - 1] ^ low);
    // After the eighth word the record is written, and the bit byte is cleared for the next one.
    if (++pendingCount_ == 8) {
      file_->Add(
          std::string_view(reinterpret_cast<const char*>(pendingRecord_.data()), kRecordSize));
      pendingCount_ = 0;
      pendingRecord_[8] = 0;
    }
    return;
  }
  if (command) {
    // A command word gets a "#T" stamp line when more than a second has passed since the last
    // stamp.
    if (now - LastStamp > std::chrono::seconds(1)) {
      LastStamp = now;
      addLine("#T " + stampText(now));
    }
    // A command word starts a line "@01" with its two hex digits and a blank; word 0x1A5 gives
    // "@01A5 ", and a data word 0x07 after it makes the line "@01A5 07".
    const char line[] = {'@', '0', '1', kHex[low >> 4], kHex[low & 15], ' '};
    addLine(std::string_view(line, sizeof line));
  } else {
    const char data[] = {kHex[low >> 4], kHex[low & 15]};
    appendToLastLine(std::string_view(data, sizeof data));
  }
}

void TZelbusTrace::LogData(std::uint16_t word) {
  if (!recording_) return;
  const Clock::WallTime now = clock_.wallNow();
  writing([&] {
    // Rotation: the current file is completed, startFile resets StartTime, and the new file gets a
    // time stamp before its first word.
    if (now - StartTime > std::chrono::hours(1)) {
      save();
      startFile();
      LastStamp = now;
      addLine("#T " + stampText(now));
    }
    recordWord(word, now);
    flushEverySecond(now);
  });
}

void TZelbusTrace::LogError(std::uint16_t, std::uint16_t data) {
  // With the default base, a data value of 3 adds mark "#103" with the date and time.
  if (MarkErrors) AddMark(ErrorMarkBase + data);
}

void TZelbusTrace::AddMark(int number) {
  // Only positive numbers are marked; the start line of each file already carries "#0".
  if (!recording_ || number <= 0) return;
  const Clock::WallTime now = clock_.wallNow();
  writing([&] {
    addLine(fmt::format("#{} {}", number, dateTimeText(now)));
    flushEverySecond(now);
  });
}

void TZelbusTrace::LoadFile(const std::string& path) {
  trace::TraceFile file(path);
  FileFormat = trace::FormatOfName(path, FileFormat);
  // TraceFile is opened before ViewLines is touched, so a file that cannot be opened leaves it as
  // it was; once open, it is emptied first, so a read that throws leaves it empty.
  ViewLines = {};
  ViewLines = file.ReadAll(FileFormat);
}

void AttachTrace(TZelbusTrace& trace, TZelbusComm& engine,
                 std::function<void(const std::string& message)> report) {
  // Both callbacks catch TraceError, so a failed write never reaches the engine; `trace` is held
  // by reference and must outlive the engine's use of them.
  engine.OnLogData = [&trace, report](TZelbusComm&, std::uint16_t word) {
    try {
      trace.LogData(word);
    } catch (const TraceError& e) {
      if (report) report(e.what());
    }
  };
  engine.OnError = [&trace, report](TZelbusComm&, std::uint16_t channel, std::uint16_t data) {
    try {
      trace.LogError(channel, data);
    } catch (const TraceError& e) {
      if (report) report(e.what());
    }
  };
}

}  // namespace zelbus
