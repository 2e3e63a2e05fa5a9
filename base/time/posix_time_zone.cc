#include "base/time/posix_time_zone.h"

#include <cstring>
#include <limits>

namespace base {
namespace internal {

namespace {

// Each step takes the current position and returns the position after what
// it read, or null on failure; a null position makes every later step
// return null.

const char* ParseInt(const char* p, int min, int max, int* value) {
  if (p == nullptr) return nullptr;
  const char* const start = p;
  int v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int d = *p - '0';
    if (v > (std::numeric_limits<int>::max() - d) / 10) return nullptr;
    v = v * 10 + d;
  }
  if (p == start || v < min || v > max) return nullptr;
  *value = v;
  return p;
}

const char* ParseAbbr(const char* p, std::string* abbr) {
  if (p == nullptr) return nullptr;
  if (*p == '<') {  // quoted: anything up to '>', digits and signs too
    const char* const close = std::strchr(p + 1, '>');
    if (close == nullptr) return nullptr;
    abbr->assign(p + 1, close);
    return close + 1;
  }
  const char* const start = p;
  while (*p != '\0' && *p != '-' && *p != '+' && *p != ',' &&
         !(*p >= '0' && *p <= '9')) {
    ++p;
  }
  if (p - start < 3) return nullptr;
  abbr->assign(start, p);
  return p;
}

// [+|-]hh[:mm[:ss]] with hh in [min_hours, max_hours]; the result is
// multiplied by sign, negated once more for a leading '-'.
const char* ParseOffset(const char* p, int min_hours, int max_hours, int sign,
                        int* seconds) {
  if (p == nullptr) return nullptr;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -sign;
    ++p;
  }
  int hours = 0;
  int minutes = 0;
  int secs = 0;
  p = ParseInt(p, min_hours, max_hours, &hours);
  if (p != nullptr && *p == ':') {
    p = ParseInt(p + 1, 0, 59, &minutes);
    if (p != nullptr && *p == ':') p = ParseInt(p + 1, 0, 59, &secs);
  }
  if (p == nullptr) return nullptr;
  *seconds = sign * (hours * 3600 + minutes * 60 + secs);
  return p;
}

const char* ParseDateTime(const char* p, PosixTransition* rule) {
  if (p == nullptr) return nullptr;
  // Without a date there is nothing to derive transitions from: refuse the
  // rule rather than invent dates.
  if (*p != ',') return nullptr;
  ++p;
  int value = 0;
  if (*p == 'M') {
    int week = 0;
    int weekday = 0;
    p = ParseInt(p + 1, 1, 12, &value);
    if (p == nullptr || *p != '.') return nullptr;
    p = ParseInt(p + 1, 1, 5, &week);
    if (p == nullptr || *p != '.') return nullptr;
    p = ParseInt(p + 1, 0, 6, &weekday);
    if (p == nullptr) return nullptr;
    rule->date_format = PosixTransition::M;
    rule->month = static_cast<int8>(value);
    rule->week = static_cast<int8>(week);
    rule->weekday = static_cast<int8>(weekday);
  } else if (*p == 'J') {
    p = ParseInt(p + 1, 1, 365, &value);
    if (p == nullptr) return nullptr;
    rule->date_format = PosixTransition::J;
    rule->day = static_cast<int16>(value);
  } else {
    p = ParseInt(p, 0, 365, &value);
    if (p == nullptr) return nullptr;
    rule->date_format = PosixTransition::N;
    rule->day = static_cast<int16>(value);
  }
  int time_offset = 7200;  // 02:00:00
  if (*p == '/') p = ParseOffset(p + 1, -167, 167, 1, &time_offset);
  if (p == nullptr) return nullptr;
  rule->time_offset = time_offset;
  return p;
}

}  // namespace

bool ParsePosixSpec(const std::string& spec, PosixTimeZone* res) {
  const char* p = spec.c_str();
  const char* const end = p + spec.size();
  if (*p == ':') return false;  // the implementation-defined form
  p = ParseAbbr(p, &res->std_abbr);
  p = ParseOffset(p, 0, 24, -1, &res->std_offset);
  if (p == nullptr) return false;
  if (*p == '\0') return p == end;
  p = ParseAbbr(p, &res->dst_abbr);
  if (p == nullptr) return false;
  res->dst_offset = res->std_offset + 3600;  // one hour ahead by default
  if (*p != ',') p = ParseOffset(p, 0, 24, -1, &res->dst_offset);
  p = ParseDateTime(p, &res->dst_start);
  p = ParseDateTime(p, &res->dst_end);
  return p == end;
}

}  // namespace internal
}  // namespace base
