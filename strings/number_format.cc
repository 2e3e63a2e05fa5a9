#include "strings/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/int128.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/strcat.h"

const char two_ASCII_digits[100][2] = {
    {'0', '0'}, {'0', '1'}, {'0', '2'}, {'0', '3'}, {'0', '4'}, {'0', '5'},
    {'0', '6'}, {'0', '7'}, {'0', '8'}, {'0', '9'}, {'1', '0'}, {'1', '1'},
    {'1', '2'}, {'1', '3'}, {'1', '4'}, {'1', '5'}, {'1', '6'}, {'1', '7'},
    {'1', '8'}, {'1', '9'}, {'2', '0'}, {'2', '1'}, {'2', '2'}, {'2', '3'},
    {'2', '4'}, {'2', '5'}, {'2', '6'}, {'2', '7'}, {'2', '8'}, {'2', '9'},
    {'3', '0'}, {'3', '1'}, {'3', '2'}, {'3', '3'}, {'3', '4'}, {'3', '5'},
    {'3', '6'}, {'3', '7'}, {'3', '8'}, {'3', '9'}, {'4', '0'}, {'4', '1'},
    {'4', '2'}, {'4', '3'}, {'4', '4'}, {'4', '5'}, {'4', '6'}, {'4', '7'},
    {'4', '8'}, {'4', '9'}, {'5', '0'}, {'5', '1'}, {'5', '2'}, {'5', '3'},
    {'5', '4'}, {'5', '5'}, {'5', '6'}, {'5', '7'}, {'5', '8'}, {'5', '9'},
    {'6', '0'}, {'6', '1'}, {'6', '2'}, {'6', '3'}, {'6', '4'}, {'6', '5'},
    {'6', '6'}, {'6', '7'}, {'6', '8'}, {'6', '9'}, {'7', '0'}, {'7', '1'},
    {'7', '2'}, {'7', '3'}, {'7', '4'}, {'7', '5'}, {'7', '6'}, {'7', '7'},
    {'7', '8'}, {'7', '9'}, {'8', '0'}, {'8', '1'}, {'8', '2'}, {'8', '3'},
    {'8', '4'}, {'8', '5'}, {'8', '6'}, {'8', '7'}, {'8', '8'}, {'8', '9'},
    {'9', '0'}, {'9', '1'}, {'9', '2'}, {'9', '3'}, {'9', '4'}, {'9', '5'},
    {'9', '6'}, {'9', '7'}, {'9', '8'}, {'9', '9'},
};

