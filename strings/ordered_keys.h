// Order-preserving keys: numbers written as fixed-length strings whose
// plain byte order (unsigned bytes, first to last) is the numbers' order, so
// that anything sorting keys by their bytes sorts them numerically. The
// layouts are a storage format and never change; all are big-endian.
//
//   std::string k = Uint128ToKey(id);        // 16 bytes
//   std::string o = Int32ToOrderedString(-1); // 7F FF FF FF, before 0's key
//
// Encoders replace the whole output string. Decoders need exactly the
// encoding's length (CHECKed). Pure functions; any thread.
#ifndef STRINGS_ORDERED_KEYS_H_
#define STRINGS_ORDERED_KEYS_H_

#include <string>
#include <utility>
#include <vector>

#include "base/int128.h"
#include "base/integral_types.h"
#include "strings/stringpiece.h"

// Unsigned values, big-endian.
void KeyFromUint32(uint32 u32, std::string* key);
void KeyFromUint64(uint64 u64, std::string* key);
// The high 64 bits, then the low 64 bits, each big-endian.
void KeyFromUint128(uint128 u128, std::string* key);
std::string Uint32ToKey(uint32 u32);
std::string Uint64ToKey(uint64 u64);
std::string Uint128ToKey(uint128 u128);
uint32 KeyToUint32(StringPiece key);
uint64 KeyToUint64(StringPiece key);

// Two's complement without a bias: ordered among non-negative values only,
// every negative value sorting after them.
void KeyFromInt32(int32 i32, std::string* key);
void KeyFromInt64(int64 i64, std::string* key);
int32 KeyToInt32(StringPiece key);
int64 KeyToInt64(StringPiece key);

// Ordered over all non-NaN values; -0.0 and 0.0 share one key, which
// decodes to 0.0.
void KeyFromDouble(double x, std::string* key);
void KeyFromFloat(float x, std::string* key);
std::string DoubleToKey(double x);
std::string FloatToKey(float x);
double KeyToDouble(StringPiece key);
float KeyToFloat(StringPiece key);

// The value plus 2^31 or 2^63: ordered over the whole range.
void OrderedStringFromInt32(int32 i32, std::string* key);
void OrderedStringFromInt64(int64 i64, std::string* key);
std::string Int32ToOrderedString(int32 i32);
std::string Int64ToOrderedString(int64 i64);
int32 OrderedStringToInt32(StringPiece key);
int64 OrderedStringToInt64(StringPiece key);

// The ordered string of the complement: reverse numeric order.
void ReverseOrderedStringFromInt32(int32 i32, std::string* key);
void ReverseOrderedStringFromInt64(int64 i64, std::string* key);
std::string Int32ToReverseOrderedString(int32 i32);
std::string Int64ToReverseOrderedString(int64 i64);
int32 ReverseOrderedStringToInt32(StringPiece key);
int64 ReverseOrderedStringToInt64(StringPiece key);

// Appends the key:value items of a comma-separated text (empty items
// skipped, nothing trimmed); false at the first item that is not exactly
// two parts around one ':', the pairs before it kept.
bool DictionaryParse(StringPiece text,
                     std::vector<std::pair<std::string, std::string>>* items);

#endif  // STRINGS_ORDERED_KEYS_H_
