#include "trace/zelbus_trace.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "database/text_1252.h"
#include "link/zelbus_comm.h"
#include "platform/atomic_file.h"
#include "trace/trace_scramble.h"
#include "trace/trace_zip.h"

namespace zelbus {

namespace {

constexpr const char* kExtensions[] = {".ctz", ".ctc", ".ctb"};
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
  local.millisecond = static_cast<int>((ms.count() % 1000 + 1000) % 1000);
  return local;
}

// dd/mm/yy hh:nn:ss
std::string dateTimeText(Clock::WallTime when) {
  const LocalTime t = localTime(when);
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

std::string readWholeFile(const std::string& path) {
  const auto fail = [&](int error) {
    throw TraceError(
        fmt::format("Impossible d'ouvrir le fichier \"{}\". {}", path, std::strerror(error)));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  std::string bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  char block[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    bytes.append(block, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

std::string upperExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return text1252::toUpper(path.substr(dot));
}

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

void TZelbusTrace::addLine(std::string_view line) {
  if (hasLines_) lines_ += "\r\n";
  lines_ += line;
  hasLines_ = true;
}

void TZelbusTrace::appendToLastLine(std::string_view text) {
  lines_ += text;
  hasLines_ = true;
}

void TZelbusTrace::startFile() {
  lines_.clear();
  hasLines_ = false;
  addLine(text1252::fromUtf8(Header));
  StartTime = clock_.wallNow();
  FileName = folder_ + fileStamp(StartTime) +
             kExtensions[FileFormat == kCrypted  ? 1
                         : FileFormat == kBinary ? 2
                                                 : 0];
  addLine(kStartLine + dateTimeText(StartTime));
}

void TZelbusTrace::SetRecording(bool on) {
  if (on == recording_) return;
  if (on) {
    startFile();
    pendingRecord_.fill(0);
    pendingCount_ = 0;
    LastStamp = {};
    recording_ = true;
  } else {
    recording_ = false;
    Save();
  }
}

void TZelbusTrace::writeFile(const std::string& path, const std::string& bytes) {
  try {
    AtomicFile file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    file.Commit();
  } catch (const std::system_error& e) {
    throw TraceError(fmt::format("Impossible de créer le fichier \"{}\". {}", path,
                                 std::strerror(e.code().value())));
  }
}

void TZelbusTrace::Save() {
  std::string bytes;
  if (FileFormat == kBinary) {
    bytes.swap(binaryRecords_);
  } else {
    std::string text;
    text.swap(lines_);
    if (hasLines_) text += "\r\n";
    bytes = FileFormat == kCrypted ? trace::ScrambleText(text) : trace::DeflateText(text);
  }
  lines_.clear();
  hasLines_ = false;
  writeFile(FileName, bytes);
}

void TZelbusTrace::recordWord(std::uint16_t word, Clock::WallTime now) {
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  const bool command = word >= 0x100;
  if (FileFormat == kBinary) {
    const int index = pendingCount_;
    if (command)
      pendingRecord_[8] |= static_cast<std::uint8_t>(0x80 >> index);
    else
      pendingRecord_[8] &= static_cast<std::uint8_t>(~(0x80 >> index));
    pendingRecord_[static_cast<std::size_t>(index)] =
        index == 0 ? low : static_cast<std::uint8_t>(pendingRecord_[index - 1] ^ low);
    if (++pendingCount_ == 8) {
      binaryRecords_.append(reinterpret_cast<const char*>(pendingRecord_.data()), kRecordSize);
      pendingCount_ = 0;
      pendingRecord_[8] = 0;
    }
    return;
  }
  if (command) {
    if (now - LastStamp > std::chrono::seconds(1)) {
      LastStamp = now;
      addLine("#T " + stampText(now));
    }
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
  if (now - StartTime > std::chrono::hours(1)) {
    try {
      Save();
    } catch (const TraceError&) {
      recording_ = false;
      if (OnStop) OnStop();
      throw;
    }
    startFile();
    LastStamp = now;
    addLine("#T " + stampText(now));
  }
  recordWord(word, now);
}

void TZelbusTrace::LogError(std::uint16_t, std::uint16_t data) {
  if (MarkErrors) AddMark(ErrorMarkBase + data);
}

void TZelbusTrace::AddMark(int number) {
  if (!recording_ || number <= 0) return;
  addLine(fmt::format("#{} {}", number, dateTimeText(clock_.wallNow())));
}

void TZelbusTrace::LoadFile(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  const std::string extension = upperExtension(path);
  if (extension == ".CTZ") FileFormat = kZipped;
  if (extension == ".CTC") FileFormat = kCrypted;
  if (extension == ".CTB") FileFormat = kBinary;
  switch (FileFormat) {
    case kZipped: {
      ViewLines = {};
      std::optional<std::string> text = trace::InflateText(bytes);
      if (!text) throw TraceError(fmt::format("Fichier de trace endommagé : \"{}\"", path));
      ViewLines = trace::TraceText(std::move(*text));
      break;
    }
    case kCrypted: ViewLines = trace::TraceText(trace::UnscrambleText(bytes)); break;
    default: ViewLines = {}; break;
  }
}

void AttachTrace(TZelbusTrace& trace, TZelbusComm& engine,
                 std::function<void(const std::string& message)> report) {
  engine.OnLogData = [&trace, report = std::move(report)](TZelbusComm&, std::uint16_t word) {
    try {
      trace.LogData(word);
    } catch (const TraceError& e) {
      if (report) report(e.what());
    }
  };
  engine.OnError = [&trace](TZelbusComm&, std::uint16_t channel, std::uint16_t data) {
    trace.LogError(channel, data);
  };
}

}  // namespace zelbus