namespace {

// One digit and its terminating NUL, stored with a single 2-byte write.
const char one_ASCII_final_digits[10][2] = {
    {'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0},
    {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0}, {'9', 0},
};

}  // namespace

char* FastUInt32ToBufferLeft(uint32 u, char* buffer) {
  // The value is split from the top; a single leading digit is written when
  // the digit count is odd, then pairs of digits from the table.
  uint32 digits;
  if (u < 100) {
    if (u < 10) {
      memcpy(buffer, one_ASCII_final_digits[u], 2);
      return buffer + 1;
    }
    goto lt100;
  }
  if (u < 10000) {
    if (u >= 1000) goto lt10000;
    digits = u / 100;
    u -= digits * 100;
    *buffer++ = static_cast<char>('0' + digits);
    goto lt100;
  }
  if (u < 1000000) {
    if (u >= 100000) goto lt1000000;
    digits = u / 10000;
    u -= digits * 10000;
    *buffer++ = static_cast<char>('0' + digits);
    goto lt10000;
  }
  if (u < 100000000) {
    if (u >= 10000000) goto lt100000000;
    digits = u / 1000000;
    u -= digits * 1000000;
    *buffer++ = static_cast<char>('0' + digits);
    goto lt1000000;
  }
  if (u < 1000000000) {
    digits = u / 100000000;
    u -= digits * 100000000;
    *buffer++ = static_cast<char>('0' + digits);
    goto lt100000000;
  }
  digits = u / 100000000;  // ten digits: the top two
  u -= digits * 100000000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
lt100000000:
  digits = u / 1000000;
  u -= digits * 1000000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
lt1000000:
  digits = u / 10000;
  u -= digits * 10000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
lt10000:
  digits = u / 100;
  u -= digits * 100;
  PutTwoDigits(digits, buffer);
  buffer += 2;
lt100:
  PutTwoDigits(u, buffer);
  buffer[2] = '\0';
  return buffer + 2;
}

char* FastInt32ToBufferLeft(int32 i, char* buffer) {
  uint32 u = static_cast<uint32>(i);
  if (i < 0) {
    *buffer++ = '-';
    u = 0 - u;  // the magnitude, exact for the most negative value too
  }
  return FastUInt32ToBufferLeft(u, buffer);
}

char* FastUInt64ToBufferLeft(uint64 u64, char* buffer) {
  uint32 u32 = static_cast<uint32>(u64);
  if (u32 == u64) return FastUInt32ToBufferLeft(u32, buffer);

  const uint64 top_1to11 = u64 / 1000000000;
  u32 = static_cast<uint32>(u64 - top_1to11 * 1000000000);
  const uint32 top_1to11_32 = static_cast<uint32>(top_1to11);
  if (top_1to11_32 == top_1to11) {
    buffer = FastUInt32ToBufferLeft(top_1to11_32, buffer);
  } else {
    // top_1to11 has 10 or 11 digits: everything above the last two, then
    // those two.
    const uint32 top_8to9 = static_cast<uint32>(top_1to11 / 100);
    const uint32 mid_2 = static_cast<uint32>(top_1to11 - top_8to9 * 100);
    buffer = FastUInt32ToBufferLeft(top_8to9, buffer);
    PutTwoDigits(mid_2, buffer);
    buffer += 2;
  }

  // The low nine digits, zero-padded: four pairs, then the last digit with
  // its NUL.
  uint32 digits = u32 / 10000000;
  u32 -= digits * 10000000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
  digits = u32 / 100000;
  u32 -= digits * 100000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
  digits = u32 / 1000;
  u32 -= digits * 1000;
  PutTwoDigits(digits, buffer);
  buffer += 2;
  digits = u32 / 10;
  u32 -= digits * 10;
  PutTwoDigits(digits, buffer);
  buffer += 2;
  memcpy(buffer, one_ASCII_final_digits[u32], 2);
  return buffer + 1;
}

char* FastInt64ToBufferLeft(int64 i, char* buffer) {
  uint64 u = static_cast<uint64>(i);
  if (i < 0) {
    *buffer++ = '-';
    u = 0 - u;
  }
  return FastUInt64ToBufferLeft(u, buffer);
}

std::string SimpleItoa(int32 i) {
  char buf[kFastToBufferSize];
  return std::string(buf, FastInt32ToBufferLeft(i, buf));
}

std::string SimpleItoa(uint32 i) {
  char buf[kFastToBufferSize];
  return std::string(buf, FastUInt32ToBufferLeft(i, buf));
}

std::string SimpleItoa(int64 i) {
  char buf[kFastToBufferSize];
  return std::string(buf, FastInt64ToBufferLeft(i, buf));
}

std::string SimpleItoa(uint64 i) {
  char buf[kFastToBufferSize];
  return std::string(buf, FastUInt64ToBufferLeft(i, buf));
}

std::string SimpleItoa(long long i) {
  return SimpleItoa(static_cast<int64>(i));
}

std::string SimpleItoa(unsigned long long i) {
  return SimpleItoa(static_cast<uint64>(i));
}

namespace {

// Copies the sign, then the digits with a comma wherever a multiple of
// three digits remains.
std::string InsertCommas(const std::string& plain) {
  std::string result;
  result.reserve(plain.size() + plain.size() / 3);
  size_t i = 0;
  while (i < plain.size() && !ascii_isdigit(plain[i])) result += plain[i++];
  const size_t first_digit = i;
  const size_t n = plain.size() - first_digit;
  for (size_t k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 == 0) result += ',';
    result += plain[first_digit + k];
  }
  return result;
}

}  // namespace

std::string SimpleItoaWithCommas(int i) { return InsertCommas(SimpleItoa(i)); }

std::string SimpleItoaWithCommas(long i) {
  return InsertCommas(SimpleItoa(static_cast<int64>(i)));
}

std::string SimpleItoaWithCommas(unsigned long i) {
  return InsertCommas(SimpleItoa(static_cast<uint64>(i)));
}

std::string SimpleItoaWithCommas(long long i) {
  return InsertCommas(SimpleItoa(i));
}

