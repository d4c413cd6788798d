#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_lines.h"
#include "trace/trace_reader.h"
#include "trace/trace_text.h"

namespace zelbus::trace {

// Several trace files read as one sequence of lines, as a day recorded is cut into hourly files:
// in the order in which the recordings started, with a boundary line before each file that
// follows another. Every file goes through its own bounded reader, so that one that is no trace,
// is damaged or holds too much text is refused by its name.
class TraceSet : public TraceLines {
 public:
  // Year, month, day, hour, minute, second: they compare in time order.
  using Start = std::array<int, 6>;

  struct File {
    std::string path;
    int format;
    // From the file's start line; none for ".ctb" files, which have none, and unreadable dates.
    std::optional<Start> start;
  };

  // Opens every file and reads its first two lines. TraceError for a file that cannot be
  // opened or does not begin as a trace.
  explicit TraceSet(const std::vector<std::string>& paths);

  // The files in their order: those with a start by their start, then the others; the file
  // names (then the paths) order the rest.
  const std::vector<File>& Files() const { return files_; }

  // Hands on the lines of every file in order, the boundary lines between them, holding no more
  // than one file's reader. TraceError, naming the file, as TraceFile::ReadLines.
  void ReadLines(const LineHandler& line) const;

  // Reads every file into memory, each text once with where its lines start, for the lines to be
  // reached by their index. A failure keeps what was loaded before.
  void Load();
  // The lines loaded, the boundary lines included.
  std::size_t size() const override { return ends_.empty() ? 0 : ends_.back(); }
  std::string_view line(std::size_t index) const override;

  // "#== fichier NAME", NAME the file's name without its folder. Beginning with "#" but not
  // "#T", it is always shown by the filter, as the header and mark lines are.
  static std::string BoundaryLine(const std::string& path);
  // The start that a line "#0 Début d'enregistrement : dd/mm/yy hh:nn:ss" gives (the date and
  // time separators may be any); none for another line or an impossible date.
  static std::optional<Start> StartOfLine(std::string_view line);

 private:
  std::vector<File> files_;
  std::vector<std::string> boundaries_;  // before each file; empty before the first
  std::vector<TraceText> texts_;
  std::vector<std::size_t> ends_;  // the index after each file's last line
};

}  // namespace zelbus::trace
