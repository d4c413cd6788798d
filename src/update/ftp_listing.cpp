/*
 * Turns FTP directory listings into RemoteEntry values. parseListing cuts the text into lines,
 * drops a trailing CR, and hands each line to the MLSD or the LIST parser according to the form.
 * The MLSD parser reads semicolon-separated facts up to the first blank and takes the rest as the
 * name. The LIST parser picks the DOS form when a line begins with a digit and the Unix form
 * otherwise; both rely on a word splitter that leaves the name's own blanks intact. MLSD's modify
 * fact is read by parseFtpTime, and none of the helpers keeps any state.
 */
#include "update/ftp_listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace zelbus::update {

namespace {

// Empty text is rejected, so number() never accepts an empty field; the byte goes to isdigit as
// unsigned so that a high byte stays in range.
bool allDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// Only digits get through, so a sign or a blank is refused before from_chars runs; a value too
// large for Number, such as twenty nines for uint64_t, still fails with an error and gives
// nullopt.
template <typename Number>
std::optional<Number> number(std::string_view text) {
  if (!allDigits(text)) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Splits at runs of blanks; `rest` receives what follows the first `count` words, as it stands.
std::vector<std::string_view> words(std::string_view line, std::size_t count,
                                    std::string_view& rest) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  // Stops after `count` words or at the end of the line, so `found` may hold fewer than `count`
  // words and each caller checks its size.
  while (found.size() < count) {
    while (i < line.size() && line[i] == ' ') ++i;
    // Trailing blanks end the scan without adding an empty word.
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    found.push_back(line.substr(start, i - start));
  }
  // One blank separates the last word from the name; more belong to the name.
  rest = i < line.size() ? line.substr(i + 1) : std::string_view();
  return found;
}

// A three-letter English month abbreviation in any case: "Jan", "jan" and "JAN" all match.
bool monthName(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  return word.size() == 3 && std::ranges::find(kMonths, lowered(word)) != kMonths.end();
}

std::optional<RemoteEntry> unixLine(std::string_view line) {
  // Mode, links, owner, group, size, month, day, time or year: eight words, or seven when the
  // server leaves out the group.
  std::string_view rest;
  auto found = words(line, 8, rest);
  // The mode word must have at least ten characters, as in "-rw-r--r--"; a line of fewer than
  // seven words cannot hold the date.
  if (found.size() < 7 || found[0].size() < 10) return std::nullopt;
  std::size_t month = 5;
  // With a group, the size is word 4 and the month is word 5. When word 5 is no month but word 4
  // is, the group is missing, so the line is split again into seven words and `rest` becomes what
  // follows them.
  if (!monthName(found[month]) && monthName(found[4])) {
    month = 4;
    rest = {};
    found = words(line, 7, rest);
  }
  // The month must be followed by a numeric day and exactly one more word, the time or the year,
  // so there must be month + 3 words in all.
  if (found.size() != month + 3 || !monthName(found[month]) || !number<unsigned>(found[month + 1]))
    return std::nullopt;
  // The size is the word just before the month; a non-numeric size or an empty name drops the
  // line.
  const auto size = number<std::uint64_t>(found[month - 1]);
  if (!size || rest.empty()) return std::nullopt;
  RemoteEntry entry;
  entry.isFile = found[0][0] == '-';
  entry.size = size;
  entry.name = std::string(rest);
  // For a link, "name -> target" keeps only the part before the arrow; isFile stays false because
  // the mode does not start with '-'.
  if (found[0][0] == 'l')
    if (const auto arrow = entry.name.find(" -> "); arrow != std::string::npos)
      entry.name.resize(arrow);
  return entry;
}

std::optional<RemoteEntry> dosLine(std::string_view line) {
  std::string_view rest;
  const auto found = words(line, 3, rest);
  // The name is aligned in a column: the blanks before it are not part of it.
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  // A DOS line starts with a date whose third character is '-' and a time that contains ':'; its
  // third word is "<DIR>" or the size.
  if (found.size() != 3 || rest.empty() || found[0].size() < 8 || found[0][2] != '-' ||
      found[1].find(':') == std::string_view::npos)
    return std::nullopt;
  RemoteEntry entry;
  entry.name = std::string(rest);
  // A folder keeps isFile false and has no size.
  if (found[2] == "<DIR>") return entry;
  entry.size = number<std::uint64_t>(found[2]);
  // A size that is not all digits, such as "1,024", rejects the whole line.
  if (!entry.size) return std::nullopt;
  entry.isFile = true;
  return entry;
}

}  // namespace

