#include "util/utf/utf.h"

namespace {

// Lead bytes: below kTx one byte; kT2 up to kT3 two; kT3 up to kT4 three;
// kT4 up to kT5 four. Continuation bytes are kTx | six payload bits.
constexpr unsigned kTx = 0x80;
constexpr unsigned kT2 = 0xC0;
constexpr unsigned kT3 = 0xE0;
constexpr unsigned kT4 = 0xF0;
constexpr unsigned kT5 = 0xF8;
constexpr unsigned kMaskx = 0x3F;
constexpr unsigned kTestx = 0xC0;  // a continuation XOR kTx leaves these 0

// The largest value of each encoded length.
constexpr unsigned kRune1 = 0x7F;
constexpr unsigned kRune2 = 0x7FF;
constexpr unsigned kRune3 = 0xFFFF;
constexpr unsigned kRune4 = 0x1FFFFF;

// The shared decoder. limit is the number of readable bytes; limit < 0
// means "as many as the lead byte announces".
int Decode(Rune* rune, const char* str, int limit) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
  if (limit == 0) goto short_input;
  {
    const unsigned c = s[0];
    if (c < kTx) {
      *rune = static_cast<Rune>(c);
      return 1;
    }

    if (limit >= 0 && limit < 2) goto short_input;
    const unsigned c1 = s[1] ^ kTx;
    if ((c1 & kTestx) != 0) goto bad;
    if (c < kT3) {
      if (c < kT2) goto bad;
      const unsigned l = ((c << 6) | c1) & kRune2;
      if (l <= kRune1) goto bad;
      *rune = static_cast<Rune>(l);
      return 2;
    }

    if (limit >= 0 && limit < 3) goto short_input;
    const unsigned c2 = s[2] ^ kTx;
    if ((c2 & kTestx) != 0) goto bad;
    if (c < kT4) {
      const unsigned l = ((((c << 6) | c1) << 6) | c2) & kRune3;
      if (l <= kRune2) goto bad;
      *rune = static_cast<Rune>(l);
      return 3;
    }

    if (limit >= 0 && limit < 4) goto short_input;
    const unsigned c3 = s[3] ^ kTx;
    if ((c3 & kTestx) != 0) goto bad;
    if (c < kT5) {
      const unsigned l = ((((((c << 6) | c1) << 6) | c2) << 6) | c3) & kRune4;
      if (l <= kRune3 || l > static_cast<unsigned>(Runemax)) goto bad;
      *rune = static_cast<Rune>(l);
      return 4;
    }
  }
bad:
  *rune = Runeerror;
  return 1;
short_input:
  *rune = Runeerror;
  return 0;
}

}  // namespace

extern "C" {

int chartorune(Rune* rune, const char* str) { return Decode(rune, str, -1); }

int charntorune(Rune* rune, const char* str, int length) {
  if (length <= 0) {
    *rune = Runeerror;
    return 0;
  }
  return Decode(rune, str, length);
}

int runetochar(char* str, const Rune* rune) {
  unsigned c = static_cast<unsigned>(*rune);
  if (c <= kRune1) {
    str[0] = static_cast<char>(c);
    return 1;
  }
  if (c <= kRune2) {
    str[0] = static_cast<char>(kT2 | (c >> 6));
    str[1] = static_cast<char>(kTx | (c & kMaskx));
    return 2;
  }
  // Negative runes are huge as unsigned values and land here too.
  if (c > static_cast<unsigned>(Runemax)) c = Runeerror;
  if (c <= kRune3) {
    str[0] = static_cast<char>(kT3 | (c >> 12));
    str[1] = static_cast<char>(kTx | ((c >> 6) & kMaskx));
    str[2] = static_cast<char>(kTx | (c & kMaskx));
    return 3;
  }
  str[0] = static_cast<char>(kT4 | (c >> 18));
  str[1] = static_cast<char>(kTx | ((c >> 12) & kMaskx));
  str[2] = static_cast<char>(kTx | ((c >> 6) & kMaskx));
  str[3] = static_cast<char>(kTx | (c & kMaskx));
  return 4;
}

int runelen(Rune r) {
  char buf[UTFmax];
  return runetochar(buf, &r);
}

int runenlen(const Rune* r, int nrune) {
  int total = 0;
  for (int i = 0; i < nrune; ++i) {
    const unsigned c = static_cast<unsigned>(r[i]);
    if (c <= kRune1) {
      total += 1;
    } else if (c <= kRune2) {
      total += 2;
    } else if (c > kRune3 && c <= static_cast<unsigned>(Runemax)) {
      total += 4;
    } else {
      total += 3;
    }
  }
  return total;
}

int fullrune(const char* str, int n) {
  if (n <= 0) return 0;
  const unsigned c = static_cast<unsigned char>(str[0]);
  if (c < kTx) return 1;
  if (n >= 2 && c < kT3) return 1;
  if (n >= 3 && c < kT4) return 1;
  return n >= 4 ? 1 : 0;
}

}  // extern "C"
