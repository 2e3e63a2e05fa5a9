// The UTCTime and GeneralizedTime readers over outside text (the first
// byte picks the type). A time either reader accepts converts to a
// GeneralizedTime that reads as the same instant; an instant in the years
// 1900 to 9999 is written back from its time_t as text that reads again to
// it, and canonical input (seconds, zone Z, a real calendar date) comes
// back byte for byte.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/a_time.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"

namespace {

bool SameInstant(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

std::string Text(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64) return 0;
  const int type = (data[0] & 1) ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  ASN1_STRING s;
  s.type = type;
  s.length = static_cast<int>(text.size());
  s.data = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  s.flags = 0;
  struct tm tm;
  memset(&tm, 0, sizeof(tm));
  const int ok = asn1_time_to_tm(&tm, &s);
  // Moving a time with an offset to UTC can leave the calendar's years,
  // which only the reading into a struct tm notices.
  const int checked = ASN1_TIME_check(&s);
  if (ok) CHECK(checked);
  if (!checked) return 0;

  ASN1_GENERALIZEDTIME* g = ASN1_TIME_to_generalizedtime(&s, nullptr);
  CHECK(g != nullptr);
  CHECK(ASN1_GENERALIZEDTIME_check(g));
  if (!ok) {
    ASN1_STRING_free(g);
    return 0;
  }
  struct tm tm2;
  memset(&tm2, 0, sizeof(tm2));
  CHECK(asn1_generalizedtime_to_tm(&tm2, g));
  CHECK(SameInstant(tm, tm2));

  // A month day past the month's end reads as written but is not a date.
  struct tm normal = tm;
  const time_t t = timegm(&normal);
  const bool real_date = SameInstant(normal, tm);
  if (tm.tm_year >= 0 && tm.tm_year <= 9999 - 1900) {
    CHECK(ASN1_TIME_set(g, t) == g);
    memset(&tm2, 0, sizeof(tm2));
    CHECK(asn1_time_to_tm(&tm2, g));
    CHECK(SameInstant(normal, tm2));
    const bool canonical = text.size() == (type == V_ASN1_UTCTIME ? 13u : 15u) &&
                           text.back() == 'Z';
    if (real_date && canonical && g->type == type) CHECK_EQ(Text(g), text);
  }
  ASN1_STRING_free(g);
  ERR_clear_error();
  return 0;
}
