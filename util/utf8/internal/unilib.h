// UniLib: UTF-8 text checks, repairs and conversions over the state-table
// engine (util/utf8/internal/utf8statetable.h).
//
//   if (!UniLib::IsInterchangeValid(text)) text = UniLib::CoerceToInterchangeValid(text, ' ');
//   std::string title = UniLib::ToLower(page_title);
//   std::string shown = UniLib::UTF8EscapeString(name);  // printable ASCII
//
// Two levels of validity exist. Structurally valid: well-formed UTF-8 (no
// stray continuation bytes, no bad or truncated sequences, no overlong
// forms, nothing above U+10FFFF, no encoded surrogates). Interchange valid:
// structurally valid and also free of C0 controls other than TAB, LF, FF
// and CR, of DEL and the C1 controls, of U+FDD0..U+FDEF and of the last two
// code points of every plane.
//
// Case mapping, folding and width conversion follow Unicode 8.0 (characters
// added later are left unchanged). Conversions given text that is not
// structurally valid report it once in the log ("Invalid UTF-8: " and the
// hex-escaped input, at ERROR) and work on a copy in which every offending
// byte is a space. Buffer forms never write past dst_len and never cut a
// character; their consumed and filled counts tell how far they got.
//
// Pure functions over constant tables; any thread.
#ifndef UTIL_UTF8_INTERNAL_UNILIB_H_
#define UTIL_UTF8_INTERNAL_UNILIB_H_

#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

class Cord;
class OffsetMap;

