/*
 * Dates each file from its second line and sorts the files by that start. The files are then
 * either streamed by ReadLines or loaded by Load, so that line() can reach any index. boundaries_
 * shares the indexes of files_, while texts_ and ends_ are filled only by Load.
 */
#include "trace/trace_set.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "platform/text_1252.h"

namespace zelbus::trace {

namespace {

// Two digits, or -1.
int twoDigits(std::string_view text) {
  if (text.size() < 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
    return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::optional<TraceSet::Start> TraceSet::StartOfLine(std::string_view line) {
  if (!line.starts_with("#0 ")) return std::nullopt;
  const std::size_t colon = line.find(" : ");
  if (colon == std::string_view::npos) return std::nullopt;
  // dd/mm/yy hh:nn:ss: six numbers of two digits, each followed by one separator.
  const std::string_view date = line.substr(colon + 3);
  // The date is two digits and a separator five times, then two digits: 17 bytes, for example
  // 25/12/23 14:05:09.
  if (date.size() != 17) return std::nullopt;
  std::array<int, 6> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    numbers[i] = twoDigits(date.substr(i * 3));
    if (numbers[i] < 0) return std::nullopt;
    // A digit where a separator belongs would make a number of three digits.
    if (i + 1 < numbers.size() && date[i * 3 + 2] >= '0' && date[i * 3 + 2] <= '9')
      return std::nullopt;
  }
  const auto [day, month, year, hour, minute, second] = numbers;
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  // The example gives {2023, 12, 25, 14, 5, 9}. Two-digit years map to 2000 through 2099.
  return Start{2000 + year, month, day, hour, minute, second};
}

std::string TraceSet::BoundaryLine(const std::string& path) {
  std::string name = text1252::fromUtf8(fileNameOf(path));
  // A line break in a name would cut the line in two.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return "#== fichier " + name;
}

TraceSet::TraceSet(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    TraceFile file(path);
    const int format = FormatOfName(path, kZipped);
    std::optional<Start> start;
    if (format != kBinary) {
      // The start line follows the header, so two lines are enough.
      const std::vector<std::string> head = file.ReadFirstLines(format, 2);
      if (head.size() == 2) start = StartOfLine(head[1]);
    }
    files_.push_back({path, format, start});
  }
  std::stable_sort(files_.begin(), files_.end(), [](const File& a, const File& b) {
    const auto key = [](const File& file) {
      // !file.start is false for dated files, so they sort first. The zero Start only fills the
      // place of the undated ones, which then order by name.
      return std::tuple(!file.start, file.start.value_or(Start{}), fileNameOf(file.path),
                        file.path);
    };
    return key(a) < key(b);
  });
  for (std::size_t i = 0; i < files_.size(); ++i)
    boundaries_.push_back(i == 0 ? std::string() : BoundaryLine(files_[i].path));
}

void TraceSet::ReadLines(const LineHandler& line) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    // The file is opened before its boundary line is handed on, so a file that cannot be opened
    // throws without a boundary for it.
    TraceFile file(files_[i].path);
    if (i > 0) line(boundaries_[i]);
    file.ReadLines(files_[i].format, line);
  }
}

void TraceSet::Load() {
  std::vector<TraceText> texts;
  std::vector<std::size_t> ends;
  std::size_t end = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    texts.push_back(TraceFile(files_[i].path).ReadAll(files_[i].format));
    // Each file after the first adds one boundary line: files of 3 and 2 lines give ends of 3 and
    // 6.
    end += (i > 0 ? 1 : 0) + texts.back().size();
    ends.push_back(end);
  }
  // These are assigned only once every file has been read, so a throw leaves the earlier load in
  // place.
  texts_ = std::move(texts);
  ends_ = std::move(ends);
}

std::string_view TraceSet::line(std::size_t index) const {
  const std::size_t file =
      static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), index) - ends_.begin());
  std::size_t local = index - (file == 0 ? 0 : ends_[file - 1]);
  if (file > 0) {
    if (local == 0) return boundaries_[file];
    --local;
  }
  return texts_[file].line(local);
}

}  // namespace zelbus::trace
