// Any bytes read as a ".ctz" or ".ctc" trace, in pieces, then shown through the filter and
// searched; the bytes themselves, and the trace's second line, read as a recording's start line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "trace/trace_reader.h"
#include "trace/trace_set.h"
#include "trace/trace_view.h"

namespace {

// A start is a date that exists on a clock, or none.
void checkStart(std::string_view line) {
  const auto start = zelbus::trace::TraceSet::StartOfLine(line);
  if (!start) return;
  const auto [year, month, day, hour, minute, second] = *start;
  if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  checkStart(bytes);
  std::string text;
  try {
    // A small bound keeps inflating streams quick.
    zelbus::trace::TraceReader reader(
        "fuzz", data[0] & 1 ? zelbus::trace::kCrypted : zelbus::trace::kZipped, {}, 1 << 20,
        [&text](std::string_view piece) { text += piece; });
    const std::size_t piece = 1 + data[0] / 8;
    for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size())))
      reader.Add(bytes.substr(0, piece));
    reader.End();
  } catch (const zelbus::trace::TraceError&) {
    return 0;
  }
  const zelbus::trace::TraceText lines(std::move(text));
  if (lines.size() > 1) checkStart(lines.line(1));
  zelbus::trace::TraceView view(lines);
  view.SetChecked(data[0], false);
  view.SetChecked(zelbus::trace::TraceView::kTimeStampItem, (data[0] & 2) != 0);
  view.Refresh();
  // From any row and column, the rows past the end included.
  const zelbus::trace::TraceView::Position from{data[0] % (view.RowCount() + 2u), data[0] / 16u};
  view.FindNext("@01", from, (data[0] & 4) != 0);
  view.FindNext("\xE9t", from, false);
  for (std::size_t row = 0; row < view.RowCount(); ++row) view.Row(row);
  return 0;
}
