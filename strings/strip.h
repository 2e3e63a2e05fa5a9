// In-place clean-up of standard strings and C strings: stripping
// whitespace, prefixes, suffixes, brackets and markup, trimming byte sets
// and removing bytes. Whitespace is the ASCII class (bytes 9-13 and 32).
//
//   StripWhitespace(&value);
//   if (TryStripPrefixString(path, "/tmp/", &rest)) ...
//
// Pure functions of their arguments; a string being edited must not be
// shared with another thread during the call.
#ifndef STRINGS_STRIP_H_
#define STRINGS_STRIP_H_

#include <stddef.h>

#include <string>

#include "strings/stringpiece.h"

// str without prefix when it starts with it, else str.
std::string StripPrefixString(StringPiece str, StringPiece prefix);
// *result = str without prefix and true when str starts with it, else
// *result = str and false. str may view *result's own bytes.
bool TryStripPrefixString(StringPiece str, StringPiece prefix,
                          std::string* result);
std::string StripSuffixString(StringPiece str, StringPiece suffix);
bool TryStripSuffixString(StringPiece str, StringPiece suffix,
                          std::string* result);

// Every byte of str[0, length) (of *s) that occurs in remove becomes
// replace_with.
void ReplaceCharacters(char* str, size_t length, StringPiece remove,
                       char replace_with);
void ReplaceCharacters(std::string* s, StringPiece remove, char replace_with);

// Moves *str past leading whitespace and shortens *length by the leading
// and trailing whitespace.
void StripWhitespace(const char** str, long* length);
// Removes leading and trailing whitespace.
void StripWhitespace(std::string* s);
// The first non-whitespace byte of the NUL-terminated str, or null when it
// is empty or all whitespace. As with strchr, the result is writable only
// when str is.
char* StripLeadingWhitespace(const char* str);
char* StripLeadingWhitespace(char* str);
void StripLeadingWhitespace(std::string* s);
void StripTrailingWhitespace(std::string* s);
// When *s ends with a newline, removes it and a carriage return right
// before it and returns true; otherwise returns false.
bool StripTrailingNewline(std::string* s);

// Removes every span from a left up to and including the next right after
// it; a left without a following right, and what follows it, stay.
void StripBrackets(char left, char right, std::string* s);
void StripCurlyBraces(std::string* s);
// Removes every span from '<' to the next '>'; an unclosed '<' removes the
// rest of the string.
void StripMarkupTags(std::string* s);
std::string OutputWithMarkupTagsStripped(const std::string& s);

// Remove the leading (trailing) bytes that occur in remove; return how
// many.
size_t TrimStringLeft(std::string* s, StringPiece remove);
size_t TrimStringRight(std::string* s, StringPiece remove);
// Removes runs of bytes from remove at both ends and replaces each inner
// run by one copy of remove's first byte.
void TrimRunsInString(std::string* s, StringPiece remove);
// Removes leading and trailing whitespace and shortens every inner
// whitespace run to its last byte. s must not be null.
void RemoveExtraWhitespace(std::string* s);
// From position start (negative means 0) collapses each run of c to one c;
// returns the number of bytes removed.
long StripDupCharacters(std::string* s, char c, long start);
void RemoveNullsInString(std::string* s);

// Remove every c (every byte of chars) in place; the C-string forms write
// the terminating NUL. Each returns the new length.
long strrm(char* str, char c);
long memrm(char* str, long length, char c);
long strrmm(char* str, const char* chars);
long strrmm(std::string* s, const std::string& chars);

#endif  // STRINGS_STRIP_H_
