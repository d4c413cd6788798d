/*
 * Maps each trace line once to a filter item: 0 to 255 from its @01 prefix, 256 for #T lines, or
 * kAlwaysShown. The rows are then kept as indexes of the lines whose item is checked. Refresh must
 * follow SetChecked or SetAllChecked before the rows change; until then RowCount, Row and FindNext
 * use the previous filter. FindNext walks the rows with the standard Horspool searcher, or with
 * the case-blind one defined here.
 */
#include "trace/trace_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/text_1252.h"

namespace zelbus::trace {

namespace {
// This value lies outside 0..256, so no checked_ bit is ever looked up for it.
constexpr std::uint16_t kAlwaysShown = 0xFFFF;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// Boyer-Moore-Horspool on the upper case of each byte, from a table made once per search, so
// that no upper-case copy of the trace is made.
class CaseBlindSearcher {
 public:
  explicit CaseBlindSearcher(std::string_view needle) {
    for (std::size_t c = 0; c < 256; ++c)
      upper_[c] = static_cast<unsigned char>(text1252::upperOf(static_cast<char>(c)));
    for (const char c : needle) needle_.push_back(upper_[static_cast<unsigned char>(c)]);
    skip_.fill(needle_.size());
    // The needle's last byte is left out, so a window never shifts by zero, and a later repeat
    // overwrites an earlier one. For ABA, A shifts 2, B shifts 1 and any other byte shifts 3.
    for (std::size_t i = 0; i + 1 < needle_.size(); ++i) skip_[needle_[i]] = needle_.size() - 1 - i;
  }

  template <typename Iterator>
  std::pair<Iterator, Iterator> operator()(Iterator first, Iterator last) const {
    const std::size_t length = needle_.size();
    for (Iterator at = first; static_cast<std::size_t>(last - at) >= length;) {
      // Compares from the needle's last byte backward.
      std::size_t i = length;
      while (i > 0 && upper_[static_cast<unsigned char>(at[i - 1])] == needle_[i - 1]) --i;
      if (i == 0) return {at, at + static_cast<std::ptrdiff_t>(length)};
      // The shift comes from the window's last byte, whichever byte mismatched.
      at += static_cast<std::ptrdiff_t>(
          skip_[upper_[static_cast<unsigned char>(at[static_cast<std::ptrdiff_t>(length) - 1])]]);
    }
    return {last, last};
  }

 private:
  std::array<unsigned char, 256> upper_{};
  std::array<std::size_t, 256> skip_{};
  std::vector<unsigned char> needle_;
};

}  // namespace

TraceView::TraceView(const TraceLines& lines) : lines_(lines) {
  // Every item starts checked, so the first Refresh shows every line.
  checked_.set();
  items_.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::size_t> item = ItemOf(lines_.line(i));
    items_.push_back(item ? static_cast<std::uint16_t>(*item) : kAlwaysShown);
  }
  Refresh();
}

std::string TraceView::ItemName(std::size_t item) {
  // The item is written as two upper-case hexadecimal digits: item 10 gives @010A.
  return item == kTimeStampItem ? "#T" : fmt::format("@01{:02X}", item);
}

std::optional<std::size_t> TraceView::ItemOf(std::string_view line) {
  // Of the lines starting with #, only those starting with #T have an item; the others are always
  // shown.
  if (line.starts_with('#'))
    return line.substr(0, 2) == "#T" ? std::optional<std::size_t>(kTimeStampItem) : std::nullopt;
  // "@01" and two upper-case hexadecimal digits, as the items are written.
  if (line.size() < 5 || !line.starts_with("@01")) return std::nullopt;
  const int high = hexDigit(line[3]);
  const int low = hexDigit(line[4]);
  // Lower-case digits are refused, matching ItemName: a line starting with @010a is always shown.
  if (high < 0 || low < 0 || std::islower(static_cast<unsigned char>(line[3])) ||
      std::islower(static_cast<unsigned char>(line[4])))
    return std::nullopt;
  return static_cast<std::size_t>(high * 16 + low);
}

void TraceView::SetChecked(std::size_t item, bool checked) {
  checked_[item] = checked;
}

void TraceView::SetAllChecked(bool checked) {
  if (checked)
    checked_.set();
  else
    checked_.reset();
}

void TraceView::Refresh() {
  const auto shown = [this](std::uint16_t item) { return item == kAlwaysShown || checked_[item]; };
  // Counted first: a million rows take one exact allocation, not a doubling series, and none
  // at all when every line shows.
  const auto count = static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), shown));
  // When every line shows, visible_ takes an empty vector, which releases its memory, and rows map
  // straight to lines.
  allShown_ = count == items_.size();
  std::vector<std::uint32_t> visible;
  if (allShown_) {
    visible_ = std::move(visible);
    return;
  }
  visible.reserve(count);
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (shown(items_[i])) visible.push_back(static_cast<std::uint32_t>(i));
  visible_ = std::move(visible);
}

std::size_t TraceView::RowAtOrAfter(std::size_t line) const {
  if (allShown_) return std::min(line, lines_.size());
  // visible_ holds line indexes in rising order, as Refresh pushes them, which lower_bound needs.
  return static_cast<std::size_t>(std::lower_bound(visible_.begin(), visible_.end(), line) -
                                  visible_.begin());
}

std::optional<TraceView::Position> TraceView::FindNext(std::string_view needle, Position from,
                                                       bool matchCase) const {
  if (needle.empty()) return std::nullopt;
  const auto search = [&](const auto& searcher) -> std::optional<Position> {
    for (std::size_t row = from.row; row < RowCount(); ++row) {
      const std::string_view text = Row(row);
      // The column applies only on the starting row; later rows are searched from their start.
      const std::size_t skip = row == from.row ? from.column : 0;
      // A row too short to hold the needle past the skipped bytes is passed over.
      if (skip + needle.size() > text.size()) continue;
      const auto found =
          std::search(text.begin() + static_cast<std::ptrdiff_t>(skip), text.end(), searcher);
      if (found != text.end()) return Position{row, static_cast<std::size_t>(found - text.begin())};
    }
    return std::nullopt;
  };
  // Passing a searcher object makes std::search use that searcher's own algorithm.
  if (matchCase) return search(std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  return search(CaseBlindSearcher(needle));
}

}  // namespace zelbus::trace
