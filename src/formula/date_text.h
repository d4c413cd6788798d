#pragma once

#include <string>
#include <string_view>

// Dates and times of the formula language: a stamp is a number of days since 30 December
// 1899 with the time as a fraction of a day; date text is yyyy/mm/dd, time text hh:nn:ss.zzz.
namespace zelbus::formula {

// Reads date text, time text, both, or a year alone, as the language allows; 0 for a text that
// does not start with a digit (or "-" for a time).
double ReadStamp(std::string_view text);
std::string StampToDateText(double stamp);
std::string StampToTimeText(double stamp);
// Date text, a blank, time text.
std::string StampToText(double stamp);

struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate StampDate(double stamp);
// Monday 1 to Sunday 7.
int StampWeekday(double stamp);
// Hour, minute, second of the stamp's time.
int StampHour(double stamp);
int StampMinute(double stamp);
int StampSecond(double stamp);
int DaysInMonth(int year, int month);
// The stamp of a civil date and a time of day in milliseconds.
double MakeStamp(int year, int month, int day, long long milliseconds);

}  // namespace zelbus::formula
