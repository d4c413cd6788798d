#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/db_instrument.h"
#include "diagnosis/named_spy.h"

namespace zelbus {

class TZelbusComm;

// The reserved spy names of the "Informations" page.
namespace info_spy {
inline constexpr const char* kCompileYearMonth = "__COMPIL_ANNMOIS";
inline constexpr const char* kCompileHourDay = "__COMPIL_HEUJOUR";
inline constexpr const char* kCompileMinSec = "__COMPIL_MINSEC";
inline constexpr const char* kMadeYearMonth = "__FAB_ANNMOIS";
inline constexpr const char* kMadeHourDay = "__FAB_HEUJOUR";
inline constexpr const char* kMadeMinSec = "__FAB_MINSEC";
inline constexpr const char* kResetYearMonth = "__RST_ANNMOIS";
inline constexpr const char* kResetHourDay = "__RST_HEUJOUR";
inline constexpr const char* kResetMinSec = "__RST_MINSEC";
inline constexpr const char* kTotalRunningTime = "__TP_ON_TOTAL";
inline constexpr const char* kRunningTime = "__TP_ON";
inline constexpr const char* kPartialRequests = "__CPT_DMD_UPP";
inline constexpr const char* kPartialSuccesses = "__CPT_SCS_UPP";
inline constexpr const char* kTotalRequests = "__CPT_DMD_UPT";
inline constexpr const char* kTotalSuccesses = "__CPT_SCS_UPT";
inline constexpr const char* kPowerUps = "__CPT_RESET";
}  // namespace info_spy

// The live bus values: sub-channels of the instrument's node number.
namespace bus_value {
inline constexpr int kVoltage = 32;      // hundredths of a volt
inline constexpr int kTemperature = 33;  // tenths of a degree Fahrenheit
inline constexpr int kCollisions = 34;
inline constexpr int kEchoLosses = 35;
inline constexpr std::uint16_t kNotAvailable = 65535;
}  // namespace bus_value

// SpyDate: the date of three date words (year 2000 + high byte of ym, month its low byte; day
// the low byte of hd, hour its high byte; minute the high byte of ms, second its low byte) as
// "dddd d mmmm yyyy à h'h'nn" ("jeudi 9 novembre 2023 à 14h05"), or in English for 1033
// "dddd d mmmm yyyy at hh:nn" ("Thursday 9 November 2023 at 14:05"); "Date indisponible" when
// they form no valid date and time (a failed read, -1 in all three, does not).
std::string SpyDate(std::int32_t ym, std::int32_t hd, std::int32_t ms, std::int32_t language);
bool IsSpyDate(std::int32_t ym, std::int32_t hd, std::int32_t ms);

// Minutes of running time from a count of 20-minute units: "%0d jours %0d heures %0d minutes"
// followed by `what`; none when the count is negative (a failed read).
std::optional<std::string> RunningTimeText(std::int32_t units, std::string_view what);
// Update statistics: "Aucune demande de mise à jour <kind> de firmware" for no request, the
// failure percentage 100 − S ÷ R × 100 with two decimals and `decimalSeparator` when R ≥ 1 and
// S ≥ 0, none otherwise. `kind` is "partielle" or "totale".
std::optional<std::string> UpdateStatisticsText(std::int32_t requested, std::int32_t succeeded,
                                                std::string_view kind, char decimalSeparator);
// The bus values: "Vbus : %2.2fV  " then the temperature and the two counters. `read` raises on
// a failed exchange; the text built until then is the result.
std::string BusValuesText(const std::function<std::uint16_t(int index)>& read,
                          char decimalSeparator);
// The bus values read through `engine` with a temporary listener on the node's low byte
// (read-once switch off), released after use. From a played snapshot, a voltage or temperature
// it never held is not available.
std::string ReadBusValuesText(TZelbusComm& engine, std::int32_t nodeNumber, char decimalSeparator);

// User manuals: in the notice folder's language sub-folder ("FR", or "UK" for English), the
// files "<ID in two digits>_<any text>_<code>_<language folder>_<version in tenths>.pdf".
std::string ManualLanguageFolder(std::int32_t language);
std::string UserManualPattern(int id, int version, std::string_view code,
                              std::string_view languageFolder);
// FindUserManual: the first matching file name (without its folder, in name order), or empty.
std::string FindUserManual(const std::filesystem::path& noticeFolder,
                           std::string_view languageFolder, int id, int version,
                           std::string_view code);
// The manual link of an instrument: FindUserManual(ID, v, "UM") for v from its version down
// to 1, the first one found.
std::string FindInstrumentManual(const std::filesystem::path& noticeFolder,
                                 std::string_view languageFolder, int id, int version);

// The "Informations" page of an instrument: nine slots in two stacks (slots 1 to 3, and 4 to
// 9; a text goes to the first empty slot of its stack and is dropped when there is none), and
// the manual link.
struct InformationPage {
  static constexpr std::size_t kSlots = 9;
  static constexpr std::size_t kFirstStackEnd = 3;

  std::array<std::string, kSlots> slots;
  std::string manual;

  // Puts a text into the first empty slot of stack 0 (slots 1–3) or 1 (slots 4–9).
  bool Push(int stack, std::string text);
};

struct InformationSources {
  // The spies of the selected instrument.
  NamedSpies& spies;
  // The bus values, or none (the slot stays empty).
  std::function<std::string()> busValues;
  // The manual link, already searched.
  std::string manual;
  // The user's decimal separator, for the failure percentages.
  char decimalSeparator = '.';
  std::int32_t language;
};

// FillInformationPage: the slots in their order.
InformationPage FillInformationPage(const TDBInstrument& instrument,
                                    const InformationSources& sources);

}  // namespace zelbus
