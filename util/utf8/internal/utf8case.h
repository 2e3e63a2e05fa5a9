// Case-mapping drivers over the replace tables of utf8tables.h: lowercase,
// case folding, uppercase and titlecase of UTF-8 text into a caller's
// buffer, with counts. Lowercasing and folding alternate a four-bytes-at-a-
// time ASCII loop with replace runs of the tables.
//
//   char out[64];
//   int consumed, filled, changed;
//   int e = UTF8ToUpperReplace(text, StringPiece(out, sizeof out), &consumed,
//                              &filled, &changed);
//   // e == kExitOK: all of text became out[0, filled)
//
// The input should be structurally valid UTF-8 (UniLib's string and buffer
// forms repair it first): malformed bytes end the run with
// kExitIllegalStructure, while encoded surrogates are copied. An output smaller than the input gives
// kExitDstSpaceFull at once; a full output stops before the character that
// does not fit. Mappings follow Unicode 8.0. Pure functions; any thread.
#ifndef UTIL_UTF8_INTERNAL_UTF8CASE_H_
#define UTIL_UTF8_INTERNAL_UTF8CASE_H_

#include <string>

#include "strings/stringpiece.h"

class OffsetMap;

// Lowercase of istr into ostr (its size is the capacity). lowercase_only:
// the simple lowercase mapping alone; otherwise fullwidth digits and
// letters also become ASCII lowercase and, with is_katakana, halfwidth
// katakana become fullwidth. offsetmap, when given, receives the edits.
// Returns the exit code of the last run (kExitOK when all was converted).
int UTF8ToLowerReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed, bool lowercase_only,
                       bool is_katakana, OffsetMap* offsetmap);
int UTF8ToLowerReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed, bool lowercase_only,
                       bool is_katakana);

// Full case folding ("ß" becomes "ss").
int UTF8ToFoldedReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                        int* bytes_filled, int* chars_changed);

// Simple uppercase and titlecase mappings.
int UTF8ToUpperReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed);
int UTF8ToTitleReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed);

// Lowercase (with fullwidth alphanumerics to ASCII and halfwidth katakana
// to fullwidth) into *out, never longer than len bytes: the result ends
// before the first character that would not fit. Returns the number of
// characters changed.
int UTF8ToLowerShort(const char* src, int len, std::string* out);

#endif  // UTIL_UTF8_INTERNAL_UTF8CASE_H_
