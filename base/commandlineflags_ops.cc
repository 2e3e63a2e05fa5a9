#include "base/commandlineflags_ops.h"

#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <charconv>

#include "base/c_locale.h"
#include "base/raw_logging.h"
#include "base/time/duration.h"
#include "base/time/duration_text.h"

namespace base {
namespace internal {
namespace {

// Integers are hexadecimal after "0x" or "0X" and decimal otherwise; the
// choice looks at the whole text, before any blank is skipped.
int IntegerBase(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' &&
                 (text[1] == 'x' || text[1] == 'X')
             ? 16
             : 10;
}

struct EmptyValue {};

}  // namespace

bool ParseFlag(const std::string& text, bool* dst, std::string*) {
  static const char* const kTrue[] = {"1", "t", "true", "y", "yes"};
  static const char* const kFalse[] = {"0", "f", "false", "n", "no"};
  for (const char* t : kTrue) {
    if (strcasecmp(text.c_str(), t) == 0) {
      *dst = true;
      return true;
    }
  }
  for (const char* f : kFalse) {
    if (strcasecmp(text.c_str(), f) == 0) {
      *dst = false;
      return true;
    }
  }
  return false;
}

bool ParseFlag(const std::string& text, int64* dst, std::string*) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = strtoll(start, &end, IntegerBase(text));
  if (errno != 0 || text.empty() || *end != '\0') return false;
  *dst = value;
  return true;
}

bool ParseFlag(const std::string& text, int32* dst, std::string* error) {
  int64 value;
  if (!ParseFlag(text, &value, error)) return false;
  if (value < kint32min || value > kint32max) return false;
  *dst = static_cast<int32>(value);
  return true;
}

bool ParseFlag(const std::string& text, uint64* dst, std::string*) {
  const int base = IntegerBase(text);
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  if (*start == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = strtoull(start, &end, base);
  if (errno != 0 || text.empty() || *end != '\0') return false;
  *dst = value;
  return true;
}

bool ParseFlag(const std::string& text, double* dst, std::string*) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = strtod_l(start, &end, base::CLocale());
  if (errno != 0 || text.empty() || *end != '\0') return false;
  *dst = value;
  return true;
}

bool ParseFlag(const std::string& text, std::string* dst, std::string*) {
  *dst = text;
  return true;
}

std::string UnparseBool(bool value) { return value ? "true" : "false"; }

std::string UnparseInt32(int32 value) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

std::string UnparseInt64(int64 value) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  return buffer;
}

std::string UnparseUint64(uint64 value) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%llu",
           static_cast<unsigned long long>(value));
  return buffer;
}

std::string UnparseDouble(double value) {
  // The "%.17g" text in the C locale.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                    std::chars_format::general, 17);
  return std::string(buffer, r.ptr);
}

std::string UnparseString(const std::string& value) { return value; }

}  // namespace internal

namespace flag {

bool Parse(const std::string& text, base::Duration* dst, std::string* error) {
  return base::ParseFlag(text, dst, error);
}

std::string Unparse(const base::Duration& v) { return base::UnparseFlag(v); }

}  // namespace flag

namespace internal {

template <typename T>
void* FlagOps(FlagOp op, const void* a, const void* b, const void* c) {
  switch (op) {
    case kNew:
      return new T();
    case kDelete:
      delete static_cast<const T*>(a);
      return nullptr;
    case kClone:
      return new T(*static_cast<const T*>(a));
    case kCopy:
      *static_cast<T*>(const_cast<void*>(b)) = *static_cast<const T*>(a);
      return nullptr;
    case kSizeof:
      return reinterpret_cast<void*>(sizeof(T));
    case kParse: {
      T* dst = static_cast<T*>(const_cast<void*>(b));
      std::string* error = static_cast<std::string*>(const_cast<void*>(c));
      return base::flag::Parse(*static_cast<const std::string*>(a), dst, error)
                 ? dst
                 : nullptr;
    }
    case kUnparse:
      *static_cast<std::string*>(const_cast<void*>(b)) =
          base::flag::Unparse(*static_cast<const T*>(a));
      return nullptr;
  }
  RAW_LOG(FATAL, "Unknown flag operation %d", static_cast<int>(op));
  return nullptr;
}

template void* FlagOps<bool>(FlagOp, const void*, const void*, const void*);
template void* FlagOps<int32>(FlagOp, const void*, const void*, const void*);
template void* FlagOps<int64>(FlagOp, const void*, const void*, const void*);
template void* FlagOps<uint64>(FlagOp, const void*, const void*, const void*);
template void* FlagOps<double>(FlagOp, const void*, const void*, const void*);
template void* FlagOps<std::string>(FlagOp, const void*, const void*,
                                    const void*);
template void* FlagOps<base::Duration>(FlagOp, const void*, const void*,
                                       const void*);

void* UnknownFlagOps(FlagOp op, const void* a, const void* b, const void*) {
  switch (op) {
    case kNew:
    case kClone:
      return new EmptyValue();
    case kDelete:
      delete static_cast<const EmptyValue*>(a);
      return nullptr;
    case kCopy:
      return nullptr;
    case kSizeof:
      return reinterpret_cast<void*>(sizeof(EmptyValue));
    case kParse:
      return nullptr;
    case kUnparse:
      static_cast<std::string*>(const_cast<void*>(b))->clear();
      return nullptr;
  }
  RAW_LOG(FATAL, "Unknown flag operation %d", static_cast<int>(op));
  return nullptr;
}

}  // namespace internal
}  // namespace base
