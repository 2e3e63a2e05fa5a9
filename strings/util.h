// Small text functions over NUL-terminated C strings and StringPiece views:
// bounded and case-insensitive searches, prefix and suffix tests, n-th
// occurrence searches, substring replacement and counting, word and
// identifier scanning, line ends, key successors and separators, the
// fixed-layout HTTP date, safe copies into fixed buffers and a
// case-insensitive string set. Whitespace, alphanumeric and lower case are
// the ASCII classes of strings/ascii_ctype.h.
//
//   std::string s = "aaaaa";
//   GlobalReplaceSubstring("aa", "a", &s);   // s == "aaa", returns 2
//   char date[30];
//   FastTimeToBuffer(784111777, date);       // "Sun, 06 Nov 1994 08:49:37 GMT"
//
// Stateless functions; any thread. Searches return a pointer into the text
// searched, or null.
#ifndef STRINGS_UTIL_H_
#define STRINGS_UTIL_H_

#include <stddef.h>
#include <stdio.h>
#include <time.h>

#include <set>
#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

// ---- Searching C strings --------------------------------------------------

// The first c among the first n bytes, stopping at a NUL byte.
const char* strnchr(const char* buf, char c, size_t n);
// The first needle lying wholly within the first haystack_len bytes (a NUL
// ends the haystack earlier); an empty needle gives haystack.
const char* strnstr(const char* haystack, const char* needle,
                    size_t haystack_len);
// The first needle ignoring ASCII case; an empty needle gives haystack.
const char* gstrcasestr(const char* haystack, const char* needle);
// The same, the match lying wholly within the first len bytes.
const char* gstrncasestr(const char* haystack, const char* needle, size_t len);
char* gstrncasestr(char* haystack, const char* needle, size_t len);
// The start of the first prefix (ignoring case), then exactly non_alpha,
// then suffix (ignoring case), within the first n bytes. A null prefix or
// suffix counts as empty.
const char* gstrncasestr_split(const char* str, const char* prefix,
                               char non_alpha, const char* suffix, size_t n);
// The first match ignoring ASCII case and every non-alphanumeric byte on
// both sides; points at the alphanumeric byte where the match starts.
const char* strcasestr_alnum(const char* haystack, const char* needle);
// The first field between delim bytes that equals needle exactly.
const char* strstr_delimited(const char* haystack, const char* needle,
                             char delim);
// Classic separation: returns the text up to the first byte of delim
// (written over with NUL) and moves *stringp past it, or to null at the end.
char* gstrsep(char** stringp, const char* delim);
// The n-th c (counting from 1); n <= 0 gives str itself.
const char* strchrnth(const char* str, const char& c, int n);
// The n-th separator when there is one, otherwise the last.
const char* AdjustedLastPos(const char* str, char separator, int n);
// The first run of non-whitespace bytes; *end_ptr receives the position
// after it (left alone when there is none). end_ptr must not be null.
const char* ScanForFirstWord(const char* the_string, const char** end_ptr);
// The position after the identifier ([A-Za-z_][A-Za-z0-9_]*) at the start
// of str, or null when str does not start with one.
const char* AdvanceIdentifier(const char* str);

// ---- Prefix and suffix tests ----------------------------------------------
// Each returns the position after the prefix, or the start of the suffix
// inside haystack, or null. The bounded forms compare with strncmp and
// strncasecmp, which stop at a NUL byte.

const char* strnprefix(const char* haystack, int64 haystack_size,
                       const char* needle, int64 needle_size);
const char* strncaseprefix(const char* haystack, int64 haystack_size,
                           const char* needle, int64 needle_size);
const char* strnsuffix(const char* haystack, int64 haystack_size,
                       const char* needle, int64 needle_size);
const char* strncasesuffix(const char* haystack, int64 haystack_size,
                           const char* needle, int64 needle_size);
char* strsuffix(char* str, const char* suffix);
const char* strsuffix(const char* str, const char* suffix);
char* strcasesuffix(char* str, const char* suffix);

// ---- Tests and positions over views ---------------------------------------

bool IsAscii(const char* str, int64 len);
inline bool IsAscii(StringPiece str) { return IsAscii(str.data(), str.size()); }
// True when every byte is whitespace (so for the empty view too).
bool OnlyWhitespace(StringPiece str);
// True when the whole C string is one identifier.
bool IsIdentifier(const char* str);
// Offset of the n-th c, or npos; n <= 0 gives npos.
StringPiece::size_type FindNth(StringPiece s, char c, int n);
// Offset of the n-th c counted from the end, or npos.
StringPiece::size_type ReverseFindNth(StringPiece s, char c, int n);
// Occurrences of substring, overlapping ones included. substring must not
// be empty.
int CountSubstring(StringPiece text, StringPiece substring);

