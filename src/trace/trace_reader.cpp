/*
 * Reads zelbus trace files in three formats and turns them into lines of text. TraceFile reads the
 * file in 64 KiB blocks and feeds each block to TraceReader::Add, then calls End. Add sends bytes
 * through the inflater, the unscrambler or the record decoder, and every path ends in addText,
 * which splits lines on CR, LF or CR LF across block boundaries and hands them to endLine. endLine
 * checks the second line of a text trace and holds back the first line until that check passes.
 */
#include "trace/trace_reader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_1252.h"
#include "platform/texts.h"
#include "trace/trace_scramble.h"
#include "trace/trace_zip.h"

namespace zelbus::trace {

namespace {

// Far longer than any line of traffic: the longest run of data words on the bus is a firmware
// block of a few hundred bytes.
constexpr std::size_t kMaxLine = 1 << 20;
constexpr char kHex[] = "0123456789ABCDEF";
}  // namespace

int FormatOfName(const std::string& path, int current) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // Only a dot after the last slash starts an extension: "dir.x/file" returns current, while
  // "log.CtZ" gives ".CTZ" and so kZipped.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return current;
  const std::string extension = text1252::toUpper(path.substr(dot));
  if (extension == ".CTZ") return kZipped;
  if (extension == ".CTC") return kCrypted;
  if (extension == ".CTB") return kBinary;
  return current;
}

TraceReader::TraceReader(std::string name, int format, LineHandler line, std::size_t maxText,
                         TextHandler text)
    : name_(std::move(name)),
      format_(format),
      line_(std::move(line)),
      text_(std::move(text)),
      maxText_(maxText) {
  // Only the decoder the format needs is built; Add and End use it without checking.
  if (format_ == kZipped) inflater_ = std::make_unique<Inflater>();
  if (format_ == kCrypted) unscrambler_ = std::make_unique<Unscrambler>();
}

TraceReader::~TraceReader() = default;

void TraceReader::notATrace() const {
  throw TraceError(
      fmt::format(fmt::runtime(ZT("Le fichier {} n'est pas une trace zelbus")), quoted(name_)));
}

void TraceReader::damaged() const {
  throw TraceError(fmt::format(fmt::runtime(ZT("Fichier de trace endommagé : {}")), quoted(name_)));
}

void TraceReader::Add(std::string_view bytes) {
  switch (format_) {
    case kZipped: {
      const Inflater::Status status =
          inflater_->Add(bytes, [this](std::string_view text) { addText(text); });
      if (status == Inflater::Status::kNotZlib) notATrace();
      if (status == Inflater::Status::kDamaged) damaged();
      break;
    }
    case kCrypted:
      decoded_.clear();
      unscrambler_->Add(bytes, decoded_);
      addText(decoded_);
      break;
    // Any format other than zipped or crypted is read as binary records.
    default: addRecords(bytes); break;
  }
}

void TraceReader::End() {
  if (format_ == kZipped) {
    // A stream cut where the recorder flushes it is a recording still open or interrupted: its
    // text so far is whole. Cut anywhere else, the file is damaged.
    if (inflater_->Add({}, {}) != Inflater::Status::kEnd && !inflater_->AtFlushPoint()) {
      // A stream that gave no text at all is reported as not a trace rather than as damaged.
      if (textSize_ == 0) notATrace();
      damaged();
    }
  } else if (format_ == kCrypted) {
    decoded_.clear();
    unscrambler_->End(decoded_);
    addText(decoded_);
  } else if (!partialRecord_.empty()) {
    notATrace();
  }
  if (!partialLine_.empty()) {
    endLine(partialLine_);
    partialLine_.clear();
  }
  // A text trace needs at least its first line and the "#0 " line; binary traces have no such
  // header.
  if (format_ != kBinary && lineCount_ < 2) notATrace();
}

