// DateTime: a civil date-time of the proleptic Gregorian calendar as one
// number, the count of civil seconds since 1970-01-01 00:00:00, with no
// zone attached. The zone rules compare and subtract civil times as such
// numbers. Normalize builds one from six fields of any value, carrying
// out-of-range fields (a 61st second is the next minute, 31 April is 1 May,
// month 0 is December of the year before) and reporting whether it had to;
// it never overflows, whatever the 64-bit year and 32-bit fields.
//
// For the zone code (and DayOrdinal for the civil-time values). A plain
// value type.
#ifndef BASE_TIME_DATE_TIME_H_
#define BASE_TIME_DATE_TIME_H_

#include "base/int128.h"
#include "base/integral_types.h"
#include "base/time/time.h"

namespace base {
namespace internal {

// Sign-extends a value into 128 bits, and takes the low 64 bits back.
inline uint128 Encode128(int64 v) {
  return uint128(v < 0 ? ~uint64{0} : 0, static_cast<uint64>(v));
}
inline int64 Decode128(const uint128& v) {
  return static_cast<int64>(Uint128Low64(v));
}

class DateTime {
 public:
  // 1970-01-01 00:00:00.
  constexpr DateTime() = default;

  // Sets the value from the fields, carried into range; true when any field
  // was out of range (month 1-12, day 1-length of the month, hour 0-23,
  // minute 0-59, second 0-59). Years beyond about +-2.5e16 saturate to
  // values beyond every 64-bit count of seconds.
  bool Normalize(int64 year, int month, int day, int hour, int minute,
                 int second);

  // Normalize of a breakdown made by a zone's local-time lookup, which is
  // always in range; anything else is a fatal error.
  void Assign(const Time::Breakdown& breakdown);

  // Read as a signed 128-bit two's-complement number of seconds.
  const uint128& value() const { return value_; }

  friend bool operator<(const DateTime& a, const DateTime& b) {
    // Signed comparison: flip the sign bits and compare unsigned.
    const uint128 kSign(uint64{1} << 63, 0);
    return (a.value_ ^ kSign) < (b.value_ ^ kSign);
  }
  friend bool operator>(const DateTime& a, const DateTime& b) { return b < a; }
  friend bool operator<=(const DateTime& a, const DateTime& b) {
    return !(b < a);
  }
  friend bool operator>=(const DateTime& a, const DateTime& b) {
    return !(a < b);
  }
  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.value_ == b.value_;
  }
  friend bool operator!=(const DateTime& a, const DateTime& b) {
    return !(a == b);
  }
  // The difference in seconds, modulo 2^128.
  friend uint128 operator-(const DateTime& a, const DateTime& b) {
    return a.value_ - b.value_;
  }

 private:
  uint128 value_;
};

// 1970-01-01 00:00:00.
inline constexpr DateTime kUnixEpoch{};

// Gregorian leap years, for any sign of the year.
inline bool IsLeap(int64 year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from 1970-01-01 to the date: month 1-12; the day may be any value
// and simply adds.
int64 DayOrdinal(int64 year, int month, int day);

// Adds carry (in units of the field) to *field, brings it into
// [min, min + base) and returns floor((field + carry - min) / base), with no
// intermediate overflow for any 32-bit field and carry.
int NormalizeField(int base, int min, int* field, int carry);

}  // namespace internal
}  // namespace base

#endif  // BASE_TIME_DATE_TIME_H_
