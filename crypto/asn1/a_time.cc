#include "crypto/asn1/a_time.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/buf/buf.h"
#include "crypto/err/err.h"
#include "crypto/time_support.h"

namespace {

// Room for the longest text written here, GeneralizedTime's 15 characters.
constexpr int kTextRoom = 20;

// A cursor over a time's text; a position at or past the length reads as
// the end.
struct TimeText {
  const ASN1_STRING* s;
  int pos;

  bool AtEnd() const { return pos >= s->length; }
  char Peek() const { return AtEnd() ? '\0' : static_cast<char>(s->data[pos]); }
  // Two digits forming a number from min to max.
  bool Field(int min, int max, int* out) {
    if (pos + 2 > s->length) return false;
    const unsigned char hi = s->data[pos];
    const unsigned char lo = s->data[pos + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
    const int value = (hi - '0') * 10 + (lo - '0');
    if (value < min || value > max) return false;
    *out = value;
    pos += 2;
    return true;
  }
};

bool IsZoneStart(char c) { return c == 'Z' || c == '+' || c == '-'; }

// The shared grammar of both types: [CC]YYMMDDhhmm[ss[.f...]][Z|±hhmm].
// Generalized adds the century and the fraction.
int ParseTime(struct tm* tm, const ASN1_STRING* s, bool generalized) {
  if (s->type != (generalized ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME)) return 0;
  if (s->length < (generalized ? 13 : 11)) return 0;
  TimeText text{s, 0};
  int century = 0, year, month, day, hour, minute, second = 0;
  if (generalized && !text.Field(0, 99, &century)) return 0;
  if (!text.Field(0, 99, &year) || !text.Field(1, 12, &month) || !text.Field(1, 31, &day) ||
      !text.Field(0, 23, &hour) || !text.Field(0, 59, &minute)) {
    return 0;
  }
  if (!IsZoneStart(text.Peek())) {
    if (!text.Field(0, 59, &second)) return 0;
    if (generalized && text.Peek() == '.') {
      text.pos++;
      const int digits_start = text.pos;
      while (text.Peek() >= '0' && text.Peek() <= '9') text.pos++;
      if (text.pos == digits_start) return 0;
    }
  }
  if (tm != nullptr) {
    if (generalized) {
      tm->tm_year = century * 100 + year - 1900;
    } else {
      tm->tm_year = year < 50 ? year + 100 : year;
    }
    tm->tm_mon = month - 1;
    tm->tm_mday = day;
    tm->tm_hour = hour;
    tm->tm_min = minute;
    tm->tm_sec = second;
  }
  const char zone = text.Peek();
  if (zone == 'Z') {
    text.pos++;
  } else if (zone == '+' || zone == '-') {
    text.pos++;
    if (text.pos + 4 > s->length) return 0;
    int offset_hours, offset_minutes;
    if (!text.Field(0, 12, &offset_hours) || !text.Field(0, 59, &offset_minutes)) return 0;
    const long offset = offset_hours * 3600L + offset_minutes * 60L;
    // Local time minus its offset east of UTC is UTC.
    if (tm != nullptr && offset != 0 &&
        !TESSEL_gmtime_adj(tm, 0, zone == '+' ? -offset : offset)) {
      return 0;
    }
  }
  return text.AtEnd() ? 1 : 0;
}

// text as a temporary string of the type; false when it is not valid.
bool CheckText(const char* text, int type, ASN1_STRING* out) {
  const size_t len = strlen(text);
  if (len > INT_MAX) return false;
  out->type = type;
  out->length = static_cast<int>(len);
  out->data = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
  out->flags = 0;
  return ParseTime(nullptr, out, type == V_ASN1_GENERALIZEDTIME) == 1;
}

int SetString(ASN1_STRING* s, const char* text, int type) {
  ASN1_STRING t;
  if (!CheckText(text, type, &t)) return 0;
  if (s != nullptr) {
    if (!ASN1_STRING_set(s, text, t.length)) return 0;
    s->type = type;
  }
  return 1;
}

// Writes *tm in the format into s, or a new string of the type; a string
// made here is freed on failure.
ASN1_STRING* WriteTime(ASN1_STRING* s, int type, const struct tm* tm, const char* format,
                       int first_field) {
  ASN1_STRING* made = nullptr;
  if (s == nullptr) {
    s = made = ASN1_STRING_type_new(type);
    if (s == nullptr) return nullptr;
  }
  unsigned char* buf = s->data;
  if (buf == nullptr || s->length < kTextRoom) {
    buf = static_cast<unsigned char*>(malloc(kTextRoom));
    if (buf == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      ASN1_STRING_free(made);
      return nullptr;
    }
    free(s->data);
    s->data = buf;
  }
  const int len = snprintf(reinterpret_cast<char*>(buf), kTextRoom, format, first_field,
                           tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  s->length = len;
  s->type = type;
  return s;
}

// *tm from t moved by the offset; false when either step fails.
bool AdjustedTime(struct tm* tm, time_t t, int days, long seconds) {
  if (TESSEL_gmtime(&t, tm) == nullptr) return false;
  return (days == 0 && seconds == 0) || TESSEL_gmtime_adj(tm, days, seconds);
}

bool InUtcTimeRange(const struct tm& tm) { return tm.tm_year >= 50 && tm.tm_year < 150; }

}  // namespace

extern "C" {

const ASN1_ITEM ASN1_TIME_it = {ASN1_ITYPE_MSTRING,  B_ASN1_UTCTIME | B_ASN1_GENERALIZEDTIME,
                                nullptr,             0,
                                nullptr,             sizeof(ASN1_STRING),
                                "ASN1_TIME"};

ASN1_DEFINE_ITEM_FUNCTIONS(ASN1_TIME, ASN1_TIME_it)

int asn1_utctime_to_tm(struct tm* tm, const ASN1_UTCTIME* s) { return ParseTime(tm, s, false); }

int asn1_generalizedtime_to_tm(struct tm* tm, const ASN1_GENERALIZEDTIME* s) {
  return ParseTime(tm, s, true);
}

int asn1_time_to_tm(struct tm* tm, const ASN1_TIME* s) {
  if (s == nullptr) {
    const time_t now = time(nullptr);
    return TESSEL_gmtime(&now, tm) != nullptr ? 1 : 0;
  }
  if (s->type == V_ASN1_UTCTIME) return asn1_utctime_to_tm(tm, s);
  if (s->type == V_ASN1_GENERALIZEDTIME) return asn1_generalizedtime_to_tm(tm, s);
  return 0;
}

int ASN1_UTCTIME_check(const ASN1_UTCTIME* s) { return asn1_utctime_to_tm(nullptr, s); }

int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME* s) {
  return asn1_generalizedtime_to_tm(nullptr, s);
}

int ASN1_TIME_check(const ASN1_TIME* s) {
  if (s->type == V_ASN1_GENERALIZEDTIME) return ASN1_GENERALIZEDTIME_check(s);
  if (s->type == V_ASN1_UTCTIME) return ASN1_UTCTIME_check(s);
  return 0;
}

int ASN1_UTCTIME_set_string(ASN1_UTCTIME* s, const char* text) {
  return SetString(s, text, V_ASN1_UTCTIME);
}

int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME* s, const char* text) {
  return SetString(s, text, V_ASN1_GENERALIZEDTIME);
}

int ASN1_TIME_set_string(ASN1_TIME* s, const char* text) {
  ASN1_STRING t;
  if (!CheckText(text, V_ASN1_UTCTIME, &t) && !CheckText(text, V_ASN1_GENERALIZEDTIME, &t)) {
    return 0;
  }
  return s == nullptr || ASN1_STRING_copy(s, &t) ? 1 : 0;
}

ASN1_UTCTIME* ASN1_UTCTIME_adj(ASN1_UTCTIME* s, time_t t, int days, long seconds) {
  struct tm tm;
  if (!AdjustedTime(&tm, t, days, seconds) || !InUtcTimeRange(tm)) return nullptr;
  return WriteTime(s, V_ASN1_UTCTIME, &tm, "%02d%02d%02d%02d%02d%02dZ", tm.tm_year % 100);
}

ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME* s, time_t t, int days,
                                               long seconds) {
  struct tm tm;
  if (!AdjustedTime(&tm, t, days, seconds)) return nullptr;
  // A year of other than four digits would make text no parser accepts.
  if (tm.tm_year < -1900 || tm.tm_year > 9999 - 1900) return nullptr;
  return WriteTime(s, V_ASN1_GENERALIZEDTIME, &tm, "%04d%02d%02d%02d%02d%02dZ",
                   tm.tm_year + 1900);
}

