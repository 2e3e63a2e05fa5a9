#include "crypto/x509/t_x509.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The two-digit number at position i.
int Two(const unsigned char* v, int i) { return (v[i] - '0') * 10 + (v[i + 1] - '0'); }

int BadTime(BIO* bio) {
  BIO_write(bio, "Bad time value", 14);
  return 0;
}

// Digits in [0, n) and a month from 1 to 12 at position month_at.
bool Leading(const ASN1_STRING* t, int n, int month_at) {
  if (t->length < n) return false;
  for (int i = 0; i < n; i++) {
    if (!IsDigit(t->data[i])) return false;
  }
  const int month = Two(t->data, month_at);
  return month >= 1 && month <= 12;
}

int Seconds(const ASN1_STRING* t, int at) {
  const unsigned char* v = t->data;
  return t->length >= at + 2 && IsDigit(v[at]) && IsDigit(v[at + 1]) ? Two(v, at) : 0;
}

const char* Zone(const ASN1_STRING* t) { return t->data[t->length - 1] == 'Z' ? " GMT" : ""; }

}  // namespace

int ASN1_TIME_print(BIO* bio, const ASN1_TIME* t) {
  if (t->type == V_ASN1_UTCTIME) return ASN1_UTCTIME_print(bio, t);
  if (t->type == V_ASN1_GENERALIZEDTIME) return ASN1_GENERALIZEDTIME_print(bio, t);
  return BadTime(bio);
}

int ASN1_UTCTIME_print(BIO* bio, const ASN1_UTCTIME* t) {
  if (!Leading(t, 10, 2)) return BadTime(bio);
  const unsigned char* v = t->data;
  int year = Two(v, 0);
  if (year < 50) year += 100;
  return BIO_printf(bio, "%s %2d %02d:%02d:%02d %d%s", kMonths[Two(v, 2) - 1], Two(v, 4),
                    Two(v, 6), Two(v, 8), Seconds(t, 10), year + 1900, Zone(t)) > 0
             ? 1
             : 0;
}

int ASN1_GENERALIZEDTIME_print(BIO* bio, const ASN1_GENERALIZEDTIME* t) {
  if (!Leading(t, 12, 4)) return BadTime(bio);
  const unsigned char* v = t->data;
  // A fraction of a second follows the seconds as written.
  int fraction_len = 0;
  const char* fraction = "";
  if (t->length >= 15 && v[14] == '.') {
    fraction = reinterpret_cast<const char*>(v + 14);
    fraction_len = 1;
    while (14 + fraction_len < t->length && IsDigit(v[14 + fraction_len])) fraction_len++;
  }
  return BIO_printf(bio, "%s %2d %02d:%02d:%02d%.*s %d%s", kMonths[Two(v, 4) - 1], Two(v, 6),
                    Two(v, 8), Two(v, 10), Seconds(t, 12), fraction_len, fraction,
                    Two(v, 0) * 100 + Two(v, 2), Zone(t)) > 0
             ? 1
             : 0;
}
