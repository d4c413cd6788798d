#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_text.h"

namespace zelbus::trace {

// What the trace window shows of a loaded trace: the lines that the filter lets through, and
// the search in that text.
class TraceView {
 public:
  // The filter's items: @0100 to @01FF, then #T.
  static constexpr std::size_t kItemCount = 257;
  static constexpr std::size_t kTimeStampItem = 256;

  explicit TraceView(const TraceText& lines);

  // "@01%2.2x" for 0..255, "#T" for 256.
  static std::string ItemName(std::size_t item);
  // The filter item of a line; none for the lines always shown (header, start, marks).
  static std::optional<std::size_t> ItemOf(std::string_view line);

  void SetChecked(std::size_t item, bool checked);
  void SetAllChecked(bool checked);
  bool Checked(std::size_t item) const { return checked_[item]; }
  // Takes the filter into account: run after changes, once.
  void Refresh();

  // The visible lines, by their index in the trace.
  const std::vector<std::uint32_t>& Visible() const { return visible_; }
  // The visible lines as the view's text, lines separated by CR LF.
  std::string Text() const;
  // The index in Visible() of the line that holds `offset` of the view's text.
  std::size_t VisibleLineAt(std::size_t offset) const;
  // The next match at or after `from` in the view's text; none when there is no other.
  std::optional<std::size_t> FindNext(std::string_view needle, std::size_t from,
                                      bool matchCase) const;

 private:
  const TraceText& lines_;
  std::bitset<kItemCount> checked_;
  std::vector<std::uint32_t> visible_;
  // Where each visible line starts in the view's text.
  std::vector<std::size_t> offsets_;
  // The trace's items, worked out once per trace: 0xFFFF for lines always shown.
  std::vector<std::uint16_t> items_;
  mutable std::string folded_;  // upper-case copy of the trace, made by the first such search
};

}  // namespace zelbus::trace
