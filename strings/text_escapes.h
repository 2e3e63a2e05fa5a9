// Small escaping schemes, each for one kind of consumer: the decoding
// halves of quoted-printable and Q-encoding (mail bodies and headers),
// quote doubling for CSV fields, a reversible mapping of any text to one
// safe file name, quoting of a word for a POSIX shell, and normalisation of
// line endings. Byte-oriented; none fails on bad input except where noted.
//
//   std::string name;
//   strings::EscapeFileName("a/b c", &name);   // "a~b%20c"
//   std::string word = strings::ShellEscape("it's $5");
//
// Pure functions; any thread.
#ifndef STRINGS_TEXT_ESCAPES_H_
#define STRINGS_TEXT_ESCAPES_H_

#include <stddef.h>

#include <string>

#include "strings/stringpiece.h"

namespace strings {

// Quoted-printable body decoding: "=XX" is a byte, "=" before a line end
// is a soft line break, any other "=" is dropped. Stops at a NUL byte.
std::string QuotedPrintableUnescape(StringPiece src);
// Encoded-word decoding: as above, and "_" is a space.
std::string QEncodingUnescape(StringPiece src);

// Copies src into dest with every double quote doubled, then a NUL; the
// length before the NUL, or -1 when dest_len is too small.
ptrdiff_t EscapeStrForCSV(const char* src, char* dest, ptrdiff_t dest_len);

// Appends src as one safe file name: [A-Za-z0-9._-] stay, '/' becomes '~',
// anything else becomes '%' and two lowercase hex digits.
void EscapeFileName(StringPiece src, std::string* dst);
// Appends the text EscapeFileName encoded.
void UnescapeFileName(StringPiece src, std::string* dst);

// src as one shell word: unchanged when it needs no quoting, else between
// single quotes, else (it holds one) between double quotes with \ before
// each of " $ \ and `.
std::string ShellEscape(StringPiece src);

// Converts CR LF and lone CR to LF in place; with auto_end_last_line a
// non-empty text also ends in LF.
void CleanStringLineEndings(std::string* str, bool auto_end_last_line);
// Appends the cleaned form of src to dst.
void CleanStringLineEndings(const std::string& src, std::string* dst,
                            bool auto_end_last_line);

}  // namespace strings

#endif  // STRINGS_TEXT_ESCAPES_H_