ASN1_TIME* ASN1_TIME_adj(ASN1_TIME* s, time_t t, int days, long seconds) {
  struct tm tm;
  if (TESSEL_gmtime(&t, &tm) == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_ERROR_GETTING_TIME);
    return nullptr;
  }
  if ((days != 0 || seconds != 0) && !TESSEL_gmtime_adj(&tm, days, seconds)) return nullptr;
  if (InUtcTimeRange(tm)) return ASN1_UTCTIME_adj(s, t, days, seconds);
  return ASN1_GENERALIZEDTIME_adj(s, t, days, seconds);
}

ASN1_UTCTIME* ASN1_UTCTIME_set(ASN1_UTCTIME* s, time_t t) { return ASN1_UTCTIME_adj(s, t, 0, 0); }

ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME* s, time_t t) {
  return ASN1_GENERALIZEDTIME_adj(s, t, 0, 0);
}

ASN1_TIME* ASN1_TIME_set(ASN1_TIME* s, time_t t) { return ASN1_TIME_adj(s, t, 0, 0); }

ASN1_GENERALIZEDTIME* ASN1_TIME_to_generalizedtime(const ASN1_TIME* t,
                                                   ASN1_GENERALIZEDTIME** out) {
  if (!ASN1_TIME_check(t)) return nullptr;
  ASN1_GENERALIZEDTIME* ret = out != nullptr ? *out : nullptr;
  ASN1_GENERALIZEDTIME* made = nullptr;
  if (ret == nullptr) {
    ret = made = ASN1_GENERALIZEDTIME_new();
    if (ret == nullptr) return nullptr;
    if (out != nullptr) *out = ret;
  }
  if (t->type == V_ASN1_GENERALIZEDTIME) {
    if (ASN1_STRING_set(ret, t->data, t->length)) return ret;
  } else if (ASN1_STRING_set(ret, nullptr, t->length + 2)) {
    const size_t room = static_cast<size_t>(t->length) + 3;
    char* text = reinterpret_cast<char*>(ret->data);
    BUF_strlcpy(text, t->data[0] >= '5' ? "19" : "20", room);
    BUF_strlcat(text, reinterpret_cast<const char*>(t->data), room);
    return ret;
  }
  if (out == nullptr) ASN1_STRING_free(made);
  return nullptr;
}

int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME* s, time_t t) {
  struct tm stm, ttm;
  int days, seconds;
  if (!asn1_utctime_to_tm(&stm, s) || TESSEL_gmtime(&t, &ttm) == nullptr ||
      !TESSEL_gmtime_diff(&days, &seconds, &ttm, &stm)) {
    return -2;
  }
  if (days != 0) return days > 0 ? 1 : -1;
  if (seconds != 0) return seconds > 0 ? 1 : -1;
  return 0;
}

int ASN1_TIME_diff(int* out_days, int* out_seconds, const ASN1_TIME* from,
                   const ASN1_TIME* to) {
  struct tm tm_from, tm_to;
  if (!asn1_time_to_tm(&tm_from, from) || !asn1_time_to_tm(&tm_to, to)) return 0;
  return TESSEL_gmtime_diff(out_days, out_seconds, &tm_from, &tm_to);
}

}  // extern "C"
