#include "crypto/asn1/a_time.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

std::string Text(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

std::string Format(const struct tm& tm) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
           tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm;
  memset(&tm, 0, sizeof(tm));
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

// The parse of text as the type: its UTC time, or "invalid".
std::string Parse(int type, const std::string& text) {
  ASN1_STRING s;
  s.type = type;
  s.length = static_cast<int>(text.size());
  s.data = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  s.flags = 0;
  struct tm tm;
  memset(&tm, 0, sizeof(tm));
  const int ok = type == V_ASN1_UTCTIME ? asn1_utctime_to_tm(&tm, &s)
                                        : asn1_generalizedtime_to_tm(&tm, &s);
  const int checked = type == V_ASN1_UTCTIME ? ASN1_UTCTIME_check(&s)
                                             : ASN1_GENERALIZEDTIME_check(&s);
  EXPECT(ok == checked);
  EXPECT(ASN1_TIME_check(&s) == ok);
  return ok ? Format(tm) : "invalid";
}

TEST_CASE("UTCTime texts read as UTC, with optional seconds and zone") {
  struct Case {
    const char* text;
    const char* utc;
  } cases[] = {
      {"491231235959Z", "2049-12-31 23:59:59"},
      {"500101000000Z", "1950-01-01 00:00:00"},
      {"9912312359Z", "1999-12-31 23:59:00"},
      {"991231235959", "1999-12-31 23:59:59"},
      {"9912312359", "invalid"},
      {"991231235959+0100", "1999-12-31 22:59:59"},
      {"991231235959-0530", "2000-01-01 05:29:59"},
      {"9912312359-0530", "2000-01-01 05:29:00"},
      {"991231235959+0000", "1999-12-31 23:59:59"},
      {"991231235959+1300", "invalid"},
      {"991231235959+12", "invalid"},
      {"991231235959+0160", "invalid"},
      {"991331235959Z", "invalid"},
      {"990231000000Z", "1999-02-31 00:00:00"},
      {"990100000000Z", "invalid"},
      {"991231245959Z", "invalid"},
      {"991231236059Z", "invalid"},
      {"991231235960Z", "invalid"},
      {"991231235959ZZ", "invalid"},
      {"991231235959.5Z", "invalid"},
      {"99123123595", "invalid"},
      {"9912312359 Z", "invalid"},
      {"99-231235959Z", "invalid"},
      {"", "invalid"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(Parse(V_ASN1_UTCTIME, c.text) == c.utc);
  }
}

TEST_CASE("GeneralizedTime texts read with century, fraction and zone") {
  struct Case {
    const char* text;
    const char* utc;
  } cases[] = {
      {"20491231235959.123Z", "2049-12-31 23:59:59"},
      {"20491231235959Z", "2049-12-31 23:59:59"},
      {"20491231235959.Z", "invalid"},
      {"204912312359Z", "2049-12-31 23:59:00"},
      {"204912312359.5Z", "invalid"},
      {"20491231235959", "2049-12-31 23:59:59"},
      {"204912312359", "invalid"},
      {"00010101000000Z", "0001-01-01 00:00:00"},
      {"99991231235959Z", "9999-12-31 23:59:59"},
      {"20000101000000.5-0100", "2000-01-01 01:00:00"},
      {"20491231235959.5", "2049-12-31 23:59:59"},
      {"20491231235959X", "invalid"},
      {"2049123123595", "invalid"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(Parse(V_ASN1_GENERALIZEDTIME, c.text) == c.utc);
  }
}

TEST_CASE("an offset moving a time out of the calendar fails only the full reading") {
  ASN1_GENERALIZEDTIME* g = ASN1_GENERALIZEDTIME_new();
  REQUIRE(ASN1_STRING_set(g, "000511101146+1200", -1));
  EXPECT(ASN1_GENERALIZEDTIME_check(g));
  struct tm tm;
  EXPECT(!asn1_generalizedtime_to_tm(&tm, g));
  ASN1_GENERALIZEDTIME_free(g);
}

TEST_CASE("a time of another type never parses") {
  EXPECT(Parse(V_ASN1_UTCTIME, "20491231235959Z") == "invalid");
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  REQUIRE(ASN1_STRING_set(s, "491231235959Z", -1));
  EXPECT(!ASN1_TIME_check(s));
  EXPECT(!asn1_utctime_to_tm(nullptr, s));
  struct tm tm;
  EXPECT(!asn1_time_to_tm(&tm, s));
  ASN1_STRING_free(s);
}

TEST_CASE("setting a time picks UTCTime from 1950 to 2049 only") {
  struct Case {
    time_t t;
    int type;
    const char* text;
  } cases[] = {
      {Utc(2049, 12, 31, 23, 59, 59), V_ASN1_UTCTIME, "491231235959Z"},
      {Utc(2050, 1, 1, 0, 0, 0), V_ASN1_GENERALIZEDTIME, "20500101000000Z"},
      {Utc(1949, 12, 31, 23, 59, 59), V_ASN1_GENERALIZEDTIME, "19491231235959Z"},
      {Utc(1950, 1, 1, 0, 0, 0), V_ASN1_UTCTIME, "500101000000Z"},
      {Utc(1970, 1, 1, 0, 0, 0), V_ASN1_UTCTIME, "700101000000Z"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_TIME* t = ASN1_TIME_set(nullptr, c.t);
    REQUIRE(t != nullptr);
    EXPECT(t->type == c.type);
    EXPECT(Text(t) == c.text);
    EXPECT(ASN1_TIME_check(t));
    ASN1_STRING_free(t);
  }
}

TEST_CASE("adjusting moves the time before choosing its type") {
  const time_t end_2049 = Utc(2049, 12, 31, 23, 59, 59);
  ASN1_TIME* t = ASN1_TIME_adj(nullptr, end_2049, 0, 1);
  REQUIRE(t != nullptr);
  EXPECT(t->type == V_ASN1_GENERALIZEDTIME);
  EXPECT(Text(t) == "20500101000000Z");
  // Into an existing string, whose buffer is reused or replaced.
  EXPECT(ASN1_TIME_adj(t, end_2049, -1, -59) == t);
  EXPECT(t->type == V_ASN1_UTCTIME);
  EXPECT(Text(t) == "491230235900Z");
  ASN1_STRING_free(t);

  EXPECT(ASN1_UTCTIME_adj(nullptr, end_2049, 0, 1) == nullptr);
  EXPECT(ASN1_UTCTIME_set(nullptr, Utc(1949, 12, 31, 0, 0, 0)) == nullptr);
  EXPECT(JoinedErrorCodes().empty());
  ASN1_GENERALIZEDTIME* g = ASN1_GENERALIZEDTIME_set(nullptr, Utc(1970, 1, 1, 0, 0, 0));
  REQUIRE(g != nullptr);
  EXPECT(Text(g) == "19700101000000Z");
  // Past the year 9999 there is no four-digit text to write.
  EXPECT(ASN1_GENERALIZEDTIME_adj(g, Utc(9999, 12, 31, 23, 59, 59), 0, 1) == nullptr);
  EXPECT(ASN1_GENERALIZEDTIME_set(g, Utc(10000, 1, 1, 0, 0, 0)) == nullptr);
  EXPECT(ASN1_TIME_set(nullptr, Utc(10000, 1, 1, 0, 0, 0)) == nullptr);
  EXPECT(Text(g) == "19700101000000Z");
  ASN1_STRING_free(g);
}

TEST_CASE("set_string stores only valid text and the Time form tries UTCTime first") {
  ASN1_TIME* t = ASN1_TIME_new();
  REQUIRE(t != nullptr);
  EXPECT(ASN1_TIME_set_string(t, "991231235959Z"));
  EXPECT(t->type == V_ASN1_UTCTIME);
  EXPECT(ASN1_TIME_set_string(t, "19991231235959Z"));
  EXPECT(t->type == V_ASN1_GENERALIZEDTIME);
  EXPECT(Text(t) == "19991231235959Z");
  EXPECT(!ASN1_TIME_set_string(t, "1999"));
  EXPECT(Text(t) == "19991231235959Z");
  EXPECT(ASN1_TIME_set_string(nullptr, "991231235959Z"));

  EXPECT(!ASN1_UTCTIME_set_string(t, "19991231235959Z"));
  EXPECT(ASN1_UTCTIME_set_string(t, "0001010000Z"));
  EXPECT(t->type == V_ASN1_UTCTIME);
  EXPECT(Text(t) == "0001010000Z");
  EXPECT(ASN1_GENERALIZEDTIME_set_string(t, "20000101000000.25Z"));
  EXPECT(t->type == V_ASN1_GENERALIZEDTIME);
  EXPECT(!ASN1_GENERALIZEDTIME_set_string(nullptr, "000101000000Z"));
  ASN1_TIME_free(t);
}

TEST_CASE("a Time converts to GeneralizedTime with its century") {
  struct Case {
    int type;
    const char* text;
    const char* generalized;
  } cases[] = {
      {V_ASN1_UTCTIME, "500101000000Z", "19500101000000Z"},
      {V_ASN1_UTCTIME, "491231235959Z", "20491231235959Z"},
      {V_ASN1_UTCTIME, "9912312359+0100", "199912312359+0100"},
      {V_ASN1_GENERALIZEDTIME, "20491231235959.5Z", "20491231235959.5Z"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING* t = ASN1_STRING_type_new(c.type);
    REQUIRE(ASN1_STRING_set(t, c.text, -1));
    ASN1_GENERALIZEDTIME* g = ASN1_TIME_to_generalizedtime(t, nullptr);
    REQUIRE(g != nullptr);
    EXPECT(g->type == V_ASN1_GENERALIZEDTIME);
    EXPECT(Text(g) == c.generalized);
    EXPECT(ASN1_GENERALIZEDTIME_check(g));
    ASN1_GENERALIZEDTIME* slot = nullptr;
    EXPECT(ASN1_TIME_to_generalizedtime(t, &slot) == slot);
    REQUIRE(slot != nullptr);
    EXPECT(Text(slot) == c.generalized);
    ASN1_STRING_free(slot);
    ASN1_STRING_free(g);
    ASN1_STRING_free(t);
  }
  ASN1_STRING* bad = ASN1_STRING_type_new(V_ASN1_UTCTIME);
  REQUIRE(ASN1_STRING_set(bad, "9913", -1));
  EXPECT(ASN1_TIME_to_generalizedtime(bad, nullptr) == nullptr);
  ASN1_STRING_free(bad);
}

TEST_CASE("times compare with a time_t and subtract") {
  ASN1_UTCTIME* s = ASN1_UTCTIME_new();
  REQUIRE(ASN1_UTCTIME_set_string(s, "991231235959+0100"));
  const time_t same = Utc(1999, 12, 31, 22, 59, 59);
  EXPECT(ASN1_UTCTIME_cmp_time_t(s, same) == 0);
  EXPECT(ASN1_UTCTIME_cmp_time_t(s, same - 1) == 1);
  EXPECT(ASN1_UTCTIME_cmp_time_t(s, same + 1) == -1);
  EXPECT(ASN1_UTCTIME_cmp_time_t(s, same + 86400 * 3) == -1);

  ASN1_TIME* later = ASN1_TIME_set(nullptr, Utc(2050, 1, 2, 1, 0, 0));
  REQUIRE(later != nullptr);
  int days = 0, seconds = 0;
  REQUIRE(ASN1_TIME_diff(&days, &seconds, s, later));
  EXPECT(days == 18264);
  EXPECT(seconds == 7201);
  REQUIRE(ASN1_TIME_diff(&days, &seconds, later, s));
  EXPECT(days == -18264);
  EXPECT(seconds == -7201);
  // Null is now, which lies after 1999.
  REQUIRE(ASN1_TIME_diff(&days, nullptr, s, nullptr));
  EXPECT(days > 0);

  REQUIRE(ASN1_STRING_set(s, "garbage", -1));
  EXPECT(ASN1_UTCTIME_cmp_time_t(s, same) == -2);
  EXPECT(!ASN1_TIME_diff(&days, &seconds, s, later));
  ASN1_STRING_free(later);
  ASN1_STRING_free(s);
}

TEST_CASE("the Time item reads and writes either time type") {
  struct Case {
    const char* der;
    int type;
  } cases[] = {
      {"170d3439313233313233353935395a", V_ASN1_UTCTIME},
      {"180f32303530303130313030303030305a", V_ASN1_GENERALIZEDTIME},
      {"040d3439313233313233353935395a", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    ASN1_TIME* t = d2i_ASN1_TIME(nullptr, &p, static_cast<long>(der.size()));
    if (c.type == 0) {
      EXPECT(t == nullptr);
      EXPECT(!JoinedErrorCodes().empty());
      continue;
    }
    REQUIRE(t != nullptr);
    EXPECT(t->type == c.type);
    unsigned char* out = nullptr;
    const int len = i2d_ASN1_TIME(t, &out);
    REQUIRE(len == static_cast<int>(der.size()));
    EXPECT(Hex(out, static_cast<size_t>(len)) == c.der);
    free(out);
    ASN1_TIME_free(t);
  }
}

}  // namespace
