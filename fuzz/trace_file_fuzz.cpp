// Any bytes read as a ".ctz" or ".ctc" trace, in pieces, then shown through the filter and
// searched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "trace/trace_reader.h"
#include "trace/trace_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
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
  zelbus::trace::TraceView view(lines);
  view.SetChecked(data[0], false);
  view.SetChecked(zelbus::trace::TraceView::kTimeStampItem, (data[0] & 2) != 0);
  view.Refresh();
  view.FindNext("@01", data[0], (data[0] & 4) != 0);
  view.Text();
  return 0;
}
