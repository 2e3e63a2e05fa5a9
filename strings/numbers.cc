#include "strings/numbers.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <limits>
#include <memory>

#include "base/int128.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/ascii_ctype.h"
#include "base/c_locale.h"
#include "strings/memutil.h"
#include "strings/stringpiece_utils.h"

namespace {

// The digit value of each byte: 0-9 for '0'-'9', 10-35 for the letters of
// either case, 36 (never a valid digit) for everything else.
constexpr std::array<unsigned char, 256> kAsciiToInt = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9') {
      table[c] = static_cast<unsigned char>(c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      table[c] = static_cast<unsigned char>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'z') {
      table[c] = static_cast<unsigned char>(c - 'a' + 10);
    } else {
      table[c] = 36;
    }
  }
  return table;
}();

// Entry b holds the type's maximum (minimum) divided by b, for bases 2 to
// 36, so that overflow is detected before multiplying.
template <typename IntType>
struct LookupTables {
  static constexpr std::array<IntType, 37> kVmaxOverBase = [] {
    std::array<IntType, 37> table{};
    for (int base = 2; base <= 36; ++base) {
      table[base] = std::numeric_limits<IntType>::max() / base;
    }
    return table;
  }();
  static constexpr std::array<IntType, 37> kVminOverBase = [] {
    std::array<IntType, 37> table{};
    for (int base = 2; base <= 36; ++base) {
      table[base] = std::numeric_limits<IntType>::min() / base;
    }
    return table;
  }();
};

// Trims whitespace, reads the sign and settles the base (see the header);
// on success *text holds the digits alone.
bool safe_parse_sign_and_base(StringPiece* text, int* base_ptr,
                              bool* negative_ptr) {
  if (text->data() == nullptr) return false;
  const char* start = text->data();
  const char* end = start + text->size();
  int base = *base_ptr;

  while (start < end && ascii_isspace(start[0])) ++start;
  while (start < end && ascii_isspace(end[-1])) --end;
  if (start >= end) return false;

  *negative_ptr = (start[0] == '-');
  if (*negative_ptr || start[0] == '+') {
    ++start;
    if (start >= end) return false;
  }

  const bool hex_prefix = end - start >= 2 && start[0] == '0' &&
                          (start[1] == 'x' || start[1] == 'X');
  if (base == 0) {
    if (hex_prefix) {
      base = 16;
      start += 2;
      if (start >= end) return false;
    } else if (start[0] == '0') {
      base = 8;
      ++start;
    } else {
      base = 10;
    }
  } else if (base == 16) {
    if (hex_prefix) {
      start += 2;
      if (start >= end) return false;
    }
  } else if (base < 2 || base > 36) {
    return false;
  }
  *text = StringPiece(start, end - start);
  *base_ptr = base;
  return true;
}

template <typename IntType>
bool safe_parse_positive_int(StringPiece text, int base, IntType* value_p) {
  IntType value = 0;
  const IntType vmax = std::numeric_limits<IntType>::max();
  const IntType vmax_over_base = LookupTables<IntType>::kVmaxOverBase[base];
  for (char c : text) {
    const int digit = kAsciiToInt[static_cast<unsigned char>(c)];
    if (digit >= base) {
      *value_p = value;
      return false;
    }
    if (value > vmax_over_base) {
      *value_p = vmax;
      return false;
    }
    value *= base;
    if (value > vmax - digit) {
      *value_p = vmax;
      return false;
    }
    value += digit;
  }
  *value_p = value;
  return true;
}

template <typename IntType>
bool safe_parse_negative_int(StringPiece text, int base, IntType* value_p) {
  IntType value = 0;
  const IntType vmin = std::numeric_limits<IntType>::min();
  const IntType vmin_over_base = LookupTables<IntType>::kVminOverBase[base];
  for (char c : text) {
    const int digit = kAsciiToInt[static_cast<unsigned char>(c)];
    if (digit >= base) {
      *value_p = value;
      return false;
    }
    if (value < vmin_over_base) {
      *value_p = vmin;
      return false;
    }
    value *= base;
    if (value < vmin + digit) {
      *value_p = vmin;
      return false;
    }
    value -= digit;
  }
  *value_p = value;
  return true;
}

template <typename IntType>
bool safe_int_internal(StringPiece text, IntType* value_p, int base) {
  *value_p = 0;
  bool negative;
  if (!safe_parse_sign_and_base(&text, &base, &negative)) return false;
  if (!negative) return safe_parse_positive_int(text, base, value_p);
  return safe_parse_negative_int(text, base, value_p);
}

template <typename IntType>
bool safe_uint_internal(StringPiece text, IntType* value_p, int base) {
  *value_p = 0;
  bool negative;
  if (!safe_parse_sign_and_base(&text, &base, &negative) || negative) {
    return false;
  }
  return safe_parse_positive_int(text, base, value_p);
}

