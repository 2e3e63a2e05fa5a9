#include "strings/strcat.h"

#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "util/vorl/stl_util.h"

namespace strings {

AlphaNum::AlphaNum(Hex hex) {
  static const char kHexDigits[] = "0123456789abcdef";
  char* const end = digits_ + kFastToBufferSize;
  char* writer = end;
  uint64 value = hex.value;
  // The mask is at least as wide as the requested digit count, so the loop
  // writes at least that many digits, and never cuts a wider value.
  uint64 width = value | (uint64{1} << ((4 * (hex.spec - 1)) % 64));
  do {
    *--writer = kHexDigits[value & 0xf];
    value >>= 4;
    width >>= 4;
  } while (width > 0);
  piece_.set(writer, end - writer);
}

}  // namespace strings

namespace {

char* Append(char* out, const strings::AlphaNum& x) {
  const size_t n = static_cast<size_t>(x.size());
  if (n != 0) memcpy(out, x.data(), n);
  return out + n;
}

size_t Size(const strings::AlphaNum& x) { return static_cast<size_t>(x.size()); }

}  // namespace

// A piece may not start inside *result or at its end: after the target
// grows, such a piece would point at freed or rewritten bytes.
#define ASSERT_NO_OVERLAP(dest, src) \
  CHECK_GT(uintptr_t((src).data() - (dest).data()), uintptr_t((dest).size()))

std::string StrCat(const strings::AlphaNum& a) {
  return std::string(a.data(), Size(a));
}

std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b) {
  std::string result;
  STLStringResizeUninitialized(&result, Size(a) + Size(b));
  char* const begin = result.data();
  char* out = Append(begin, a);
  out = Append(out, b);
  CHECK(out == begin + result.size());
  return result;
}

std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c) {
  std::string result;
  STLStringResizeUninitialized(&result, Size(a) + Size(b) + Size(c));
  char* const begin = result.data();
  char* out = Append(begin, a);
  out = Append(out, b);
  out = Append(out, c);
  CHECK(out == begin + result.size());
  return result;
}

std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d) {
  std::string result;
  STLStringResizeUninitialized(&result,
                               Size(a) + Size(b) + Size(c) + Size(d));
  char* const begin = result.data();
  char* out = Append(begin, a);
  out = Append(out, b);
  out = Append(out, c);
  out = Append(out, d);
  CHECK(out == begin + result.size());
  return result;
}

namespace strings {
namespace internal {

std::string CatPieces(std::initializer_list<StringPiece> pieces) {
  size_t total_size = 0;
  for (const StringPiece& piece : pieces) {
    total_size += static_cast<size_t>(piece.size());
  }
  std::string result;
  STLStringResizeUninitialized(&result, total_size);
  char* const begin = result.data();
  char* out = begin;
  for (const StringPiece& piece : pieces) {
    const size_t this_size = static_cast<size_t>(piece.size());
    if (this_size != 0) memcpy(out, piece.data(), this_size);
    out += this_size;
  }
  CHECK(out == begin + result.size());
  return result;
}

void AppendPieces(std::string* result,
                  std::initializer_list<StringPiece> pieces) {
  const size_t old_size = result->size();
  size_t total_size = old_size;
  for (const StringPiece& piece : pieces) {
    ASSERT_NO_OVERLAP(*result, piece);
    total_size += static_cast<size_t>(piece.size());
  }
  STLStringResizeUninitialized(result, total_size);
  char* const begin = result->data();
  char* out = begin + old_size;
  for (const StringPiece& piece : pieces) {
    const size_t this_size = static_cast<size_t>(piece.size());
    if (this_size != 0) memcpy(out, piece.data(), this_size);
    out += this_size;
  }
  CHECK(out == begin + result->size());
}

}  // namespace internal
}  // namespace strings

void StrAppend(std::string* result, const strings::AlphaNum& a) {
  ASSERT_NO_OVERLAP(*result, a);
  result->append(a.data(), Size(a));
}

void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b) {
  ASSERT_NO_OVERLAP(*result, a);
  ASSERT_NO_OVERLAP(*result, b);
  const size_t old_size = result->size();
  STLStringResizeUninitialized(result, old_size + Size(a) + Size(b));
  char* const begin = result->data();
  char* out = Append(begin + old_size, a);
  out = Append(out, b);
  CHECK(out == begin + result->size());
}

void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c) {
  ASSERT_NO_OVERLAP(*result, a);
  ASSERT_NO_OVERLAP(*result, b);
  ASSERT_NO_OVERLAP(*result, c);
  const size_t old_size = result->size();
  STLStringResizeUninitialized(result,
                               old_size + Size(a) + Size(b) + Size(c));
  char* const begin = result->data();
  char* out = Append(begin + old_size, a);
  out = Append(out, b);
  out = Append(out, c);
  CHECK(out == begin + result->size());
}

void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c,
               const strings::AlphaNum& d) {
  ASSERT_NO_OVERLAP(*result, a);
  ASSERT_NO_OVERLAP(*result, b);
  ASSERT_NO_OVERLAP(*result, c);
  ASSERT_NO_OVERLAP(*result, d);
  const size_t old_size = result->size();
  STLStringResizeUninitialized(
      result, old_size + Size(a) + Size(b) + Size(c) + Size(d));
  char* const begin = result->data();
  char* out = Append(begin + old_size, a);
  out = Append(out, b);
  out = Append(out, c);
  out = Append(out, d);
  CHECK(out == begin + result->size());
}
