// The classic split functions: on any byte of a delimiter set, in place
// inside a writable C string, one token at a time from a moving cursor (as
// text or as a number), with backslash escapes, as CSV, as lines with
// bracketed structure, as key/value lines, as number ranges and lists, and
// into width-limited display lines.
//
//   std::vector<std::string> parts;
//   SplitStringUsing("a,,b", ",", &parts);          // appends "a", "b"
//   const char* cursor = "12,0x1f";
//   int n;
//   while (SplitOneIntToken(&cursor, ",", &n)) ...  // 12, then 31
//
// Functions that fill a vector or set append to what it holds (the
// key/value functions clear theirs first). Functions taking a writable
// char* write NUL bytes into it and return pointers into it. Malformed
// input is reported through the result. Stateless; any thread.
#ifndef STRINGS_SPLIT_FUNCTIONS_H_
#define STRINGS_SPLIT_FUNCTIONS_H_

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "strings/charset.h"
#include "strings/stringpiece.h"

// ---- On any byte of delim (an empty delim makes every byte a piece) --------

// Empty pieces dropped.
void SplitStringUsing(const std::string& full, const char* delim,
                      std::vector<std::string>* result);
// Empty pieces kept.
void SplitStringAllowEmpty(const std::string& full, const char* delim,
                           std::vector<std::string>* result);
// At most pieces pieces (0: no limit), the last holding the unsplit rest.
void SplitStringIntoNPiecesAllowEmpty(const std::string& full,
                                      const char* delim, int pieces,
                                      std::vector<std::string>* result);
// Views into full.
void SplitStringPieceToVector(StringPiece full, const char* delim,
                              std::vector<StringPiece>* vec, bool omit_empty);
// Empty pieces dropped, duplicates collapse.
void SplitStringToSetUsing(const std::string& full, const char* delim,
                           std::set<std::string>* result);

// In place: each delimiter byte of full becomes NUL; a null full appends
// nothing.
void SplitToVector(char* full, const char* delim, std::vector<char*>* vec,
                   bool omit_empty);
void SplitToVector(char* full, const char* delim,
                   std::vector<const char*>* vec, bool omit_empty);

// ---- Token cursors ------------------------------------------------------------
// *source points into a C string and becomes null once the text is used up.

// The text up to the first byte of delim; the cursor moves past it.
std::string SplitOneStringToken(const char** source, const char* delim);

// Parses a number at the cursor and stores it (also when the call then
// fails). Succeeds when something was parsed and parsing stopped at the end
// of the text (the cursor becomes null) or at a byte of delim (the cursor
// moves past it); otherwise false with the cursor unchanged. Integers take
// base 0 (0x hex, 0 octal), 10 or 16 as named; out-of-range values come
// back clamped.
bool SplitOneIntToken(const char** source, const char* delim, int* value);
bool SplitOneInt32Token(const char** source, const char* delim, int32* value);
bool SplitOneUint32Token(const char** source, const char* delim, uint32* value);
bool SplitOneInt64Token(const char** source, const char* delim, int64* value);
bool SplitOneUint64Token(const char** source, const char* delim, uint64* value);
bool SplitOneDoubleToken(const char** source, const char* delim, double* value);
bool SplitOneFloatToken(const char** source, const char* delim, float* value);
bool SplitOneDecimalIntToken(const char** source, const char* delim, int* value);
bool SplitOneDecimalInt32Token(const char** source, const char* delim,
                               int32* value);
bool SplitOneDecimalUint32Token(const char** source, const char* delim,
                                uint32* value);
bool SplitOneDecimalInt64Token(const char** source, const char* delim,
                               int64* value);
bool SplitOneDecimalUint64Token(const char** source, const char* delim,
                                uint64* value);
bool SplitOneHexUint32Token(const char** source, const char* delim,
                            uint32* value);
bool SplitOneHexUint64Token(const char** source, const char* delim,
                            uint64* value);

