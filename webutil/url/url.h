// URL: the parsed URL of the system, with the percent-encoding functions of
// the URL layer as static members.
//
//   std::string q = URL::EscapeURL("a b+c");       // "a+b%2Bc"
//   std::string t = URL::UnescapeString(q);        // "a b+c"
//   std::string s = URL::EscapeRFC3986("a~*");     // "a~%2A"
//
// Escaping writes upper-case hexadecimal digits. Malformed escapes are never
// errors: a "%" that does not start two hexadecimal digits is an ordinary
// byte. The static functions are pure and run on any thread.
#ifndef WEBUTIL_URL_URL_H_
#define WEBUTIL_URL_URL_H_

#include <stddef.h>

#include <string>

#include "strings/charmap.h"
#include "strings/stringpiece.h"
#include "webutil/url/buffer.h"

// Byte sets of the escaping functions.
extern const Charmap kNothingCharmap;
extern const Charmap kEverythingCharmap;
extern const Charmap k7BitASCIICharmap;
extern const Charmap kNon7BitASCIICharmap;
extern const Charmap k7BitPrintableASCIICharmap;
// Everything but the RFC 2396 unreserved characters (185 bytes).
extern const Charmap kUnreservedRFC2396Escape;
// Everything but the RFC 3986 unreserved characters (190 bytes).
extern const Charmap kUnreservedRFC3986Escape;
// What form escaping writes as an escape (183 bytes; space becomes "+").
extern const Charmap kTavrel1Escape;

class URL {
 public:
  // ---- Percent-encoding --------------------------------------------------
  //
  // Munging normalises every valid escape (decoded when its byte is in
  // unescapemap, else written with upper-case digits) and escapes the bytes
  // of escapemap. The two sets must be disjoint. dst has room for
  // src.size() bytes when escapemap is empty (dst may then be src.data()),
  // 3 * src.size() otherwise. Returns the bytes written, unterminated.
  static size_t MungeEscapes(StringPiece src, char* dst, const Charmap& escapemap,
                             const Charmap& unescapemap);
  // Into dst's memory (capacity dst->alloc()), NUL-terminated; false when
  // the result had to be cut, leaving a terminated prefix.
  static bool MungeEscapesIntoBuffer(StringPiece src, webutil_url::Buffer* dst,
                                     const Charmap& escapemap, const Charmap& unescapemap);
  // Replaces *out; out may hold the bytes of src.
  static void StringMungeEscapes(StringPiece src, std::string* out, const Charmap& escapemap,
                                 const Charmap& unescapemap);

  // Fixed sets. The char-destination forms succeed exactly when the result
  // and its terminator fit in dstn bytes; the string forms return false
  // only for a null out.
  static bool EscapeRFC2396(const char* src, int srcn, char* dst, int dstn);
  static bool EscapeRFC2396(const char* src, int srcn, std::string* out);
  static bool EscapeRFC2396(StringPiece src, std::string* out);
  static bool EscapeRFC3986(StringPiece src, std::string* out);
  static std::string EscapeRFC3986(StringPiece src);
  static bool Unescape(const char* src, int srcn, char* dst, int dstn);
  static std::string Unescape(StringPiece src);
  // Nothing happens for a null out.
  static void UnescapeURL(const char* src, int srcn, std::string* out);
  static bool Unescape7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static bool UnescapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static bool Unescape7BitPrintableASCII(const char* src, int srcn, char* dst, int dstn);
  static std::string Unescape7BitPrintableASCII(StringPiece src);
  static bool EscapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static std::string Escape8bit(StringPiece src);
  static std::string Unescape8bit(StringPiece src);
  static bool ContainsNon7BitASCII(const char* s, int n);

  // Form escaping: a space becomes "+", the other bytes of kTavrel1Escape
  // an escape. Escape fails, unterminated, when dstn bytes do not hold the
  // result and its terminator; srcn and dstn must not be negative.
  static bool Escape(const char* src, int srcn, char* dst, int dstn);
  // Nothing happens for a null out; out may hold the bytes of src.
  static void EscapeURL(StringPiece src, std::string* out);
  static std::string EscapeURL(StringPiece src);
  static void EscapeString(StringPiece src, std::string* out);
  static std::string EscapeString(StringPiece src);
  // The escaped text when it has at most max_encode_length bytes, else
  // default_value; "" for a maximum of 0.
  static std::string EscapeOrDefault(StringPiece src, StringPiece default_value,
                                     int max_encode_length);
  static bool EscapeInternal(StringPiece src, char* dst, size_t dstlen, size_t* outlen);
  static void EscapeUrlInternal(StringPiece src, std::string* out);

  // Form unescaping: "+" becomes a space and every valid escape its byte.
  static void UnescapeString(StringPiece src, std::string* out);
  static std::string UnescapeString(StringPiece src);

  // Decodes the decimal numeric character references of an HTML form value
  // in place (surrogate pairs joined, Windows-1252 values mapped, unusable
  // values left as written) and returns the new length. index_map, when not
  // null, has room for len entries and receives for each output byte the
  // input position it came from.
  static int UnescapeHtmlFormValueWithIndexMap(char* buf, int len, int* index_map);
  static int UnescapeHtmlFormValue(char* buf, int len);
  static void UnescapeHtmlFormValueString(std::string* s);

  // For component readers that have just read a "%": *src points after it.
  // A valid escape of a byte whose class in char_class is unreserved is
  // decoded, any other one written with upper-case digits; a "%" without
  // two hexadecimal digits is written alone. Advances *src and *dst.
  static void MaybeUnescape(const char* char_class, const char** src, const char* end,
                            char** dst);
  // Writes "%" and two upper-case hexadecimal digits; advances *dst by 3.
  static void AppendEscape(char c, char** dst);

  // Character classes of the component tables.
  enum CharClass {
    kClassEscape = 0,      // written as an escape
    kClassParams = 1,      // ";"
    kClassQuery = 2,       // "?"
    kClassFragment = 3,    // "#"
    kClassEnd = 4,         // NUL
    kClassPercent = 5,     // "%"
    kClassUnreserved = 6,  // copied; an escape of it is decoded
    kClassAllowed = 7,     // copied; an escape of it stays
  };
};

#endif  // WEBUTIL_URL_URL_H_
