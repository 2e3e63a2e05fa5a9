// The UTF-8 rune codec: decoding and encoding single Unicode code points
// ("runes") under plain C names, for the regular-expression engine, the
// string unescapers and the Unicode text code.
//
//   Rune r;
//   int n = chartorune(&r, p);       // bytes used, 1 to 4
//   char buf[UTFmax];
//   int m = runetochar(buf, &r);     // bytes written, 1 to 4
//
// Accepted forms: 00-7F alone; C0-DF plus one continuation byte (80-BF)
// for 80-7FF; E0-EF plus two for 800-FFFF (surrogates included); F0-F7 plus
// three for 10000-10FFFF. Overlong forms, values above 10FFFF, stray
// continuation bytes and leads F8-FF decode as Runeerror.
//
// Pure functions; any thread.
#ifndef UTIL_UTF_UTF_H_
#define UTIL_UTF_UTF_H_

typedef signed int Rune;  // a code point

enum {
  UTFmax = 4,            // bytes of the longest encoding
  Runesync = 0x80,       // bytes below this are never part of a longer form
  Runeself = 0x80,       // runes below this are their own one-byte encoding
  Runeerror = 0xFFFD,    // what bad input decodes to
  Runemax = 0x10FFFF,    // the largest rune
};

extern "C" {

// Decodes the rune at str, reading as many bytes as the lead byte announces
// (the caller guarantees they exist, or a NUL stops the sequence); returns
// the bytes used. Invalid input gives Runeerror and 1.
int chartorune(Rune* rune, const char* str);

// As chartorune, but never reads beyond length bytes: a length of 0 or
// less, or a sequence cut short by it, gives Runeerror and 0.
int charntorune(Rune* rune, const char* str, int length);

// Encodes *rune into str (UTFmax bytes of room) and returns the bytes
// written. Runes above Runemax and negative runes are written as Runeerror;
// surrogates are encoded like other three-byte values.
int runetochar(char* str, const Rune* rune);

// The bytes runetochar would write for r.
int runelen(Rune r);

// The total encoded length of nrune runes (invalid runes count as their
// Runeerror encoding).
int runenlen(const Rune* r, int nrune);

// 1 when the first n bytes at str hold a whole sequence as far as its lead
// byte announces, else 0.
int fullrune(const char* str, int n);

}  // extern "C"

#endif  // UTIL_UTF_UTF_H_
