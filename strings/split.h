// strings::Split cuts a text into pieces at the places a delimiter finds,
// optionally drops pieces through a filter, and hands the pieces out lazily
// as views into the text, or converts them at once into a container.
//
//   for (StringPiece piece : strings::Split(line, ",")) ...
//   std::vector<std::string> v = strings::Split("a,,b", ",", strings::SkipEmpty());
//   std::vector<StringPiece> kv = strings::Split("k=v=w", strings::delimiter::Limit("=", 1));
//   std::set<std::string> s = strings::Split(text, strings::delimiter::AnyOf(" \t"));
//
// The text after the last delimiter is always a piece (empty when the text
// ends with a delimiter); an empty text is one empty piece, a null one no
// piece; an empty delimiter makes every byte a piece. A text handed over as
// a temporary string is owned by the splitter; any other text must outlive
// the splitter, its iterators and its pieces.
//
// Thread-safety: delimiters and filters are values; a splitter and its
// iterators belong to one thread.
#ifndef STRINGS_SPLIT_H_
#define STRINGS_SPLIT_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "strings/split_internal.h"
#include "strings/stringpiece.h"

namespace strings {
namespace delimiter {

// Each delimiter's Find(text, pos) returns the next delimiter at or after
// pos as a view into text (its length is the delimiter's), or the empty view
// at the end of text when there is none.

// A whole delimiter text; an empty one separates every byte.
class Literal {
 public:
  explicit Literal(StringPiece sp);
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  std::string delimiter_;
};

// One byte.
class SingleChar {
 public:
  explicit SingleChar(char c) : c_(c) {}
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  char c_;
};

// Any byte of a set; an empty set separates every byte.
class AnyOf {
 public:
  explicit AnyOf(StringPiece sp);
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  std::string delimiters_;
};

// Pieces of length bytes, the last one holding the remainder. length must
// be above 0 (CHECKed).
class FixedLength {
 public:
  explicit FixedLength(int64 length);
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  int64 length_;
};

// Honours at most limit delimiters of D, so at most limit + 1 pieces come
// out, the last holding the rest; a negative limit never stops.
template <typename D>
class LimitImpl {
 public:
  LimitImpl(D d, int limit) : delimiter_(d), limit_(limit), count_(0) {}
  StringPiece Find(StringPiece text, size_t pos) {
    if (limit_ >= 0 && count_++ == limit_) {
      return StringPiece(text.end(), 0);
    }
    return delimiter_.Find(text, pos);
  }

 private:
  D delimiter_;
  int32 limit_;
  int32 count_;  // Find calls so far
};

inline LimitImpl<Literal> Limit(const char* s, int limit) {
  return LimitImpl<Literal>(Literal(s), limit);
}
inline LimitImpl<AnyOf> Limit(AnyOf delimiter, int limit) {
  return LimitImpl<AnyOf>(delimiter, limit);
}

namespace internal {

// The delimiter type for each kind of delimiter argument: texts become
// Literal, delimiter objects stay what they are.
template <typename Delimiter>
struct SelectDelimiter {
  typedef Delimiter type;
};
template <>
struct SelectDelimiter<const char*> {
  typedef Literal type;
};
template <>
struct SelectDelimiter<char*> {
  typedef Literal type;
};
template <>
struct SelectDelimiter<std::string> {
  typedef Literal type;
};
template <>
struct SelectDelimiter<StringPiece> {
  typedef Literal type;
};

}  // namespace internal
}  // namespace delimiter

// Drops empty pieces.
struct SkipEmpty {
  bool operator()(StringPiece sp) const { return !sp.empty(); }
};

// Drops pieces that are empty or only ASCII whitespace; the pieces handed
// out are not trimmed.
struct SkipWhitespace {
  bool operator()(StringPiece sp) const;
};

template <typename Delimiter>
internal::Splitter<
    typename delimiter::internal::SelectDelimiter<Delimiter>::type,
    internal::NoFilter>
Split(internal::ConvertibleToStringPiece text, Delimiter d) {
  typedef typename delimiter::internal::SelectDelimiter<Delimiter>::type D;
  return internal::Splitter<D, internal::NoFilter>(&text, D(d),
                                                   internal::NoFilter());
}

template <typename Delimiter, typename Predicate>
internal::Splitter<
    typename delimiter::internal::SelectDelimiter<Delimiter>::type, Predicate>
Split(internal::ConvertibleToStringPiece text, Delimiter d, Predicate p) {
  typedef typename delimiter::internal::SelectDelimiter<Delimiter>::type D;
  return internal::Splitter<D, Predicate>(&text, D(d), p);
}

}  // namespace strings

#endif  // STRINGS_SPLIT_H_
