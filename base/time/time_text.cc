#include "base/time/time_text.h"

#include <string.h>
#include <time.h>

#include <limits>
#include <ostream>

namespace base {

const char RFC3339_full[] = "%Y-%m-%dT%H:%M:%E*S%Ez";
const char RFC3339_sec[] = "%Y-%m-%dT%H:%M:%S%Ez";
const char RFC1123_full[] = "%a, %d %b %Y %H:%M:%S %z";
const char RFC1123_no_wday[] = "%d %b %Y %H:%M:%S %z";

namespace {

const char kInfiniteFutureStr[] = "infinite-future";
const char kInfinitePastStr[] = "infinite-past";

constexpr int64 kExp10[19] = {
    1,
    10,
    100,
    1000,
    10000,
    100000,
    1000000,
    10000000,
    100000000,
    1000000000,
    10000000000,
    100000000000,
    1000000000000,
    10000000000000,
    100000000000000,
    1000000000000000,
    10000000000000000,
    100000000000000000,
    1000000000000000000,
};

// A sub-second part in units of 10^-18 s: exact, since a tick is
// 250000000 of them.
int64 Attoseconds(Duration subsecond) {
  return int64{internal::GetRepLo(subsecond)} * 250000000;
}

// "00" to "99", for writing two digits at a time.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v right to left ending at ep, zero-filled to at least width
// characters (a '-' counting as one); returns the first character. Any
// int64, INT64_MIN included.
char* Format64(char* ep, int width, int64 v) {
  const bool neg = v < 0;
  uint64 u = neg ? uint64{0} - static_cast<uint64>(v) : static_cast<uint64>(v);
  if (neg) --width;
  while (u >= 100) {
    const uint64 r = u % 100;
    u /= 100;
    ep -= 2;
    ep[0] = kTwoDigits[2 * r];
    ep[1] = kTwoDigits[2 * r + 1];
    width -= 2;
  }
  if (u >= 10) {
    ep -= 2;
    ep[0] = kTwoDigits[2 * u];
    ep[1] = kTwoDigits[2 * u + 1];
    width -= 2;
  } else {
    *--ep = static_cast<char>('0' + u);
    --width;
  }
  while (width-- > 0) *--ep = '0';
  if (neg) *--ep = '-';
  return ep;
}

// Two digits, 00-99.
char* Format02d(char* ep, int v) {
  ep -= 2;
  ep[0] = kTwoDigits[2 * v];
  ep[1] = kTwoDigits[2 * v + 1];
  return ep;
}

// +hhmm or +hh:mm (with sep) of an offset in seconds, in whole minutes
// (seconds dropped toward zero).
char* FormatOffset(char* ep, int offset, const char* sep) {
  int minutes = offset / 60;
  char sign = '+';
  if (minutes < 0) {
    minutes = -minutes;
    sign = '-';
  }
  ep = Format02d(ep, minutes % 60);
  if (*sep != '\0') *--ep = *sep;
  ep = Format02d(ep, minutes / 60);
  *--ep = sign;
  return ep;
}

// Formats a chunk of directives we do not handle with strftime, in a buffer
// of twice its length, doubling up to 16 times its length.
void FormatTM(std::string* out, const std::string& fmt, const struct tm& tm) {
  for (size_t i = 2; i != 32; i *= 2) {
    const size_t buf_size = fmt.size() * i;
    std::string buf(buf_size, '\0');
    const size_t len = strftime(&buf[0], buf_size, fmt.c_str(), &tm);
    if (len != 0) {
      out->append(buf.data(), len);
      return;
    }
  }
}

void Append(std::string* out, const char* begin, const char* end) {
  out->append(begin, static_cast<size_t>(end - begin));
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an integer of at most width characters (0: no limit; a '-' uses
// one) within [min, max]. Digits accumulate as a negative number so that
// the minimum of the type can be read.
template <typename T>
const char* ParseInt(const char* dp, int width, T min, T max, T* vp) {
  if (dp == nullptr) return nullptr;
  const T kmin = std::numeric_limits<T>::min();
  bool neg = false;
  if (*dp == '-') {
    neg = true;
    if (width > 0 && --width == 0) return nullptr;
    ++dp;
  }
  const char* const bp = dp;
  T value = 0;
  while (*dp >= '0' && *dp <= '9') {
    const int d = *dp - '0';
    if (value < kmin / 10) return nullptr;
    value *= 10;
    if (value < kmin + d) return nullptr;
    value -= d;
    ++dp;
    if (width > 0 && --width == 0) break;
  }
  if (dp == bp) return nullptr;
  if (!neg) {
    if (value == kmin) return nullptr;  // the positive value does not fit
    value = -value;
  } else if (value == 0) {
    return nullptr;  // "-0"
  }
  if (value < min || value > max) return nullptr;
  *vp = value;
  return dp;
}

// +hh[[sep]mm]; without the minutes, reading resumes right after the hours.
const char* ParseOffset(const char* dp, char sep, int* offset) {
  if (dp == nullptr) return nullptr;
  const char sign = *dp++;
  if (sign != '+' && sign != '-') return nullptr;
  int hours = 0;
  const char* ap = ParseInt(dp, 2, 0, 23, &hours);
  if (ap == nullptr || ap - dp != 2) return nullptr;
  dp = ap;
  int minutes = 0;
  const char* mp = dp;
  if (sep != '\0' && *mp == sep) ++mp;
  const char* const bp = ParseInt(mp, 2, 0, 59, &minutes);
  if (bp != nullptr && bp - mp == 2) {
    dp = bp;
  } else {
    minutes = 0;
  }
  *offset = hours * 3600 + minutes * 60;
  if (sign == '-') *offset = -*offset;
  return dp;
}

// .ddd...: up to 18 digits count, the rest are read and ignored; the value
// is truncated to the tick resolution. Without a '.', nothing is read.
const char* ParseSubSeconds(const char* dp, Duration* subseconds) {
  if (dp == nullptr || *dp != '.') return dp;
  const char* const bp = ++dp;
  int64 value = 0;
  int digits = 0;
  for (; *dp >= '0' && *dp <= '9'; ++dp) {
    if (digits < 18) {
      value = value * 10 + (*dp - '0');
      ++digits;
    }
  }
  if (dp == bp) return nullptr;
  value *= kExp10[18 - digits];  // attoseconds
  *subseconds = internal::MakeDuration(0, static_cast<uint32>(value / 250000000));
  return dp;
}

// A zone name: everything up to white space or the end; not empty.
const char* ParseZone(const char* dp, std::string* zone) {
  if (dp == nullptr) return nullptr;
  const char* const bp = dp;
  while (*dp != '\0' && !IsSpace(*dp)) ++dp;
  if (dp == bp) return nullptr;
  zone->assign(bp, dp);
  return dp;
}

}  // namespace

std::string FormatTime(const std::string& format, Time t, TimeZone tz) {
  return FormatTime(format.c_str(), t, tz);
}

std::string FormatTime(const char* format, Time t, TimeZone tz) {
  if (t == InfiniteFuture()) return kInfiniteFutureStr;
  if (t == InfinitePast()) return kInfinitePastStr;

  const Time::Breakdown b = t.In(tz);
  // The fields strftime may use; the offset and zone name stay zero.
  struct tm tm = {};
  tm.tm_sec = b.second;
  tm.tm_min = b.minute;
  tm.tm_hour = b.hour;
  tm.tm_mday = b.day;
  tm.tm_mon = b.month - 1;
  constexpr int kIntMin = std::numeric_limits<int>::min();
  constexpr int kIntMax = std::numeric_limits<int>::max();
  if (b.year < int64{kIntMin} + 1900) {
    tm.tm_year = kIntMin;
  } else if (b.year - 1900 > kIntMax) {
    tm.tm_year = kIntMax;
  } else {
    tm.tm_year = static_cast<int>(b.year - 1900);
  }
  tm.tm_wday = b.weekday % 7;
  tm.tm_yday = b.yearday - 1;
  tm.tm_isdst = b.is_dst ? 1 : 0;

  const size_t format_size = strlen(format);
  std::string result;
  result.reserve(format_size + 16);
  char buf[64];  // the longest piece made here: seconds and 18 decimals
  char* const ep = buf + sizeof(buf);
  char* bp;

  const char* pending = nullptr;  // format text not yet emitted
  const char* cur = format;
  const char* const end = cur + format_size;
  auto flush = [&](const char* upto) {
    if (pending != nullptr) {
      FormatTM(&result, std::string(pending, upto), tm);
      pending = nullptr;
    }
  };
  while (cur != end) {
    const char* const start = cur;
    while (cur != end && *cur != '%') ++cur;
    if (pending == nullptr && cur != start) Append(&result, start, cur);
    if (cur == end) break;

    const char* const percent = cur;
    while (cur != end && *cur == '%') ++cur;
    const size_t count = static_cast<size_t>(cur - percent);
    if (pending == nullptr) {
      result.append(count / 2, '%');
      if (cur == end && count % 2 == 1) result.push_back('%');
    }
    if (count % 2 == 0 || cur == end) continue;

    const char* const directive = cur - 1;  // its '%'
    switch (*cur) {
      case 'Y':
      case 'm':
      case 'd':
      case 'e':
      case 'H':
      case 'M':
      case 'S':
      case 'z':
      case 'Z':
      case 's': {
        flush(directive);
        switch (*cur) {
          case 'Y':
            bp = Format64(ep, 0, b.year);
            Append(&result, bp, ep);
            break;
          case 'm':
            Append(&result, Format02d(ep, b.month), ep);
            break;
          case 'd':
            Append(&result, Format02d(ep, b.day), ep);
            break;
          case 'e':
            bp = Format02d(ep, b.day);
            if (*bp == '0') *bp = ' ';
            Append(&result, bp, ep);
            break;
          case 'H':
            Append(&result, Format02d(ep, b.hour), ep);
            break;
          case 'M':
            Append(&result, Format02d(ep, b.minute), ep);
            break;
          case 'S':
            Append(&result, Format02d(ep, b.second), ep);
            break;
          case 'z':
            Append(&result, FormatOffset(ep, b.offset, ""), ep);
            break;
          case 'Z':
            result.append(b.zone_abbr);
            break;
          case 's':
            Append(&result, Format64(ep, 0, ToUnixSeconds(t)), ep);
            break;
        }
        ++cur;
        continue;
      }
      case 'E': {
        const char* const e = cur + 1;
        if (e != end && *e == 'z') {
          flush(directive);
          Append(&result, FormatOffset(ep, b.offset, ":"), ep);
          cur = e + 1;
          continue;
        }
        if (e != end && *e == '*' && e + 1 != end && e[1] == 'S') {
          flush(directive);
          bp = ep;
          int64 atto = Attoseconds(b.subsecond);
          if (atto != 0) {
            // Trailing zeros are dropped before writing the digits.
            int digits = 18;
            while (atto % 10 == 0) {
              atto /= 10;
              --digits;
            }
            bp = Format64(bp, digits, atto);
            *--bp = '.';
            Append(&result, Format02d(bp, b.second), ep);
          } else {
            Append(&result, Format02d(ep, b.second), ep);
          }
          cur = e + 2;
          continue;
        }
        if (e + 1 < end && e[0] == '4' && e[1] == 'Y') {
          flush(directive);
          Append(&result, Format64(ep, 4, b.year), ep);
          cur = e + 2;
          continue;
        }
        // %E<n>S with n <= 1024.
        const char* np = e;
        int n = 0;
        while (np != end && *np >= '0' && *np <= '9' && n <= 1024) {
          n = n * 10 + (*np++ - '0');
        }
        if (np != e && np != end && *np == 'S' && n <= 1024) {
          flush(directive);
          bp = ep;
          if (n > 0) {
            const int digits = n > 18 ? 18 : n;
            bp = Format64(bp, digits,
                          Attoseconds(b.subsecond) / kExp10[18 - digits]);
            *--bp = '.';
          }
          Append(&result, Format02d(bp, b.second), ep);
          cur = np + 1;
          continue;
        }
        break;  // any other %E sequence stays pending
      }
      default:
        break;
    }
    if (pending == nullptr) pending = directive;
  }
  flush(end);
  return result;
}

std::string FormatTime(Time t, TimeZone tz) {
  return FormatTime(RFC3339_full, t, tz);
}

std::string FormatTime(Time t) {
  return FormatTime(RFC3339_full, t, LocalTimeZone());
}

std::ostream& operator<<(std::ostream& os, Time t) {
  return os << FormatTime(t);
}

bool ParseTime(const std::string& format, const std::string& input,
               TimeZone tz, Time* t, std::string* err) {
  return ParseTime(format.c_str(), input, tz, t, err);
}

bool ParseTime(const char* format, const std::string& input, TimeZone tz,
               Time* t, std::string* err) {
  const char* data = input.c_str();
  while (IsSpace(*data)) ++data;
  // The infinite instants, whatever the format.
  for (const auto& [text, value] :
       {std::pair<const char*, Time>{kInfiniteFutureStr, InfiniteFuture()},
        std::pair<const char*, Time>{kInfinitePastStr, InfinitePast()}}) {
    const size_t len = strlen(text);
    if (strncmp(data, text, len) == 0) {
      const char* rest = data + len;
      while (IsSpace(*rest)) ++rest;
      if (*rest == '\0') {
        *t = value;
        return true;
      }
    }
  }

  struct tm tm = {};
  tm.tm_year = 1970 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_wday = 4;
  Duration subseconds;
  constexpr int kNoOffset = std::numeric_limits<int>::min();
  int offset = kNoOffset;
  std::string zone = "UTC";
  bool twelve_hour = false;
  bool afternoon = false;
  bool saw_percent_s = false;
  int64 percent_s = 0;

  const char* fmt = format;
  while (data != nullptr && *fmt != '\0') {
    if (IsSpace(*fmt)) {
      while (IsSpace(*data)) ++data;
      ++fmt;
      continue;
    }
    if (*fmt != '%') {
      if (*data == *fmt) {
        ++data;
        ++fmt;
      } else {
        data = nullptr;
      }
      continue;
    }
    const char* const percent = fmt;
    if (*++fmt == '\0') {
      data = nullptr;
      continue;
    }
    switch (*fmt++) {
      case 'Y': {
        int year = 0;
        data = ParseInt(data, 0, std::numeric_limits<int>::min() + 1900,
                        std::numeric_limits<int>::max(), &year);
        if (data != nullptr) tm.tm_year = year - 1900;
        continue;
      }
      case 'm': {
        int month = 0;
        data = ParseInt(data, 2, 1, 12, &month);
        if (data != nullptr) tm.tm_mon = month - 1;
        continue;
      }
      case 'd':
        data = ParseInt(data, 2, 1, 31, &tm.tm_mday);
        continue;
      case 'H':
        data = ParseInt(data, 2, 0, 23, &tm.tm_hour);
        twelve_hour = false;
        continue;
      case 'M':
        data = ParseInt(data, 2, 0, 59, &tm.tm_min);
        continue;
      case 'S':
        data = ParseInt(data, 2, 0, 60, &tm.tm_sec);
        continue;
      case 's':
        data = ParseInt(data, 0, std::numeric_limits<int64>::min(),
                        std::numeric_limits<int64>::max(), &percent_s);
        if (data != nullptr) saw_percent_s = true;
        continue;
      case 'z':
        data = ParseOffset(data, '\0', &offset);
        continue;
      case 'Z':
        data = ParseZone(data, &zone);  // read, not used
        continue;
      case 'E':
        if (*fmt == 'z') {
          if (data != nullptr && *data == 'Z') {
            offset = 0;
            ++data;
          } else {
            data = ParseOffset(data, ':', &offset);
          }
          ++fmt;
          continue;
        }
        if (*fmt == '*' && fmt[1] == 'S') {
          data = ParseInt(data, 2, 0, 60, &tm.tm_sec);
          data = ParseSubSeconds(data, &subseconds);
          fmt += 2;
          continue;
        }
        if (*fmt == '4' && fmt[1] == 'Y') {
          const char* const bp = data;
          int year = 0;
          data = ParseInt(data, 4, -999, 9999, &year);
          if (data != nullptr) {
            if (data - bp == 4) {
              tm.tm_year = year - 1900;
            } else {
              data = nullptr;
            }
          }
          fmt += 2;
          continue;
        }
        if (*fmt >= '0' && *fmt <= '9') {
          const char* np = fmt;
          int n = 0;
          while (*np >= '0' && *np <= '9' && n <= 1024) n = n * 10 + (*np++ - '0');
          if (*np == 'S') {
            data = ParseInt(data, 2, 0, 60, &tm.tm_sec);
            if (n > 0) data = ParseSubSeconds(data, &subseconds);
            fmt = np + 1;
            continue;
          }
        }
        if (*fmt == 'c' || *fmt == 'X') twelve_hour = false;
        if (*fmt != '\0') ++fmt;
        break;
      case 'O':
        if (*fmt == 'H') twelve_hour = false;
        if (*fmt == 'I') twelve_hour = true;
        if (*fmt != '\0') ++fmt;
        break;
      case 'I':
      case 'l':
      case 'r':
        twelve_hour = true;
        break;
      case 'R':
      case 'T':
      case 'X':
      case 'c':
        twelve_hour = false;
        break;
      default:
        break;
    }
    // Everything else goes to strptime on the same struct tm.
    if (data != nullptr) {
      const std::string spec(percent, fmt);
      const char* const orig = data;
      data = strptime(data, spec.c_str(), &tm);
      if (data != nullptr && spec == "%p") {
        // Which meridian was it? Read "1" plus the text as 1 AM or 1 PM.
        const std::string probe = "1" + std::string(orig, data);
        struct tm scratch = {};
        if (strptime(probe.c_str(), "%I%p", &scratch) != nullptr &&
            scratch.tm_hour == 13) {
          afternoon = true;
        }
      }
    }
  }

  if (twelve_hour && afternoon && tm.tm_hour < 12) tm.tm_hour += 12;

  if (data == nullptr) {
    if (err != nullptr) *err = "Failed to parse input";
    return false;
  }
  while (IsSpace(*data)) ++data;
  if (*data != '\0') {
    if (err != nullptr) *err = "Illegal trailing data in input string";
    return false;
  }

  if (saw_percent_s) {
    *t = FromUnixSeconds(percent_s);
    return true;
  }

  if (offset == kNoOffset) {
    offset = 0;
  } else {
    tz = TimeZone();  // UTC: the fields are UTC plus the offset
  }

  if (tm.tm_sec == 60) {
    // A leap second reads as the first instant of the next minute.
    tm.tm_sec = 59;
    offset -= 1;
    subseconds = ZeroDuration();
  }

  const TimeConversion c =
      ConvertDateTime(int64{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec, tz);
  if (c.normalized) {
    if (err != nullptr) *err = "Out-of-range field";
    return false;
  }
  *t = c.pre - Seconds(offset) + subseconds;
  return true;
}

bool ParseTime(const char* format, const std::string& input, Time* t,
               std::string* err) {
  return ParseTime(format, input, TimeZone(), t, err);  // the null handle is UTC
}

bool ParseTime(const std::string& format, const std::string& input, Time* t,
               std::string* err) {
  return ParseTime(format, input, TimeZone(), t, err);  // the null handle is UTC
}

}  // namespace base
