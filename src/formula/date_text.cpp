/*
 * Converts between stamps, calendar dates, clock fields and text. A stamp is a double counting
 * days from 30 December 1899, with the time of day as the fraction. Dates go through whole days
 * since 1 January 1970 on the proleptic Gregorian calendar, using integer era arithmetic in both
 * directions. Every reader first splits a stamp into whole days and milliseconds of the day.
 * ReadStamp parses loose "year/month/day hours:minutes:seconds.fraction" text with Fields.
 */
#include "formula/date_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

namespace zelbus::formula {

namespace {

constexpr long long kMsPerDay = 24LL * 3600 * 1000;
// Days from 1 January 1970 to the stamps' origin, 30 December 1899.
constexpr long long kOriginDays = -25569;

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is shifted to begin in March, so a leap day falls at the end of its year. As a check,
  // daysFromCivil(1899, 12, 30) is -25569, matching kOriginDays.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// This is the inverse of daysFromCivil, so civilFromDays(0) gives 1970/1/1.
CivilDate civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Splits a stamp into whole days and milliseconds of the day, rounded to the millisecond.
void split(double stamp, long long& days, long long& ms) {
  // A stamp that is not finite or lies beyond a billion days is read as 0. Rounding to the
  // millisecond first makes 0.99999999999 day count as day 1 at 0 ms rather than 23:59:59.999.
  if (!std::isfinite(stamp) || std::fabs(stamp) > 1e9) stamp = 0;
  const long long total = std::llround(stamp * static_cast<double>(kMsPerDay));
  // Days round toward minus infinity, so ms stays in 0..86399999. A stamp of -0.25 gives days -1
  // and ms 64800000, which is 18:00.
  days = total >= 0 ? total / kMsPerDay : -((-total + kMsPerDay - 1) / kMsPerDay);
  ms = total - days * kMsPerDay;
}

// A reader over the text: blanks skipped around separators, numbers as they come.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  // Blanks around the separator are skipped; when the separator is absent, only the leading blanks
  // are consumed.
  bool take(char separator) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == separator) {
      ++at_;
      skipBlanks();
      return true;
    }
    return false;
  }
  // A signed whole number; none read gives `missing`. Kept to a range where sums cannot overflow.
  long long number(long long missing) {
    skipBlanks();
    bool negative = false;
    if (at_ < text_.size() && text_[at_] == '-') {
      negative = true;
      ++at_;
    }
    const std::size_t start = at_;
    long long value = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      // Past this bound further digits are consumed but no longer added. A "-" with no digits
      // after it still returns missing, with the "-" consumed.
      if (value < 100'000'000'000LL) value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    if (at_ == start) return missing;
    return negative ? -value : value;
  }
  // Milliseconds from the digits after ".": ".5" is 500.
  long long fraction() {
    long long value = 0;
    int digits = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      // Only three digits count and the rest are dropped, so ".1234" is 123.
      if (digits < 3) value = value * 10 + (text_[at_] - '0');
      ++digits;
      ++at_;
    }
    for (; digits < 3; ++digits) value *= 10;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

long long readTimeMs(Fields& fields) {
  const long long hours = fields.number(0);
  long long minutes = 0, seconds = 0, ms = 0;
  if (fields.take(':')) {
    minutes = fields.number(0);
    if (fields.take(':')) {
      seconds = fields.number(0);
      if (fields.take('.')) ms = fields.fraction();
    }
  }
  // Fields are not held to their clock ranges, so "25:00" gives 90000000 ms, more than a day.
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

double dateStamp(long long year, long long month, long long day) {
  // Months outside 1..12 move into the neighbouring years.
  const long long monthIndex = year * 12 + (month - 1);
  // Year 2020 with month 13 gives index 24252, which is January 2021, and month 0 gives the
  // previous December. Days past a month's end carry forward, so day 32 of January lands on 1
  // February.
  year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
  month = monthIndex - year * 12 + 1;
  // Years up to 0 give the stamp of 0001/01/01, and years beyond 9999 are held at 9999 with the
  // month kept.
  if (year <= 0) return static_cast<double>(daysFromCivil(1, 1, 1) - kOriginDays);
  if (year > 9999) year = 9999;
  const long long days = daysFromCivil(year, static_cast<unsigned>(month), 1) + (day - 1);
  return static_cast<double>(days - kOriginDays);
}

// Any number of blanks and double quotes are stripped from both ends, not just one pair.
std::string_view withoutQuotes(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Unlike ReadStamp, no month normalisation happens here, so only months 1..12 are handled. A day
// past the month's end or milliseconds beyond a day carry forward.
double MakeStamp(int year, int month, int day, long long milliseconds) {
  return static_cast<double>(
             daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
             kOriginDays) +
         static_cast<double>(milliseconds) / static_cast<double>(kMsPerDay);
}

double ReadStamp(std::string_view text) {
  text = withoutQuotes(text);
  if (text.empty()) return 0;
  const bool startsWithDigit = std::isdigit(static_cast<unsigned char>(text.front()));
  const bool hasSlash = text.find('/') != std::string_view::npos;
  const bool hasColon = text.find(':') != std::string_view::npos;
  Fields fields(text);
  // A slash makes a date, so "2024/3/5" is 5 March 2024 and "2024/3" is the third day of January.
  // When a colon appears anywhere, a time after the date is added.
  if (hasSlash) {
    if (!startsWithDigit) return 0;
    const long long year = fields.number(0);
    long long month = 1, day = 1;
    if (fields.take('/')) {
      const long long second = fields.number(1);
      if (fields.take('/')) {
        month = second;
        day = fields.number(1);
      } else {
        day = second;  // "year/day"
      }
    }
    double stamp = dateStamp(year, month, day);
    // A time after the date, past the blank.
    if (hasColon) stamp += static_cast<double>(readTimeMs(fields)) / static_cast<double>(kMsPerDay);
    return stamp;
  }
  // Without a slash, a colon makes a time alone: a fraction of a day that may start with "-", so
  // "12:00" gives 0.5.
  if (hasColon) {
    if (!startsWithDigit && text.front() != '-') return 0;
    return static_cast<double>(readTimeMs(fields)) / static_cast<double>(kMsPerDay);
  }
  if (!startsWithDigit) return 0;
  // Anything else starting with a digit is a year, so "1970" gives 25569, its 1 January. Text
  // starting any other way gives 0.
  return dateStamp(fields.number(0), 1, 1);
}

CivilDate StampDate(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  return civilFromDays(days + kOriginDays);
}

int StampWeekday(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  // 1 January 1970 was a Thursday.
  const long long fromEpoch = days + kOriginDays;
  // Monday is 1 and Sunday is 7. fromEpoch 0, a Thursday, gives (0+3)%7+1 = 4, and the second
  // modulo keeps days before 1970 non-negative.
  const long long mondayBased = ((fromEpoch + 3) % 7 + 7) % 7;
  return static_cast<int>(mondayBased) + 1;
}

int StampHour(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  // split keeps ms below a day, so the hour is always 0..23.
  return static_cast<int>(ms / 3'600'000);
}

int StampMinute(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  return static_cast<int>(ms / 60'000 % 60);
}

int StampSecond(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  return static_cast<int>(ms / 1000 % 60);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // The Gregorian leap rule applies, and a month outside 1..12 gives 0.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string StampToDateText(double stamp) {
  const CivilDate date = StampDate(stamp);
  // A stamp of 0 gives "1899/12/30".
  return fmt::format("{:04d}/{:02d}/{:02d}", date.year, date.month, date.day);
}

std::string StampToTimeText(double stamp) {
  long long days, ms;
  split(stamp, days, ms);
  // A stamp of 0.5 gives "12:00:00.000".
  return fmt::format("{:02d}:{:02d}:{:02d}.{:03d}", ms / 3'600'000, ms / 60'000 % 60,
                     ms / 1000 % 60, ms % 1000);
}

std::string StampToText(double stamp) {
  return StampToDateText(stamp) + " " + StampToTimeText(stamp);
}

}  // namespace zelbus::formula
