/*
 * Builds the texts of an instrument's information page from its spy values and finds the
 * instrument's user manual in the notice folder. The spy values cover dates packed into three
 * words, running times, firmware update statistics and live bus values. FillInformationPage reads
 * the reserved spies through NamedSpies, turns each one into a text with the helpers here, and
 * pushes the texts into the page's two stacks in a fixed order. A text's slot therefore depends on
 * which earlier texts were present, and a helper that returns nothing for a failed read leaves its
 * slot to the next text.
 */
#include "diagnosis/information.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "database/language.h"
#include "formula/date_text.h"
#include "formula/mask_match.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// Sunday first, as the weekday of a stamp modulo 7.
constexpr const char* kFrenchDays[] = {"dimanche", "lundi",    "mardi", "mercredi",
                                       "jeudi",    "vendredi", "samedi"};
constexpr const char* kEnglishDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
constexpr const char* kFrenchMonths[] = {"janvier",   "février", "mars",     "avril",
                                         "mai",       "juin",    "juillet",  "août",
                                         "septembre", "octobre", "novembre", "décembre"};
constexpr const char* kEnglishMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

struct DateWords {
  int year, month, day, hour, minute, second;
};

// Each word holds two bytes and only its low 16 bits count. For example, ym 0x170B gives year 2000
// + 0x17 = 2023 and month 11. The day comes from the low byte of hd and the hour from its high
// byte; the minute comes from the high byte of ms and the second from its low byte.
DateWords dateWords(std::int32_t ym, std::int32_t hd, std::int32_t ms) {
  const auto high = [](std::int32_t word) { return (word >> 8) & 0xFF; };
  const auto low = [](std::int32_t word) { return word & 0xFF; };
  return {2000 + high(ym), low(ym), low(hd), high(hd), high(ms), low(ms)};
}

bool valid(const DateWords& d) {
  // A failed read of -1 gives 255 in every byte, so the month test refuses it. The day is checked
  // against that month's length from DaysInMonth.
  return d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= formula::DaysInMonth(d.year, d.month) && d.hour <= 23 && d.minute <= 59 &&
         d.second <= 59;
}

// A real with `decimals` decimals, at least `width` characters, the separator given.
std::string fixed(double value, int width, int decimals, char separator) {
  // Width and precision come in as arguments, so fixed(12.3, 2, 2, ',') gives "12,30". Only the
  // decimal point that fmt writes is replaced.
  std::string text = fmt::format("{:{}.{}f}", value, width, decimals);
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

}  // namespace

bool IsSpyDate(std::int32_t ym, std::int32_t hd, std::int32_t ms) {
  return valid(dateWords(ym, hd, ms));
}

std::string SpyDate(std::int32_t ym, std::int32_t hd, std::int32_t ms, std::int32_t language) {
  const DateWords d = dateWords(ym, hd, ms);
  if (!valid(d)) return ZT("Date indisponible");
  const bool english = language == language::kEnglish;
  // Monday 1 to Sunday 7.
  const int weekday = formula::StampWeekday(formula::MakeStamp(d.year, d.month, d.day, 0)) % 7;
  if (english)
    return fmt::format("{} {} {} {} at {:02d}:{:02d}", kEnglishDays[weekday], d.day,
                       kEnglishMonths[d.month - 1], d.year, d.hour, d.minute);
  return fmt::format("{} {} {} {} à {}h{:02d}", kFrenchDays[weekday], d.day,
                     kFrenchMonths[d.month - 1], d.year, d.hour, d.minute);
}

std::optional<std::string> RunningTimeText(std::int32_t units, std::string_view what) {
  // The count is widened to 64 bits before the multiply so that a large count cannot overflow. For
  // example, 100 units give 2000 minutes, shown as 1 day, 9 hours and 20 minutes.
  const std::int64_t minutes = std::int64_t{units} * 20;
  if (minutes < 0) return std::nullopt;
  return fmt::format(fmt::runtime(ZT("{} jours {} heures {} minutes {}")), minutes / 1440,
                     (minutes / 60) % 24, minutes % 60, what);
}

