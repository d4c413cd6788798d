// Any bytes read as a ".ctb" trace: read in pieces of any size, they give the lines they give
// whole, and every line is a command word's line ("@01" and two hexadecimal digits, a blank) with
// its data bytes, the first possibly data bytes alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/trace_reader.h"

namespace {

std::optional<std::vector<std::string>> linesOf(std::string_view bytes, std::size_t piece) {
  std::vector<std::string> lines;
  try {
    zelbus::trace::TraceReader reader(
        "fuzz", zelbus::trace::kBinary,
        [&lines](std::string_view line) { lines.emplace_back(line); });
    for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size())))
      reader.Add(bytes.substr(0, piece));
    reader.End();
  } catch (const zelbus::trace::TraceError&) {
    return std::nullopt;
  }
  return lines;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool wellFormed(const std::string& line, bool first) {
  std::size_t data = 0;
  if (line.starts_with("@01")) {
    if (line.size() < 6 || !isHex(line[3]) || !isHex(line[4]) || line[5] != ' ') return false;
    data = 6;
  } else if (!first || line.empty()) {
    return false;
  }
  if ((line.size() - data) % 2 != 0) return false;
  return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(data), line.end(), isHex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = linesOf(bytes, bytes.size() + 1);
  if (linesOf(bytes, 1 + data[0]) != whole) __builtin_trap();
  if (!whole) return 0;
  if (whole->size() > (bytes.size() / zelbus::trace::kRecordSize) * 8) __builtin_trap();
  for (std::size_t i = 0; i < whole->size(); ++i)
    if (!wellFormed((*whole)[i], i == 0)) __builtin_trap();
  return 0;
}
