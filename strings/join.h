// strings::Join turns a sequence of elements into one string with a
// separator between neighbours. Strings and views take a pre-sized path
// (the total length is computed first and reserved once); every other
// element goes through a formatter, a callable that appends one element's
// text to the result.
//
//   strings::Join(names, ", ");                       // "a, b, c"
//   strings::Join({3, -1, 7}, ",");                   // "3,-1,7"
//   strings::Join(params, "&", strings::PairFormatter("="));  // "k=v&..."
//   strings::Join(addresses, " ", strings::StreamFormatter());
//
// The sequence is a container, an initializer list or a pair of iterators;
// it must not change while it is joined. Pure functions; any thread.
#ifndef STRINGS_JOIN_H_
#define STRINGS_JOIN_H_

#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "strings/strcat.h"
#include "strings/stringpiece.h"

namespace strings {
namespace internal {

// Marks the pre-sized path: the element's own bytes are appended.
struct NoFormatter {};

// Appends the text of strings::AlphaNum(element).
struct AlphaNumFormatterImpl {
  template <typename T>
  void operator()(std::string* out, const T& t) const {
    AlphaNum(t).Piece().AppendToString(out);
  }
};

// Appends what streams into a fresh string stream with default settings.
void AppendStreamed(std::string* out,
                    void (*write)(std::ostream& os, const void* value),
                    const void* value);

struct StreamFormatterImpl {
  template <typename T>
  void operator()(std::string* out, const T& t) const {
    AppendStreamed(
        out,
        [](std::ostream& os, const void* value) {
          os << *static_cast<const T*>(value);
        },
        &t);
  }
};

// Appends the first member by F1, the pair separator, the second member by
// F2.
template <typename F1, typename F2>
class PairFormatterImpl {
 public:
  PairFormatterImpl(F1 f1, StringPiece sep, F2 f2)
      : f1_(std::move(f1)), sep_(sep.ToString()), f2_(std::move(f2)) {}

  template <typename T>
  void operator()(std::string* out, const T& p) const {
    f1_(out, p.first);
    out->append(sep_);
    f2_(out, p.second);
  }

 private:
  F1 f1_;
  std::string sep_;
  F2 f2_;
};

// Strings, views and anything else a view can be made from take the
// pre-sized path; every other element type is formatted through AlphaNum.
template <typename T>
struct DefaultFormatter {
  typedef std::conditional_t<std::is_convertible_v<const T&, StringPiece>,
                             NoFormatter, AlphaNumFormatterImpl>
      Type;
};

// The total length of the pre-sized path: the element lengths plus the
// separator between each pair of neighbours.
template <typename Iterator>
size_t GetResultSize(Iterator first, Iterator last, size_t separator_size,
                     std::forward_iterator_tag) {
  size_t size = 0;
  size_t count = 0;
  for (Iterator it = first; it != last; ++it) {
    size += static_cast<size_t>(StringPiece(*it).size());
    ++count;
  }
  return count == 0 ? 0 : size + separator_size * (count - 1);
}

template <typename Iterator, typename Formatter>
std::string JoinAlgorithm(Iterator first, Iterator last, StringPiece separator,
                          Formatter&& f) {
  std::string result;
  StringPiece sep;
  for (Iterator it = first; it != last; ++it) {
    sep.AppendToString(&result);
    f(&result, *it);
    sep = separator;
  }
  return result;
}

template <typename Iterator>
std::string JoinAlgorithm(Iterator first, Iterator last, StringPiece separator,
                          NoFormatter) {
  std::string result;
  if (first == last) return result;
  result.reserve(GetResultSize(
      first, last, static_cast<size_t>(separator.size()),
      typename std::iterator_traits<Iterator>::iterator_category()));
  StringPiece sep;
  for (Iterator it = first; it != last; ++it) {
    sep.AppendToString(&result);
    StringPiece(*it).AppendToString(&result);
    sep = separator;
  }
  return result;
}

template <typename Iterator, typename Formatter>
std::string JoinRange(Iterator first, Iterator last, StringPiece separator,
                      Formatter&& f) {
  return JoinAlgorithm(first, last, separator, std::forward<Formatter>(f));
}

template <typename Iterator>
std::string JoinRange(Iterator first, Iterator last, StringPiece separator) {
  typedef typename std::iterator_traits<Iterator>::value_type Element;
  typedef typename DefaultFormatter<Element>::Type Formatter;
  return JoinAlgorithm(first, last, separator, Formatter());
}

template <typename Range, typename Formatter>
std::string JoinRange(const Range& range, StringPiece separator,
                      Formatter&& f) {
  using std::begin;
  using std::end;
  return JoinRange(begin(range), end(range), separator,
                   std::forward<Formatter>(f));
}

template <typename Range>
std::string JoinRange(const Range& range, StringPiece separator) {
  using std::begin;
  using std::end;
  return JoinRange(begin(range), end(range), separator);
}

template <typename Range>
concept Joinable = requires(const Range& range) {
  std::begin(range);
  std::end(range);
};

}  // namespace internal

inline internal::AlphaNumFormatterImpl AlphaNumFormatter() { return {}; }
inline internal::StreamFormatterImpl StreamFormatter() { return {}; }

template <typename F1, typename F2>
internal::PairFormatterImpl<F1, F2> PairFormatter(F1 f1, StringPiece sep,
                                                  F2 f2) {
  return internal::PairFormatterImpl<F1, F2>(std::move(f1), sep,
                                             std::move(f2));
}

inline internal::PairFormatterImpl<internal::AlphaNumFormatterImpl,
                                   internal::AlphaNumFormatterImpl>
PairFormatter(StringPiece sep) {
  return PairFormatter(AlphaNumFormatter(), sep, AlphaNumFormatter());
}

template <typename Iterator, typename Formatter>
  requires(!internal::Joinable<Iterator>)
std::string Join(Iterator first, Iterator last, StringPiece separator,
                 Formatter&& f) {
  return internal::JoinRange(first, last, separator,
                             std::forward<Formatter>(f));
}

template <typename Range, typename Formatter>
  requires internal::Joinable<Range>
std::string Join(const Range& range, StringPiece separator, Formatter&& f) {
  return internal::JoinRange(range, separator, std::forward<Formatter>(f));
}

template <typename T, typename Formatter>
std::string Join(std::initializer_list<T> il, StringPiece separator,
                 Formatter&& f) {
  return internal::JoinRange(il, separator, std::forward<Formatter>(f));
}

template <typename Iterator>
  requires(!internal::Joinable<Iterator>)
std::string Join(Iterator first, Iterator last, StringPiece separator) {
  return internal::JoinRange(first, last, separator);
}

template <typename Range>
  requires internal::Joinable<Range>
std::string Join(const Range& range, StringPiece separator) {
  return internal::JoinRange(range, separator);
}

template <typename T>
std::string Join(std::initializer_list<T> il, StringPiece separator) {
  return internal::JoinRange(il, separator);
}

// Wraps text into lines of at most width characters (see WordWrap) and
// replaces *out with the lines joined by separator. width must be positive.
void WordWrapAndJoin(StringPiece text, int width, const char* separator,
                     std::string* out);

}  // namespace strings

#endif  // STRINGS_JOIN_H_
