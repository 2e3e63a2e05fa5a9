// ASN.1 times: UTCTime (tag 23, the years 1950 to 2049) and
// GeneralizedTime (tag 24) held as ASN1_STRINGs of their text, and the
// Time CHOICE of the two. Parses and checks the texts, makes them from a
// time_t moved by days and seconds, converts, compares and subtracts.
//
//   ASN1_TIME* t = ASN1_TIME_set(nullptr, time(nullptr));  // UTCTime now
//   int days, secs;
//   ASN1_TIME_diff(&days, &secs, t, nullptr);
//   ASN1_TIME_free(t);
//
// The texts are read digit by digit, not through the C library, so a
// locale set by the process changes nothing. No shared state.
#ifndef CRYPTO_ASN1_A_TIME_H_
#define CRYPTO_ASN1_A_TIME_H_

#include <time.h>

#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1t.h"

extern "C" {

// Either time type; written with the type it holds.
extern const ASN1_ITEM ASN1_TIME_it;
ASN1_TIME* ASN1_TIME_new(void);
void ASN1_TIME_free(ASN1_TIME* value);
ASN1_TIME* d2i_ASN1_TIME(ASN1_TIME** slot, const unsigned char** in, long len);
int i2d_ASN1_TIME(const ASN1_TIME* value, unsigned char** out);

// 1 when s holds a valid time of the function's type, with *tm (when not
// null) set to it in UTC; else 0. UTCTime: YYMMDDhhmm[ss][Z|±hhmm];
// GeneralizedTime: YYYYMMDDhhmm[ss[.f...]][Z|±hhmm].
int asn1_utctime_to_tm(struct tm* tm, const ASN1_UTCTIME* s);
int asn1_generalizedtime_to_tm(struct tm* tm, const ASN1_GENERALIZEDTIME* s);
// The Time (null: now) in UTC; 0 for another type or an invalid text.
int asn1_time_to_tm(struct tm* tm, const ASN1_TIME* s);

int ASN1_UTCTIME_check(const ASN1_UTCTIME* s);
int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME* s);
int ASN1_TIME_check(const ASN1_TIME* s);

// Store text when it is a valid time of the type (s null: check only).
// The Time form tries UTCTime first.
int ASN1_UTCTIME_set_string(ASN1_UTCTIME* s, const char* text);
int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME* s, const char* text);
int ASN1_TIME_set_string(ASN1_TIME* s, const char* text);

// Write t moved by days and seconds, in seconds and with zone Z, into s
// (null: a new string). Null on failure; a UTCTime outside 1950 to 2049
// fails; the Time form picks UTCTime inside that range.
ASN1_UTCTIME* ASN1_UTCTIME_adj(ASN1_UTCTIME* s, time_t t, int days, long seconds);
ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME* s, time_t t, int days,
                                               long seconds);
ASN1_TIME* ASN1_TIME_adj(ASN1_TIME* s, time_t t, int days, long seconds);
ASN1_UTCTIME* ASN1_UTCTIME_set(ASN1_UTCTIME* s, time_t t);
ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME* s, time_t t);
ASN1_TIME* ASN1_TIME_set(ASN1_TIME* s, time_t t);

// The Time as GeneralizedTime text (a UTCTime gains its century), into the
// string in *out or a new one stored there (out may be null).
ASN1_GENERALIZEDTIME* ASN1_TIME_to_generalizedtime(const ASN1_TIME* t,
                                                   ASN1_GENERALIZEDTIME** out);

// 1, 0 or -1 as s is later than, equal to or earlier than t; -2 when s is
// not a valid UTCTime.
int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME* s, time_t t);

// to - from (either null: now) as days and seconds of the same sign.
int ASN1_TIME_diff(int* out_days, int* out_seconds, const ASN1_TIME* from, const ASN1_TIME* to);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_TIME_H_
