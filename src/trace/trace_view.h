#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_lines.h"

namespace zelbus::trace {

// What the trace window shows of a loaded trace: the lines that the filter lets through, and
// the search in them. The view holds two small numbers a line, never a copy of the text, so
// that an hour's trace (a million lines) is paged through rather than laid out.
class TraceView {
 public:
  // The filter's items: @0100 to @01FF, then #T.
  static constexpr std::size_t kItemCount = 257;
  static constexpr std::size_t kTimeStampItem = 256;

  // A place in the shown lines: a row of Visible() and a byte of that line.
  struct Position {
    std::size_t row = 0;
    std::size_t column = 0;
    bool operator==(const Position&) const = default;
  };

  explicit TraceView(const TraceLines& lines);

  // "@01%2.2x" for 0..255, "#T" for 256.
  static std::string ItemName(std::size_t item);
  // The filter item of a line; none for the lines always shown (header, start, marks).
  static std::optional<std::size_t> ItemOf(std::string_view line);

  void SetChecked(std::size_t item, bool checked);
  void SetAllChecked(bool checked);
  bool Checked(std::size_t item) const { return checked_[item]; }
  // Takes the filter into account: run after changes, once.
  void Refresh();

  // The visible lines, as rows; a row's line by its index in the trace.
  std::size_t RowCount() const { return allShown_ ? lines_.size() : visible_.size(); }
  std::size_t LineOf(std::size_t row) const { return allShown_ ? row : visible_[row]; }
  std::string_view Row(std::size_t row) const { return lines_.line(LineOf(row)); }
  // The first visible row at or after the trace's line `line`; RowCount() when none is.
  std::size_t RowAtOrAfter(std::size_t line) const;
  // The next match at or after `from` in the shown lines, a match never spanning two lines;
  // none when there is no other. Without `matchCase`, letters match in either case,
  // accented ones included.
  std::optional<Position> FindNext(std::string_view needle, Position from, bool matchCase) const;

 private:
  const TraceLines& lines_;
  std::bitset<kItemCount> checked_;
  // Every line shown, as when no item is unchecked: the rows are the lines, and visible_ is empty.
  bool allShown_ = true;
  std::vector<std::uint32_t> visible_;
  // The trace's items, worked out once per trace: 0xFFFF for lines always shown.
  std::vector<std::uint16_t> items_;
};

}  // namespace zelbus::trace