std::optional<RemoteTime> parseFtpTime(std::string_view text) {
  std::string_view fraction;
  // A fraction must be all digits, so a lone trailing point is refused. Only its first three
  // digits count and shorter ones are padded with zeros: ".5" gives 500 ms and ".123456" gives 123
  // ms.
  if (const auto point = text.find('.'); point != std::string_view::npos) {
    fraction = text.substr(point + 1);
    text = text.substr(0, point);
    if (!allDigits(fraction)) return std::nullopt;
  }
  if (text.size() != 14 || !allDigits(text)) return std::nullopt;
  // Dereferencing without a check holds because all fourteen characters were already checked to be
  // digits.
  const auto field = [&](std::size_t at, std::size_t length) {
    return *number<int>(text.substr(at, length));
  };
  using namespace std::chrono;
  const year_month_day day{year(field(0, 4)), month(static_cast<unsigned>(field(4, 2))),
                           std::chrono::day(static_cast<unsigned>(field(6, 2)))};
  const int hours = field(8, 2), minutes = field(10, 2), seconds = field(12, 2);
  // A leap second (60) is allowed by the format.
  if (!day.ok() || hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
  int milliseconds = 0;
  for (std::size_t i = 0; i < 3; ++i)
    milliseconds = milliseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  return sys_days(day) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
         std::chrono::seconds(seconds) + std::chrono::milliseconds(milliseconds);
}

std::optional<RemoteEntry> parseMlsdLine(std::string_view line) {
  // The facts end at the first blank and everything after it, blanks included, is the name; a line
  // with no blank, or with nothing after it, is dropped.
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 == line.size()) return std::nullopt;
  RemoteEntry entry;
  entry.name = std::string(line.substr(blank + 1));
  std::string_view facts = line.substr(0, blank);
  bool typed = false;
  while (!facts.empty()) {
    const auto end = facts.find(';');
    const std::string_view fact = facts.substr(0, end);
    facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
    const auto equals = fact.find('=');
    // A fact without '=' is skipped, which also covers the empty piece left by the ';' that ends
    // the facts.
    if (equals == std::string_view::npos) continue;
    const std::string name = lowered(fact.substr(0, equals));
    const std::string_view value = fact.substr(equals + 1);
    // Fact names are matched in any case, and any type other than "file" leaves isFile false.
    if (name == "type") {
      typed = true;
      entry.isFile = lowered(value) == "file";
    } else if (name == "size") {
      // An unreadable size or modify value leaves that field empty without rejecting the line.
      entry.size = number<std::uint64_t>(value);
    } else if (name == "modify") {
      entry.modified = parseFtpTime(value);
    }
  }
  // Without a type fact the line is not taken for an MLSD entry.
  if (!typed) return std::nullopt;
  return entry;
}

std::optional<RemoteEntry> parseListLine(std::string_view line) {
  // An empty line and the "total N" header give no entry.
  if (line.empty() || line.starts_with("total ")) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(line[0]))) return dosLine(line);
  return unixLine(line);
}

std::vector<RemoteEntry> parseListing(std::string_view text, ListingForm form) {
  std::vector<RemoteEntry> entries;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Drops the CR of a CRLF ending so that it never becomes part of a name.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto entry = form == ListingForm::kMlsd ? parseMlsdLine(line) : parseListLine(line);
    if (entry) entries.push_back(*entry);
  }
  return entries;
}

}  // namespace zelbus::update
