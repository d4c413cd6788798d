#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_format.h"
#include "trace/trace_text.h"

namespace zelbus::trace {

class Inflater;
class Unscrambler;

using LineHandler = std::function<void(std::string_view line)>;
using TextHandler = std::function<void(std::string_view text)>;

// Reads a trace file's bytes, given in pieces of any size, as its text lines (Windows-1252,
// without their line breaks), holding no more than a line and a piece at a time. ".ctb" records
// become the lines the text formats hold for the same words. Throws TraceError, naming the file,
// for bytes that are not a trace, a damaged file, or a text past what one file may hold.
class TraceReader {
 public:
  // `text`, when given, gets the text in pieces as it is read (lines separated by CR LF, CR or
  // LF), for a reader that keeps it whole; `line` may then be empty.
  TraceReader(std::string name, int format, LineHandler line, std::size_t maxText = kMaxTraceText,
              TextHandler text = {});
  ~TraceReader();
  TraceReader(const TraceReader&) = delete;
  TraceReader& operator=(const TraceReader&) = delete;

  void Add(std::string_view bytes);
  // The end of the file: hands on its last line.
  void End();

 private:
  void addText(std::string_view text);
  void addRecords(std::string_view bytes);
  void endLine(std::string_view line);
  [[noreturn]] void notATrace() const;
  [[noreturn]] void damaged() const;

  std::string name_;
  int format_;
  LineHandler line_;
  TextHandler text_;
  std::size_t maxText_;
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<Unscrambler> unscrambler_;
  std::string decoded_;        // the text of the last piece, for the formats that need a buffer
  std::string partialRecord_;  // a record cut by the end of a piece
  std::string partialLine_;    // a line cut by the end of a piece
  std::string header_;         // the first line, handed on once the second shows a trace
  std::size_t textSize_ = 0;
  std::size_t lineCount_ = 0;
  bool afterReturn_ = false;  // the piece before ended with CR: an LF now ends no line
  bool hasText_ = false;      // a ".ctb" text has its first line
};

// A trace file opened for reading. Throws TraceError when it cannot be opened.
class TraceFile {
 public:
  explicit TraceFile(std::string path);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Hands on every line of the file read in `format`; TraceError as TraceReader, or when reading
  // fails.
  void ReadLines(int format, const LineHandler& line, std::size_t maxText = kMaxTraceText);
  // Hands on the file's text in pieces, checked as ReadLines checks it.
  void ReadText(int format, const TextHandler& text);
  // The file's whole text, checked as ReadLines checks it.
  TraceText ReadAll(int format);
  // The file's first `count` lines, or all it holds when fewer, reading no further than they
  // need; TraceError for what ReadLines refuses in those lines, and for the whole file when it
  // holds fewer.
  std::vector<std::string> ReadFirstLines(int format, std::size_t count);
  // The file's size, for reserving memory.
  std::size_t Size() const;

 private:
  // Reads until `enough` says so (then without checking the file's end) or to the end.
  void read(TraceReader& reader, const std::function<bool()>& enough = {});

  std::string path_;
  int fd_ = -1;
};

}  // namespace zelbus::trace