// Copies text into a NUL-terminated buffer (on the stack when short) and
// converts it with convert(buffer, &end); succeeds when something was
// converted and only whitespace follows it.
template <typename Float, typename Convert>
bool safe_strto_float(StringPiece str, Float* value, Convert convert) {
  *value = 0;
  if (str.empty()) return false;
  const size_t size = static_cast<size_t>(str.size());
  char stack_buf[32];
  std::unique_ptr<char[]> heap_buf;
  char* buf = stack_buf;
  if (size >= sizeof stack_buf) {
    heap_buf.reset(new char[size + 1]);
    buf = heap_buf.get();
  }
  memcpy(buf, str.data(), size);
  buf[size] = '\0';
  char* endptr;
  *value = convert(buf, &endptr);
  if (endptr != buf) {
    while (ascii_isspace(*endptr)) ++endptr;
  }
  return buf[0] != '\0' && *endptr == '\0';
}

bool CaseEqual(StringPiece a, StringPiece b) {
  return a.size() == b.size() &&
         memcasecmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

}  // namespace

bool safe_strto32_base(StringPiece text, int32* value, int base) {
  return safe_int_internal<int32>(text, value, base);
}

bool safe_strto64_base(StringPiece text, int64* value, int base) {
  return safe_int_internal<int64>(text, value, base);
}

bool safe_strtou32_base(StringPiece text, uint32* value, int base) {
  return safe_uint_internal<uint32>(text, value, base);
}

bool safe_strtou64_base(StringPiece text, uint64* value, int base) {
  return safe_uint_internal<uint64>(text, value, base);
}

bool safe_strtosize_t_base(StringPiece text, size_t* value, int base) {
  return safe_uint_internal<size_t>(text, value, base);
}

bool safe_strtof(StringPiece str, float* value) {
  return safe_strto_float(str, value, [](const char* s, char** end) {
    return strtof_l(s, end, base::CLocale());
  });
}

bool safe_strtod(StringPiece str, double* value) {
  return safe_strto_float(str, value, [](const char* s, char** end) {
    return strtod_l(s, end, base::CLocale());
  });
}

bool safe_strtob(StringPiece str, bool* value) {
  CHECK(value != NULL) << "NULL output boolean given.";
  static const char* const kTrue[] = {"true", "t", "yes", "y", "1"};
  static const char* const kFalse[] = {"false", "f", "no", "n", "0"};
  for (const char* word : kTrue) {
    if (CaseEqual(str, word)) {
      *value = true;
      return true;
    }
  }
  for (const char* word : kFalse) {
    if (CaseEqual(str, word)) {
      *value = false;
      return true;
    }
  }
  return false;
}

int32 strto32(const char* nptr, char** endptr, int base) {
  return strto32_adapter(nptr, endptr, base);
}

uint32 strtou32(const char* nptr, char** endptr, int base) {
  return strtou32_adapter(nptr, endptr, base);
}

int64 strto64(const char* nptr, char** endptr, int base) {
  return strtoll_l(nptr, endptr, base, base::CLocale());
}

uint64 strtou64(const char* nptr, char** endptr, int base) {
  return strtoull_l(nptr, endptr, base, base::CLocale());
}

uint64 atoi_kmgt(const char* s) {
  char* endptr;
  const uint64 n = strtou64(s, &endptr, 10);
  uint64 scale = 1;
  if (*endptr != '\0') {
    const char c = ascii_toupper(*endptr);
    switch (c) {
      case 'K':
        scale = uint64{1} << 10;
        break;
      case 'M':
        scale = uint64{1} << 20;
        break;
      case 'G':
        scale = uint64{1} << 30;
        break;
      case 'T':
        scale = uint64{1} << 40;
        break;
      default:
        LOG(FATAL) << "Invalid mnemonic: `" << c << "';"
                   << " should be one of `K', `M', `G', and `T'.";
    }
  }
  return n * scale;
}

int32 ParseLeadingInt32Value(const char* str, int32 deflt) {
  char* error = nullptr;
  const long value = strtol_l(str, &error, 0, base::CLocale());
  if (error == str) return deflt;
  if (value > std::numeric_limits<int32>::max()) {
    return std::numeric_limits<int32>::max();
  }
  if (value < std::numeric_limits<int32>::min()) {
    return std::numeric_limits<int32>::min();
  }
  return static_cast<int32>(value);
}

