// Any bytes read as a ".ctz" or ".ctc" trace, then shown through the filter and searched.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "trace/trace_scramble.h"
#include "trace/trace_view.h"
#include "trace/trace_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<std::string> text =
      data[0] & 1 ? std::optional<std::string>(zelbus::trace::UnscrambleText(bytes))
                  : zelbus::trace::InflateText(bytes);
  if (!text) return 0;
  const zelbus::trace::TraceText lines(std::move(*text));
  zelbus::trace::TraceView view(lines);
  view.SetChecked(data[0], false);
  view.SetChecked(zelbus::trace::TraceView::kTimeStampItem, (data[0] & 2) != 0);
  view.Refresh();
  view.FindNext("@01", data[0], (data[0] & 4) != 0);
  view.Text();
  return 0;
}
