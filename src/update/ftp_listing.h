#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbus::update {

using RemoteTime = std::chrono::sys_time<std::chrono::milliseconds>;

// One entry of a remote folder's listing, as far as the server told it.
struct RemoteEntry {
  std::string name;
  bool isFile = false;
  std::optional<std::uint64_t> size;
  // In UTC; a LIST line gives none (its dates are rounded and local to the server).
  std::optional<RemoteTime> modified;
  bool operator==(const RemoteEntry&) const = default;
};

// A machine listing line (MLSD): "fact=value;...; name". Nothing for a line that is not one.
std::optional<RemoteEntry> parseMlsdLine(std::string_view line);
// A LIST line, in the Unix form ("-rw-r--r-- 1 owner group size Mon DD HH:MM name") or the
// DOS form ("MM-DD-YY HH:MMAM size name"). Nothing for the "total" line and what is not a
// listing line. A symbolic link is not a file.
std::optional<RemoteEntry> parseListLine(std::string_view line);

enum class ListingForm { kMlsd, kList };
// Every entry of a listing text, lines ended by CRLF or LF; lines that do not parse are left out.
std::vector<RemoteEntry> parseListing(std::string_view text, ListingForm form);

// "YYYYMMDDHHMMSS[.sss]" in UTC, as MLSD's modify fact and the MDTM reply give it.
std::optional<RemoteTime> parseFtpTime(std::string_view text);

}  // namespace zelbus::update