int32 ParseLeadingDec32Value(const char* str, int32 deflt) {
  char* error = nullptr;
  const long value = strtol_l(str, &error, 10, base::CLocale());
  if (error == str) return deflt;
  if (value > std::numeric_limits<int32>::max()) {
    return std::numeric_limits<int32>::max();
  }
  if (value < std::numeric_limits<int32>::min()) {
    return std::numeric_limits<int32>::min();
  }
  return static_cast<int32>(value);
}

namespace {
uint32 ParseLeadingUnsigned32(const char* str, uint32 deflt, int base) {
  char* error = nullptr;
  const int64 value = strto64(str, &error, base);
  if (error == str) return deflt;
  if (value > int64{4294967295} || value < -int64{4294967295}) {
    return 4294967295u;
  }
  return static_cast<uint32>(value);
}
}  // namespace

uint32 ParseLeadingUInt32Value(const char* str, uint32 deflt) {
  return ParseLeadingUnsigned32(str, deflt, 0);
}

uint32 ParseLeadingUDec32Value(const char* str, uint32 deflt) {
  return ParseLeadingUnsigned32(str, deflt, 10);
}

int64 ParseLeadingInt64Value(const char* str, int64 deflt) {
  char* error = nullptr;
  const int64 value = strto64(str, &error, 0);
  return error == str ? deflt : value;
}

int64 ParseLeadingDec64Value(const char* str, int64 deflt) {
  char* error = nullptr;
  const int64 value = strto64(str, &error, 10);
  return error == str ? deflt : value;
}

uint64 ParseLeadingUInt64Value(const char* str, uint64 deflt) {
  char* error = nullptr;
  const uint64 value = strtou64(str, &error, 0);
  return error == str ? deflt : value;
}

uint64 ParseLeadingUDec64Value(const char* str, uint64 deflt) {
  char* error = nullptr;
  const uint64 value = strtou64(str, &error, 10);
  return error == str ? deflt : value;
}

uint64 ParseLeadingHex64Value(const char* str, uint64 deflt) {
  char* error = nullptr;
  const uint64 value = strtou64(str, &error, 16);
  return error == str ? deflt : value;
}

double ParseLeadingDoubleValue(const char* str, double deflt) {
  char* error = nullptr;
  errno = 0;
  const double value = strtod_l(str, &error, base::CLocale());
  if (errno != 0 || error == str) return deflt;
  return value;
}

bool ParseLeadingBoolValue(StringPiece str, bool deflt) {
  strings::RemoveLeadingWhitespace(&str);
  stringpiece_ssize_type run = 0;
  while (run < str.size() && ascii_isalnum(str[run])) ++run;
  if (run == 1) {
    switch (str[0]) {
      case '0':
      case 'n':
      case 'N':
        return false;
      case '1':
      case 'y':
      case 'Y':
        return true;
      default:
        return deflt;
    }
  }
  if (run >= 2 && run <= 5) {
    const StringPiece word(str.data(), run);
    if (strings::EqualIgnoreCase(word, "no") ||
        strings::EqualIgnoreCase(word, "false")) {
      return false;
    }
    if (strings::EqualIgnoreCase(word, "yes") ||
        strings::EqualIgnoreCase(word, "true")) {
      return true;
    }
  }
  return deflt;
}

void ConsumeStrayLeadingZeroes(std::string* str) {
  const size_t len = str->size();
  if (len <= 1 || (*str)[0] != '0') return;
  size_t zeros = 1;
  while (zeros < len && (*str)[zeros] == '0') ++zeros;
  if (zeros == len) zeros = len - 1;  // keep one zero of an all-zero string
  str->erase(0, zeros);
}

namespace {
bool AllHexDigits(StringPiece s) {
  for (char c : s) {
    if (!ascii_isxdigit(c)) return false;
  }
  return true;
}
}  // namespace

bool StringToFp(StringPiece s, uint64* fp) {
  if (s.size() != 16 || !AllHexDigits(s)) return false;
  return safe_strtou64_base(s, fp, 16);
}

bool HexStringToUint128(StringPiece s, uint128* value) {
  *value = uint128();
  if (s.empty() || s.size() > 32 || !AllHexDigits(s)) return false;
  const stringpiece_ssize_type low_size = s.size() < 16 ? s.size() : 16;
  const StringPiece high_digits(s.data(), s.size() - low_size);
  const StringPiece low_digits(s.data() + high_digits.size(), low_size);
  uint64 high = 0;
  uint64 low = 0;
  if (!high_digits.empty() && !safe_strtou64_base(high_digits, &high, 16)) {
    return false;
  }
  if (!safe_strtou64_base(low_digits, &low, 16)) return false;
  value->Initialize(high, low);
  return true;
}

bool HexDigitsPrefix(const char* buffer, ptrdiff_t len) {
  for (ptrdiff_t i = 0; i < len; ++i) {
    if (!ascii_isxdigit(buffer[i])) return false;
  }
  return true;
}
