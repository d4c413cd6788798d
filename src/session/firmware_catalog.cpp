/*
 * Finds the firmware containers of a folder that suit an instrument ID, then turns those the
 * database knows into list rows. ListContainers reads each candidate file's header and drops
 * unreadable ones. FirmwareRows looks each container up by Identifier and version tenths, takes
 * the name in the chosen language, and carries a beta mark over from the French name.
 */
#include "session/firmware_catalog.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "database/language.h"
#include "database/name_list.h"
#include "platform/text_1252.h"
#include "session/shipped_data.h"

namespace zelbus::session {

namespace {

constexpr std::string_view kBetaMark = "BETA_";

// A container fits when its Identifier equals the ID or its Compatible list holds the ID in
// decimal text, such as "42" for 42.
bool fits(const TOZMFlashFile& container, int instrumentId) {
  return container.Identifier == instrumentId ||
         std::ranges::find(container.Compatible, std::to_string(instrumentId)) !=
             container.Compatible.end();
}

// "1.8" -> 18; none for a text that is no number.
std::optional<int> versionTenths(std::string_view text) {
  double value = 0;
  // The whole text must parse, so "1.8x" gives none. The 25.5 limit keeps the tenths within one
  // byte: 25.5 gives 255.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 25.5)
    return std::nullopt;
  return static_cast<int>(std::lround(value * 10));
}

std::string dateText(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
  return text;
}

}  // namespace

std::vector<FirmwareContainer> ListContainers(const std::string& folder, int instrumentId) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (isFirmwareContainer(it->path().string()) && it->is_regular_file(error))
      files.push_back(it->path().string());
  // Sorting by full path makes the list follow the file names, whatever order the directory walk
  // gave.
  std::ranges::sort(files);
  std::vector<FirmwareContainer> containers;
  for (const std::string& file : files) {
    FirmwareContainer entry{file, {}};
    try {
      entry.container.ReadHeader(file);
    } catch (const std::exception&) {
      continue;  // not a container, or a damaged one: it has no place in the list
    }
    if (fits(entry.container, instrumentId)) containers.push_back(std::move(entry));
  }
  return containers;
}

std::vector<FirmwareRow> FirmwareRows(const std::vector<FirmwareContainer>& containers,
                                      const TZelbusDB& database, std::int32_t lcid) {
  std::vector<FirmwareRow> rows;
  for (std::size_t i = 0; i < containers.size(); ++i) {
    const TOZMFlashFile& container = containers[i].container;
    const std::optional<int> version = versionTenths(container.Version);
    // An Identifier outside 0..255 cannot be cast to the byte FindInstrument takes, so that
    // container gets no row.
    if (!version || container.Identifier < 0 || container.Identifier > 255) continue;
    const TDBInstrument* instrument = database.FindInstrument(
        static_cast<std::uint8_t>(container.Identifier), static_cast<std::uint8_t>(*version));
    if (!instrument) continue;
    std::string caption = text1252::toUtf8(NameIn(instrument->Names, lcid));
    // A French name "BETA_X" with an English caption "X" gives "BETA_X"; a caption that already
    // starts with the mark is left as it is.
    if (lcid != language::kFrench &&
        NameIn(instrument->Names, language::kFrench).starts_with(kBetaMark) &&
        !caption.starts_with(kBetaMark))
      caption = std::string(kBetaMark) + caption;
    // The version is shown from the tenths, 18 as "1.8"; the index i lets the row point back into
    // `containers`.
    rows.push_back({std::move(caption), fmt::format("{}.{}", *version / 10, *version % 10),
                    dateText(container.FileDate), text1252::toUtf8(container.Comments), i});
  }
  return rows;
}

}  // namespace zelbus::session
