// StrCat builds a new string from a list of pieces and StrAppend appends
// such a list to an existing string. Each piece is a strings::AlphaNum: a
// view of text, or a number, truth value, enumeration or strings::Hex
// formatted into a small buffer inside the AlphaNum itself. The result is
// sized once: StrCat allocates once and StrAppend grows its target at most
// once.
//
//   std::string key = StrCat(user, ":", id, "/", 0.5);   // "ann:42/0.5"
//   StrAppend(&path, "/", strings::Hex(fp, strings::ZERO_PAD_16));
//
// No piece given to StrAppend may point into the target's current bytes or
// at their end; such a call fails a CHECK before anything is written.
// Numbers are decimal without grouping; truth values print as 1 and 0;
// doubles use the 15-or-17-digit rule of number_format.h.
//
// Pure functions of their arguments; StrAppend's target must not be shared
// with another thread during the call.
#ifndef STRINGS_STRCAT_H_
#define STRINGS_STRCAT_H_

#include <initializer_list>
#include <string>
#include <type_traits>

#include "base/integral_types.h"
#include "strings/number_format.h"
#include "strings/stringpiece.h"

namespace strings {

// Minimum number of hexadecimal digits of a strings::Hex.
enum PadSpec {
  NO_PAD = 1,
  ZERO_PAD_2,
  ZERO_PAD_3,
  ZERO_PAD_4,
  ZERO_PAD_5,
  ZERO_PAD_6,
  ZERO_PAD_7,
  ZERO_PAD_8,
  ZERO_PAD_9,
  ZERO_PAD_10,
  ZERO_PAD_11,
  ZERO_PAD_12,
  ZERO_PAD_13,
  ZERO_PAD_14,
  ZERO_PAD_15,
  ZERO_PAD_16,
};

// A number to be shown in lower-case hexadecimal, zero-padded to spec
// digits. A signed argument is first converted to the unsigned type of its
// own width, so the int -1 shows as ffffffff.
struct Hex {
  uint64 value;
  PadSpec spec;

  template <typename Int,
            typename = std::enable_if_t<std::is_integral_v<Int> &&
                                        !std::is_same_v<Int, bool>>>
  explicit Hex(Int v, PadSpec s = NO_PAD)
      : value(static_cast<std::make_unsigned_t<Int>>(v)), spec(s) {}
};

// One argument of StrCat or StrAppend. A temporary that lives until the end
// of the call it was made for; for text it only refers to the caller's
// bytes.
class AlphaNum {
 public:
  AlphaNum(int i)  // NOLINT: implicit by design
      : piece_(digits_, FastInt32ToBufferLeft(i, digits_) - digits_) {}
  AlphaNum(unsigned int u)  // NOLINT
      : piece_(digits_, FastUInt32ToBufferLeft(u, digits_) - digits_) {}
  AlphaNum(long i)  // NOLINT
      : piece_(digits_, FastInt64ToBufferLeft(i, digits_) - digits_) {}
  AlphaNum(unsigned long u)  // NOLINT
      : piece_(digits_, FastUInt64ToBufferLeft(u, digits_) - digits_) {}
  AlphaNum(long long i)  // NOLINT
      : piece_(digits_, FastInt64ToBufferLeft(i, digits_) - digits_) {}
  AlphaNum(unsigned long long u)  // NOLINT
      : piece_(digits_, FastUInt64ToBufferLeft(u, digits_) - digits_) {}

  AlphaNum(float f)  // NOLINT
      : piece_(digits_, static_cast<stringpiece_ssize_type>(
                            strlen(FloatToBuffer(f, digits_)))) {}
  AlphaNum(double f)  // NOLINT
      : piece_(digits_, static_cast<stringpiece_ssize_type>(
                            strlen(DoubleToBuffer(f, digits_)))) {}

  AlphaNum(Hex hex);  // NOLINT

  // Scoped enumerations print their integer value; plain ones convert to
  // int on their own.
  template <typename Enum,
            typename = std::enable_if_t<std::is_enum_v<Enum> &&
                                        !std::is_convertible_v<Enum, int>>>
  AlphaNum(Enum e)  // NOLINT
      : AlphaNum(static_cast<int>(e)) {}

  AlphaNum(const char* c_str) : piece_(c_str) {}  // NOLINT
  AlphaNum(StringPiece pc) : piece_(pc) {}        // NOLINT
  template <typename Allocator>
  AlphaNum(  // NOLINT
      const std::basic_string<char, std::char_traits<char>, Allocator>& str)
      : piece_(str) {}

  AlphaNum(const AlphaNum&) = delete;
  AlphaNum& operator=(const AlphaNum&) = delete;

  StringPiece Piece() const { return piece_; }
  const char* data() const { return piece_.data(); }
  stringpiece_ssize_type size() const { return piece_.size(); }

 private:
  StringPiece piece_;
  char digits_[kFastToBufferSize];
};

namespace internal {
// The views concatenated into a new string (one allocation), and appended
// to *result (at most one growth; no view may alias *result).
std::string CatPieces(std::initializer_list<StringPiece> pieces);
void AppendPieces(std::string* result,
                  std::initializer_list<StringPiece> pieces);
}  // namespace internal

}  // namespace strings

std::string StrCat(const strings::AlphaNum& a);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d);

// Five or more pieces: every argument after the fifth becomes its own
// temporary AlphaNum, and all views are concatenated in one step.
template <typename... AV>
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e, const AV&... args) {
  return strings::internal::CatPieces(
      {a.Piece(), b.Piece(), c.Piece(), d.Piece(), e.Piece(),
       static_cast<const strings::AlphaNum&>(strings::AlphaNum(args))
           .Piece()...});
}

void StrAppend(std::string* result, const strings::AlphaNum& a);
void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b);
void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c);
void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c,
               const strings::AlphaNum& d);

template <typename... AV>
void StrAppend(std::string* result, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c,
               const strings::AlphaNum& d, const strings::AlphaNum& e,
               const AV&... args) {
  strings::internal::AppendPieces(
      result, {a.Piece(), b.Piece(), c.Piece(), d.Piece(), e.Piece(),
               static_cast<const strings::AlphaNum&>(strings::AlphaNum(args))
                   .Piece()...});
}

#endif  // STRINGS_STRCAT_H_