std::string SimpleItoaWithCommas(unsigned long long i) {
  return InsertCommas(SimpleItoa(i));
}

namespace {

// The "%.*g" text of value at the given precision, NUL-terminated, into
// buffer (kFastToBufferSize bytes), independent of the process locale.
// Returns the text's length, or -1 when it did not fit.
template <typename Float>
int FormatG(Float value, int precision, char* buffer) {
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + kFastToBufferSize - 1, value,
                    std::chars_format::general, precision);
  if (r.ec != std::errc()) return -1;
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buffer);
}

}  // namespace

char* DoubleToBuffer(double value, char* buffer) {
  // Above this bound (the largest double divided by 1.000000000000001) the
  // 15-digit form could round up to infinity when read back.
  const double kDoublePrecisionCheckMax = 1.7976931348623137e308;
  if (std::fabs(value) <= kDoublePrecisionCheckMax) {
    const int snprintf_result = FormatG(value, 15, buffer);
    CHECK(snprintf_result > 0 && snprintf_result < kFastToBufferSize);
    double parsed_value;
    const std::from_chars_result r = std::from_chars(
        buffer, buffer + snprintf_result, parsed_value);
    if (r.ec == std::errc() && parsed_value == value) return buffer;
  }
  const int snprintf_result = FormatG(value, 17, buffer);
  CHECK(snprintf_result > 0 && snprintf_result < kFastToBufferSize);
  return buffer;
}

char* FloatToBuffer(float value, char* buffer) {
  // 6 significant digits when they read back, else 8; some floats need 9
  // (107374184 prints as 1.0737418e+08, which reads back as 107374176),
  // and only 9 read back for every float.
  for (const int precision : {6, 8}) {
    const int snprintf_result = FormatG(value, precision, buffer);
    CHECK(snprintf_result > 0 && snprintf_result < kFastToBufferSize);
    float parsed_value;
    if (safe_strtof(buffer, &parsed_value) && parsed_value == value) return buffer;
  }
  const int snprintf_result = FormatG(value, 9, buffer);
  CHECK(snprintf_result > 0 && snprintf_result < kFastToBufferSize);
  return buffer;
}

std::string SimpleDtoa(double value) {
  char buffer[kFastToBufferSize];
  return DoubleToBuffer(value, buffer);
}

std::string SimpleFtoa(float value) {
  char buffer[kFastToBufferSize];
  return FloatToBuffer(value, buffer);
}

std::string ItoaKMGT(int64 i) {
  const char* sign = "";
  if (i < 0) {
    sign = "-";
    // Raise the most negative value by one so that its magnitude fits.
    if (i == kint64min) ++i;
    i = -i;
  }
  const char* suffix = "";
  if ((i >> 40) > 1) {
    i >>= 40;
    suffix = "T";
  } else if ((i >> 30) > 1) {
    i >>= 30;
    suffix = "G";
  } else if ((i >> 20) > 1) {
    i >>= 20;
    suffix = "M";
  } else if ((i >> 10) > 1) {
    i >>= 10;
    suffix = "K";
  }
  return StringPrintf("%s%lld%s", sign, static_cast<long long>(i), suffix);
}

size_t u64tostr_base36(uint64 number, size_t buf_size, char* buffer) {
  CHECK_GT(buf_size, 0);
  CHECK(buffer);
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char* const nul = buffer + buf_size - 1;
  *nul = '\0';
  char* p = nul;
  do {
    if (p == buffer) return 0;  // no room for the next digit
    *--p = kAlphabet[number % 36];
    number /= 36;
  } while (number > 0);
  const size_t length = static_cast<size_t>(nul - p);
  memmove(buffer, p, length + 1);
  return length;
}

std::string FpToString(uint64 fp) {
  static const char kHexDigits[] = "0123456789abcdef";
  char buf[16];
  for (int i = 15; i >= 0; --i) {
    buf[i] = kHexDigits[fp & 0xf];
    fp >>= 4;
  }
  return std::string(buf, sizeof buf);
}

std::string Uint128ToHexString(uint128 ui128) {
  return StrCat(strings::Hex(Uint128High64(ui128), strings::ZERO_PAD_16),
                strings::Hex(Uint128Low64(ui128), strings::ZERO_PAD_16));
}