std::optional<std::string> UpdateStatisticsText(std::int32_t requested, std::int32_t succeeded,
                                                std::string_view kind, char decimalSeparator) {
  if (requested == 0)
    return fmt::format(fmt::runtime(ZT("Aucune demande de mise à jour {} de firmware")), kind);
  // Eight requests and six successes give 100 − 6 ÷ 8 × 100 = 25, shown as "25.00". A negative
  // count from a failed read gives no text at all.
  if (requested >= 1 && succeeded >= 0) {
    const double failures = 100.0 - static_cast<double>(succeeded) / requested * 100.0;
    return fmt::format(
        fmt::runtime(ZT("{} % d'échec de mise à jour {} de firmware (sur {} téléchargement(s))")),
        fixed(failures, 0, 2, decimalSeparator), kind, static_cast<std::uint32_t>(requested));
  }
  return std::nullopt;
}

std::string BusValuesText(const std::function<std::uint16_t(int index)>& read,
                          char decimalSeparator) {
  std::string text;
  try {
    const std::uint16_t voltage = read(bus_value::kVoltage);
    // A voltage of 1234 hundredths shows as "12.34V", while kNotAvailable shows dashes instead.
    text = voltage == bus_value::kNotAvailable
               ? std::string("Vbus : --.-V  ")
               : "Vbus : " + fixed(voltage / 100.0, 2, 2, decimalSeparator) + "V  ";
    // All three values are read before anything more is added to the text, so a failure on any of
    // them leaves only the voltage part.
    const std::uint16_t temperature = read(bus_value::kTemperature);
    const std::uint16_t collisions = read(bus_value::kCollisions);
    const std::uint16_t echoLosses = read(bus_value::kEchoLosses);
    const std::string degrees =
        temperature == bus_value::kNotAvailable
            ? std::string("---")
            : fixed(temperature * 0.5555 / 10 - 17.7777, 2, 1, decimalSeparator);
    text += fmt::format(fmt::runtime(ZT("T° : {}°C  NbCollision : {}  NbPerteEcho : {}")), degrees,
                        collisions, echoLosses);
  } catch (const std::exception&) {
    // What was read stays.
  }
  return text;
}

std::string ReadBusValuesText(TZelbusComm& engine, std::int32_t nodeNumber, char decimalSeparator) {
  TZelbusListener listener;
  listener.ReadOnce = false;
  // Only the low byte of the node number selects the channel, so 0x1234 listens to 0x34.
  listener.SetChannel(nodeNumber & 0xFF);
  listener.setZelbusComm(&engine);
  // A snapshot starts every sub-channel at 0 and keeps only what was read on the bus while it
  // was recorded; no powered instrument measures 0 V, nor exactly 0 °F, on its bus.
  const bool played = engine.Playing();
  std::string text = BusValuesText(
      [&listener, played](int index) {
        const std::uint16_t value = listener.ReadSub(index);
        const bool measured = index == bus_value::kVoltage || index == bus_value::kTemperature;
        // During playback, a voltage or temperature of exactly 0 is a sub-channel the snapshot
        // never recorded, so it is shown as not available. The two counters keep a 0.
        return played && measured && value == 0 ? bus_value::kNotAvailable : value;
      },
      decimalSeparator);
  // The listener is detached before returning. BusValuesText catches the std::exception of a
  // failed read itself, so this line is also reached after a failure.
  listener.setZelbusComm(nullptr);
  return text;
}

std::string ManualLanguageFolder(std::int32_t language) {
  return language == language::kEnglish ? "UK" : "FR";
}

std::string UserManualPattern(int id, int version, std::string_view code,
                              std::string_view languageFolder) {
  // ID 5, version 12, code "UM" and folder "FR" give the pattern "05_*_UM_FR_12.pdf".
  return fmt::format("{:02d}_*_{}_{}_{}.pdf", id, code, languageFolder, version);
}

std::string FindUserManual(const std::filesystem::path& noticeFolder,
                           std::string_view languageFolder, int id, int version,
                           std::string_view code) {
  const std::string pattern = UserManualPattern(id, version, code, languageFolder);
  std::vector<std::string> found;
  std::error_code error;
  // Errors go into `error` and end the loop, so a missing language folder yields what was found so
  // far rather than an exception.
  for (std::filesystem::directory_iterator it(noticeFolder / languageFolder, error), end;
       !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    if (formula::MaskMatches(name, pattern)) found.push_back(name);
  }
  if (found.empty()) return {};
  // When there are several matches, the smallest name wins, so the result does not depend on the
  // order in which the folder lists its entries.
  return *std::min_element(found.begin(), found.end());
}

