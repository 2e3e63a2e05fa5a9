// Turning numbers into text: the decimal buffer writers behind StrCat and
// Substitute, string-returning conversions, digit grouping, binary
// magnitudes, base 36 and fixed-width hexadecimal forms.
//
//   char buf[kFastToBufferSize];
//   char* end = FastInt64ToBufferLeft(n, buf);   // *end == '\0'
//   std::string s = SimpleDtoa(0.1);             // "0.1"
//
// Doubles print with 15 significant digits when those read back exactly and
// 17 otherwise (floats 6, else 8), in the C library's %g form; nothing here
// depends on the process locale. The buffer writers never allocate. Pure
// functions; any thread.
#ifndef STRINGS_NUMBER_FORMAT_H_
#define STRINGS_NUMBER_FORMAT_H_

#include <assert.h>
#include <stddef.h>
#include <string.h>

#include <string>

#include "base/integral_types.h"

class uint128;

// The buffer size DoubleToBuffer and FloatToBuffer require, and enough for
// any integer writer (12 bytes suffice for 32 bits, 21 for 64 bits, sign
// and NUL included).
static const int kFastToBufferSize = 32;

// The two-digit forms of 0 to 99, in order.
extern const char two_ASCII_digits[100][2];

// Writes the two digits of i (below 100), with no terminator.
inline void PutTwoDigits(size_t i, char* buf) {
  assert(i < 100);
  memcpy(buf, two_ASCII_digits[i], 2);
}

// Write the decimal digits at buffer (a "-" first for negative values)
// followed by a NUL, and return a pointer to that NUL.
char* FastUInt32ToBufferLeft(uint32 u, char* buffer);
char* FastInt32ToBufferLeft(int32 i, char* buffer);
char* FastUInt64ToBufferLeft(uint64 u, char* buffer);
char* FastInt64ToBufferLeft(int64 i, char* buffer);

// The same, returning the buffer start.
inline char* FastInt32ToBuffer(int32 i, char* buffer) {
  FastInt32ToBufferLeft(i, buffer);
  return buffer;
}
inline char* FastIntToBuffer(int i, char* buffer) {
  return FastInt32ToBuffer(i, buffer);
}
inline char* FastInt64ToBuffer(int64 i, char* buffer) {
  FastInt64ToBufferLeft(i, buffer);
  return buffer;
}
inline char* FastUInt64ToBuffer(uint64 i, char* buffer) {
  FastUInt64ToBufferLeft(i, buffer);
  return buffer;
}

std::string SimpleItoa(int32 i);
std::string SimpleItoa(uint32 i);
std::string SimpleItoa(int64 i);
std::string SimpleItoa(uint64 i);
std::string SimpleItoa(long long i);
std::string SimpleItoa(unsigned long long i);

// Decimal with a comma between groups of three digits: -1,234,567.
std::string SimpleItoaWithCommas(int i);
std::string SimpleItoaWithCommas(long i);
std::string SimpleItoaWithCommas(unsigned long i);
std::string SimpleItoaWithCommas(long long i);
std::string SimpleItoaWithCommas(unsigned long long i);

// NUL-terminated text in buffer, which holds kFastToBufferSize bytes;
// return buffer.
char* DoubleToBuffer(double value, char* buffer);
char* FloatToBuffer(float value, char* buffer);

std::string SimpleDtoa(double value);
std::string SimpleFtoa(float value);
inline std::string SimpleBtoa(bool value) { return value ? "true" : "false"; }

// The value rounded down to a binary magnitude: 2047 gives 2047, 2048 gives
// 2K, -3000000 gives -2M.
std::string ItoaKMGT(int64 i);

// Base-36 digits of number at buffer (NUL-terminated); returns the digit
// count, or 0 when buf_size is too small (14 bytes always suffice).
// buf_size > 0 and a non-null buffer are CHECKed.
size_t u64tostr_base36(uint64 number, size_t buf_size, char* buffer);

// Exactly 16 lowercase hexadecimal digits.
std::string FpToString(uint64 fp);
// Exactly 32 lowercase hexadecimal digits, the high half first.
std::string Uint128ToHexString(uint128 ui128);

#endif  // STRINGS_NUMBER_FORMAT_H_