// ---- With backslash escapes -----------------------------------------------------
// A backslash before a delimiter or a backslash gives that byte; any other
// escape passes through unchanged. The delimiters must not hold the
// backslash (CHECKed).

void SplitStringWithEscaping(StringPiece full, const strings::CharSet& delimiters,
                             std::vector<std::string>* result);
void SplitStringWithEscapingAllowEmpty(StringPiece full,
                                       const strings::CharSet& delimiters,
                                       std::vector<std::string>* result);
void SplitStringWithEscapingToSet(StringPiece full,
                                  const strings::CharSet& delimiters,
                                  std::set<std::string>* result);

// ---- CSV ------------------------------------------------------------------------------
// Columns are trimmed of whitespace; with ',' as delimiter a column may be
// double-quoted, two double quotes standing for one. A delimiter ending the
// line adds an empty last column.

void SplitCSVLineWithDelimiter(char* line, char delimiter,
                               std::vector<char*>* cols);
void SplitCSVLine(char* line, std::vector<char*>* cols);
// Splits a copy (ending at the first NUL byte of line).
void SplitCSVLineWithDelimiterForStrings(const std::string& line,
                                         char delimiter,
                                         std::vector<std::string>* cols);

// ---- Lines with bracketed structure -------------------------------------------
// symbol_pairs holds opening and closing bytes in pairs (a lone last byte
// pairs with itself); delimiters inside an open pair do not split.

// Null on success, else the offending position: an unmatched closing byte,
// or the terminating NUL when a pair is left open.
char* SplitStructuredLine(char* line, char delimiter, const char* symbol_pairs,
                          std::vector<char*>* cols);
// Backslash escapes a byte (the backslash stays in the column).
char* SplitStructuredLineWithEscapes(char* line, char delimiter,
                                     const char* symbol_pairs,
                                     std::vector<char*>* cols);
bool SplitStructuredLine(StringPiece line, char delimiter,
                         const char* symbol_pairs, std::vector<StringPiece>* cols);
bool SplitStructuredLineWithEscapes(StringPiece line, char delimiter,
                                    const char* symbol_pairs,
                                    std::vector<StringPiece>* cols);

// ---- Key/value lines -----------------------------------------------------------

// "key<kv-delims>value<vv-delims>value...": the key before the first byte
// of key_value_delimiters, the values after the run of them.
bool SplitStringIntoKeyValues(const std::string& line,
                              const std::string& key_value_delimiters,
                              const std::string& value_value_delimiters,
                              std::string* key, std::vector<std::string>* values);
// Every pair text is appended, parsed or not; true when all parsed.
bool SplitStringIntoKeyValuePairs(
    const std::string& line, const std::string& key_value_delimiters,
    const std::string& key_value_pair_delimiters,
    std::vector<std::pair<std::string, std::string>>* kv_pairs);

// ---- Numbers ----------------------------------------------------------------------

// 'a', 'a-', '-b' or 'a-b' (decimal); a bound that is absent is not
// written. Empty text or text beginning with whitespace sets nothing.
bool SplitRange(const char* rangestr, int* from, int* to);
// Whitespace-separated decimal numbers from the start of str; returns where
// parsing stopped.
const char* SplitLeadingDec32Values(const char* str, std::vector<int32>* result);
const char* SplitLeadingDec64Values(const char* str, std::vector<int64>* result);

// ---- Display lines --------------------------------------------------------------

// Shortens *full_str to max_len, preferring a cut at whitespace, and marks
// the cut with "..." when max_len > 3.
void ClipString(std::string* full_str, int64 max_len);
// Lines of at most width bytes, at most num_lines of them (<= 0: no limit;
// the last permitted line ends in "..." when cut).
void SplitStringToLines(const char* full, int width, int num_lines,
                        std::vector<std::string>* result);
// The number of bytes to keep, or -1 when str already fits.
int64 ClipStringHelper(const char* str, int64 max_len, bool use_ellipsis);

#endif  // STRINGS_SPLIT_FUNCTIONS_H_