std::string FindInstrumentManual(const std::filesystem::path& noticeFolder,
                                 std::string_view languageFolder, int id, int version) {
  std::string manual;
  // A manual for an older version is used when none exists for this one: version 12 tries 12, 11
  // and so on down to 1. A version below 1 finds nothing.
  for (int v = version; v >= 1 && manual.empty(); --v)
    manual = FindUserManual(noticeFolder, languageFolder, id, v, "UM");
  return manual;
}

bool InformationPage::Push(int stack, std::string text) {
  // Any stack other than 0 goes to the second range, which is slots 3 to 8 counted from 0.
  const std::size_t first = stack == 0 ? 0 : kFirstStackEnd;
  const std::size_t end = stack == 0 ? kFirstStackEnd : kSlots;
  for (std::size_t slot = first; slot < end; ++slot) {
    if (slots[slot].empty()) {
      slots[slot] = std::move(text);
      return true;
    }
  }
  // A full stack drops the text, and the callers in this code ignore the result.
  return false;
}

InformationPage FillInformationPage(const TDBInstrument& instrument,
                                    const InformationSources& sources) {
  InformationPage page;
  page.manual = sources.manual;
  NamedSpies& spies = sources.spies;
  const auto date = [&](const char* ym, const char* hd, const char* ms) {
    const std::int32_t a = spies.Read(ym);
    const std::int32_t b = spies.Read(hd);
    const std::int32_t c = spies.Read(ms);
    // A date whose three words form no valid date produces no text, rather than "Date
    // indisponible", so its slot goes to the next text.
    return IsSpyDate(a, b, c) ? std::optional(SpyDate(a, b, c, sources.language)) : std::nullopt;
  };
  const auto push = [&page](int stack, const std::optional<std::string>& text) {
    if (text) page.Push(stack, *text);
  };

  // First stack: identification, manufacturing date, total running time.
  const std::string identification =
      fmt::format(fmt::runtime(ZT("Identifiant n°{} Version {}.{}")), instrument.ID,
                  instrument.Version / 10, instrument.Version % 10);
  const auto built =
      date(info_spy::kCompileYearMonth, info_spy::kCompileHourDay, info_spy::kCompileMinSec);
  // The identification is pushed even without a build date; version 12 shows as "Version 1.2".
  page.Push(0, built ? fmt::format(fmt::runtime(ZT("{} du {}")), identification, *built)
                     : identification);
  const auto made = date(info_spy::kMadeYearMonth, info_spy::kMadeHourDay, info_spy::kMadeMinSec);
  if (made) page.Push(0, fmt::format(fmt::runtime(ZT("Date de fabrication: {}")), *made));
  push(0, RunningTimeText(spies.Read(info_spy::kTotalRunningTime), ZT("de fonctionnement cumulé")));

  // Second stack: last reset, updates, power-ups, running time since the reset, bus values.
  const auto reset =
      date(info_spy::kResetYearMonth, info_spy::kResetHourDay, info_spy::kResetMinSec);
  if (reset)
    page.Push(1,
              fmt::format(fmt::runtime(ZT("Date de la dernière réinitialisation : {}")), *reset));
  const std::int32_t partialRequests = spies.Read(info_spy::kPartialRequests);
  const std::int32_t partialSuccesses = spies.Read(info_spy::kPartialSuccesses);
  push(1, UpdateStatisticsText(partialRequests, partialSuccesses, ZT("partielle"),
                               sources.decimalSeparator));
  const std::int32_t totalRequests = spies.Read(info_spy::kTotalRequests);
  const std::int32_t totalSuccesses = spies.Read(info_spy::kTotalSuccesses);
  push(1,
       UpdateStatisticsText(totalRequests, totalSuccesses, ZT("totale"), sources.decimalSeparator));
  const std::int32_t powerUps = spies.Read(info_spy::kPowerUps);
  // A negative count comes from a failed read and adds nothing.
  if (powerUps >= 0)
    page.Push(
        1,
        fmt::format(fmt::runtime(ZT("{} mise(s) sous tension depuis la dernière réinitialisation")),
                    powerUps));
  push(1, RunningTimeText(spies.Read(info_spy::kRunningTime),
                          ZT("de fonctionnement depuis la dernière réinitialisation")));
  if (sources.busValues) {
    std::string values = sources.busValues();
    // An empty text means the read failed before even the voltage was read, and the slot is left
    // free.
    if (!values.empty()) page.Push(1, std::move(values));
  }
  return page;
}

}  // namespace zelbus