void TraceReader::addText(std::string_view text) {
  // The limit counts decoded text and is checked before any splitting, so reading fails as soon as
  // the running total passes maxText.
  textSize_ += text.size();
  if (textSize_ > maxText_)
    throw TraceError(
        fmt::format(fmt::runtime(ZT("Fichier de trace trop grand : {} (plus de {} Mo de texte, "
                                    "davantage qu'une heure d'enregistrement)")),
                    quoted(name_), maxText_ >> 20));
  std::size_t start = 0;
  // A CR that ended the previous chunk and an LF that opens this one make a single line break, not
  // an empty line.
  if (afterReturn_ && !text.empty()) {
    afterReturn_ = false;
    if (text[0] == '\n') start = 1;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    // Tabs and every byte from 0x20 up stay in the line; any other control character except CR or
    // LF means the file is not a trace.
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') continue;
    if (c != '\r' && c != '\n') notATrace();
    // With no pending tail, the line is passed as a view into text, without a copy.
    if (partialLine_.empty()) {
      endLine(text.substr(start, i - start));
    } else {
      partialLine_.append(text.substr(start, i - start));
      endLine(partialLine_);
      partialLine_.clear();
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // A CR that ends the chunk may be the first half of a CR LF split across two chunks.
    afterReturn_ = c == '\r' && i + 1 == text.size();
    start = i + 1;
  }
  partialLine_.append(text.substr(start));
  // Only the unterminated tail is bounded by kMaxLine.
  if (partialLine_.size() > kMaxLine) notATrace();
  // The text handler gets the whole decoded chunk, line breaks included, not split into lines.
  if (text_) text_(text);
}

void TraceReader::endLine(std::string_view line) {
  ++lineCount_;
  // A text trace opens with the boat's name and the start of the recording.
  if (format_ != kBinary && lineCount_ == 2 && !line.starts_with("#0 ")) notATrace();
  if (!line_) return;
  if (format_ != kBinary && lineCount_ == 1) {
    // Handed on once the next line shows a trace.
    header_ = line;
    return;
  }
  // The first line reaches the handler just before the second, and never when the second fails the
  // check.
  if (format_ != kBinary && lineCount_ == 2) line_(header_);
  line_(line);
}

void TraceReader::addRecords(std::string_view bytes) {
  decoded_.clear();
  const auto decode = [this](const char* record) {
    // The bytes after the 8 words and the flags byte must all be zero.
    for (std::size_t i = kWordsPerRecord + 1; i < kRecordSize; ++i)
      if (record[i] != 0) notATrace();
    const auto flags = static_cast<std::uint8_t>(record[kWordsPerRecord]);
    for (std::size_t i = 0; i < kWordsPerRecord; ++i) {
      // Within a record each stored byte is the XOR of its value with the previous stored byte;
      // the first is stored plain. For example, stored 0x12 then 0x13 give 0x12 then 0x01.
      const auto low = static_cast<std::uint8_t>(i == 0 ? record[0] : record[i] ^ record[i - 1]);
      // Bit 0x80 holds word 0's ninth bit, 0x40 word 1's, and so on; a set bit starts a new line
      // "@01" + hex + space, so 0x15 becomes "@0115 ", while other words follow as bare hex pairs.
      if (flags & (0x80 >> i)) {
        if (hasText_) decoded_ += "\r\n";
        decoded_ += "@01";
      }
      decoded_ += kHex[low >> 4];
      decoded_ += kHex[low & 15];
      if (flags & (0x80 >> i)) decoded_ += ' ';
      hasText_ = true;
    }
  };
  // A record split across reads is first completed from the front of this chunk.
  if (!partialRecord_.empty()) {
    const std::size_t take = std::min(kRecordSize - partialRecord_.size(), bytes.size());
    partialRecord_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (partialRecord_.size() < kRecordSize) return;
    decode(partialRecord_.data());
    partialRecord_.clear();
  }
  for (; bytes.size() >= kRecordSize; bytes.remove_prefix(kRecordSize)) decode(bytes.data());
  // A tail shorter than one record waits for the next Add, or fails in End.
  partialRecord_.assign(bytes);
  // Binary text goes through addText too, so it gets the same size limit and line splitting.
  addText(decoded_);
}

TraceFile::TraceFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw TraceError(fmt::format(fmt::runtime(ZT("Impossible d'ouvrir le fichier {}. {}")),
                                 quoted(path_), std::strerror(errno)));
}

TraceFile::~TraceFile() {
  ::close(fd_);
}

std::size_t TraceFile::Size() const {
  // Gives 0 when fstat fails or the size is not positive.
  struct stat status {};
  return ::fstat(fd_, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size)
                                                          : 0;
}

void TraceFile::ReadLines(int format, const LineHandler& line, std::size_t maxText) {
  TraceReader reader(path_, format, line, maxText);
  read(reader);
}

void TraceFile::ReadText(int format, const TextHandler& text) {
  // ReadText always uses the kMaxTraceText limit.
  TraceReader reader(path_, format, {}, kMaxTraceText, text);
  read(reader);
}

TraceText TraceFile::ReadAll(int format) {
  std::string text;
  // About what each format's text takes against its file.
  const std::size_t growth = format == kZipped ? 6 : format == kBinary ? 2 : 1;
  text.reserve(std::min(Size() * growth, kMaxTraceText));
  ReadText(format, [&text](std::string_view piece) { text += piece; });
  return TraceText(std::move(text));
}

std::vector<std::string> TraceFile::ReadFirstLines(int format, std::size_t count) {
  std::vector<std::string> lines;
  // Lines past count are dropped, because the rest of the current 64 KiB block is still decoded
  // before reading stops.
  TraceReader reader(path_, format, [&lines, count](std::string_view line) {
    if (lines.size() < count) lines.emplace_back(line);
  });
  read(reader, [&lines, count] { return lines.size() >= count; });
  return lines;
}

void TraceFile::read(TraceReader& reader, const std::function<bool()>& enough) {
  std::string block(64 * 1024, '\0');
  // With no enough callback the whole file is read.
  while (!enough || !enough()) {
    const ssize_t count = ::read(fd_, block.data(), block.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw TraceError(fmt::format(fmt::runtime(ZT("Impossible de lire le fichier {}. {}")),
                                   quoted(path_), std::strerror(errno)));
    }
    reader.Add(std::string_view(block.data(), static_cast<std::size_t>(count)));
  }
  // A read stopped early skips End, so the end-of-file checks are not made.
  if (enough && enough()) return;
  reader.End();
}

}  // namespace zelbus::trace
