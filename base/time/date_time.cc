#include "base/time/date_time.h"

#include <array>

namespace base {
namespace internal {

namespace {

constexpr int kDaysPerMonth[2][13] = {
    {-1, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {-1, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
constexpr int kDaysPerYear[2] = {365, 366};
constexpr int kDaysPer400Years = 146097;

// Indexed by the year within a 400-year cycle (0-400): the days of the 100
// (4) years starting there, less 36524 (1460). Where the month is after
// February the caller counts the cycle year from March, so the leap day
// that matters is the following year's.
constexpr std::array<unsigned char, 401> kDaysPer100Years = [] {
  std::array<unsigned char, 401> t{};
  for (int i = 0; i <= 400; ++i) t[i] = (i == 0 || i > 300) ? 1 : 0;
  return t;
}();
constexpr std::array<unsigned char, 401> kDaysPer4Years = [] {
  std::array<unsigned char, 401> t{};
  for (int i = 0; i <= 400; ++i) {
    const bool skips_century = (i >= 97 && i <= 100) || (i >= 197 && i <= 200) ||
                               (i >= 297 && i <= 300);
    t[i] = skips_century ? 0 : 1;
  }
  return t;
}();

int DaysPerYear(int cycle_year) { return kDaysPerYear[IsLeap(cycle_year)]; }
int DaysPer100Years(int cycle_year) {
  return 36524 + kDaysPer100Years[cycle_year];
}
int DaysPer4Years(int cycle_year) { return 1460 + kDaysPer4Years[cycle_year]; }

// The largest and smallest years whose civil seconds fit the range this
// code computes in; beyond them the value saturates.
constexpr int64 kMaxYear = 25252734927766553;
constexpr int64 kMinYear = -25252734927764584;

}  // namespace

int64 DayOrdinal(int64 year, int month, int day) {
  const int64 y = month <= 2 ? year - 1 : year;
  const int64 era = (y >= 0 ? y : y - 399) / 400;
  const int64 yoe = y - era * 400;  // 0..399
  const int64 doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  return era * kDaysPer400Years + yoe * 365 + yoe / 4 - yoe / 100 + doy + day -
         1 - 719468;
}

int NormalizeField(int base, int min, int* field, int carry) {
  int f = *field;
  if (carry == 0 && f >= min && f - min < base) return 0;  // the usual case
  int carry_out = 0;
  if (min == 1 && f < 0) {  // so that f - min cannot overflow
    f += base;
    carry_out -= 1;
  }
  f -= min;
  carry_out += f / base;
  f %= base;
  // Split the incoming carry so that adding it cannot overflow.
  carry_out += carry / base;
  f += carry % base;
  if (f < 0) {
    f += base;
    carry_out -= 1;
  } else if (f >= base) {
    f -= base;
    carry_out += 1;
  }
  *field = f + min;
  return carry_out;
}

bool DateTime::Normalize(int64 year, int month, int day, int hour, int minute,
                         int second) {
  int carry = NormalizeField(60, 0, &second, 0);
  bool normalized = carry != 0;
  carry = NormalizeField(60, 0, &minute, carry);
  normalized |= carry != 0;
  const int day_carry = NormalizeField(24, 0, &hour, carry);
  normalized |= day_carry != 0;
  int64 year_carry = NormalizeField(12, 1, &month, 0);
  normalized |= year_carry != 0;

  // Whole 400-year cycles of days go into the year.
  const int cycles = NormalizeField(kDaysPer400Years, 1, &day, day_carry);
  if (cycles != 0) {
    year_carry += int64{400} * cycles;
    normalized = true;
  }
  const int normal_day = day;

  // The year within its cycle, moved as days are peeled off; base_adj keeps
  // year + base_adj + cy equal to the carried year.
  int cy = static_cast<int>(year % 400);
  if (year_carry != 0) cy = static_cast<int>((cy + year_carry) % 400);
  if (cy < 0) cy += 400;
  int64 base_adj = year_carry - cy;
  auto advance = [&](int years) {
    cy += years;
    if (cy >= 400) {
      cy -= 400;
      base_adj += 400;
    }
  };

  if (day > 365) {
    if (month > 2) advance(1);
    if (day < kDaysPer400Years - 364) {
      while (day > DaysPer100Years(cy)) {
        day -= DaysPer100Years(cy);
        advance(100);
      }
      while (day > DaysPer4Years(cy)) {
        day -= DaysPer4Years(cy);
        advance(4);
      }
      while (day > DaysPerYear(cy)) {
        day -= DaysPerYear(cy);
        advance(1);
      }
    } else {
      // The day lies in the last year of the cycle.
      advance(399);
      day -= kDaysPer400Years - DaysPerYear(cy);
    }
    if (month > 2) {
      if (--cy < 0) {
        cy += 400;
        base_adj -= 400;
      }
    }
  }
  while (day > kDaysPerMonth[IsLeap(cy)][month]) {
    day -= kDaysPerMonth[IsLeap(cy)][month];
    if (++month > 12) {
      month = 1;
      advance(1);
    }
  }
  if (day != normal_day) normalized = true;

  const int64 adj = base_adj + cy;
  int64 y = 0;
  bool beyond_max;
  bool beyond_min;
  if (__builtin_add_overflow(year, adj, &y)) {
    beyond_max = adj > 0;
    beyond_min = !beyond_max;
  } else {
    beyond_max = y > kMaxYear;
    beyond_min = y < kMinYear;
  }
  // Saturated values lie beyond every in-range value (about +-2^80 s) and
  // every 64-bit count of seconds, with room to subtract any of those.
  if (beyond_max) {
    value_ = uint128(uint64{1} << 36, 0);  // 2^100 s
  } else if (beyond_min) {
    value_ = -uint128(uint64{1} << 36, 0);  // -2^100 s
  } else {
    value_ = Encode128(DayOrdinal(y, month, day)) * uint128(86400u) +
             Encode128(int64{hour} * 3600 + minute * 60 + second);
  }
  return normalized;
}

}  // namespace internal
}  // namespace base
