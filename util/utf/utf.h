// Unicode code points ("runes") and their UTF-8 form, under plain C names:
// decoding and encoding one rune, completeness tests, rune counting and
// searching in NUL-terminated UTF-8 strings, and rune classification and
// case mapping by table lookup (Unicode 5.0 data). Used by the
// regular-expression engine, the string unescapers and the Unicode text
// code.
//
//   Rune r;
//   int n = chartorune(&r, p);       // bytes used, 1 to 4
//   char buf[UTFmax];
//   int m = runetochar(buf, &r);     // bytes written, 1 to 4
//   if (isupperrune(r)) r = tolowerrune(r);
//
// Accepted forms: 00-7F alone; C0-DF plus one continuation byte (80-BF)
// for 80-7FF; E0-EF plus two for 800-FFFF (surrogates included); F0-F7 plus
// three for 10000-10FFFF. Overlong forms, values above 10FFFF, stray
// continuation bytes and leads F8-FF decode as Runeerror.
//
// Pure functions over constant tables; any thread.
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

// The number of runes before the terminating NUL; an invalid byte counts as
// one rune.
int utflen(const char* s);

// The number of runes in the first n bytes of s, stopping early at a NUL or
// at a sequence not complete within the remaining bytes.
int utfnlen(const char* s, long n);

// The first (utfrune) or last (utfrrune) occurrence of rune c in s, or
// null. For c below Runeself these are the C library's byte searches, so
// c = 0 finds the terminator.
const char* utfrune(const char* s, Rune c);
const char* utfrrune(const char* s, Rune c);

// The first occurrence of the string s2 in s1, or null.
const char* utfutf(const char* s1, const char* s2);

// Copies the string from into [to, end) without cutting a character, and
// returns a pointer to the NUL written. Nothing is written and to is
// returned when to >= end. When from does not fit, the copy ends before the
// last character that begins at or before end - 2 (at to when none does).
char* utfecpy(char* to, char* end, const char* from);

// Classification (Unicode 5.0): white space (with U+FEFF), digits (decimal
// and other digit characters), letters, upper-, lower- and title-case
// letters, ideographs. Each returns 1 or 0.
int isspacerune(Rune r);
int isdigitrune(Rune r);
int isalpharune(Rune r);
int isupperrune(Rune r);
int islowerrune(Rune r);
int istitlerune(Rune r);
int isideographicrune(Rune r);

// Simple case mappings (Unicode 5.0); a rune without one maps to itself.
Rune toupperrune(Rune r);
Rune tolowerrune(Rune r);
Rune totitlerune(Rune r);

// Binary search over n entries of width runes each, sorted by their first
// rune: the last entry whose first rune is <= r, or null. Callers check the
// rest of the entry.
const Rune* rbsearch(Rune r, const Rune* table, int n, int width);

}  // extern "C"

#endif  // UTIL_UTF_UTF_H_