namespace UniLib {

// --- Structural validity ---------------------------------------------------

// True when the whole text is structurally valid.
bool IsStructurallyValid(const char* src, int byte_length);
inline bool IsStructurallyValid(StringPiece src) {
  return IsStructurallyValid(src.data(), static_cast<int>(src.size()));
}

// Length of the longest structurally valid prefix; it ends at the start of
// the first offending character.
int SpanStructurallyValid(const char* src, int byte_length);
inline int SpanStructurallyValid(StringPiece src) {
  return SpanStructurallyValid(src.data(), static_cast<int>(src.size()));
}

// True when the Cord's bytes are structurally valid; characters may be
// split across its fragments, even across several short ones.
bool CordIsStructurallyValid(const Cord& cord);

// Writes src with every offending byte replaced by replace_char to dst
// (which may be src) and returns src_bytes. dst_bytes must be at least
// src_bytes and replace_char printable ASCII (0x20-0x7E), else the process
// aborts.
int CoerceToStructurallyValid(const char* src, int src_bytes, char replace_char, char* dst,
                              int dst_bytes);
// The repaired text as a new string.
std::string CoerceToStructurallyValid(const char* src, int byte_length, char replace_char);
// Repairs *s in place; nothing for a null pointer or an empty string.
void CoerceToStructurallyValid(std::string* s, char replace_char);

// --- Interchange validity --------------------------------------------------

bool IsInterchangeValid(const char* src, int byte_length);
inline bool IsInterchangeValid(StringPiece src) {
  return IsInterchangeValid(src.data(), static_cast<int>(src.size()));
}
// True when c is a valid code point whose encoding is interchange valid.
bool IsInterchangeValid(char32 c);

// Length of the longest interchange-valid prefix.
int SpanInterchangeValid(const char* src, int byte_length);
inline int SpanInterchangeValid(StringPiece src) {
  return SpanInterchangeValid(src.data(), static_cast<int>(src.size()));
}

// As the structural coercions, with every byte of a non-interchange
// character replaced (a three-byte U+FFFE becomes three replacement
// bytes); the output has the input's length.
int CoerceToInterchangeValid(const char* src, int src_bytes, char replace_char, char* dst,
                             int dst_bytes);
std::string CoerceToInterchangeValid(StringPiece src, char replace_char);
inline std::string CoerceToInterchangeValid(const char* src, int byte_length,
                                            char replace_char) {
  return CoerceToInterchangeValid(StringPiece(src, byte_length), replace_char);
}
void CoerceToInterchangeValid(std::string* s, char replace_char);

// True when every byte is TAB, LF, FF, CR or 0x20-0x7E.
bool IsInterchangeValid7BitAscii(const char* src, int byte_length);
inline bool IsInterchangeValid7BitAscii(StringPiece src) {
  return IsInterchangeValid7BitAscii(src.data(), static_cast<int>(src.size()));
}
// Length of the longest prefix of such bytes.
int SpanInterchangeValid7BitAscii(const char* src, int byte_length);
inline int SpanInterchangeValid7BitAscii(StringPiece src) {
  return SpanInterchangeValid7BitAscii(src.data(), static_cast<int>(src.size()));
}

// --- Single characters -----------------------------------------------------

// The length of the character that starts with *src, from its high four
// bits (a continuation byte counts as 1).
inline int OneCharLen(const char* src) {
  static constexpr unsigned char kLen[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
  return kLen[static_cast<unsigned char>(*src) >> 4];
}

// True for the continuation bytes 0x80-0xBF.
inline bool IsTrailByte(char x) { return (static_cast<unsigned char>(x) & 0xC0) == 0x80; }

// True for 0..0xD7FF and 0xE000..0x10FFFF.
inline bool IsValidCodepoint(char32 c) {
  return (c >= 0 && c < 0xD800) || (c >= 0xE000 && c <= 0x10FFFF);
}

// True when src starts with a well-formed encoding of a valid code point.
bool IsUTF8ValidCodepoint(const char* src);

// The length of the longest prefix of src[0, len) that ends with a whole
// character (stray continuation bytes after it fall outside).
int CompleteCharLength(const char* src, int len);

// True when the first OneCharLen(a) bytes of a and b are equal (compared
// as NUL-terminated text).
bool UTF8CharEqual(const char* a, const char* b);

// True when every byte is TAB, LF, FF, CR, 0x20-0x7E or 0xA0-0xFF.
bool IsValidLatin1(const char* src, int len);
bool IsValidLatin1(const std::string& src);

// --- Case mapping and folding (Unicode 8.0) ---------------------------------
//
// Buffer forms convert src[0, len) into dst[0, dst_len) and report how far
// they got; string forms return the whole converted text.

// Simple lowercase mapping; the map form logs the edits into offsetmap.
void ToLower(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled, OffsetMap* offsetmap);
void ToLower(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled);
std::string ToLower(const char* src, int len);
std::string ToLower(const std::string& src);

// Lowercase that also turns fullwidth digits and letters into ASCII
// lowercase and, with is_katakana, halfwidth katakana into fullwidth.
void ToLowerHack(const char* src, int len, bool is_katakana, char* dst, int dst_len,
                 int* bytes_consumed, int* bytes_filled);
std::string ToLowerHack(const char* src, int len, bool is_katakana);

// Simple uppercase mapping ("ß" stays).
void ToUpper(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled);
std::string ToUpper(const char* src, int len);
std::string ToUpper(const std::string& src);

// Full case folding ("ß" becomes "ss").
void ToFolded(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
              int* bytes_filled);
std::string ToFolded(const char* src, int len);
std::string ToFolded(const std::string& src);

// --- Width conversion --------------------------------------------------------
//
// Buffer forms convert nothing when dst_len < len. dst may be src only for
// FullwidthAlphanumToHalfwidth, which never lengthens the text.

// Fullwidth forms and the ideographic space to their narrow counterparts.
// The five HTML-sensitive results (quotation mark, ampersand, apostrophe,
// less-than, greater-than) are plain characters when is_plain_text, else
// their HTML entities.
void FullwidthToHalfwidth(const char* src, int len, char* dst, int dst_len,
                          bool is_plain_text, int* bytes_consumed, int* bytes_filled);
std::string FullwidthToHalfwidth(const char* src, int len, bool is_plain_text);

// Fullwidth digits and letters to ASCII, case kept.
void FullwidthAlphanumToHalfwidth(const char* src, int len, char* dst, int dst_len,
                                  int* bytes_consumed, int* bytes_filled);
std::string FullwidthAlphanumToHalfwidth(const char* src, int len);

// Fullwidth katakana (and their punctuation) to halfwidth; a voiced
// katakana becomes its base and a separate sound mark.
void FullwidthKatakanaToHalfwidth(const char* src, int len, char* dst, int dst_len,
                                  int* bytes_consumed, int* bytes_filled);
std::string FullwidthKatakanaToHalfwidth(const char* src, int len);

// --- Escaping ----------------------------------------------------------------

// Writes src as printable ASCII: newline, carriage return, tab, quotation
// mark, apostrophe and backslash as \n \r \t \" \' \\, 0x20-0x7E as
// themselves, every other character as \u and four uppercase hex digits,
// or \U and eight beyond U+FFFF. The buffer form stops before a character
// whose escape does not fit.
void UTF8EscapeString(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
                      int* bytes_filled);
std::string UTF8EscapeString(StringPiece src);
std::string UTF8EscapeString(const char* src, int len);

}  // namespace UniLib

#endif  // UTIL_UTF8_INTERNAL_UNILIB_H_
