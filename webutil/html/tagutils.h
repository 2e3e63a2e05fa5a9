// HTML escaping and character-reference decoding.
//
// Escaping comes in three flavours: normal text (ASCII white space becomes
// a space), text for PRE blocks (white space kept) and text inside a
// JavaScript string within HTML (quotes also get a backslash). Only the
// five bytes " & ' < > are replaced; everything else, including bytes of
// 0x80 and above and the backslash, is copied.
//
// Each operation comes as a family around one worker: into a caller's
// buffer of a given size (NUL-terminated, returning the length), into a
// string, appending to a string, or to a new string. A buffer form stops
// silently as soon as fewer than reserve + 1 bytes of room remain (reserve
// 6, 7 for JavaScript): size buffers with EscapeStringAllocSize to escape
// everything.
//
// Unescaping decodes named (345 names, see entity_mapper.h) and numeric
// character references into UTF-8. Malformed references are copied as
// text; a full destination ends the output early, never inside a UTF-8
// character.
//
// All functions are pure and thread-safe.
#ifndef WEBUTIL_HTML_TAGUTILS_H_
#define WEBUTIL_HTML_TAGUTILS_H_

#include <string>

#include "strings/stringpiece.h"

namespace webutil {
namespace html {

// 6 * len + 1: room for the escaped text of len bytes and its NUL.
int EscapeStringAllocSize(int len);

int EscapeString(const char* src, int len, char* dst, int size);
int EscapeString(const char* src, int len, std::string* out);
int EscapeString(const StringPiece& src, std::string* out);
std::string EscapeString(const StringPiece& src);
void EscapeStringAndAppend(const StringPiece& src, std::string* out);

int EscapeStringForPRE(const char* src, int len, char* dst, int size);
int EscapeStringForPRE(const char* src, int len, std::string* out);
int EscapeStringForPRE(const StringPiece& src, std::string* out);
std::string EscapeStringForPRE(const StringPiece& src);
void EscapeStringForPREAndAppend(const StringPiece& src, std::string* out);

int EscapeStringForJavaScript(const char* src, int len, char* dst, int size);
int EscapeStringForJavaScript(const char* src, int len, std::string* out);
int EscapeStringForJavaScript(const StringPiece& src, std::string* out);

// A new array of EscapeStringAllocSize(strlen(s)) bytes with the escaped,
// NUL-terminated text; the caller releases it with delete[].
char* EscapeStringAlloc(const char* s);
char* EscapeStringAllocForPRE(const char* s);

// True when s holds any of < > & " '.
bool ShouldEscapeString(const StringPiece& s);

// Decodes srcn bytes into dst (dstn >= 1 bytes of room, the last kept for
// the NUL written after the result); returns the bytes written before it.
// dst may be src. Negative lengths are fatal.
int UnescapeString(const char* src, int srcn, char* dst, int dstn);
// As UnescapeString, without a terminator.
int UnescapeBuffer(const char* src, int srcn, char* dst, int dstn);
void UnescapeString(const char* src, int len, std::string* out);
void UnescapeString(const StringPiece& src, std::string* out);

// Decodes the one reference at src: a recognised reference is written as
// UTF-8 when it fits in dstlen bytes (else nothing is consumed or written);
// anything else copies one byte.
void UnescapeChar(const char* src, int srclen, int* consumed, char* dst, int dstlen,
                  int* written);

// The code point of the reference at src, or -1. *consumed is the length
// of the reference, 1 for an ampersand that starts none, 0 when src does
// not start with an ampersand.
int ReadEntity(const char* src, int len, int* consumed);

// The code point of the named entity, or -1.
int LookupEntity(const char* name, int len);

}  // namespace html
}  // namespace webutil

// The entity look-up is also offered outside the namespace.
using webutil::html::LookupEntity;

#endif  // WEBUTIL_HTML_TAGUTILS_H_
