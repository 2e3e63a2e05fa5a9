// String functions over rune arrays: code points (Rune, util/utf/utf.h) in
// arrays ended by a 0 rune, mirroring the C library's byte-string
// functions, under plain C names. Also isvalidcharntorune, which decodes one
// UTF-8 character from a bounded buffer and says whether that worked.
//
//   Rune buf[16];
//   runestrcpy(buf, word);
//   runestrncat(buf, suffix, 15 - runestrlen(buf));
//   if (runestrstr(buf, key) != nullptr) ...
//
// Rune comparisons are signed. Pointers must be valid and strings
// terminated; bounded functions never write past their limits. Pure
// functions; any thread.
#ifndef UTIL_UTF8_RUNES_RUNESTRING_H_
#define UTIL_UTF8_RUNES_RUNESTRING_H_

#include <stdint.h>

#include "util/utf/utf.h"

extern "C" {

// Appends s2 with its terminator at the end of s1; returns s1.
Rune* runestrcat(Rune* s1, const Rune* s2);
// Appends at most n runes of s2 at the end of s1, always terminated;
// returns s1.
Rune* runestrncat(Rune* s1, const Rune* s2, int64_t n);

// The first (runestrchr) or last (runestrrchr) rune of s equal to c, or
// null; c = 0 finds the terminator.
const Rune* runestrchr(const Rune* s, Rune c);
const Rune* runestrrchr(const Rune* s, Rune c);

// 0 when equal; else 1 or -1 as s1's rune at the first difference is
// greater or smaller (a shorter string is smaller). The n form compares at
// most n positions (0 for n <= 0).
int runestrcmp(const Rune* s1, const Rune* s2);
int runestrncmp(const Rune* s1, const Rune* s2, int64_t n);

// Copies s with its terminator to d; returns d.
Rune* runestrcpy(Rune* d, const Rune* s);
// Copies at most n runes, filling the rest of the n positions with 0 when s
// ends first; adds no terminator when s has n runes or more. Returns d.
Rune* runestrncpy(Rune* d, const Rune* s, int64_t n);
// Copies s2 into [s1, es1), always terminated (nothing when s1 >= es1).
// Returns the position after the terminator when all of s2 fitted, else
// the terminator's position (es1 - 1); s1 when nothing was written.
Rune* runestrecpy(Rune* s1, Rune* es1, const Rune* s2);

// A copy of s in new memory from malloc, to be freed by the caller; null
// when the allocation fails.
Rune* runestrdup(const Rune* s);

// The number of runes before the terminator.
int64_t runestrlen(const Rune* s);

// The first position in s1 where all of s2 occurs (s1 for an empty s2),
// or null.
const Rune* runestrstr(const Rune* s1, const Rune* s2);

// Decodes one character from at most length bytes at str into *rune, with
// *consumed the bytes the decoder used. False for what the decoder refuses
// (overlong forms, values above U+10FFFF, truncated sequences, stray
// bytes); encoded surrogates and a genuine U+FFFD count as valid.
bool isvalidcharntorune(const char* str, int length, Rune* rune, int* consumed);

}  // extern "C"

#endif  // UTIL_UTF8_RUNES_RUNESTRING_H_
