#include "trace/trace_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "platform/text_1252.h"

namespace zelbus::trace {

namespace {
constexpr std::uint16_t kAlwaysShown = 0xFFFF;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

TraceView::TraceView(const TraceText& lines) : lines_(lines) {
  checked_.set();
  items_.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::size_t> item = ItemOf(lines_.line(i));
    items_.push_back(item ? static_cast<std::uint16_t>(*item) : kAlwaysShown);
  }
  Refresh();
}

std::string TraceView::ItemName(std::size_t item) {
  return item == kTimeStampItem ? "#T" : fmt::format("@01{:02X}", item);
}

std::optional<std::size_t> TraceView::ItemOf(std::string_view line) {
  if (line.starts_with('#'))
    return line.substr(0, 2) == "#T" ? std::optional<std::size_t>(kTimeStampItem) : std::nullopt;
  // "@01" and two upper-case hexadecimal digits, as the items are written.
  if (line.size() < 5 || !line.starts_with("@01")) return std::nullopt;
  const int high = hexDigit(line[3]);
  const int low = hexDigit(line[4]);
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
  visible_.clear();
  offsets_.clear();
  std::size_t offset = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] != kAlwaysShown && !checked_[items_[i]]) continue;
    visible_.push_back(static_cast<std::uint32_t>(i));
    offsets_.push_back(offset);
    offset += lines_.line(i).size() + 2;
  }
}

std::string TraceView::Text() const {
  std::string text;
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_.line(visible_[i]);
  }
  return text;
}

std::size_t TraceView::VisibleLineAt(std::size_t offset) const {
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
  return after == offsets_.begin() ? 0 : static_cast<std::size_t>(after - offsets_.begin()) - 1;
}

std::optional<std::size_t> TraceView::FindNext(std::string_view needle, std::size_t from,
                                               bool matchCase) const {
  if (needle.empty() || visible_.empty()) return std::nullopt;
  std::string foldedNeedle;
  if (!matchCase) {
    if (folded_.empty()) folded_ = text1252::toUpper(lines_.text());
    foldedNeedle = text1252::toUpper(needle);
    needle = foldedNeedle;
  }
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  // The visible line that holds `from`, then the lines after it; a match stays within a line.
  for (std::size_t index = VisibleLineAt(from); index < visible_.size(); ++index) {
    const std::string_view text = lines_.line(visible_[index]);
    const std::size_t skip = from > offsets_[index] ? from - offsets_[index] : 0;
    if (skip >= text.size()) continue;
    std::string_view haystack = text;
    if (!matchCase)
      haystack = std::string_view(folded_).substr(
          static_cast<std::size_t>(text.data() - lines_.text().data()), text.size());
    const auto found =
        std::search(haystack.begin() + static_cast<std::ptrdiff_t>(skip), haystack.end(), searcher);
    if (found != haystack.end())
      return offsets_[index] + static_cast<std::size_t>(found - haystack.begin());
  }
  return std::nullopt;
}

}  // namespace zelbus::trace