namespace strings {

// True when every byte is in 0x20..0x7E.
bool IsPrint(StringPiece str);
bool ContainsWhitespace(StringPiece str);
// The first run of non-whitespace bytes; the empty view at the end of input
// when there is none.
StringPiece ScanForFirstWord(StringPiece input);
// The first line end: "\n", "\r\n" or a lone "\r"; the empty view at the end
// of s when there is none.
StringPiece FindEol(StringPiece s);
// Removes the first byte and returns true when s begins with c.
bool ConsumeLeadingChar(StringPiece* s, char c);

}  // namespace strings

// ---- Editing ----------------------------------------------------------------

// Appends to *res the text s with the first (or every) oldsub replaced by
// newsub; an empty oldsub appends s unchanged.
void StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                   bool replace_all, std::string* res);
std::string StringReplace(StringPiece s, StringPiece oldsub,
                          StringPiece newsub, bool replace_all);
// Replaces every occurrence in *s (not overlapping, never rescanned) and
// returns their number. s must not be null.
int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement,
                           std::string* s);
// Inserts separator after every interval bytes, never at the very end.
void UniformInsertString(std::string* s, int64 interval, const char* separator);
// Replaces every byte of *s that occurs in remove by replacewith.
void StripString(std::string* s, StringPiece remove, char replacewith);
// Removes leading spaces and tabs (only these two bytes).
void SkipWhiteSpace(std::string* str);
// Narrows the view past leading and trailing whitespace.
void StripWhitespace(StringPiece* str);
void FastStringAppend(std::string* s, const char* data, int len);

// ---- Ordering of keys compared bytewise -------------------------------------

// The smallest string greater than every string beginning with prefix, or
// "" when there is none.
std::string PrefixSuccessor(StringPiece prefix);
// The smallest string greater than s: s and one NUL byte.
std::string ImmediateSuccessor(StringPiece s);
// Stores a short x with start <= x < limit (for start < limit); x is start
// when no shorter one is found.
void FindShortestSeparator(StringPiece start, StringPiece limit,
                           std::string* separator);

// ---- Fixed buffers ------------------------------------------------------------

// Copies up to n bytes including the NUL; a src that does not fit is cut
// and its last byte becomes NUL. n == 0 writes nothing. Returns dst.
char* safestrncpy(char* dst, const char* src, size_t n);
// Copies allocated with new[] (release with delete[]); null gives null. The
// bounded form stops at a NUL of str and zero-fills the rest.
char* strdup_with_new(const char* str);
char* strndup_with_new(const char* str, size_t n);
// vsnprintf into buf; the length written, or 0 when the output was cut
// (length >= size) or formatting failed.
int SafeSnprintf(char* buf, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Clears *str and reads up to delim (not stored; true), or to end of file
// or a read error (false; the bytes read stay in *str).
bool GetlineFromStdioFile(FILE* file, std::string* str, char delim);
// Writes the HTTP date of s ("Sun, 06 Nov 1994 08:49:37 GMT"; 0 means now)
// into buffer, which must hold 30 bytes; a time that has no such date
// (outside the years 0 to 9999) gives "Invalid:" and the decimal value.
char* FastTimeToBuffer(time_t s, char* buffer);
// gmtime_r; null when the time cannot be converted.
struct tm* PortableSafeGmtime(const time_t* timep, struct tm* result);

// ---- Case-insensitive string set ----------------------------------------------

// Orders views ignoring ASCII case; on an equal common part the shorter is
// less.
struct StringPieceCaseLT {
  bool operator()(StringPiece s1, StringPiece s2) const;
};

// An ordered set of views under StringPieceCaseLT over an array of C
// strings that must outlive it.
class CaseStringsSet {
 public:
  CaseStringsSet(const char** strings, int n);
  bool Has(StringPiece s) const { return set_.count(s) != 0; }

 private:
  std::set<StringPiece, StringPieceCaseLT> set_;
};

// The extensions of text files, for recognising text files by name.
class TextExtensionsSet : public CaseStringsSet {
 public:
  TextExtensionsSet();
};

#endif  // STRINGS_UTIL_H_
